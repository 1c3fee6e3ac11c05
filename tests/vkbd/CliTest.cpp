// tarvelon-vkbd as other tools use it: the real executable, `serve` in the
// background and `ctl` commands against it, with a bridge-side connection
// speaking the cable protocol where the keyboard's behaviour is checked.
#include "ChildProcess.h"
#include "HexText.h"
#include "ReportBuilder.h"
#include "WaitFor.h"
#include "device/usbbridge/VkbdWire.h"
#include "vkbd/FirmwareModel.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::vkbd {
namespace {

namespace fs = std::filesystem;
namespace wire = tarvelon::usbbridge::wire;
using namespace std::chrono_literals;

// Runs the tarvelon-vkbd executable as separate processes and judges it by exit codes, output,
// files and cable frames. Each test gets a temporary folder with its own socket path; StartServe
// brings up the daemon there, and Ctl runs one command against it to the end. Tests of the
// keyboard's behaviour also open a Cable, which performs the greeting, and then use Exchange or
// NextFrame on it. In the checks here exit code 0 means done, 1 refused and 2 that no daemon was
// reached.
const std::string kProgram = std::string(TARVELON_PROGRAM_DIR) + "/tarvelon-vkbd";

using tarvelon::testing::ChildProcess;
using tarvelon::testing::RunResult;

std::string ReadFile(const fs::path& path)
{
    return tarvelon::testing::ReadOutput(path);
}

// tarvelon-vkbd with the given arguments.
std::vector<std::string> Vkbd(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Holds one daemon at a time in m_serve. StopServe followed by StartServe restarts it on the same
// folder and socket path, which the state file test relies on.
class VkbdCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string base = (fs::temp_directory_path() / "vkbd-cli-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so m_dir can be set only after this
        // call.
        ASSERT_TRUE(::mkdtemp(base.data()));
        m_dir = base;
        m_socket = (m_dir / "kbd.sock").string();
    }
    // The daemon goes first, since its socket and output files lie in the folder that is removed
    // last. A test that has already stopped it just gets an ignored -1 here.
    void TearDown() override
    {
        StopServe();
        for (int fd : m_cables)
            ::close(fd);
        fs::remove_all(m_dir);
    }

    // Also serves for the cases where `serve` is expected to refuse and end by itself; StartServe
    // would wait for it to listen.
    RunResult Run(std::vector<std::string> args)
    {
        return tarvelon::testing::RunToEnd(Vkbd(args), m_dir, {}, 10s);
    }
    RunResult Ctl(std::vector<std::string> words)
    {
        // Ctl({"dump", "info"}) becomes `ctl --socket`, the socket path, then `dump info`.
        words.insert(words.begin(), {"ctl", "--socket", m_socket});
        return Run(words);
    }

    // Returns void because the ASSERT macros need that.
    void StartServe(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"serve", "--socket", m_socket};
        args.insert(args.end(), extra.begin(), extra.end());
        m_serve = ChildProcess::Spawn(Vkbd(args), {{}, m_dir / "serve-out.txt", m_dir / "serve-err.txt"});
        ASSERT_TRUE(m_serve.Running());
        // Tries a real connection, because a socket file can exist before anyone listens on it.
        // The probe is closed again without a Hello.
        const bool listening = tarvelon::testing::WaitFor(
            [&] {
                const int fd = wire::ConnectSocket(m_socket);
                if (fd >= 0)
                    ::close(fd);
                return fd >= 0;
            },
            5s, 10ms);
        ASSERT_TRUE(listening) << "serve did not come up: " << ReadFile(m_dir / "serve-err.txt");
    }
    // Gives the exit code, or -1 when no daemon is running, so a comparison with 0 also proves
    // that the daemon was still alive until then.
    int StopServe()
    {
        if (!m_serve.Running())
            return -1;
        return m_serve.Stop(SIGTERM, 10s).code;
    }

