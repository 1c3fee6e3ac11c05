// The rules of automatic switching in the registry store: what they match,
// how edits keep the list tidy, and what a bad value or a failed write leaves.
#include "session/AutoSwitchRules.h"

#include "platform/RegistryStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;

// Checks the rule matching of SlotFor as a pure function over a fixed table, then the reading and
// editing of rules that AutoSwitchRules keeps in a RegistryStore. Tests on the store get a file of
// their own from a counter, so no test sees another's rules. Edits answer with a RuleEdit code,
// and the tests read the settings back to see what an edit really left. The last tests bypass the
// editing calls, with a hand-written list and with a folder that can't be created.
fs::path FreshStoreFile()
{
    // Counts within one process: the first call gives rules1/registry.reg, the next
    // rules2/registry.reg. XDG_CONFIG_HOME must be set, since a path can't be built from a null
    // pointer.
    static int run = 0;
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / ("rules" + std::to_string(++run)) / "registry.reg";
}

struct MatchCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    ApplicationIdentity app;
    std::optional<int> slot;
};

class SlotForTest : public ::testing::TestWithParam<MatchCase>
{};

// Rules: the game by its executable, the browser by its window class, and a
// rule named like the game's class that must lose to the executable's rule.
const AutoSwitchSettings kSettings{
    .enabled = true,
    .defaultSlot = 0,
    .rules = {{"tuxracer", 2}, {"Firefox", 1}, {"TuxRacerClass", 1}},
};

TEST_P(SlotForTest, Matches)
{
    EXPECT_EQ(SlotFor(kSettings, GetParam().app), GetParam().slot);
}

// The executable is tried against the rules before the window class. ExecutableBeatsClass matches
// both "tuxracer" (slot 2) and "TuxRacerClass" (slot 1) and must give 2. Names match whole and
// without regard to case: "firefox-esr" misses the "Firefox" rule and falls through to the class,
// and "tuxrace" ends at the default slot 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, SlotForTest,
    ::testing::Values(MatchCase{"ExecutableHit", {"tuxracer", "", ""}, 2},
                      MatchCase{"CaseDoesNotMatter", {"TUXRACER", "", ""}, 2},
                      MatchCase{"ExecutableBeatsClass", {"tuxracer", "tuxracer", "TuxRacerClass"}, 2},
                      MatchCase{"ClassWhenTheProcessIsNotOurs", {"", "Navigator", "firefox"}, 1},
                      MatchCase{
                          "ClassWhenTheExecutableHasNoRule", {"firefox-esr", "Navigator", "Firefox"}, 1},
                      MatchCase{"OthersTakeTheDefault", {"xterm", "xterm", "XTerm"}, 0},
                      MatchCase{"NothingKnownTakesTheDefault", {"", "", ""}, 0},
                      MatchCase{"PartOfANameIsNoMatch", {"tuxrace", "", ""}, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// A plain TEST, run once beside the parameterized suite. A default of -1 means no switch for an
// application without a rule; an application with one still gets its slot.
TEST(SlotForTest, WithoutADefaultOthersKeepTheirSlot)
{
    AutoSwitchSettings settings = kSettings;
    settings.defaultSlot = -1;
    EXPECT_EQ(SlotFor(settings, {"xterm", "", ""}), std::nullopt);
    EXPECT_EQ(SlotFor(settings, {"tuxracer", "", ""}), 2);
}

class AutoSwitchRulesTest : public ::testing::Test
{
protected:
    // Must stay declared before rules, which is built on it; members are initialised in
    // declaration order.
    platform::RegistryStore store{FreshStoreFile()};
    AutoSwitchRules rules{store};
};

TEST_F(AutoSwitchRulesTest, StartsOffWithoutRulesOrDefault)
{
    const AutoSwitchSettings settings = rules.Read();
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.defaultSlot, -1);
    EXPECT_TRUE(settings.rules.empty());
}

TEST_F(AutoSwitchRulesTest, EditsRoundTripAndKeepOneRuleAName)
{
    EXPECT_EQ(rules.Add("tuxracer", 2), RuleEdit::Done);
    EXPECT_EQ(rules.Add("gimp", 1), RuleEdit::Done);
    // The same name in another case gives the existing rule its new slot.
    EXPECT_EQ(rules.Add("TuxRacer", 0), RuleEdit::Done);
    EXPECT_EQ(rules.SetDefault(1), RuleEdit::Done);
    EXPECT_EQ(rules.SetEnabled(true), RuleEdit::Done);

    // A second reader on the same file (another process) sees it all.
    platform::RegistryStore other(store.File());
    AutoSwitchSettings settings = AutoSwitchRules(other).Read();
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.defaultSlot, 1);
    // The rule that was added twice keeps its first spelling and its place at the head of the
    // list; only its slot went from 2 to 0.
    EXPECT_EQ(settings.rules, (std::vector<AutoSwitchRule>{{"tuxracer", 0}, {"gimp", 1}}));

    // Removing ignores case as adding does, so the second call finds nothing left to remove.
    EXPECT_EQ(rules.Remove("GIMP"), RuleEdit::Done);
    EXPECT_EQ(rules.Remove("gimp"), RuleEdit::NotFound);
    // -1 is a valid value here and clears the default, while Add refuses it as a slot.
    EXPECT_EQ(rules.SetDefault(-1), RuleEdit::Done);
    settings = rules.Read();
    EXPECT_EQ(settings.rules, (std::vector<AutoSwitchRule>{{"tuxracer", 0}}));
    EXPECT_EQ(settings.defaultSlot, -1);
}

