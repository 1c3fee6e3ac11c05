// The lighting model against the firmware model in the process: which bytes
// of the lighting record, which colour-bank addresses and which .userd entries
// each handler writes.
#include "lighting/LightingModel.h"

#include "KeyboardWithModes.h"
#include "device/CommandReport.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "lighting/ColourTables.h"
#include "platform/IniFile.h"
#include "session/GridButtons.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tarvelon::lighting {
namespace {

namespace fs = std::filesystem;
using device::CommandCode;

// A keyboard listing the given modes, a device link to it, a fresh user folder and the model.
class LightingRig : public KeyboardWithModes
{
protected:
    // The fourth entry is 0 on purpose. List positions count only the nonzero codes, so code 5 is
    // at position 3 and code 6 at position 4, not one further on as in the raw array.
    explicit LightingRig(std::vector<uint8_t> modes = {1, 2, 3, 0, 5, 6, 10, 12, 16, 17, 18})
        : KeyboardWithModes(std::move(modes))
    {}

    // The base class has to run first, because it starts the link and fills m_paths. The
    // assignment then replaces the whole model, so the link is handed over after it and not
    // before.
    void SetUp() override
    {
        KeyboardWithModes::SetUp();
        m_model = LightingModel(m_paths);
        m_model.SetLink(&m_link);
    }

    // Puts bytes into slot's record on the keyboard and reads the panel from it.
    void Read(int slot, std::initializer_list<std::pair<int, uint8_t>> bytes = {})
    {
        // The whole parameter area is dumped, patched and loaded back, so bytes not named keep
        // what earlier steps left there. Records are 42 bytes apart: offset 3 of slot 1 is byte
        // 45.
        std::vector<uint8_t> params = Params();
        for (const auto& [offset, value] : bytes)
            params[static_cast<std::size_t>(slot * 42 + offset)] = value;
        // A failed ASSERT leaves only this helper, not the test that called it, so the first
        // failure in the output is the one to look at.
        ASSERT_TRUE(m_keyboard.Model().Load({vkbd::AreaKind::Params}, params));
        ASSERT_EQ(m_model.ReadLighting(slot), 0);
        m_model.FillUserLightModeNames();
        m_model.LoadUserLightMode();
        m_model.RefreshLightingPanel();
        // Loading and refreshing can send commands of their own. Clearing the log last lets a test
        // count just the writes its own steps cause.
        m_keyboard.Model().ClearLog();
    }
    uint8_t Byte(int slot, int offset) { return Params()[static_cast<std::size_t>(slot * 42 + offset)]; }
    std::vector<uint8_t> Bank(unsigned bank)
    {
        // The dump is indexed from the start of the bank with three bytes per colour position, so
        // position 20 is at bytes 60 to 62.
        return m_keyboard.Model().Dump({vkbd::AreaKind::Colours, bank, -1});
    }
    // (address, length) of each write of a command since the log was cleared.
    std::vector<std::pair<int, int>> Writes(CommandCode code)
    {
        // Entries stay in the order they were sent, so tests can compare sequences as well as
        // counts. The length tells one-byte field writes from block writes.
        std::vector<std::pair<int, int>> writes;
        for (const vkbd::LogEntry& entry : m_keyboard.Model().Log()) {
            if (entry.command == static_cast<uint8_t>(code))
                writes.emplace_back(entry.address, entry.length);
        }
        return writes;
    }
    std::size_t LogSize() { return m_keyboard.Model().Log().size(); }
    void EnterMode5()
    {
        // A key is painted only with the per-key flag on and mode 5 running, so both are set here.
        // Choosing the mode writes record bytes, and the log is cleared so they don't mix with the
        // colour writes under test.
        m_model.EnterPerKeyColourMode();
        m_model.ChooseMode(PositionOfCode(m_model.Vars().modes, 5));
        m_keyboard.Model().ClearLog();
    }

