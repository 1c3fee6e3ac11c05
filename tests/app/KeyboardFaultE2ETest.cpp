// The real program, its real message boxes and a virtual keyboard that leaves,
// comes back and raises events at the awkward moments: a question answered
// after the keyboard left acts on nothing that went away, a box shown after an
// upload still closes when the keyboard switches its G-key bank meanwhile, an
// Apply cut short by a removal still reaches the keyboard when it is back, and
// the profile manager's OK asks before it drops an unapplied edit.
#include "KeyboardFaultFixture.h"

namespace {

using namespace tarvelon::testing;

// What keys send in the key map: A, P, and B (what they are remapped to).
constexpr std::array<uint8_t, 3> kSendsA{0x02, 0x02, 0x04};
constexpr std::array<uint8_t, 3> kSendsP{0x02, 0x02, 0x13};
constexpr std::array<uint8_t, 3> kSendsB{0x02, 0x02, 0x05};

class KeyboardFaultE2E : public KeyboardFaultFixture
{
protected:
    // What the key that sends `own` by default sends in slot 0 of the keyboard.
    std::array<uint8_t, 3> KeyboardKey(const std::array<uint8_t, 3>& own)
    {
        const std::vector<uint8_t> factory = HexBytes(Ctl({"dump", "default-keymap"}));
        const std::vector<uint8_t> map = KeyMap(0);
        for (std::size_t p = 0; p + 2 < factory.size() && p + 2 < map.size(); p += 3)
            if (std::equal(own.begin(), own.end(), factory.begin() + static_cast<std::ptrdiff_t>(p)))
                return {map[p], map[p + 1], map[p + 2]};
        return {};
    }

    // Reports the keyboard received since its log was last cleared.
    std::size_t ReportsReceived()
    {
        const std::string log = Ctl({"log"});
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }

    // Answers OK boxes until none comes up.
    void Acknowledge()
    {
        while (WaitForBox(kOkBox, 5s))
            ASSERT_TRUE(ClickFront(kBoxOk));
    }

    // Remaps `key` to B and applies it on a keyboard that answers a report
    // every `latencyUs`, then pulls the cable while it answers the third
    // (information, begin, macros): the key maps find it gone. Returns once
    // the Apply has given up, whatever it said was read, and the program saw
    // the keyboard go; the keyboard is still out and still that slow.
    void MissAnApply(int key, const char* latencyUs, std::size_t& reportsAtRemoval)
    {
        ASSERT_NO_FATAL_FAILURE(RemapToB(key));
        Ctl({"latency-us", latencyUs});
        Ctl({"log", "--clear"});
        Click(m_app, kMainApply);
        ASSERT_TRUE(WaitFor([&] { return ReportsReceived() >= 3; }, 60s, 5ms)) << "Apply sent nothing";
        Ctl({"unplug"});
        reportsAtRemoval = ReportsReceived();
        ASSERT_TRUE(WaitFor([&] { return Ask(kQueryBusy) == 0; }, 120s)) << Ending();
        ASSERT_NO_FATAL_FAILURE(Acknowledge());
        ASSERT_TRUE(WaitFor([&] { return Ask(kQueryKeyboardCount) == 0; }, 60s)) << Ending();
    }

    // Acknowledges what the program says; then Apply when it is on.
    void AcknowledgeAndApply()
    {
        ASSERT_NO_FATAL_FAILURE(Acknowledge());
        if (Ask(kQueryApplyEnabled) == 1)
            Click(m_app, kMainApply);
    }
};

TEST_F(KeyboardFaultE2E, MacroDeleteAnsweredAfterTheKeyboardLeftKeepsTheProgramAlive)
{
    ASSERT_TRUE(StartKeyboard());
    ASSERT_NO_FATAL_FAILURE(LoadMacrosPlayedByGKeys(5, true));
    ASSERT_TRUE(StartProgram());
    Click(m_app, kMainMacroEdit);
    ASSERT_TRUE(WaitFor([&] { return Ask(kQueryKeyEditorOpen) == 1; }, 30s));
    // The first macro is selected, and G1 plays it: Delete asks first.
    ASSERT_TRUE(ClickFront(kEditorMacroDelete));
    ASSERT_TRUE(WaitForBox(kYesNoBox));

    Ctl({"unplug"});
    // A program may take the removal in at once or only after the question; either
    // way the answer comes after the keyboard left.
    WaitFor([&] { return Ask(kQueryKeyboardCount) == 0; }, 5s);
    ASSERT_EQ(Ask(kQueryMessageBox), kYesNoBox) << "the question is still waiting for its answer";
    ASSERT_TRUE(ClickFront(kBoxYes));

    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryMessageBox) == 0 || !Alive(); }, 30s));
    ASSERT_TRUE(Alive() && Ask(kQueryShown).has_value()) << "after Yes: " << Ending();
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryKeyboardCount) == 0; }, 30s))
        << "the program never saw the removal";
    Ctl({"plug"});
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryKeyboardCount) == 1; }, 30s));
    Quit();
}

