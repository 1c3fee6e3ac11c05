/*
 * Lets the profile operations run against a modelled keyboard while a test chooses which commands
 * fail. Operations reach it through FaultyPort, which either answers with an error itself or hands
 * the command on to the real link. The rig starts that link, reads the default key map and then
 * clears the keyboard's log. Writes can therefore be counted in two places: at the port as
 * attempts, and in the log as commands that arrived.
 */
#include "SyncTestSupport.h"

#include "device/LinkResult.h"

namespace tarvelon::profiles::test {

// Failure is -1 here, since the result is a slot number and not a link status.
int FaultyPort::ReadActiveProfile()
{
    return failing.contains("activeSlot") ? -1 : m_inner.ReadActiveProfile();
}

int FaultyPort::CmdReadInfo(device::DeviceInfo& out)
{
    return failing.contains("readInfo") ? device::LINK_NO_REPLY : m_inner.CmdReadInfo(out);
}

int FaultyPort::CmdBeginWrite()
{
    // Counted before the fault check, so a refused write also counts as an attempt. The other
    // write commands do the same.
    ++writes;
    return failing.contains("beginWrite") ? device::LINK_STATUS_FF : m_inner.CmdBeginWrite();
}

int FaultyPort::CmdEndWrite()
{
    ++writes;
    return failing.contains("endWrite") ? device::LINK_STATUS_FF : m_inner.CmdEndWrite();
}

int FaultyPort::CmdReadKeyMap(int block, keys::KeyMapBlock& out)
{
    return failing.contains("readKeyMap") ? device::LINK_NO_REPLY : m_inner.CmdReadKeyMap(block, out);
}

int FaultyPort::CmdWriteKeyMap(int block, const keys::KeyMapBlock& in)
{
    ++writes;
    // The block number is part of the name, so "writeKeyMap1" refuses block 1 alone and lets a
    // test stop a sync halfway.
    return failing.contains("writeKeyMap" + std::to_string(block)) ? device::LINK_STATUS_FF
                                                                   : m_inner.CmdWriteKeyMap(block, in);
}

int FaultyPort::CmdReadMacros(std::span<uint8_t> out)
{
    return failing.contains("readMacros") ? device::LINK_NO_REPLY : m_inner.CmdReadMacros(out);
}

int FaultyPort::CmdWriteMacros(std::span<const uint8_t> payload)
{
    ++writes;
    return failing.contains("writeMacros") ? device::LINK_STATUS_FF : m_inner.CmdWriteMacros(payload);
}

namespace {

vkbd::ModelOptions ModelWith(uint8_t capacityUnits)
{
    vkbd::ModelOptions options;
    options.capacityUnits = capacityUnits;
    return options;
}

} // namespace

// The link takes its functions from m_keyboard, so m_keyboard has to stay declared before m_link.
KeyboardRig::KeyboardRig(uint8_t capacityUnits)
    : m_keyboard(ModelWith(capacityUnits)), m_link(m_keyboard.Functions())
{}

void KeyboardRig::SetUp()
{
    TempFolderTest::SetUp();
    ASSERT_EQ(m_link.Start(), device::LINK_OK);
    ASSERT_EQ(m_link.CmdReadDefaultKeyMap(m_defaultMap), device::LINK_OK);
    m_paths = UserPaths::Under(Folder() / "data", Folder() / "program");
    // Comes last so that the traffic of starting the link and reading the default map is not in
    // the log that MemoryWrites counts.
    m_keyboard.Model().ClearLog();
}

void KeyboardRig::TearDown()
{
    m_link.Stop();
    TempFolderTest::TearDown();
}

ProfileServices KeyboardRig::Services()
{
    // Passes m_port and not m_linkPort, otherwise injected faults and the write count would be
    // bypassed. The hooks below capture this, so the services must not outlive the rig.
    ProfileServices services{m_stores, m_paths, m_port, m_prompt, m_texts, m_defaultMap};
    services.hooks.redrawGrid = [this] { ++m_redraws; };
    services.hooks.clearApply = [this] { ++m_applyCleared; };
    return services;
}

std::size_t KeyboardRig::MemoryWrites()
{
    std::size_t writes = 0;
    for (const vkbd::LogEntry& entry : m_keyboard.Model().Log()) {
        const uint8_t c = entry.command;
        writes += c == 0x04 || c == 0x06 || c == 0x08 || c == 0x0A || c == 0x11 ? 1 : 0;
    }
    return writes;
}

std::vector<uint8_t> KeyboardRig::KeyboardKeyMap(int slot)
{
    // Read from the model directly rather than through m_port, so injected faults do not affect
    // what a test sees.
    return m_keyboard.Model().Dump(vkbd::Area{vkbd::AreaKind::KeyMap, static_cast<unsigned>(slot)});
}

std::vector<uint8_t> KeyboardRig::KeyboardMacros()
{
    return m_keyboard.Model().Dump(vkbd::Area{vkbd::AreaKind::Macros});
}

} // namespace tarvelon::profiles::test
