#include "app/StartSteps.h"

#include "app/CommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::app {
namespace {

TEST(CommandLine, SwitchesMatchWholeArgumentInAnyCase)
{
    struct Case
    {
        const char* argument;
        Switch expected;
    };
    // The near misses differ by one detail: a letter too many or too few, a trailing space, a
    // missing or doubled slash, or a dash in its place. They must give None, so a loose prefix or
    // substring match would fail here.
    const Case cases[] = {
        {"/Kill", Switch::Kill},   {"/kill", Switch::Kill},   {"/KILL", Switch::Kill},
        {"/Start", Switch::Start}, {"/START", Switch::Start}, {"/sTaRt", Switch::Start},
        {"/Startx", Switch::None}, {"x/Start", Switch::None}, {"/Kil", Switch::None},
        {"Start", Switch::None},   {"", Switch::None},        {"/Start ", Switch::None},
        {"-Start", Switch::None},  {"//Kill", Switch::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSwitch(c.argument), c.expected) << "argument \"" << c.argument << '"';
}

// Records what the start steps asked of the system and answers from a script.
class ScriptedOps : public InstanceOps
{
public:
    // The defaults describe a machine with no other instance: pid 0 stands for no process found.
    uint32_t pidFound = 0;
    bool mutexHeld = false;
    bool reachable = true;
    std::vector<std::string> calls;

    uint32_t FindProcessByImageName(std::string_view name) override
    {
        calls.push_back("find " + std::string(name));
        return pidFound;
    }
    bool PostToProcessWindows(uint32_t pid, HandoverMode mode) override
    {
        // The mode and the pid share one entry, such as "open 42" or "kill 7", so a case checks
        // both at once.
        calls.push_back((mode == HandoverMode::Open ? "open " : "kill ") + std::to_string(pid));
        return reachable;
    }
    bool OpenExistingMutex() override
    {
        calls.push_back("open-mutex");
        return mutexHeld;
    }
    void CreateInstanceMutex() override { calls.push_back("create-mutex"); }
    void StartCompanion() override { calls.push_back("companion"); }
};

// Cases fill these fields by position, so a new field belongs at the end with a default, like the
// last two. The name becomes part of the test's name and must be unique, with letters and digits
// only.
struct StartCase
{
    const char* name;
    std::vector<std::string> arguments;
    uint32_t pidFound;
    bool mutexHeld;
    bool leave;
    bool startHidden;
    std::vector<std::string> calls;
    bool reachable = true; // whether the running instance's window answers
    int exitCode = 0;
};

class StartStepsTest : public ::testing::TestWithParam<StartCase>
{};

TEST_P(StartStepsTest, DecidesAndCallsInOrder)
{
    const StartCase& c = GetParam();
    ScriptedOps ops;
    ops.pidFound = c.pidFound;
    ops.mutexHeld = c.mutexHeld;
    ops.reachable = c.reachable;
    const StartDecision d = RunStartSteps(c.arguments, "Tarvelon", ops);
    EXPECT_EQ(d.leave, c.leave);
    EXPECT_EQ(d.startHidden, c.startHidden);
    // Compares the whole list: a missing, extra or reordered call fails.
    EXPECT_EQ(ops.calls, c.calls);
    EXPECT_EQ(d.exitCode, c.exitCode);
}

// Without /Kill the mutex is tried first, and a held one leads to the search: pid 42 is told to
// open and the new start leaves. With /Kill the search comes first, and pid 7 is told without
// touching the mutex. Finding pid 0 lets the start go on in both orders, but a mutex already held
// is not created again.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartStepsTest,
    ::testing::Values(
        StartCase{"FirstStart", {}, 0, false, false, false, {"open-mutex", "create-mutex", "companion"}},
        StartCase{
            "StartHidden", {"/START"}, 0, false, false, true, {"open-mutex", "create-mutex", "companion"}},
        StartCase{
            "SecondStartHandsOver", {}, 42, true, true, false, {"open-mutex", "find Tarvelon", "open 42"}},
        // An instance that holds the mutex but cannot be reached: leave, and say so by the exit code.
        StartCase{"SecondStartCannotReach",
                  {},
                  42,
                  true,
                  true,
                  false,
                  {"open-mutex", "find Tarvelon", "open 42"},
                  false,
                  1},
        StartCase{"KillCannotReach", {"/Kill"}, 7, true, true, false, {"find Tarvelon", "kill 7"}, false, 1},
        StartCase{"MutexHeldButNobodyOfOurName",
                  {},
                  0,
                  true,
                  false,
                  false,
                  {"open-mutex", "find Tarvelon", "companion"}},
        StartCase{"KillTellsAndLeaves", {"/kill"}, 7, true, true, false, {"find Tarvelon", "kill 7"}},
        StartCase{"KillWithUnreadableSnapshotGoesOn",
                  {"/Kill"},
                  0,
                  false,
                  false,
                  false,
                  {"find Tarvelon", "open-mutex", "create-mutex", "companion"}},
        StartCase{
            "StartThenKillLeaves", {"/Start", "/Kill"}, 9, true, true, true, {"find Tarvelon", "kill 9"}},
        StartCase{"OtherArgumentsIgnored",
                  {"x/Start", "/Startx", "--verbose"},
                  0,
                  false,
                  false,
                  false,
                  {"open-mutex", "create-mutex", "companion"}}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace tarvelon::app