    // Member initialisation comes before SetUp, when m_paths is still empty, so this model is a
    // placeholder without a link until SetUp assigns the real one.
    LightingModel m_model{profiles::UserPaths{}};
};

using LightingModelTest = LightingRig;

struct ModeChoiceCase
{
    // The code as the mode list names it, which can differ from the stored byte: 6 is kept as mode
    // 2 with direction 255.
    int code;
    std::vector<std::pair<int, int>> writes; // offset in the record, value
    int modeAfter;
};

// Codes 2 and 6 share the stored mode byte 2 and differ only in direction, 0 against 255. Codes 12
// and 18 must not touch the direction, which is why it starts at 77, a value no mode choice here
// writes.
TEST_F(LightingModelTest, ChoosingAModeWritesItsBytesAtTheSlotsRecord)
{
    const std::vector<ModeChoiceCase> cases{
        {5, {{0, 5}, {3, 0}}, 5}, {6, {{0, 2}, {3, 255}}, 2}, {2, {{0, 2}, {3, 0}}, 2},
        {12, {{0, 12}}, 12},      {18, {{0, 18}}, 18},
    };
    for (const ModeChoiceCase& c : cases) {
        Read(1, {{kDirection, 77}});
        m_model.ChooseMode(PositionOfCode(m_model.Vars().modes, c.code));
        std::vector<std::pair<int, int>> expected;
        // Each field goes out as its own one-byte write, mode before direction. For code 6 in slot
        // 1 that gives (42, 1) and then (45, 1).
        for (const auto& [offset, value] : c.writes)
            expected.emplace_back(42 + offset, 1);
        EXPECT_EQ(Writes(CommandCode::WriteParams), expected) << "code " << c.code;
        for (const auto& [offset, value] : c.writes)
            EXPECT_EQ(Byte(1, offset), value) << "code " << c.code;
        if (c.writes.size() == 1) {
            EXPECT_EQ(Byte(1, kDirection), 77) << "code " << c.code << " leaves the direction";
        }
        // modeCode follows the stored byte and not the list code, so choosing 6 leaves 2 here.
        EXPECT_EQ(m_model.Vars().modeCode, c.modeAfter);
        // Mode and direction share one begin, so a choice that writes two bytes still opens a
        // single write session.
        EXPECT_EQ(Writes(CommandCode::BeginWrite).size(), 1u);
    }
}

// Slot 2 starts at 2 * 42 = 84, so the mode byte is at 84 and the direction at 84 + 3 = 87. If the
// empty entry were counted, position 3 would give code 0 and not 5.
TEST_F(LightingModelTest, ListOfFourEntriesAndPositionThreeIsMode5)
{
    Read(2);
    // The rig's list is 1, 2, 3, 0, 5, ...: position 3 is code 5.
    m_model.ChooseMode(3);
    EXPECT_EQ(Byte(2, kMode), 5);
    EXPECT_EQ(Byte(2, kDirection), 0);
    EXPECT_EQ(Writes(CommandCode::WriteParams), (std::vector<std::pair<int, int>>{{84, 1}, {87, 1}}));
}

// The second Read sees only the stored pair, mode 2 with direction 255. The model has to turn it
// back into the entry of 6 at position 4; looking at the mode byte alone would select the entry of
// 2 at position 1.
TEST_F(LightingModelTest, Code6ComesBackAsItselfAfterAReload)
{
    Read(0);
    m_model.ChooseMode(PositionOfCode(m_model.Vars().modes, 6));
    Read(0);
    EXPECT_EQ(m_model.State().At(kModeList).value, PositionOfCode(m_model.Vars().modes, 6));
}

// The speed slider runs against the stored value: speed 1 shows as 4 - 1 = 3, and moving to 4
// stores 0. Brightness is stored as shown. LogSize counts every command, so an unmoved slider may
// not even open a write session.
TEST_F(LightingModelTest, SlidersSendOnlyChanges)
{
    Read(0, {{kSpeed, 1}, {kBrightness, 2}});
    EXPECT_EQ(m_model.State().At(kSpeedSlider).value, 3);
    EXPECT_EQ(m_model.State().At(kSpeedSlider).picture, "8.bmp");

    m_model.OnSlider(kSpeedSlider, 3); // the release where it was
    m_model.OnSlider(kBrightnessSlider, 2);
    EXPECT_EQ(LogSize(), 0u);

    m_model.OnSlider(kSpeedSlider, 4);
    EXPECT_EQ(Byte(0, kSpeed), 0) << "the right end is speed 0";
    m_model.OnSlider(kBrightnessSlider, 3);
    EXPECT_EQ(Byte(0, kBrightness), 3);
    EXPECT_EQ(m_model.State().At(kBrightnessSlider).picture, "3.bmp");
    EXPECT_EQ(Writes(CommandCode::WriteParams).size(), 2u);
}

// Unlike the sliders, these controls do not compare with the present value, so the repeated report
// rate click counts as a write: two for the rate, one for the direction and one for the colour
// choice make four. The third rate button stores 2, as rates count from 0.
TEST_F(LightingModelTest, PicturesAndButtonsWriteOnEveryClick)
{
    Read(1);
    m_model.ClickReportRate(kReportRate3);
    m_model.ClickReportRate(kReportRate3);
    EXPECT_EQ(Byte(1, kReportRate), 2);
    m_model.ClickDirection(kDirectionOut);
    EXPECT_EQ(Byte(1, kDirection), 255);
    EXPECT_EQ(m_model.State().At(kDirectionOut).picture, "kuosandown.bmp");
    m_model.ChooseColourChoice(3);
    EXPECT_EQ(Byte(1, kColourChoice), 3);
    EXPECT_EQ(m_model.State().At(1197).picture, "lanok.bmp");
    EXPECT_EQ(Writes(CommandCode::WriteParams).size(), 4u);
}

// Bytes 5 to 7 start at 9 so that the written zeros of pure blue can be seen. Picking a colour
// also clears the multicolour flag in byte 4, while toggling the flag writes byte 4 alone, at 42 +
// 4 = 46, and leaves the colour for later.
TEST_F(LightingModelTest, ColourWrites)
{
    Read(1, {{5, 9}, {6, 9}, {7, 9}});
    m_model.ChooseEffectColour(PackColor(0, 0, 255));
    for (auto [offset, value] : std::vector<std::pair<int, int>>{{4, 0}, {5, 0}, {6, 0}, {7, 255}})
        EXPECT_EQ(Byte(1, offset), value) << offset;
    EXPECT_EQ(m_model.State().At(kColourButton10).value, static_cast<int>(PackColor(0, 0, 255)));
    EXPECT_EQ(Writes(CommandCode::BeginWrite).size(), 1u) << "flag and colour in one begin/end";

    m_keyboard.Model().ClearLog();
    m_model.ToggleColourful();
    EXPECT_EQ(Byte(1, 4), 1);
    EXPECT_EQ(m_model.State().At(kColourful16).picture, "sjsdown.bmp");
    m_model.ToggleColourful();
    EXPECT_EQ(Byte(1, 4), 0);
    EXPECT_EQ(Writes(CommandCode::WriteParams), (std::vector<std::pair<int, int>>{{46, 1}, {46, 1}}));
    EXPECT_EQ(Byte(1, 7), 255) << "the colour stays";

    // List indexes are stored unchanged: the sixth light colour is byte 9 and the static colour
    // byte 10. Index 0 is a valid choice and must be written like the others.
    m_model.ChooseLightColour(6, 0);
    EXPECT_EQ(Byte(1, 9), 0);
    m_model.ChooseLightColour(6, 7); // cyan
    EXPECT_EQ(Byte(1, 9), 7);
    m_model.ChooseStaticColour(6); // green
    EXPECT_EQ(Byte(1, 10), 6);
}

// The defaults cover bytes 0 to 34 of the 42-byte record. The markers in bytes 35 and 41, the
// first and last beyond that range, show that the tail survives.
TEST_F(LightingModelTest, DefaultsWriteExactly35Bytes)
{
    Read(1, {{35, 0x35}, {41, 0x41}, {kReportRate, 3}});
    m_model.LightingDefaults();
    const std::vector<uint8_t> expected{2, 4, 2, 0, 7, 7, 7, 7, 7, 7};
    for (std::size_t i = 0; i < 35; ++i)
        EXPECT_EQ(Byte(1, static_cast<int>(i)), i < expected.size() ? expected[i] : 0) << i;
    EXPECT_EQ(Byte(1, 35), 0x35);
    EXPECT_EQ(Byte(1, 41), 0x41);
    const auto writes = Writes(CommandCode::WriteParams);
    ASSERT_FALSE(writes.empty());
    // Only the last write is pinned to the 35-byte block, so other parameter writes may come
    // before it.
    EXPECT_EQ(writes.back(), (std::pair<int, int>{42, 35}));
    // The panel shows white with multicolour on, although record bytes 5 to 7 each hold 7, so the
    // expected colour here is not those three bytes packed together.
    EXPECT_EQ(m_model.Vars().effectColour, kWhite);
    EXPECT_TRUE(m_model.Vars().colourful);
}

// The file exists but has no entries, so every colour comes from the fallback: red, with the base
// colour mark set. Read clears the log after its own load, hence the second LoadUserLightMode to
// observe the upload.
TEST_F(LightingModelTest, EmptyUserdUploadsRedWithMarksForEveryKey)
{
    std::ofstream(m_paths.UserLightFile(0)).flush();
    Read(0);
    m_model.LoadUserLightMode();
    const auto writes = Writes(CommandCode::WriteKeyColors);
    ASSERT_EQ(writes.size(), 9u);
    // Each block carries 18 positions of three bytes, 54 in all, and nine blocks cover 486 bytes
    // of the 512 that separate one bank from the next.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(writes[static_cast<std::size_t>(i)], (std::pair<int, int>{i * 54, 54}));
    const std::vector<uint8_t> bank = Bank(0);
    for (const KeyColourPosition& key : kKeyColourPositions) {
        // Some keys have a position beyond the colour table, so they have no bytes in the bank to
        // compare.
        if (key.position >= kColourPositions)
            continue;
        const auto at = static_cast<std::size_t>(key.position) * 3;
        EXPECT_EQ(std::vector<uint8_t>(bank.begin() + at, bank.begin() + at + 3),
                  (std::vector<uint8_t>{255, 0, 0}))
            << key.button;
        EXPECT_TRUE(m_model.BaseColourMark(0, key.button)) << key.button;
    }
}

// The file decides which mode is in use, and loading it carries the 2 into the record. Banks are
// 512 bytes apart, so the upload starts at 2 * 512 = 1024 and its ninth block at 1024 + 8 * 54 =
// 1456.
TEST_F(LightingModelTest, PresentModeChoosesTheBankAndByte23)
{
    profiles::UserLightFile(m_paths.UserLightFile(1)).SetPresentMode(2);
    Read(1);
    EXPECT_EQ(Byte(1, kUserModeIndex), 2);
    m_model.UploadKeyColours();
    const auto writes = Writes(CommandCode::WriteKeyColors);
    ASSERT_EQ(writes.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].first, 1024 + i * 18 * 3);
}

