// The real program on a virtual X display, clicked with a real pointer
// (xdotool), against the virtual keyboard: the profile buttons move the
// keyboard's active slot, Default asks before it puts the default key map
// into the active slot only, and the lighting panel writes the slot's record.
#include "DisplayFixture.h"
#include "ids/MainWindowIds.h"
#include "platform/IniFile.h"

namespace {

using namespace tarvelon::testing;
namespace ids = tarvelon::ids;

constexpr int kProfile2 = ids::ID_PROFILE_2;
constexpr int kProfile3 = ids::ID_PROFILE_3;
constexpr int kDefault = ids::ID_PROFILE_DEFAULT;
constexpr int kLightingSwitch = ids::kLightingSwitch;
constexpr int kModeList = ids::kModeList;
constexpr int kBrightness = ids::kBrightnessSlider;
constexpr int kReportRate4 = ids::kReportRate4;
constexpr int kKeyA = ids::GridButtonOfKey(0x01E); // colour position 61
constexpr int kG6 = ids::ID_G6;
constexpr int kCancelEditor = 2;

class ProfileE2E : public DisplayFixture
{
protected:
    // Byte offset of slot 0's lighting record.
    int RecordByte(int offset)
    {
        const std::vector<uint8_t> params = HexBytes(KeyboardCtl({"dump", "params"}));
        return params.size() > static_cast<std::size_t>(offset) ? params[static_cast<std::size_t>(offset)]
                                                                : -1;
    }
    // Types keys into the window under the pointer.
    void Keys(const QStringList& keys) { XDoTool(QStringList{"key"} + keys); }
    void Wheel(QProcess* program, int control, int button)
    {
        const std::optional<int64_t> centre = Query(program, kQueryControlCentre + control);
        ASSERT_TRUE(centre && *centre > 0) << control;
        XDoTool({"mousemove", QString::number(*centre >> 16), QString::number(*centre & 0xFFFF), "click",
                 QString::number(button)});
    }

    // Every slot of the keyboard gets a map in which two letters trade places.
    std::vector<uint8_t> LoadSwappedKeyMaps()
    {
        std::vector<uint8_t> map = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
        std::size_t a = 0, b = 0;
        for (std::size_t p = 0; p + 2 < map.size(); p += 3) {
            if (map[p] == 0x02 && map[p + 1] == 0x02 && map[p + 2] == 0x04)
                a = p; // the usage of A
            if (map[p] == 0x02 && map[p + 1] == 0x02 && map[p + 2] == 0x05)
                b = p; // the usage of B
        }
        EXPECT_TRUE(a != 0 && b != 0);
        std::swap(map[a + 2], map[b + 2]);
        const fs::path file = m_root / "swapped.hex";
        std::ofstream(file) << Hex(map);
        for (int slot = 0; slot < 3; ++slot)
            KeyboardCtl({"load", "keymap", QString::number(slot), QString::fromStdString(file.string())});
        return map;
    }
};

TEST_F(ProfileE2E, ProfileButtonsMoveTheKeyboardsActiveSlot)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }));
    ASSERT_EQ(KeyboardSlot(), 0);

    Click(program, kProfile2);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryCachedSlot) == 1; }));
    Click(program, kProfile3);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; }));
    EXPECT_TRUE(Prompts().empty()) << Prompts();

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

TEST_F(ProfileE2E, DefaultAsksAndResetsTheActiveSlotOnly)
{
    ASSERT_TRUE(StartKeyboard());
    const std::vector<uint8_t> swapped = LoadSwappedKeyMaps();
    const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
    ASSERT_NE(swapped, factory);
    m_env.insert("TARVELON_PROMPT_ANSWERS", "no,yes");
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }));
    Click(program, kProfile2);
    ASSERT_TRUE(WaitFor([&] { return KeyboardSlot() == 1; }));

    // No: the keyboard keeps its key maps.
    Click(program, kDefault);
    ASSERT_TRUE(WaitFor([&] { return !Prompts().empty(); }));
    // A slot switch reaches the keyboard after anything the answer had sent.
    Click(program, kProfile3);
    ASSERT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; }));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(KeyMap(slot), swapped) << slot;
    Click(program, kProfile2);
    ASSERT_TRUE(WaitFor([&] { return KeyboardSlot() == 1; }));

    // Yes: the second slot, the active one, gets the default key map; the others keep theirs.
    Click(program, kDefault);
    EXPECT_TRUE(WaitFor([&] { return KeyMap(1) == factory; }));
    EXPECT_EQ(KeyMap(0), swapped);
    EXPECT_EQ(KeyMap(2), swapped);
    const std::string question = tarvelon::platform::ReadProfileString(m_program / "Lang0409.ini", "TEXT",
                                                                       "MAIN_PROMPT_DEFAULT", "", 260);
    EXPECT_EQ(Prompts(), question + "\n" + question + "\n");

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace

namespace {

TEST_F(ProfileE2E, LightingPanelWritesTheSlotsRecord)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }));
    EXPECT_EQ(Query(program, kQueryControlCentre + kModeList), -1) << "the panel starts switched off";

    Click(program, kLightingSwitch);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryControlCentre + kModeList).value_or(-1) > 0; }));

    Click(program, kReportRate4);
    EXPECT_TRUE(WaitFor([&] { return RecordByte(15) == 3; }));

    // A click gives the slider the keys; End is its right end.
    Click(program, kBrightness);
    Keys({"End"});
    EXPECT_TRUE(WaitFor([&] { return RecordByte(1) == 4; }));

    const int mode = RecordByte(0);
    Wheel(program, kModeList, 5);
    EXPECT_TRUE(WaitFor([&] { return RecordByte(0) != mode; })) << "a wheel step chooses the next mode";

    const std::vector<uint8_t> params = HexBytes(KeyboardCtl({"dump", "params"}));
    Click(program, kLightingSwitch);
    const fs::path flags = m_root / "data" / "Nivora-X1" / "wskb.ini";
    EXPECT_TRUE(WaitFor([&] {
        return tarvelon::platform::ReadProfileString(flags, "KEYCOLOR", "Profile0", "", 260) == "0";
    }));
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryControlCentre + kModeList) == -1; }));
    EXPECT_EQ(HexBytes(KeyboardCtl({"dump", "params"})), params) << "switching off sends nothing";

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

TEST_F(ProfileE2E, Mode5PaintsAClickedKey)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }));
    Click(program, kLightingSwitch);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryControlCentre + kModeList).value_or(-1) > 0; }));
    // The keyboard lists 1, 2, 3, 4, 5, ...: wheel steps down to code 5.
    for (int step = 0; step < 5 && RecordByte(0) != 5; ++step) {
        const int before = RecordByte(0);
        Wheel(program, kModeList, 5);
        WaitFor([&] { return RecordByte(0) != before; });
    }
    ASSERT_EQ(RecordByte(0), 5);

    Click(program, kKeyA);
    // The template's user light mode 0 paints with 0, 255, 170.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> bank = HexBytes(KeyboardCtl({"dump", "colours", "0"}));
        return bank.size() > 185 && bank[183] == 0 && bank[184] == 255 && bank[185] == 170;
    }));
    const fs::path userd = m_root / "data" / "Nivora-X1" / "UserDengColor_0.userd";
    EXPECT_TRUE(WaitFor([&] {
        return tarvelon::platform::ReadProfileString(userd, "Mode0", "61", "", 260) == "0,255,170,0";
    }));

    // G6 has no colour position: even while keys take paint it opens the key editor.
    Click(program, kG6);
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 1; }));
    Click(program, kCancelEditor, kQueryKeyEditorControlCentre);
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 0; }));

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