    // A bridge-side connection: greeted, with the keyboard's presence read.
    int Cable()
    {
        const int fd = wire::ConnectSocket(m_socket);
        EXPECT_GE(fd, 0);
        const std::uint8_t version = wire::kProtocolVersion;
        wire::SendFrame(fd, wire::MessageType::Hello, {&version, 1});
        // The presence frame is read here, or the first Exchange would take it for the reply to
        // its request.
        const auto frame = NextFrame(fd, 2s);
        EXPECT_TRUE(frame && frame->type == wire::MessageType::Plugged);
        // TearDown closes the descriptor, so tests must not close it themselves.
        m_cables.push_back(fd);
        return fd;
    }
    std::optional<wire::Frame> NextFrame(int fd, std::chrono::milliseconds limit)
    {
        auto& decoder = m_decoders[fd];
        // One recv can bring several frames. With swapped replies, Exchange may return the first
        // of two while the second already sits in the decoder, where poll would never report it.
        if (auto f = decoder.Next())
            return f;
        pollfd p{fd, POLLIN, 0};
        // The limit applies to each wait for bytes, so a frame that arrives in pieces may take
        // longer in total.
        while (::poll(&p, 1, static_cast<int>(limit.count())) == 1) {
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the daemon closed the connection, a negative value that the read failed.
            if (n <= 0)
                return std::nullopt;
            decoder.Feed({buffer, static_cast<std::size_t>(n)});
            if (auto f = decoder.Next())
                return f;
        }
        return std::nullopt;
    }
    // Empty when nothing comes within 500 ms, and also when the next frame has another type or
    // size. A reply that comes later is not lost: the next read on this cable returns it, so a
    // test must fetch it before its next Exchange.
    std::optional<Report> Exchange(int fd, const Report& request)
    {
        wire::SendFrame(fd, wire::MessageType::VendorReport, request);
        const auto frame = NextFrame(fd, 500ms);
        if (!frame || frame->type != wire::MessageType::VendorInput || frame->payload.size() != kReportSize)
            return std::nullopt;
        Report reply{};
        std::copy(frame->payload.begin(), frame->payload.end(), reply.begin());
        return reply;
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // command reads it.
    void WriteFile(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }

    fs::path m_dir;
    std::string m_socket;
    ChildProcess m_serve;
    std::vector<int> m_cables;
    // Keyed by descriptor, as leftover bytes belong to one connection. Cables stay open until
    // TearDown, so a number is not reused for another cable within a test.
    std::map<int, wire::FrameDecoder> m_decoders;
};

TEST_F(VkbdCli, CtlWithoutADaemonExitsWithTwoAndSaysSo)
{
    // Nothing has been started, so nobody listens on the socket; the message must name the command
    // that would help.
    const RunResult r = Ctl({"dump", "info"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("tarvelon-vkbd serve"), std::string::npos) << r.err;
}

TEST_F(VkbdCli, ServeTakesTheKeyboardsFactsFromItsOptions)
{
    StartServe({"--firmware", "0x0101", "--capacity", "16", "--modes", "1,2,3,5"});
    const RunResult r = Ctl({"dump", "info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto info = ParseHex(r.out);
    ASSERT_TRUE(info && info->size() == kInfoSize);
    EXPECT_EQ((*info)[8], 0x01);
    EXPECT_EQ((*info)[9], 0x01);
    EXPECT_EQ((*info)[11], 16);
    // Four modes were given, so the fifth place reads 0.
    EXPECT_EQ(std::vector<std::uint8_t>(info->begin() + 12, info->begin() + 17),
              (std::vector<std::uint8_t>{1, 2, 3, 5, 0}));
    // 16 macros of 128 bytes each make 2048 bytes.
    EXPECT_EQ(ParseHex(Ctl({"dump", "macros"}).out)->size(), 16u * 128);
}

TEST_F(VkbdCli, ServeRefusesBadOptions)
{
    // 256 is one more than the single byte for the capacity in the info block can hold. The other
    // rows are a mode that is no number, an option without its value and an unknown option.
    for (const auto& args : std::vector<std::vector<std::string>>{{"serve", "--capacity", "256"},
                                                                  {"serve", "--modes", "1,x"},
                                                                  {"serve", "--firmware"},
                                                                  {"serve", "--colour", "red"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << args[1];
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(VkbdCli, LogShowsWhatTheBridgeSentAndFaultsShapeTheReplies)
{
    StartServe();
    const int cable = Cable();
    ASSERT_TRUE(Exchange(cable, test::MakeReport(0x0A, 56, 0x38, test::Pattern(56, 3))));
    // The 1 limits the fault to one report, so the request after it is answered again.
    ASSERT_EQ(Ctl({"fault", "drop", "1"}).exitCode, 0);
    EXPECT_FALSE(Exchange(cable, test::MakeReport(0x02, 0, 0)));
    ASSERT_EQ(Ctl({"fault", "status", "ff", "1"}).exitCode, 0);
    const auto refused = Exchange(cable, test::MakeReport(0x03, 44, 0));
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)[7], kStatusRefused);

    const RunResult log = Ctl({"log", "--clear"});
    EXPECT_EQ(log.exitCode, 0);
    // The length is printed in decimal, command and address in hex: 0x38 shows as 0038 and 56 as
    // 56. A dropped reply has no status and shows as two dashes.
    EXPECT_EQ(log.out, "cmd=0a len=56 addr=0038 status=00\n"
                       "cmd=02 len=0 addr=0000 status=--\n"
                       "cmd=03 len=44 addr=0000 status=ff\n");
    // --clear prints the entries before it empties the log, so they were in the output above and
    // are gone now.
    EXPECT_EQ(Ctl({"log"}).out, "");
}

// A late reply comes past the program's 1 s wait for it, and still comes.
TEST_F(VkbdCli, ALateReplyComesAfterTheReplyWait)
{
    StartServe();
    const int cable = Cable();
    ASSERT_EQ(Ctl({"fault", "late", "1"}).exitCode, 0);
    EXPECT_FALSE(Exchange(cable, test::MakeReport(0x02, 0, 0))) << "answered within 0.5 s";
    // Must be read before the last Exchange, which would otherwise take this frame for its own
    // reply.
    const auto late = NextFrame(cable, 5s);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->type, wire::MessageType::VendorInput);
    EXPECT_TRUE(Exchange(cable, test::MakeReport(0x02, 0, 0))) << "the fault outlived its one reply";
}

// Swapped replies: the first is held back and goes out just after the second.
TEST_F(VkbdCli, SwappedRepliesComeInTheOtherOrder)
{
    StartServe();
    const int cable = Cable();
    ASSERT_EQ(Ctl({"fault", "swap", "1"}).exitCode, 0);
    EXPECT_FALSE(Exchange(cable, test::MakeReport(0x02, 0, 0))) << "the held reply came at once";
    const auto second = Exchange(cable, test::MakeReport(0x03, 44, 0));
    ASSERT_TRUE(second);
    // Byte 3 of a reply repeats the command, which tells whose reply came first.
    EXPECT_EQ((*second)[3], 0x03);
    const auto first = NextFrame(cable, 2s);
    ASSERT_TRUE(first);
    // Ends the test on a short payload, before byte 3 is read.
    ASSERT_EQ(first->payload.size(), kReportSize);
    EXPECT_EQ(first->payload[3], 0x02);
    EXPECT_TRUE(Exchange(cable, test::MakeReport(0x02, 0, 0))) << "the fault outlived its one reply";
}

// A stalled report is taken, and answered, only after the stall.
TEST_F(VkbdCli, AStalledReportIsTakenAfterTheStall)
{
    StartServe();
    const int cable = Cable();
    ASSERT_EQ(Ctl({"fault", "stall", "1"}).exitCode, 0);
    // Taken before the send, so the 1400 ms checked below include the 500 ms that Exchange spends
    // waiting in vain.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_FALSE(Exchange(cable, test::MakeReport(0x0A, 56, 0x38, test::Pattern(56, 5))));
    const auto reply = NextFrame(cable, 5s);
    ASSERT_TRUE(reply);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 1400ms);
    EXPECT_EQ(reply->payload[3], 0x0A);
    EXPECT_TRUE(Exchange(cable, test::MakeReport(0x02, 0, 0))) << "the fault outlived its one report";
}

TEST_F(VkbdCli, UnplugPlugAndEventsReachTheBridge)
{
    StartServe();
    const int cable = Cable();
    ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
    auto frame = NextFrame(cable, 2s);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, wire::MessageType::Plugged);
    EXPECT_EQ(frame->payload, std::vector<std::uint8_t>{0});
    EXPECT_EQ(Ctl({"event", "bank"}).exitCode, 1); // nothing attached to raise it

    ASSERT_EQ(Ctl({"plug"}).exitCode, 0);
    frame = NextFrame(cable, 2s);
    ASSERT_TRUE(frame);
    // This also shows that the refused event put nothing on the cable, since its frame would have
    // come first.
    EXPECT_EQ(frame->payload, std::vector<std::uint8_t>{1});

    ASSERT_EQ(Ctl({"event", "bank"}).exitCode, 0);
    frame = NextFrame(cable, 2s);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, wire::MessageType::ConsumerInput);
    EXPECT_EQ(frame->payload, (std::vector<std::uint8_t>{kConsumerReportId, 0xFF, 0x02}));
}

TEST_F(VkbdCli, StatusWritesCanBeDumped)
{
    StartServe();
    const int cable = Cable();
    const std::uint8_t bank[] = {0x05, 0x03};
    wire::SendFrame(cable, wire::MessageType::StatusWrite, bank);
    // The daemon handles frames in order: a later exchange proves the write arrived.
    ASSERT_TRUE(Exchange(cable, test::MakeReport(0x01, 0, 0)));
    EXPECT_EQ(Ctl({"dump", "status"}).out, "05 03\n");
}

TEST_F(VkbdCli, BootReportMakesTheKeyboardLeaveAndComeBack)
{
    StartServe();
    const int cable = Cable();
    Report boot{};
    boot[0] = 4;
    boot[3] = 0xEE;
    boot[4] = 0xEE;
    // Started before the report is sent, so the time away also includes the delay until the
    // keyboard leaves.
    const auto start = std::chrono::steady_clock::now();
    wire::SendFrame(cable, wire::MessageType::VendorReport, boot);
    auto frame = NextFrame(cable, 2s);
    ASSERT_TRUE(frame && frame->type == wire::MessageType::Plugged);
    EXPECT_EQ(frame->payload, std::vector<std::uint8_t>{0});
    // The limit lies above the 3 s allowed below, so a return after, say, 4 s fails on the
    // measured time and not on a missing frame.
    frame = NextFrame(cable, 5s);
    ASSERT_TRUE(frame && frame->type == wire::MessageType::Plugged);
    EXPECT_EQ(frame->payload, std::vector<std::uint8_t>{1});
    const auto away = std::chrono::steady_clock::now() - start;
    EXPECT_GE(away, 1s);
    EXPECT_LE(away, 3s);
}

TEST_F(VkbdCli, LoadReadsAHexFileAndRefusesWhatDoesNotFit)
{
    StartServe();
    WriteFile("map.hex", "06 a2 03\n05 00 00\n");
    ASSERT_EQ(Ctl({"load", "default-keymap", (m_dir / "map.hex").string()}).exitCode, 0);
    // Each byte is printed as two digits and a space, so the six loaded bytes take 18 characters.
    // The line break in the file does not matter.
    EXPECT_EQ(Ctl({"dump", "default-keymap"}).out.substr(0, 18), "06 a2 03 05 00 00 ");

    // 962 digits without spaces make 481 bytes. The message is checked too, so that a refusal for
    // another reason, such as bad hex, does not pass.
    WriteFile("big.hex", std::string(481 * 2, 'f'));
    const RunResult big = Ctl({"load", "keymap", "0", (m_dir / "big.hex").string()});
    EXPECT_EQ(big.exitCode, 1);
    EXPECT_NE(big.err.find("do not fit"), std::string::npos) << big.err;
    EXPECT_EQ(Ctl({"load", "macros", (m_dir / "missing.hex").string()}).exitCode, 1);
}

TEST_F(VkbdCli, StateFileKeepsTheMemoryAcrossRuns)
{
    const std::string state = (m_dir / "state.bin").string();
    StartServe({"--state", state});
    WriteFile("map.hex", "02 02 04");
    ASSERT_EQ(Ctl({"load", "keymap", "2", (m_dir / "map.hex").string()}).exitCode, 0);
    EXPECT_EQ(StopServe(), 0);
    EXPECT_FALSE(fs::exists(m_socket)) << "the socket is removed on a clean exit";

    // The second run must find what the first one loaded; the third must find that the reset was
    // kept as well, not just applied in memory.
    StartServe({"--state", state});
    EXPECT_EQ(Ctl({"dump", "keymap", "2"}).out.substr(0, 9), "02 02 04 ");
    ASSERT_EQ(Ctl({"reset"}).exitCode, 0);
    EXPECT_EQ(StopServe(), 0);

    StartServe({"--state", state});
    EXPECT_NE(Ctl({"dump", "keymap", "2"}).out.substr(0, 9), "02 02 04 ");
}

TEST_F(VkbdCli, UnwritableStateFileIsReportedAtStart)
{
    const RunResult r =
        Run({"serve", "--socket", m_socket, "--state", (m_dir / "no-such-folder" / "s.bin").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;
    // A refused start must not leave a socket file behind.
    EXPECT_FALSE(fs::exists(m_socket));
}

TEST_F(VkbdCli, DamagedStateFileIsLeftAloneAndRefused)
{
    const fs::path state = m_dir / "state.bin";
    WriteFile("state.bin", "not a state file");
    const RunResult r = Run({"serve", "--socket", m_socket, "--state", state.string()});
    EXPECT_EQ(r.exitCode, 1);
    // The content must be the same as before, so a serve that emptied or rewrote the file before
    // refusing it would fail here.
    EXPECT_EQ(ReadFile(state), "not a state file");
}

TEST_F(VkbdCli, StaleSocketIsReplacedButOtherFilesAreNot)
{
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, m_socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd); // bound, never listening: what a killed daemon leaves
    }
    // The leftover file would make a plain bind to this path fail, so serve has to remove it
    // first.
    StartServe();
    EXPECT_EQ(Ctl({"dump", "params"}).exitCode, 0);

    // A second daemon on the same path finds the first one answering.
    const RunResult second = Run({"serve", "--socket", m_socket});
    EXPECT_EQ(second.exitCode, 1);
    // Exit code 0 shows that the first daemon survived the second one's attempt and still ended in
    // the normal way.
    EXPECT_EQ(StopServe(), 0);

    // An ordinary file at the socket path is not a leftover of a daemon, so serve must refuse the
    // path and keep the text.
    WriteFile("plain", "keep me");
    const RunResult r = Run({"serve", "--socket", (m_dir / "plain").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(m_dir / "plain"), "keep me");
}

} // namespace
} // namespace tarvelon::vkbd