// The file is prepared before Read because the paint colour is taken from it on loading. One click
// must reach four places: the file entry, the model's table, the keyboard and the tint shown on
// the button. Position 105 in bank 2 is address 1024 + 315 = 1339.
TEST_F(LightingModelTest, PaintingFnStoresItsEntryAndColour)
{
    const profiles::UserLightFile file(m_paths.UserLightFile(0));
    file.SetPresentMode(2);
    file.SetColor(2, PackColor(10, 20, 30));
    Read(0);
    EnterMode5();
    EXPECT_EQ(m_model.ClickKey(1174), KeyClick::Painted);
    EXPECT_EQ(platform::ReadProfileString(file.Path(), "Mode2", "105", ""), "10,20,30,0");
    EXPECT_EQ(m_model.TableColour(0, 105), PackColor(10, 20, 30));
    EXPECT_EQ(Writes(CommandCode::WriteKeyColors), (std::vector<std::pair<int, int>>{{1024 + 105 * 3, 3}}));
    EXPECT_EQ(m_model.Tints().at(1174), PackColor(10, 20, 30));
    EXPECT_FALSE(m_model.BaseColourMark(0, 1174));
}

// With tool 1 the key takes the base colour set by SetJColor instead of the paint colour, and gets
// the mark. The address is 1024 + 20 * 3 = 1084, which is 0x043C.
TEST_F(LightingModelTest, PaintingPosition20InBank2)
{
    const profiles::UserLightFile file(m_paths.UserLightFile(0));
    file.SetPresentMode(2);
    file.SetTool(2, 1);
    file.SetJColor(2, PackColor(1, 2, 3));
    Read(0);
    EnterMode5();
    ASSERT_EQ(ColourPositionOf(1029), 20);
    EXPECT_TRUE(m_model.PaintKey(1029));
    EXPECT_EQ(Writes(CommandCode::WriteKeyColors), (std::vector<std::pair<int, int>>{{0x043C, 3}}));
    EXPECT_TRUE(m_model.BaseColourMark(0, 1029)) << "the base colour tool sets the mark";
    const std::vector<uint8_t> bank = Bank(2);
    EXPECT_EQ(std::vector<uint8_t>(bank.begin() + 60, bank.begin() + 63), (std::vector<uint8_t>{1, 2, 3}));
}

