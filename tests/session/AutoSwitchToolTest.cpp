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

// On a Wayland desktop that tells no program which native window is in front, the tool
// says so on standard error; what scripts read stays the same.
TEST(AutoSwitchToolTest, SaysWhatThisDesktopLetsBeFollowed)
{
    const struct
    {
        const char* wayland; // WAYLAND_DISPLAY; no such compositor runs
        const char* desktop; // XDG_CURRENT_DESKTOP
        const char* x11;     // DISPLAY
        const char* note;    // what standard error says; "" nothing
    } cases[] = {
        {"", "GNOME", ":0", ""},
        {"tarvelon-no-compositor", "GNOME", ":0", "only X11 programs can be followed"},
        {"tarvelon-no-compositor", "GNOME", "", "no application can be followed"},
        {"tarvelon-no-compositor", "KDE", ":0", ""},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] :
             {std::pair{"WAYLAND_DISPLAY", c.wayland}, std::pair{"XDG_CURRENT_DESKTOP", c.desktop},
              std::pair{"DISPLAY", c.x11}}) {
            if (*value != '\0')
                env.insert(name, value);
            else
                env.remove(name);
        }
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(
            QString::fromStdString((std::filesystem::path(TARVELON_PROGRAM_DIR) / "tarvelonctl").string()),
            {"autoswitch", "list"});
        ASSERT_TRUE(tool.waitForFinished(15000));
        EXPECT_EQ(tool.exitCode(), 0);
        EXPECT_EQ(tool.readAllStandardOutput().toStdString(), "switching\toff\ndefault\tnone\n");
        const std::string errors = tool.readAllStandardError().toStdString();
        if (*c.note == '\0')
            EXPECT_EQ(errors, "") << c.wayland << " " << c.desktop << " " << c.x11;
        else
            EXPECT_NE(errors.find(c.note), std::string::npos) << errors;
    }
}

} // namespace
} // namespace tarvelon::session