TEST_F(AutoSwitchRulesTest, BadValuesAreRefusedAndChangeNothing)
{
    ASSERT_EQ(rules.Add("tuxracer", 2), RuleEdit::Done);
    const AutoSwitchSettings before = rules.Read();

    // Names are refused when empty, when they hold a line break or tab (the stored list uses both
    // as separators) or when they are too long. Slots run from 0 to 2.
    EXPECT_EQ(rules.Add("", 1), RuleEdit::BadName);
    EXPECT_EQ(rules.Add("two\nlines", 1), RuleEdit::BadName);
    EXPECT_EQ(rules.Add("tab\there", 1), RuleEdit::BadName);
    EXPECT_EQ(rules.Add(std::string(kMaxRuleNameLength + 1, 'x'), 1), RuleEdit::BadName);
    EXPECT_EQ(rules.Add("gimp", 3), RuleEdit::BadSlot);
    EXPECT_EQ(rules.Add("gimp", -1), RuleEdit::BadSlot);
    EXPECT_EQ(rules.SetDefault(3), RuleEdit::BadSlot);
    // One bad rule refuses the whole write, although the switch and the default slot beside it are
    // valid.
    EXPECT_EQ(rules.Write({true, 0, {{"gimp", 7}}}), RuleEdit::BadSlot);

    const AutoSwitchSettings after = rules.Read();
    EXPECT_EQ(after.rules, before.rules);
    EXPECT_EQ(after.defaultSlot, before.defaultSlot);
    // Exactly the maximum length is still accepted; one character more was refused above.
    EXPECT_EQ(rules.Add(std::string(kMaxRuleNameLength, 'x'), 1), RuleEdit::Done);
}

TEST_F(AutoSwitchRulesTest, AHandEditedListKeepsItsGoodLines)
{
    // A good line is slot, tab, name. Dropped in turn are a slot that isn't a number, slot 5, an
    // empty name, a line without a tab, and TUXRACER as a repeat. Here the first of two equal
    // names wins and stays on slot 2, unlike Add, where the later slot counts.
    ASSERT_TRUE(store.WriteString(kAutoSwitchKey, "Rules",
                                  "2\ttuxracer\nx\tbad\n5\tbadslot\n1\t\n0gimp\n1\tTUXRACER\n1\tgimp\n"));
    // An out-of-range default reads as none instead of being clamped to a slot.
    ASSERT_TRUE(store.WriteDword(kAutoSwitchKey, "DefaultSlot", 9));
    const AutoSwitchSettings settings = rules.Read();
    EXPECT_EQ(settings.rules, (std::vector<AutoSwitchRule>{{"tuxracer", 2}, {"gimp", 1}}));
    EXPECT_EQ(settings.defaultSlot, -1);
}

TEST(AutoSwitchRulesWriteTest, AFailedWriteSaysSo)
{
    // A settings folder that is a file: nothing can be written under it.
    const fs::path blocker = FreshStoreFile().parent_path();
    fs::create_directories(blocker.parent_path());
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // store tries to use its path as a folder.
    std::ofstream(blocker) << "not a folder";
    platform::RegistryStore store(blocker / "registry.reg");
    AutoSwitchRules rules(store);
    EXPECT_EQ(rules.Add("tuxracer", 2), RuleEdit::WriteFailed);
    EXPECT_EQ(rules.SetEnabled(true), RuleEdit::WriteFailed);
    // The refused rule must not show up in a later read through the same store either.
    EXPECT_TRUE(rules.Read().rules.empty());
}

} // namespace
} // namespace tarvelon::session
