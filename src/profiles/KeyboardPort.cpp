/*
 * Forwards each keyboard command with its arguments unchanged to the DeviceLink held by reference
 * and returns the link's result as it came, with no check, retry or lock on the way, so callers
 * judge the results themselves and the link must outlive the port.
 */
#include "profiles/KeyboardPort.h"

#include "device/DeviceLink.h"

namespace tarvelon::profiles {

int DeviceLinkPort::ReadActiveProfile()
{
    return m_link.ReadActiveProfile();
}

int DeviceLinkPort::CmdReadInfo(device::DeviceInfo& out)
{
    return m_link.CmdReadInfo(out);
}

int DeviceLinkPort::CmdBeginWrite()
{
    return m_link.CmdBeginWrite();
}

int DeviceLinkPort::CmdEndWrite()
{
    return m_link.CmdEndWrite();
}

int DeviceLinkPort::CmdReadKeyMap(int block, keys::KeyMapBlock& out)
{
    return m_link.CmdReadKeyMap(block, out);
}

int DeviceLinkPort::CmdWriteKeyMap(int block, const keys::KeyMapBlock& in)
{
    return m_link.CmdWriteKeyMap(block, in);
}

int DeviceLinkPort::CmdReadMacros(std::span<uint8_t> out)
{
    return m_link.CmdReadMacros(out);
}

int DeviceLinkPort::CmdWriteMacros(std::span<const uint8_t> payload)
{
    return m_link.CmdWriteMacros(payload);
}

} // namespace tarvelon::profiles
