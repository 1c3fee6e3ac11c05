// The keyboard as the profile code needs it: the few commands that read and
// write key maps and the macro area. DeviceLinkPort passes them to the real
// link; tests may hand in their own.
#pragma once

#include "device/DeviceInfo.h"
#include "keys/KeyMapCodec.h"

#include <cstdint>
#include <span>

namespace tarvelon::device {
class DeviceLink;
}

namespace tarvelon::profiles {

// Each command returns the link's result code (LINK_OK = 1 on success).
class KeyboardPort
{
public:
    virtual ~KeyboardPort() = default;
    // The active slot (cached by the link), -1 when it cannot be read.
    virtual int ReadActiveProfile() = 0;
    virtual int CmdReadInfo(device::DeviceInfo& out) = 0;
    virtual int CmdBeginWrite() = 0;
    virtual int CmdEndWrite() = 0;
    virtual int CmdReadKeyMap(int block, keys::KeyMapBlock& out) = 0;
    virtual int CmdWriteKeyMap(int block, const keys::KeyMapBlock& in) = 0;
    virtual int CmdReadMacros(std::span<uint8_t> out) = 0;
    virtual int CmdWriteMacros(std::span<const uint8_t> payload) = 0;
};

class DeviceLinkPort final : public KeyboardPort
{
public:
    explicit DeviceLinkPort(device::DeviceLink& link) : m_link(link) {}
    int ReadActiveProfile() override;
    int CmdReadInfo(device::DeviceInfo& out) override;
    int CmdBeginWrite() override;
    int CmdEndWrite() override;
    int CmdReadKeyMap(int block, keys::KeyMapBlock& out) override;
    int CmdWriteKeyMap(int block, const keys::KeyMapBlock& in) override;
    int CmdReadMacros(std::span<uint8_t> out) override;
    int CmdWriteMacros(std::span<const uint8_t> payload) override;

private:
    device::DeviceLink& m_link;
};

} // namespace tarvelon::profiles