// Banks are numbered 0 to 3, so 4 is the first value outside and 255 the largest a byte can hold.
// The loop avoids Read, which would load the user light modes again and hide the case.
TEST_F(LightingModelTest, AByte23NamingNoBankPaintsTheFirstBank)
{
    // The user light modes are loaded once; later the record changes under the
    // program and the panel is read again (a language change, a settings event).
    Read(0);
    for (const uint8_t byte23 : {uint8_t{4}, uint8_t{7}, uint8_t{255}}) {
        std::vector<uint8_t> params = Params();
        params[kUserModeIndex] = byte23;
        ASSERT_TRUE(m_keyboard.Model().Load({vkbd::AreaKind::Params}, params));
        ASSERT_EQ(m_model.ReadLighting(0), 0);
        m_model.RefreshLightingPanel();
        EXPECT_EQ(m_model.Vars().userModeIndex, 0) << int(byte23);
        EXPECT_EQ(Byte(0, kUserModeIndex), 0) << "the refresh puts the mode in use back";
        EnterMode5();
        // Position 61 in bank 0 gives address 183. Using byte 23 unchecked would put the write at
        // 4 * 512 or beyond and store the entry in a section for a mode that does not exist.
        ASSERT_EQ(m_model.ClickKey(1058), KeyClick::Painted);
        EXPECT_EQ(Writes(CommandCode::WriteKeyColors),
                  (std::vector<std::pair<int, int>>{{ColourPositionOf(1058) * 3, 3}}))
            << int(byte23);
    }
    for (const char* missing : {"Mode4", "Mode7", "Mode255"})
        EXPECT_EQ(platform::ReadProfileString(m_paths.UserLightFile(0), missing, "61", "none"), "none")
            << missing;
}

