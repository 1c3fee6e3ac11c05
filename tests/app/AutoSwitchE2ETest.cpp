// The keyboard follows the application in front, for real: the program on a
// virtual X display with a window manager (openbox) that moves the focus,
// two plain X programs, and the virtual keyboard that records every command.
#include "DisplayFixture.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include <QStandardPaths>

namespace {

using namespace tarvelon::testing;

class AutoSwitchE2E : public DisplayFixture
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "openbox", "xlogo", "xcalc"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << "needs " << tool;
        DisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(StartWindowManager())
            << "openbox never managed display " << m_env.value("DISPLAY").toStdString();
    }

    std::string Ctl(const QStringList& arguments)
    {
        return Run(QString::fromStdString((fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl").string()),
                   QStringList{"autoswitch"} + arguments);
    }

    // The first window xdotool finds for the search.
    QString Window(const QStringList& search)
    {
        const std::string found = Run("xdotool", QStringList{"search", "--sync", "--onlyvisible"} + search);
        return QString::fromStdString(found.substr(0, found.find('\n')));
    }

    void Activate(const QString& window, bool sync = true)
    {
        QStringList arguments{"windowactivate"};
        if (sync)
            arguments << "--sync";
        Run("xdotool", arguments << window);
    }

    int KeyboardSlot()
    {
        std::string hex;
        for (char c : KeyboardCtl({"dump", "info"}))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex += c;
        return hex.size() >= 22 ? std::stoi(hex.substr(20, 2), nullptr, 16) : -1;
    }

    // Input paced at this keeps each window in front for several of the program's
    // settle waits, so it is decided on before the focus moves on.
    static void HoldFocus() { std::this_thread::sleep_for(600ms); }

    // Slot commands (device information writes) the keyboard received since the last call.
    int SlotCommands()
    {
        const std::string log = KeyboardCtl({"log", "--clear"});
        int count = 0;
        for (std::size_t at = log.find("cmd=04"); at != std::string::npos; at = log.find("cmd=04", at + 1))
            ++count;
        return count;
    }
};

TEST_F(AutoSwitchE2E, TheKeyboardFollowsTheApplicationInFront)
{
    ASSERT_TRUE(StartKeyboard());
    // A rule for the program itself proves that its own windows never count.
    for (const QStringList& edit : {QStringList{"add", "xlogo", "2"}, QStringList{"add", "XCalc", "1"},
                                    QStringList{"add", QString::fromStdString(m_exeName), "1"},
                                    QStringList{"default", "0"}, QStringList{"on"}})
        Ctl(edit);
    Ctl({"remove", "XCalc"});
    ASSERT_NE(Ctl({"list"}).find("rule\t2\txlogo"), std::string::npos) << Ctl({"list"});

    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }));
    Launch("xlogo", {});
    Launch("xcalc", {});
    const QString logo = Window({"--class", "xlogo"});
    const QString calc = Window({"--class", "xcalc"});
    const QString own = Window({"--pid", QString::number(program->processId())});
    ASSERT_FALSE(logo.isEmpty() || calc.isEmpty() || own.isEmpty());

    Activate(logo);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; }));
    Activate(calc);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 0; }));

    SlotCommands();
    Activate(own);
    // Once the program has its window in front, the focus stays there for
    // several settle waits before it moves on; an application's command then
    // comes after anything the program's own window had decided.
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryFront) == 1; }));
    HoldFocus();
    Activate(logo);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; }));
    EXPECT_EQ(SlotCommands(), 1) << "the program's own window moved the slot too";

    // Alt-tab through ten windows: one command for where the focus settles, never one a window.
    Activate(calc);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 0; }));
    SlotCommands();
    for (int i = 0; i < 10; ++i)
        Activate(i % 2 == 0 ? logo : calc, false);
    Activate(logo);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; }));
    // The next settled application's command comes after any the burst still had in hand.
    Activate(calc);
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 0; }));
    EXPECT_LE(SlotCommands(), 3) << "one for the burst, at most one more, one for the last window";
    EXPECT_TRUE(Prompts().empty()) << Prompts();

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
