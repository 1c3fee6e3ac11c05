/*
 * Turns a result code into the constant's own name for logs; it takes a plain int, so values
 * outside the enum are accepted too.
 */
#include "device/LinkResult.h"

namespace tarvelon::device {

const char* LinkResultName(int result)
{
    switch (result) {
    case LINK_OK:
        return "LINK_OK";
    case LINK_NO_DEVICE:
        return "LINK_NO_DEVICE";
    case LINK_WRITE_FAILED:
        return "LINK_WRITE_FAILED";
    case LINK_NO_REPLY:
        return "LINK_NO_REPLY";
    case LINK_STATUS_FF:
        return "LINK_STATUS_FF";
    case LINK_STATUS_FE:
        return "LINK_STATUS_FE";
    case LINK_BAD_BLOCK:
        return "LINK_BAD_BLOCK";
    case LINK_BAD_ARGUMENT:
        return "LINK_BAD_ARGUMENT";
    case LINK_BUSY:
        return "LINK_BUSY";
    // The literals have static storage, so the caller may keep the pointer and frees nothing.
    default:
        return "LINK_?";
    }
}

} // namespace tarvelon::device
