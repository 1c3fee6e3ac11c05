// The per-user OpenRGB setting in the registry store, shared with tarvelonctl,
// and the state the program publishes for `status`: values out of range read
// as the defaults, and a client's name cannot add a line to the state.
#include "openrgb/ServerSetting.h"

#include "openrgb/ServerControl.h"
#include "platform/RegistryStore.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

class OpenRgbSetting : public ::testing::Test
{
protected:
    std::filesystem::path m_file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "setting-test.reg";
    platform::RegistryStore m_store{m_file};
};

TEST_F(OpenRgbSetting, MissingValuesReadAsOffOnOpenRgbsPort)
{
    EXPECT_EQ(ReadServerSetting(m_store), (ServerSetting{false, 6742}));
}

TEST_F(OpenRgbSetting, WrittenSettingReadsBack)
{
    ASSERT_TRUE(WriteServerSetting(m_store, {true, 6800}));
    EXPECT_EQ(ReadServerSetting(m_store), (ServerSetting{true, 6800}));
    ASSERT_TRUE(WriteServerSetting(m_store, {false, 6800}));
    EXPECT_EQ(ReadServerSetting(m_store), (ServerSetting{false, 6800}));
}

TEST_F(OpenRgbSetting, PortOutsideTheRangeReadsAsTheDefault)
{
    for (const uint32_t port : {0u, 65536u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(m_store.WriteDword(kServerSettingKey, "Port", port));
        EXPECT_EQ(ReadServerSetting(m_store).port, kDefaultPort) << port;
    }
    // A string where a number belongs.
    ASSERT_TRUE(m_store.WriteString(kServerSettingKey, "Port", "6800"));
    EXPECT_EQ(ReadServerSetting(m_store).port, kDefaultPort);
}

TEST(OpenRgbPort, ParsesOnlyPortsAUserCanName)
{
    const struct
    {
        const char* text;
        std::optional<uint16_t> port;
    } cases[] = {
        {"6742", 6742},          {"1", 1},
        {"65535", 65535},        {"0", std::nullopt},
        {"65536", std::nullopt}, {"", std::nullopt},
        {"-1", std::nullopt},    {"67a", std::nullopt},
        {" 67", std::nullopt},   {"99999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePort(c.text), c.port) << c.text;
}

TEST(OpenRgbStatus, RoundTripsAndKeepsClientNamesOnOneLine)
{
    const ServerStatus status{
        .pid = 4242,
        .serving = true,
        .port = 6742,
        .error = "",
        .clientDrives = true,
        .clients = {"OpenRGB-SDK", "evil\nserving\t0", ""},
    };
    const std::optional<ServerStatus> read = ParseStatus(FormatStatus(status));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pid, 4242u);
    EXPECT_TRUE(read->serving);
    EXPECT_TRUE(read->clientDrives);
    EXPECT_EQ(read->clients, (std::vector<std::string>{"OpenRGB-SDK", "evil serving 0", ""}));
}

TEST(OpenRgbStatus, TextWithoutAProcessIsNoStatus)
{
    EXPECT_FALSE(ParseStatus(""));
    EXPECT_FALSE(ParseStatus("serving\t1\nport\t6742\n"));
    EXPECT_FALSE(ParseStatus("pid\t0\n"));
    const std::optional<ServerStatus> taken =
        ParseStatus("pid\t7\nserving\t0\nport\t6742\nerror\tport taken\n");
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->serving);
    EXPECT_EQ(taken->error, "port taken");
}

// The window's note: a client driving the lighting comes first; a port that
// could not be had is told only while serving is asked for.
TEST(OpenRgbNote, SaysWhatTheUserMustKnow)
{
    const ServerSetting on{true, 6742};
    const ServerSetting off{false, 6742};
    ServerStatus serving;
    serving.serving = true;
    ServerStatus taken;
    taken.error = "port 6742 is in use";
    ServerStatus driving = serving;
    driving.clientDrives = true;
    EXPECT_EQ(NoteFor(on, serving), ServerNote::None);
    EXPECT_EQ(NoteFor(on, driving), ServerNote::ClientDrives);
    EXPECT_EQ(NoteFor(on, taken), ServerNote::NotServing);
    EXPECT_EQ(NoteFor(off, taken), ServerNote::None);
    EXPECT_EQ(NoteFor(off, ServerStatus{}), ServerNote::None);
}

} // namespace
} // namespace tarvelon::openrgb
