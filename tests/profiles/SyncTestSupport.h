// A whole keyboard in the process (firmware model, cable, real device link)
// and the services the profile operations take, for the keyboard-facing tests.
#pragma once

#include "FakeTexts.h"
#include "StoreTestSupport.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "platform/Prompts.h"
#include "profiles/ProfileServices.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvelon::profiles::test {

// The texts the profile code shows; any other key reads as the key itself.
inline testing::FakeTexts TableTexts()
{
    return testing::FakeTexts{{"MACRO_NEW_PREFIX", "Macro "},
                              {"PROFILE_FORMAT_ERROR", "Not a profile file: %s"}}
        .WhenMissing(testing::FakeTexts::KeyItself)
        .OtherSections(testing::FakeTexts::KeyItself);
}

// Passes commands to another port, failing the ones named in `failing`
// ("readInfo", "readKeyMap", "readMacros", "activeSlot"; refused without
// reaching the keyboard: "beginWrite", "writeMacros", "endWrite" and
// "writeKeyMap<block>"), and counts writes.
class FaultyPort : public KeyboardPort
{
public:
    explicit FaultyPort(KeyboardPort& inner) : m_inner(inner) {}
    std::set<std::string> failing;
    int writes = 0; // begin, macros, key maps, end

    int ReadActiveProfile() override;
    int CmdReadInfo(device::DeviceInfo& out) override;
    int CmdBeginWrite() override;
    int CmdEndWrite() override;
    int CmdReadKeyMap(int block, keys::KeyMapBlock& out) override;
    int CmdWriteKeyMap(int block, const keys::KeyMapBlock& in) override;
    int CmdReadMacros(std::span<uint8_t> out) override;
    int CmdWriteMacros(std::span<const uint8_t> payload) override;

private:
    KeyboardPort& m_inner;
};

// A keyboard with the given macro area (in 128-byte units) and everything
// around it: stores, locks, paths in a fresh folder, recorded prompts and
// hooks that count their calls.
class KeyboardRig : public TempFolderTest
{
protected:
    explicit KeyboardRig(uint8_t capacityUnits = 0x80);
    void SetUp() override;
    void TearDown() override;

    ProfileServices Services();
    // Commands the keyboard received that change its memory (writes of info,
    // parameters, key maps, macros, colours) since the last ClearLog.
    std::size_t MemoryWrites();
    std::vector<uint8_t> KeyboardKeyMap(int slot);
    std::vector<uint8_t> KeyboardMacros();

    device::VirtualKeyboard m_keyboard;
    device::DeviceLink m_link;
    DeviceLinkPort m_linkPort{m_link};
    FaultyPort m_port{m_linkPort};
    keys::KeyMapBlock m_defaultMap{};
    ProfileStore m_profile;
    ProfileStore m_applied;
    std::recursive_mutex m_workingLock;
    std::recursive_mutex m_appliedLock;
    StoreSet m_stores{m_profile, m_applied, m_workingLock, m_appliedLock};
    UserPaths m_paths;
    testing::FakeTexts m_texts = TableTexts();
    platform::ScriptedPrompt m_prompt;
    int m_redraws = 0;
    int m_applyCleared = 0;
};

} // namespace tarvelon::profiles::test
