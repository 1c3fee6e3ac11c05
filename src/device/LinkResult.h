// Result codes of every exchange with the keyboard: 1 is success, the rest say
// what went wrong. Callers compare against these names, never against "> 0".
#pragma once

namespace tarvelon::device {

enum LinkResult : int {
    LINK_OK = 1,              // done
    LINK_NO_DEVICE = 0,       // no keyboard on the vendor interface, or the reply wait failed
    LINK_WRITE_FAILED = -1,   // the transport refused the write
    LINK_NO_REPLY = -2,       // three attempts without a reply carrying the request's command code
    LINK_STATUS_FF = -102,    // the reply's status byte was 0xFF
    LINK_STATUS_FE = -103,    // the reply's status byte was 0xFE
    LINK_BAD_BLOCK = -201,    // key-map block index outside 0..2; nothing was sent
    LINK_BAD_ARGUMENT = -202, // payload or address does not fit the report; nothing was sent
    LINK_BUSY = -203,         // another program kept the keyboard longer than the wait; nothing was sent
};

// A short name for logs and tool output ("LINK_OK", ...); "LINK_?" for other values.
const char* LinkResultName(int result);

// The command functions must have their result looked at; this says, at a
// call, that it is left unexamined on purpose (the call's comment says why).
inline void Unexamined(int /*result*/) {}

} // namespace tarvelon::device