// The order walks through the states: flag clear, flag set in another mode, then mode 5. The G6
// button opens its editor even in mode 5 because there is no key to colour. The final click proves
// that the same state does paint, so the zero writes before it mean something.
TEST_F(LightingModelTest, KeyClicksInPerKeyMode)
{
    Read(0);
    EXPECT_EQ(m_model.ClickKey(1058), KeyClick::OpenEditor) << "flag clear";
    EXPECT_EQ(m_model.ClickKey(1174), KeyClick::Ignored) << "Fn with the flag clear";
    m_model.EnterPerKeyColourMode();
    m_model.ChooseMode(PositionOfCode(m_model.Vars().modes, 1));
    EXPECT_EQ(m_model.ClickKey(1058), KeyClick::Ignored) << "not mode 5";
    EnterMode5();
    EXPECT_EQ(m_model.ClickKey(1140), KeyClick::OpenEditor) << "G6 has no key";
    EXPECT_EQ(m_model.ClickKey(1087), KeyClick::Ignored) << "position 199 has no table entry";
    EXPECT_EQ(Writes(CommandCode::WriteKeyColors).size(), 0u);
    EXPECT_EQ(m_model.ClickKey(1058), KeyClick::Painted);
}

// Esc is compared before and after because a button without a key could otherwise fall back to a
// real key's position and recolour it without notice.
TEST_F(LightingModelTest, TheFlipRowStandsForNoKeyAndPaintsNothing)
{
    Read(0);
    EnterMode5();
    const uint32_t escBefore = m_model.TableColour(0, ColourPositionOf(1022));
    for (int id : session::kFlipOnlyButtons) {
        EXPECT_EQ(ColourPositionOf(id), kNoKeyPosition) << id;
        EXPECT_EQ(m_model.ClickKey(id), KeyClick::Ignored) << id;
    }
    EXPECT_TRUE(Writes(CommandCode::WriteKeyColors).empty());
    EXPECT_TRUE(m_model.Tints().empty());
    EXPECT_EQ(m_model.TableColour(0, ColourPositionOf(1022)), escBefore) << "Esc keeps its colour";
}

