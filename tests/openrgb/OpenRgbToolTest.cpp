// tarvelonctl openrgb as a script runs it with no program running: each step's
// exit code and output, and the setting the program reads afterwards.
#include "openrgb/ServerSetting.h"
#include "platform/RegistryStore.h"

#include <filesystem>

#include <QProcess>

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

// Runs the real tarvelonctl as a child process and compares its exit codes and printed text with a
// table of steps. The steps share one stored setting, so their order matters: a status row shows
// what the rows before it saved, and a refused command must leave that unchanged. Afterwards the
// first test opens the same store in its own process, to show that the program would read what the
// tool wrote.
struct Step
{
    QStringList arguments;
    int exitCode;
    std::string output; // the whole standard output
};

// A tool that cannot start or runs past 15 seconds gives -1, which no step expects, so it shows up
// as an ordinary mismatch. Standard error is not returned.
std::pair<int, std::string> Tool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QString::fromStdString((std::filesystem::path(TARVELON_PROGRAM_DIR) / "tarvelonctl").string()),
               QStringList{"openrgb"} + arguments);
    if (!tool.waitForFinished(15000))
        return {-1, {}};
    return {tool.exitCode(), tool.readAllStandardOutput().toStdString()};
}

// Holds only while no setting is stored yet, so it fits the first step alone.
constexpr const char* kOffNotRunning = "setting\toff\nport\t6742\nserving\tno (Tarvelon is not running)\n"
                                       "lighting\tthe user's own\n";

TEST(OpenRgbToolTest, KeepsTheSettingTheProgramReads)
{
    const std::vector<Step> steps{
        {{"status"}, 0, kOffNotRunning},
        {{"on"}, 0, "saved; Tarvelon is not running and will serve when it starts\n"},
        {{"status"},
         0,
         "setting\ton\nport\t6742\nserving\tno (Tarvelon is not running)\nlighting\tthe user's own\n"},
        {{"on", "--port", "6800"}, 0, "saved; Tarvelon is not running and will serve when it starts\n"},
        // Refused, and nothing written.
        {{"on", "--port", "0"}, 1, ""},
        {{"on", "--port", "65536"}, 1, ""},
        {{"on", "--port"}, 1, ""},
        {{"on", "6800"}, 1, ""},
        {{"off", "--port", "6800"}, 1, ""},
        {{"status", "--yaml"}, 1, ""},
        {{"sideways"}, 1, ""},
        {{}, 1, ""},
        {{"status"},
         0,
         "setting\ton\nport\t6800\nserving\tno (Tarvelon is not running)\nlighting\tthe user's own\n"},
        // Off keeps the port for the next on.
        {{"off"}, 0, "saved; Tarvelon is not running and will not serve when it starts\n"},
    };
    for (const Step& step : steps) {
        const auto [exitCode, output] = Tool(step.arguments);
        EXPECT_EQ(exitCode, step.exitCode) << step.arguments.join(' ').toStdString();
        EXPECT_EQ(output, step.output) << step.arguments.join(' ').toStdString();
    }
    // Port 6800 here shows that neither the refused ports nor the final off replaced it.
    platform::RegistryStore store(platform::RegistryStore::DefaultFile());
    EXPECT_EQ(ReadServerSetting(store), (ServerSetting{false, 6800}));
}

TEST(OpenRgbToolTest, StatusAsJson)
{
    // The port is named because an earlier test may have left another one stored, and off accepts
    // no port.
    ASSERT_EQ(Tool({"on", "--port", "6742"}).first, 0);
    ASSERT_EQ(Tool({"off"}).first, 0);
    const auto [exitCode, output] = Tool({"status", "--json"});
    EXPECT_EQ(exitCode, 0);
    for (const char* field : {"\"setting\": \"off\"", "\"port\": 6742", "\"programRunning\": false",
                              "\"serving\": false", "\"clientDrivesLighting\": false", "\"clients\": ["})
        EXPECT_NE(output.find(field), std::string::npos) << field << "\n" << output;
}

} // namespace
} // namespace tarvelon::openrgb