TEST_F(KeyboardFaultE2E, SpaceTightBoxClosesAfterABankEvent)
{
    ASSERT_TRUE(StartKeyboard({"--capacity", "4"}));
    // Twenty macros fit the 512 bytes only without their names.
    ASSERT_NO_FATAL_FAILURE(LoadMacrosPlayedByGKeys(20, false));
    ASSERT_TRUE(StartProgram());
    Click(m_app, kMainDefault);
    ASSERT_TRUE(WaitForBox(kYesNoBox));
    ASSERT_TRUE(ClickFront(kBoxYes));
    ASSERT_TRUE(WaitForBox(kOkBox, 60s)) << "no box said the names were left out";
    const std::vector<FrontControl> box = FrontControls();
    ASSERT_FALSE(box.empty());
    PointAt(box.front(), false);

    Ctl({"event", "bank"});
    XDoTool({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryMessageBox) == 0; }, 60s))
        << "the box did not close on Return: " << Ending();
    ASSERT_TRUE(Ask(kQueryShown).has_value()) << Ending();
    Quit();
}

// The keyboard comes back slow (a busy hub, a keyboard waking up) after an
// Apply it missed, and the user starts the program again while its maps are
// still being read: the window comes up, no box says the keyboard is missing,
// and the kept edit reaches it.
TEST_F(KeyboardFaultE2E, OpenWhileTheKeyboardComesBackFindsItAndTheKeptEditArrives)
{
    ASSERT_TRUE(StartKeyboard());
    ASSERT_TRUE(StartProgram());
    std::size_t reportsAtRemoval = 0;
    ASSERT_NO_FATAL_FAILURE(MissAnApply(kMainKeyA, "100000", reportsAtRemoval));
    ASSERT_EQ(Ask(kQueryApplyEnabled), 1) << "the edit was not kept";

    Ctl({"plug"});
    EXPECT_EQ(Finish(Start({})), 0);
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryMessageBox) != 0 || Ask(kQueryShown) == 1; }, 60s))
        << Ending();
    EXPECT_FALSE(BoxSays("MAIN_NO_DEVICE_PROMPT")) << "the program said no keyboard was found";
    EXPECT_EQ(Ask(kQueryMessageBox), 0) << "a box opened instead of the window";
    std::array<uint8_t, 3> a{};
    EXPECT_TRUE(WaitFor([&] { return (a = KeyboardKey(kSendsA)) == kSendsB; }, 60s))
        << "the kept edit never reached the keyboard: its A sends " << Hex({a.begin(), a.end()});
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryApplyEnabled) == 0 && Ask(kQueryBusy) == 0; }, 60s));
    Ctl({"latency-us", "0"});
    EXPECT_EQ(StoreDiffersFromKeyboard(), "");
    Quit();
}

TEST_F(KeyboardFaultE2E, EditAppliedWhileTheKeyboardLeftReachesItOnItsReturn)
{
    ASSERT_TRUE(StartKeyboard());
    ASSERT_TRUE(StartProgram());
    // P's entry lies late in the key map: its report is well behind the moment
    // the keyboard leaves, slow enough to leave several reports before P's
    // however loaded the machine.
    std::size_t reportsAtRemoval = 0;
    ASSERT_NO_FATAL_FAILURE(MissAnApply(kMainKeyP, "400000", reportsAtRemoval));
    // Back only once the Apply has given up: what it could not write stays unwritten.
    Ctl({"latency-us", "0"});
    Ctl({"plug"});
    ASSERT_TRUE(WaitFor([&] { return Ask(kQueryKeyboardCount) == 1; }, 60s)) << Ending();
    ASSERT_TRUE(WaitFor([&] { return Ask(kQueryBusy) == 0; }, 60s)) << Ending();

    // Whether the program gives the keyboard the applied store at once or keeps
    // Apply on and says so, the user's edit must arrive.
    ASSERT_NO_FATAL_FAILURE(AcknowledgeAndApply());
    std::array<uint8_t, 3> p{};
    EXPECT_TRUE(WaitFor([&] { return (p = KeyboardKey(kSendsP)) == kSendsB; }, 60s))
        << "the edit of P was lost: the keyboard's P sends " << Hex({p.begin(), p.end()}) << ", Apply is "
        << (Ask(kQueryApplyEnabled) == 1 ? "on" : "off") << "; the keyboard left after report "
        << reportsAtRemoval;
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryApplyEnabled) == 0 && Ask(kQueryBusy) == 0; }, 30s));
    EXPECT_EQ(StoreDiffersFromKeyboard(), "");
    Quit();
}

TEST_F(KeyboardFaultE2E, ProfileManagerOkAsksAboutUnappliedEdits)
{
    ASSERT_TRUE(StartKeyboard());
    ASSERT_TRUE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(RemapToB(kMainKeyA));
    Click(m_app, kMainProfileManager);
    ASSERT_TRUE(WaitFor([&] { return Ask(kQueryProfileManagerOpen) == 1; }, 30s));
    ASSERT_TRUE(ClickFront(kDialogOk));

    ASSERT_TRUE(WaitFor(
        [&] {
            return Ask(kQueryMessageBox) == kYesNoBox ||
                   (Ask(kQueryProfileManagerOpen) == 0 && Ask(kQueryApplyEnabled) == 0);
        },
        30s));
    ASSERT_EQ(Ask(kQueryMessageBox), kYesNoBox)
        << "OK closed the manager without a question, and Apply is "
        << (Ask(kQueryApplyEnabled) == 1 ? "on" : "off: the edit is gone");
    // Yes applies the edit, as it does for a profile button.
    ASSERT_TRUE(ClickFront(kBoxYes));
    EXPECT_TRUE(WaitFor([&] { return KeyboardKey(kSendsA) == kSendsB; }, 60s));
    EXPECT_TRUE(WaitFor([&] { return Ask(kQueryProfileManagerOpen) == 0; }, 30s));
    Quit();
}

} // namespace
