// The switching decision with a scripted focus source, a settle timer the test
// fires, and a session stand-in that records each slot command.
#include "session/AutoSwitch.h"

#include "platform/RegistryStore.h"
#include "session/AutoSwitchEditor.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;
using Kind = platform::FocusedWindow::Kind;

class ManualTimer final : public SettleTimer
{
public:
    void Start(int ms) override
    {
        running = true;
        lastMs = ms;
        ++starts;
    }
    void Stop() override { running = false; }
    bool Running() const override { return running; }
    // The wait is over.
    void Fire()
    {
        ASSERT_TRUE(running);
        running = false;
        onTimeout();
    }

    bool running = false;
    int lastMs = 0;
    int starts = 0;
};

// The session as far as switching sees it: a slot, edits that hold a switch
// back, and a keyboard that can refuse the slot write.
class RecordingPort final : public SlotPort
{
public:
    int ActiveSlot() const override { return active; }
    bool KeyboardPresent() const override { return present; }
    bool MustWait() const override { return mustWait; }
    void Switch(int slot) override
    {
        switches.push_back(slot);
        // A refused write leaves the slot unknown, as the session's cache does.
        active = refuse ? -1 : slot;
    }

    int active = 0;
    bool present = true;
    bool mustWait = false;
    bool refuse = false;
    std::vector<int> switches;
};

platform::FocusedWindow App(const char* executable, const char* windowClass = "", int pid = 4242)
{
    return {Kind::Application, pid, executable, windowClass, windowClass};
}
const platform::FocusedWindow kOwnWindow{Kind::Own, 100, "Tarvelon", "Tarvelon", "Tarvelon"};
const platform::FocusedWindow kDesktop{Kind::Desktop, 200, "pcmanfm", "desktop_window", "Pcmanfm"};
const platform::FocusedWindow kNoWindow{};

fs::path FreshStoreFile()
{
    static int run = 0;
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / ("switch" + std::to_string(++run)) / "registry.reg";
}

class AutoSwitchTest : public ::testing::Test
{
protected:
    AutoSwitchTest()
    {
        rules.Add("tuxracer", 2);
        rules.Add("Gimp", 1);
        rules.SetDefault(0);
        rules.SetEnabled(true);
        // The start's own evaluation, with nothing in front.
        timer.Fire();
    }

    // The focus moves and stays.
    void Settle(const platform::FocusedWindow& window)
    {
        focus.MoveTo(window);
        timer.Fire();
    }

    platform::RegistryStore store{FreshStoreFile()};
    AutoSwitchRules rules{store};
    platform::ScriptedFocusSource focus;
    RecordingPort port;
    ManualTimer timer;
    AutoSwitch autoSwitch{rules, &focus, port, timer};
};

struct DecisionCase
{
    const char* name;
    platform::FocusedWindow window;
    int activeSlot;
    bool mustWait;
    bool enabled;
    std::vector<int> switches;
    int pending; // the slot still waited for afterwards
};

class DecisionTest : public AutoSwitchTest, public ::testing::WithParamInterface<DecisionCase>
{};

