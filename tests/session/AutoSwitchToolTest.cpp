// tarvelonctl autoswitch as a script runs it: each step's exit code and
// output, and what the program's own reader of the rules sees afterwards.
#include "platform/RegistryStore.h"
#include "session/AutoSwitchRules.h"

#include <filesystem>

#include <QProcess>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

struct Step
{
    QStringList arguments;
    int exitCode;
    std::string output; // the whole standard output
};

std::pair<int, std::string> Tool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QString::fromStdString((std::filesystem::path(TARVELON_PROGRAM_DIR) / "tarvelonctl").string()),
               QStringList{"autoswitch"} + arguments);
    if (!tool.waitForFinished(15000))
        return {-1, {}};
    return {tool.exitCode(), tool.readAllStandardOutput().toStdString()};
}

TEST(AutoSwitchToolTest, EditsTheRulesTheProgramReads)
{
    const std::vector<Step> steps{
        {{"list"}, 0, "switching\toff\ndefault\tnone\n"},
        {{"add", "tuxracer", "2"}, 0, ""},
        {{"add", "gimp-2.10", "1"}, 0, ""},
        {{"add", "TuxRacer", "0"}, 0, ""}, // the same rule, a new slot
        {{"default", "1"}, 0, ""},
        {{"on"}, 0, ""},
        {{"list"}, 0, "switching\ton\ndefault\t1\nrule\t0\ttuxracer\nrule\t1\tgimp-2.10\n"},
        {{"remove", "GIMP-2.10"}, 0, ""},
        // Refused, and nothing written.
        {{"remove", "gimp-2.10"}, 1, ""},
        {{"add", "xterm", "3"}, 1, ""},
        {{"add", "xterm", "1x"}, 1, ""},
        {{"add", "", "1"}, 1, ""},
        {{"default", "-1"}, 1, ""},
        {{"add", "xterm"}, 1, ""},
        {{"sideways"}, 1, ""},
        {{}, 1, ""},
        {{"list"}, 0, "switching\ton\ndefault\t1\nrule\t0\ttuxracer\n"},
        {{"default", "none"}, 0, ""},
        {{"off"}, 0, ""},
    };
    for (const Step& step : steps) {
        const auto [exitCode, output] = Tool(step.arguments);
        EXPECT_EQ(exitCode, step.exitCode) << step.arguments.join(' ').toStdString();
        EXPECT_EQ(output, step.output) << step.arguments.join(' ').toStdString();
    }

    platform::RegistryStore store(platform::RegistryStore::DefaultFile());
    const AutoSwitchSettings settings = AutoSwitchRules(store).Read();
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.defaultSlot, -1);
    EXPECT_EQ(settings.rules, (std::vector<AutoSwitchRule>{{"tuxracer", 0}}));
}

} // namespace
} // namespace tarvelon::session
