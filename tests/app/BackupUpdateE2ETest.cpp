// The real program on a virtual X display against the virtual keyboard: the
// firmware offer after Open, the button menu's backup and restore through the
// real file dialog (the path typed in), the profile manager from its button,
// and the update dialog from the menu sending the boot report.
#include "DisplayFixture.h"
#include "ids/MainWindowIds.h"
#include "ids/UpdateDialogIds.h"
#include "platform/IniFile.h"

namespace {

using namespace tarvelon::testing;
namespace ids = tarvelon::ids;

constexpr int kProfileManagerButton = ids::ID_PROFILE_MANAGER;
constexpr int kButtonMenu = ids::ID_BUTTON_MENU;
constexpr int kCancel = ids::IDCANCEL;
constexpr int kUpdateOpen = ids::ID_UPDATE_OPEN;
constexpr int kUpdateStart = ids::ID_UPDATE_START;

// Positions in the button menu.
constexpr int kMenuRestore = 1;
constexpr int kMenuBackup = 2;
constexpr int kMenuUpdate = 3;

class BackupUpdateE2E : public DisplayFixture
{
protected:
    std::string Text(const char* key) const
    {
        return tarvelon::platform::ReadProfileString(m_program / "Lang0409.ini", "TEXT", key, "", 260);
    }

    QProcess* StartShown()
    {
        QProcess* program = Start({});
        EXPECT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }));
        return program;
    }

    // Opens the button menu with the pointer and picks its item at `position` with the keys.
    void PickFromButtonMenu(QProcess* program, int position)
    {
        Click(program, kButtonMenu);
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryPopupOpen) == 1; }));
        for (int i = 0; i < position; ++i)
            XDoTool({"key", "Down"});
        XDoTool({"key", "Return"});
    }

    // Types a full path into the file dialog that is up and accepts it.
    void TypeIntoFileDialog(QProcess* program, const fs::path& file)
    {
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryFileDialogOpen) == 1; }));
        XDoTool({"key", "ctrl+a"});
        XDoTool({"type", "--delay", "5", QString::fromStdString(file.string())});
        XDoTool({"key", "Return"});
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryFileDialogOpen) == 0; }));
    }

    void Quit(QProcess* program)
    {
        EXPECT_EQ(Finish(Start({"/Kill"})), 0);
        EXPECT_EQ(Finish(program), 0);
    }

    // Slot's key map with two letters traded, loaded into the keyboard.
    std::vector<uint8_t> LoadOtherKeyMap(int slot, uint8_t first, uint8_t second)
    {
        std::vector<uint8_t> map = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
        for (std::size_t p = 0; p + 2 < map.size(); p += 3) {
            if (map[p] == 0x02 && map[p + 1] == 0x02 && (map[p + 2] == first || map[p + 2] == second))
                map[p + 2] = map[p + 2] == first ? second : first;
        }
        const fs::path file = m_root / ("map" + std::to_string(slot) + ".hex");
        std::ofstream(file) << Hex(map);
        KeyboardCtl({"load", "keymap", QString::number(slot), QString::fromStdString(file.string())});
        return map;
    }
};

TEST_F(BackupUpdateE2E, OlderFirmwareIsOfferedAndNoEndsTheProgram)
{
    ASSERT_TRUE(StartKeyboard({"--firmware", "0x0101"}));
    m_env.insert("TARVELON_PROMPT_ANSWERS", "no");
    QProcess* program = Start({});
    EXPECT_EQ(Finish(program), 0);
    EXPECT_EQ(Prompts(), Text("UPDATE_VISION") + "\n");
}

TEST_F(BackupUpdateE2E, OlderFirmwareAcceptedKeepsTheWindowUp)
{
    ASSERT_TRUE(StartKeyboard({"--firmware", "0x0101"}));
    m_env.insert("TARVELON_PROMPT_ANSWERS", "yes");
    QProcess* program = StartShown();
    EXPECT_TRUE(WaitFor([&] { return !Prompts().empty(); }));
    EXPECT_EQ(Prompts(), Text("UPDATE_VISION") + "\n");
    EXPECT_EQ(Query(program, kQueryShown), 1);
    Quit(program);
}

TEST_F(BackupUpdateE2E, CurrentFirmwareIsOfferedNothing)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = StartShown();
    // The check runs in the call that brings the window up; held back by an
    // upload, it runs once none is left, which the round trip then covers.
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryBusy) == 0; }));
    ASSERT_TRUE(RoundTrip(program));
    EXPECT_EQ(Query(program, kQueryShown), 1);
    EXPECT_TRUE(Prompts().empty()) << Prompts();
    Quit(program);
}

TEST_F(BackupUpdateE2E, ButtonMenuBacksUpAndRestoresThroughTheFileDialog)
{
    ASSERT_TRUE(StartKeyboard());
    const std::vector<uint8_t> first = LoadOtherKeyMap(0, 0x04, 0x05); // A and B traded
    const std::vector<uint8_t> third = LoadOtherKeyMap(2, 0x06, 0x07); // C and D traded
    QProcess* program = StartShown();

    const fs::path backup = m_root / "saved.fwc";
    PickFromButtonMenu(program, kMenuBackup);
    TypeIntoFileDialog(program, backup);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(backup); }));
    const std::string bytes = ReadWholeFile(backup);
    ASSERT_EQ(bytes.size(), 32832u);
    EXPECT_EQ(bytes.substr(0, 2), "FD");
    uint8_t sum = 0;
    for (int i = 0; i < 31; ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(bytes[static_cast<std::size_t>(i)]));
    EXPECT_EQ(static_cast<uint8_t>(bytes[31]), sum);

    // The keyboard forgets; the restore puts the file's key maps back.
    const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
    LoadOtherKeyMap(0, 0x04, 0x04);
    LoadOtherKeyMap(2, 0x04, 0x04);
    ASSERT_EQ(KeyMap(0), factory);
    PickFromButtonMenu(program, kMenuRestore);
    TypeIntoFileDialog(program, backup);
    EXPECT_TRUE(WaitFor([&] { return KeyMap(0) == first && KeyMap(2) == third; }));
    EXPECT_TRUE(Prompts().empty()) << Prompts();
    Quit(program);
}

TEST_F(BackupUpdateE2E, ProfileManagerOpensFromItsButtonAndClosesOnCancel)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = StartShown();
    Click(program, kProfileManagerButton);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryProfileManagerOpen) == 1; }));
    Click(program, kCancel, kQueryProfileControlCentre);
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryProfileManagerOpen) == 0; }));
    Quit(program);
}

TEST_F(BackupUpdateE2E, UpdateDialogFromTheMenuSendsTheBootReport)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = StartShown();
    PickFromButtonMenu(program, kMenuUpdate);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryUpdateDialogOpen) == 1; }));

    // A package of our own: the program cannot run it without wine, which is fine here.
    const fs::path package = m_root / "package.exe";
    std::ofstream(package) << "MZ";
    Click(program, kUpdateOpen, kQueryUpdateControlCentre);
    TypeIntoFileDialog(program, package);
    KeyboardCtl({"log", "--clear"});
    Click(program, kUpdateStart, kQueryUpdateControlCentre);

    // The keyboard leaves for its boot mode and comes back; the connection follows.
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryKeyboardCount) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryKeyboardCount) == 1; }));
    if (QStandardPaths::findExecutable("wine").isEmpty()) {
        EXPECT_EQ(Prompts(), Text("UPDATE_CANNOT_RUN") + "\n");
        EXPECT_EQ(Query(program, kQueryUpdateDialogOpen), 1); // it stays
    }
    Quit(program);
}

} // namespace
