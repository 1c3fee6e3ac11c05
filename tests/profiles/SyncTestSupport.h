// A whole keyboard in the process (firmware model, cable, real device link)
// and the services the profile operations take, for the keyboard-facing tests.
#pragma once

#include "StoreTestSupport.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "profiles/ProfileServices.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvelon::profiles::test {

// Texts by key; a missing key reads as the key itself.
class TableTexts : public language::TextLookup
{
public:
    std::map<std::string, std::string, std::less<>> table = {
        {"MACRO_NEW_PREFIX", "Macro "},
        {"PROFILE_FORMAT_ERROR", "Not a profile file: %s"},
    };
    std::string Text(std::string_view key) const override;
    std::string Light(std::string_view key) const override { return std::string(key); }
    std::string Mode(std::string_view key) const override { return std::string(key); }
};

// Answers OK and records what was shown.
class RecordingPrompt : public platform::Prompt
{
public:
    struct Shown
    {
        std::string text;
        bool topMost;
    };
    platform::PromptAnswer Show(const std::string& text, const std::string& title,
                                platform::PromptButtons buttons, bool topMost) override;
    std::vector<std::string> Texts() const;
    std::vector<Shown> shown;
};

// Passes commands to another port, failing the ones named in `failing`
// ("readInfo", "readKeyMap", "readMacros", "activeSlot"), and counts writes.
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
    TableTexts m_texts;
    RecordingPrompt m_prompt;
    int m_redraws = 0;
    int m_applyCleared = 0;
};

} // namespace tarvelon::profiles::test