// The callback reports whether the slot switch went through, and only a true result turns the mode
// on. Turning it off works with an empty callback. The flag is kept per slot, so slot 1 is stored
// under Profile1.
TEST_F(LightingModelTest, TheSwitchWritesTheFlagAndSendsNothing)
{
    Read(1);
    bool refuse = true;
    m_model.ClickLightingSwitch([&] { return !refuse; });
    EXPECT_FALSE(m_model.PerKeyColourMode()) << "a refused slot switch keeps the mode off";
    refuse = false;
    m_model.ClickLightingSwitch([&] { return !refuse; });
    EXPECT_TRUE(m_model.PerKeyColourMode());
    EXPECT_EQ(profiles::KeyColorFile(m_paths.KeyColorFile()).Mode(1), 1);
    Read(1);
    EXPECT_TRUE(m_model.PerKeyColourMode()) << "the flag comes back from wskb.ini";
    m_keyboard.Model().ClearLog();
    m_model.ClickLightingSwitch({});
    EXPECT_FALSE(m_model.PerKeyColourMode());
    EXPECT_EQ(platform::ReadProfileString(m_paths.KeyColorFile(), "KEYCOLOR", "Profile1", ""), "0");
    EXPECT_EQ(LogSize(), 0u);
}

// Leaving clears the flag of the slot read last. Slot 2 is therefore read before the call; in the
// other order slot 0 would lose its flag and slot 2 would stay in per-key mode.
TEST_F(LightingModelTest, ASlotSwitchLeavesPerKeyModeForTheNewSlot)
{
    const profiles::KeyColorFile flags(m_paths.KeyColorFile());
    flags.SetPerKeyMode(0, true);
    flags.SetPerKeyMode(2, true);
    Read(0);
    ASSERT_TRUE(m_model.PerKeyColourMode());
    // The selection reads the new slot first, then leaves the mode it finds on.
    Read(2);
    m_model.LeavePerKeyColourMode();
    EXPECT_EQ(platform::ReadProfileString(m_paths.KeyColorFile(), "KEYCOLOR", "Profile2", ""), "0");
    EXPECT_EQ(flags.Mode(0), 1);
    EXPECT_FALSE(m_model.State().At(kModeList).shown);
}

// A failed read empties the mode list, so no mode can be offered that the keyboard did not
// confirm, but values from the last good read, such as brightness 3, stay.
TEST_F(LightingModelTest, UnreadableInfoEmptiesTheModeList)
{
    Read(0, {{kBrightness, 3}});
    m_keyboard.Model().InjectFault(vkbd::FaultKind::StatusFF, 3); // every attempt refused
    EXPECT_EQ(m_model.ReadLighting(0), -1);
    EXPECT_TRUE(ModeSlots(m_model.Vars().modes).empty());
    EXPECT_EQ(m_model.Vars().brightness, 3);
}

// The test only requires that the name is no longer the user's own, so the template's wording can
// change without breaking it.
TEST_F(LightingModelTest, ResetCopiesTheTemplate)
{
    profiles::UserLightFile(m_paths.UserLightFile(0)).SetModeName(0, "Mine");
    Read(0);
    ASSERT_EQ(m_model.UserLightModeNames().at(0), "Mine");
    EXPECT_TRUE(m_model.ResetUserLightModes());
    EXPECT_NE(m_model.UserLightModeNames().at(0), "Mine");
}