TEST_P(DecisionTest, OneSettledFocus)
{
    const DecisionCase& c = GetParam();
    port.active = c.activeSlot;
    port.mustWait = c.mustWait;
    rules.SetEnabled(c.enabled);
    Settle(c.window);
    EXPECT_EQ(port.switches, c.switches);
    EXPECT_EQ(autoSwitch.PendingSlot(), c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecisionTest,
    ::testing::Values(DecisionCase{"RuleHit", App("tuxracer"), 0, false, true, {2}, -1},
                      DecisionCase{"RuleHitByWindowClass", App("", "gimp"), 0, false, true, {1}, -1},
                      DecisionCase{"Default", App("xterm", "XTerm"), 2, false, true, {0}, -1},
                      DecisionCase{"AlreadyOnTheSlot", App("tuxracer"), 2, false, true, {}, -1},
                      DecisionCase{"OwnWindow", kOwnWindow, 1, false, true, {}, -1},
                      DecisionCase{"Desktop", kDesktop, 1, false, true, {}, -1},
                      DecisionCase{"NoActiveWindow", kNoWindow, 1, false, true, {}, -1},
                      DecisionCase{"UnknownPidTakesTheDefault", App("", "", 0), 1, false, true, {0}, -1},
                      DecisionCase{"UnappliedEditsOrOpenEditorWait", App("tuxracer"), 0, true, true, {}, 2},
                      DecisionCase{"SwitchedOff", App("tuxracer"), 0, false, false, {}, -1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AutoSwitchTest, WithoutADefaultOtherApplicationsLeaveTheSlot)
{
    rules.SetDefault(-1);
    port.active = 1;
    Settle(App("xterm"));
    EXPECT_TRUE(port.switches.empty());
}

TEST_F(AutoSwitchTest, ABurstOfChangesSendsOneCommandForTheSettledFocus)
{
    const int startsBefore = timer.starts;
    const int readsBefore = focus.reads;
    for (const char* app :
         {"tuxracer", "gimp", "xterm", "tuxracer", "gimp", "xterm", "gimp", "xterm", "tuxracer", "gimp"})
        focus.MoveTo(App(app));
    // Each change restarted the one wait; nothing was read or sent on the way.
    EXPECT_EQ(timer.starts - startsBefore, 10);
    EXPECT_EQ(timer.lastMs, kSettleMs);
    EXPECT_EQ(focus.reads, readsBefore);
    EXPECT_TRUE(port.switches.empty());
    timer.Fire();
    EXPECT_EQ(port.switches, (std::vector<int>{1}));
    EXPECT_EQ(focus.reads, readsBefore + 1);
}

TEST_F(AutoSwitchTest, AWaitingSwitchGoesAheadWhenTheEditsAreSettled)
{
    port.mustWait = true;
    Settle(App("tuxracer"));
    // Our own window comes to the front (the editor closes) but edits are still pending.
    Settle(kOwnWindow);
    EXPECT_TRUE(port.switches.empty());

    port.mustWait = false;
    autoSwitch.OnMayProceed();
    ASSERT_TRUE(timer.Running());
    timer.Fire();
    EXPECT_EQ(port.switches, (std::vector<int>{2}));

    // With nothing waiting, a settled edit starts no wait at all.
    autoSwitch.OnMayProceed();
    EXPECT_FALSE(timer.Running());
}

TEST_F(AutoSwitchTest, AHandPickedSlotHoldsUntilAnotherApplicationComesToTheFront)
{
    Settle(App("tuxracer"));
    ASSERT_EQ(port.switches, (std::vector<int>{2}));

    // The user opens Tarvelon and picks slot 1 for the game.
    Settle(kOwnWindow);
    autoSwitch.OnHandPicked();
    port.active = 1;
    Settle(App("tuxracer", "tuxracer", 5555)); // another window of the same game
    Settle(kDesktop);
    Settle(App("tuxracer"));
    EXPECT_EQ(port.switches, (std::vector<int>{2}));

    Settle(App("xterm"));
    Settle(App("tuxracer"));
    EXPECT_EQ(port.switches, (std::vector<int>{2, 0, 2}));
}

TEST_F(AutoSwitchTest, AHandPickWhileASwitchWaitsCancelsIt)
{
    port.mustWait = true;
    Settle(App("tuxracer"));
    autoSwitch.OnHandPicked();
    port.mustWait = false;
    autoSwitch.OnMayProceed();
    EXPECT_FALSE(timer.Running());
    EXPECT_TRUE(port.switches.empty());
}

TEST_F(AutoSwitchTest, ARefusedSlotWriteKeepsTheRulesAndIsTriedAgainAtTheNextChange)
{
    const AutoSwitchSettings before = rules.Read();
    port.refuse = true;
    Settle(App("tuxracer"));
    EXPECT_EQ(port.switches, (std::vector<int>{2}));
    EXPECT_EQ(autoSwitch.CommandsRefused(), 1);
    // No retry loop: nothing is waiting to run.
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(rules.Read().rules, before.rules);
    EXPECT_TRUE(rules.Read().enabled);

    port.refuse = false;
    Settle(kOwnWindow);
    EXPECT_EQ(port.switches, (std::vector<int>{2, 2}));
    EXPECT_EQ(port.active, 2);
    EXPECT_EQ(autoSwitch.PendingSlot(), -1);
}

TEST_F(AutoSwitchTest, AKeyboardThatComesBackFollowsTheApplicationInFront)
{
    port.present = false;
    Settle(App("tuxracer"));
    EXPECT_TRUE(port.switches.empty());

    // It arrives on its own first slot.
    port.present = true;
    port.active = 0;
    autoSwitch.OnKeyboardAttached();
    timer.Fire();
    EXPECT_EQ(port.switches, (std::vector<int>{2}));
    // Plugged again later: the game still in front takes its slot again.
    port.active = 0;
    autoSwitch.OnKeyboardAttached();
    timer.Fire();
    EXPECT_EQ(port.switches, (std::vector<int>{2, 2}));
}

TEST_F(AutoSwitchTest, RulesChangedElsewhereCountFromTheNextApplication)
{
    port.active = 2;
    Settle(App("xterm"));
    ASSERT_EQ(port.switches, (std::vector<int>{0}));
    // tarvelonctl, another process, adds a rule for the terminal, then turns switching off.
    platform::RegistryStore other(store.File());
    AutoSwitchRules(other).Add("xterm", 1);
    Settle(App("tuxracer"));
    Settle(App("xterm"));
    EXPECT_EQ(port.switches, (std::vector<int>{0, 2, 1}));
    AutoSwitchRules(other).SetEnabled(false);
    Settle(App("tuxracer"));
    EXPECT_EQ(port.switches.size(), 3u);
}

TEST_F(AutoSwitchTest, TheDialogsModelEditsAWorkingCopyThatOkWrites)
{
    focus.open = {App("xterm", "xterm"), App("", "Navigator"), App("tuxracer"), App("xterm", "xterm", 99)};
    AutoSwitchEditor editor(autoSwitch);
    EXPECT_EQ(editor.StateTextKey(), "AUTOSWITCH_STATE_ON");
    // Open applications without a rule, once each, by the name a rule would use.
    EXPECT_EQ(editor.Suggestions(), (std::vector<std::string>{"Navigator", "xterm"}));

    EXPECT_EQ(editor.Add("  xterm ", 1), "");
    EXPECT_EQ(editor.Add("TUXRACER", 0), ""); // the game's rule, a new slot
    EXPECT_EQ(editor.Add("   ", 1), "AUTOSWITCH_ERR_NAME");
    EXPECT_EQ(editor.Add("x", 3), "AUTOSWITCH_ERR_NAME");
    EXPECT_EQ(editor.Remove(7), "AUTOSWITCH_ERR_SELECT");
    EXPECT_EQ(editor.Remove(1), ""); // Gimp
    editor.SetDefault(-1);
    EXPECT_EQ(editor.Suggestions(), (std::vector<std::string>{"Navigator"}));
    // Nothing is written before OK.
    EXPECT_EQ(rules.Read().rules.size(), 2u);

    port.active = 2;
    Settle(App("xterm"));
    EXPECT_EQ(port.switches, (std::vector<int>{0}));
    EXPECT_EQ(editor.Save(), "");
    const AutoSwitchSettings saved = rules.Read();
    EXPECT_EQ(saved.rules, (std::vector<AutoSwitchRule>{{"tuxracer", 0}, {"xterm", 1}}));
    EXPECT_EQ(saved.defaultSlot, -1);
    // The new rules judge the application in front at the next change, even the same one.
    Settle(kOwnWindow);
    Settle(App("xterm"));
    EXPECT_EQ(port.switches, (std::vector<int>{0, 1}));
}

// The state line says plainly when the desktop lets only X11 programs be followed.
TEST_F(AutoSwitchTest, TheStateLineSaysWhatTheDesktopLetsBeFollowed)
{
    const struct
    {
        bool x11ProgramsOnly;
        bool enabled;
        std::string_view key;
    } cases[] = {
        {false, true, "AUTOSWITCH_STATE_ON"},
        {false, false, "AUTOSWITCH_STATE_OFF"},
        {true, true, "AUTOSWITCH_STATE_ON_X11_ONLY"},
        {true, false, "AUTOSWITCH_STATE_OFF_X11_ONLY"},
    };
    for (const auto& c : cases) {
        focus.x11ProgramsOnly = c.x11ProgramsOnly;
        AutoSwitchEditor editor(autoSwitch);
        editor.SetEnabled(c.enabled);
        EXPECT_EQ(editor.StateTextKey(), c.key);
    }
}

TEST(AutoSwitchUnavailableTest, WithoutAFocusSourceNothingRunsOrSwitches)
{
    platform::RegistryStore store{FreshStoreFile()};
    AutoSwitchRules rules{store};
    rules.SetEnabled(true);
    rules.SetDefault(2);
    RecordingPort port;
    ManualTimer timer;
    AutoSwitch autoSwitch{rules, nullptr, port, timer};
    EXPECT_FALSE(autoSwitch.Available());
    EXPECT_EQ(AutoSwitchEditor(autoSwitch).StateTextKey(), "AUTOSWITCH_UNAVAILABLE");
    autoSwitch.OnKeyboardAttached();
    autoSwitch.OnMayProceed();
    EXPECT_FALSE(timer.Running());
    EXPECT_TRUE(port.switches.empty());
}

} // namespace
} // namespace tarvelon::session
