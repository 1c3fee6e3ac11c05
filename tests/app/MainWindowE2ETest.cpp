// The program as a process against the virtual keyboard: the window comes up
// once by itself, the tray icon follows plug and unplug, a second start and
// "/Kill" reach the running instance.
#include "ProgramFixture.h"
#include "platform/IniFile.h"

namespace {

using namespace tarvelon::testing;

class MainWindowE2E : public ProgramFixture
{
protected:
    // Reads the expected text from the program's own language file, so a prompt check follows the
    // wording there instead of a copy in the test.
    std::string English(const char* key)
    {
        return tarvelon::platform::ReadProfileString(m_program / "Lang0409.ini", "TEXT", key, "", 260);
    }
    // Polls until the query gives the value and returns false if the wait runs out. A query
    // without an answer is an empty optional, which equals no number, so it counts as not yet.
    bool Is(QProcess* p, int64_t what, int64_t value)
    {
        return WaitFor([&] { return Query(p, what) == value; });
    }
    // The "/Kill" process must exit with 0 first, then the instance it reached. Both checks are
    // EXPECT, so the second still runs when the first fails.
    void Kill(QProcess* running)
    {
        EXPECT_EQ(Finish(Start({"/Kill"})), 0);
        EXPECT_EQ(Finish(running), 0);
    }
};

TEST_F(MainWindowE2E, KeyboardAtStartBringsTheWindowUpOnce)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 141));
    EXPECT_TRUE(Is(program, kQueryShown, 1));
    EXPECT_EQ(Query(program, kQueryTaskbarEntry), 1);
    EXPECT_EQ(Query(program, kQueryKeyboardCount), 1);
    EXPECT_TRUE(Prompts().empty()) << Prompts();
    Kill(program);
}

TEST_F(MainWindowE2E, StartSwitchKeepsTheWindowHidden)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 141));
    // Wait before the single read below: a window that is merely late would otherwise pass as
    // hidden.
    ASSERT_TRUE(ConnectionSettled(program));
    EXPECT_EQ(Query(program, kQueryShown), 0);

    // A second start brings it up.
    EXPECT_EQ(Finish(Start({})), 0);
    EXPECT_TRUE(Is(program, kQueryShown, 1));
    Kill(program);
}

TEST_F(MainWindowE2E, KeyboardPluggedLaterTurnsTheIconButShowsNoWindow)
{
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 128));
    EXPECT_EQ(Query(program, kQueryShown), 0);

    // Without a keyboard a second start shows the no-device box.
    EXPECT_EQ(Finish(Start({})), 0);
    // Each prompt adds one line, so equality also shows that exactly one box came up.
    EXPECT_TRUE(WaitFor([&] { return Prompts() == English("MAIN_NO_DEVICE_PROMPT") + "\n"; })) << Prompts();
    EXPECT_EQ(Query(program, kQueryShown), 0);

    ASSERT_TRUE(StartKeyboard());
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 141));
    ASSERT_TRUE(ConnectionSettled(program));
    EXPECT_EQ(Query(program, kQueryShown), 0);
    Kill(program);
}

TEST_F(MainWindowE2E, UnplugHidesTheWindowAndForgetsTheSlot)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    ASSERT_TRUE(Is(program, kQueryShown, 1));
    // Slot 0 has to be cached first, or the -1 after the unplug would prove nothing.
    ASSERT_TRUE(Is(program, kQueryCachedSlot, 0));

    KeyboardCtl({"unplug"});
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 128));
    EXPECT_TRUE(Is(program, kQueryShown, 0));
    // Read once, without polling: slot and count must already be reset when the icon is back at
    // 128 and the window is hidden.
    EXPECT_EQ(Query(program, kQueryCachedSlot), -1);
    EXPECT_EQ(Query(program, kQueryKeyboardCount), 0);

    KeyboardCtl({"plug"});
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 141));
    ASSERT_TRUE(ConnectionSettled(program));
    EXPECT_EQ(Query(program, kQueryShown), 0);
    Kill(program);
}

TEST_F(MainWindowE2E, RefusedDefaultMatrixStillConnects)
{
    ASSERT_TRUE(StartKeyboard());
    // Set before the program starts, so its first connection meets the fault.
    KeyboardCtl({"fault", "status", "ff", "3"});
    QProcess* program = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    EXPECT_TRUE(Is(program, kQueryTrayIcon, 141));
    // Read once after the icon reached 141, so the prompt must be recorded by then.
    EXPECT_EQ(Prompts(), English("MAIN_DEFAULT_MATRIX_PROMPT") + "\n");
    Kill(program);
}

} // namespace