TEST_F(LightingModelTest, WithoutATemplateTheUsersModesAreKept)
{
    profiles::UserLightFile(m_paths.UserLightFile(0)).SetModeName(0, "Mine");
    Read(0);
    // A second model is needed because the rig's paths do have a template. Here the program folder
    // does not exist, so the reset must fail before it touches the user's file.
    LightingModel model(profiles::UserPaths{m_paths.userFolder, m_paths.userFolder / "no-program"});
    model.SetLink(&m_link);
    ASSERT_EQ(model.ReadLighting(0), 0);
    EXPECT_FALSE(model.ResetUserLightModes());
    EXPECT_EQ(profiles::UserLightFile(m_paths.UserLightFile(0)).ModeName(0), "Mine");
}

// Renaming, tool and colours are stored under the mode in use, so applying mode 3 comes first. Its
// upload starts at 3 * 512 = 1536. Going back to mode 0 must bring that mode's own tool and paint
// colour and not carry over those just set for mode 3.
TEST_F(LightingModelTest, TheUserLightModeInUseCanBeChosenRenamedAndEdited)
{
    Read(1);
    const profiles::UserLightFile file(m_paths.UserLightFile(1));
    m_model.ApplyUserLightMode(3);
    EXPECT_EQ(file.PresentMode(), 3);
    EXPECT_EQ(Byte(1, kUserModeIndex), 3);
    const auto uploads = Writes(CommandCode::WriteKeyColors);
    ASSERT_EQ(uploads.size(), 9u);
    EXPECT_EQ(uploads.front().first, 3 * 512) << "the chosen mode's bank";

    m_model.RenameUserLightMode(3, "Night");
    m_model.SetTool(1);
    m_model.SetPaintColour(PackColor(1, 2, 3));
    m_model.SetBaseColour(PackColor(4, 5, 6));
    m_model.SetTool(7); // no such tool: kept
    EXPECT_EQ(m_model.UserLightModeNames().at(3), "Night");
    EXPECT_EQ(file.ModeName(3), "Night");
    EXPECT_EQ(file.Tool(3), 1);
    EXPECT_EQ(file.Color(3), PackColor(1, 2, 3));
    EXPECT_EQ(file.JColor(3), PackColor(4, 5, 6));

    // Another mode keeps its own tool and colours.
    m_model.ApplyUserLightMode(0);
    EXPECT_EQ(m_model.Tool(), file.Tool(0));
    EXPECT_EQ(m_model.PaintColour(), file.Color(0));
}

// The rig's list contains mode 5, so this test builds its own keyboard and link and has to stop
// the link itself. Without mode 5 there are no key colours to keep, so no user light file may
// appear either.
TEST(LightingWithoutMode5, NoFileReadOrWrittenAndByte23Untouched)
{
    device::VirtualKeyboard keyboard(WithModes({1, 2, 3}));
    device::DeviceLink link(keyboard.Functions());
    ASSERT_EQ(link.Start(), device::LINK_OK);
    const fs::path root = fs::temp_directory_path() / "lighting-no-mode5";
    fs::remove_all(root);
    const auto paths = profiles::UserPaths::Under(root, fs::path(TARVELON_SOURCE_DIR) / "resources");
    LightingModel model(paths);
    model.SetLink(&link);
    ASSERT_EQ(model.ReadLighting(0), 0);
    keyboard.Model().ClearLog();
    model.FillUserLightModeNames();
    model.LoadUserLightMode();
    model.RefreshLightingPanel();
    for (const vkbd::LogEntry& entry : keyboard.Model().Log()) {
        EXPECT_NE(entry.command, static_cast<uint8_t>(CommandCode::WriteKeyColors));
        if (entry.command == static_cast<uint8_t>(CommandCode::WriteParams)) {
            // A write may end just before byte 23 or start after it, but not cover it: address 0
            // with length 23 stops at byte 22 and passes, while length 24 fails. Only slot 0 is
            // read, so addresses equal record offsets.
            EXPECT_TRUE(entry.address + entry.length <= 23 || entry.address > 23) << entry.address;
        }
    }
    EXPECT_FALSE(fs::exists(paths.UserLightFile(0)));
    link.Stop();
}

} // namespace
} // namespace tarvelon::lighting
