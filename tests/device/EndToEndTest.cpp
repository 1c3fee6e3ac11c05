// The device link and tarvelonctl through the real libUsbBridge.so, talking to
// a tarvelon-vkbd process over its socket.
#include "ChildProcess.h"
#include "WaitFor.h"
#include "device/DeviceLink.h"

#include <condition_variable>
#include <sstream>
#include <stdlib.h>
#include <thread>

#include <gtest/gtest.h>

namespace tarvelon::device::test {
namespace {

using tarvelon::testing::ChildProcess;
using tarvelon::testing::EnvOverrides;
using ProcessResult = tarvelon::testing::RunResult;

// A fresh private folder under the test's temporary HOME.
std::filesystem::path MakeTempDir(const std::string& stem)
{
    const char* home = getenv("HOME");
    // The folder lands in /tmp when HOME is not set. mkdtemp writes the final name over the six X
    // characters in place, so the string must be writable and is itself the result. If the folder
    // can't be made, the caller gets an empty path and has to check for it.
    std::string pattern = (std::filesystem::path(home ? home : "/tmp") / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Runs argv to its end with the test's environment plus env, its output in a folder of its own.
ProcessResult RunProcess(const std::vector<std::string>& argv, const EnvOverrides& env = {})
{
    return tarvelon::testing::RunToEnd(argv, MakeTempDir("run"), env);
}

const std::filesystem::path kBin = TARVELON_PROGRAM_DIR;

// Turns each callback into a short text and keeps the texts in order of arrival, so a test can
// wait for an event by name. The mutex guards the list because callbacks may come in while the
// test's own thread is waiting.
class WaitableEvents : public LinkEvents
{
public:
    void OnBankToggle() override { Add("bank"); }
    void OnSettingsChanged() override { Add("settings"); }
    void OnIndicator(bool on) override { Add(on ? "indicator on" : "indicator off"); }
    void OnKeyboardCountChanged(int count) override { Add("count " + std::to_string(count)); }

    // True once `what` has been seen, within five seconds.
    bool WaitFor(const std::string& what)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before the first sleep, so an event that came before the call
        // counts as well. Nothing is ever taken off the list: once a name has been seen, every
        // later wait for it returns at once.
        return m_cv.wait_for(lock, std::chrono::seconds(5),
                             [&] { return std::find(m_seen.begin(), m_seen.end(), what) != m_seen.end(); });
    }

private:
    void Add(std::string what)
    {
        {
            // The inner scope releases the mutex before the notify, so a woken waiter does not run
            // straight into a lock that is still held.
            std::lock_guard lock(m_mutex);
            m_seen.push_back(std::move(what));
        }
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_seen;
};

class EndToEnd : public ::testing::Test
{
protected:
    // Has to run before Ctl, BridgeEnv and OpenLink, which all use the socket path set here. The
    // options go after the fixed arguments of the serve command. A failed ASSERT returns from this
    // helper only, not from the test that called it.
    void StartKeyboard(const std::vector<std::string>& options = {})
    {
        m_dir = MakeTempDir("vkbd");
        ASSERT_FALSE(m_dir.empty());
        m_socket = m_dir / "socket";
        std::vector<std::string> argv{
            (kBin / "tarvelon-vkbd").string(), "serve", "--socket", m_socket.string(), "--state",
            (m_dir / "state").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        m_server = ChildProcess::Spawn(argv, {{}, m_dir / "log", m_dir / "log.err"});
        ASSERT_TRUE(m_server.Running());
        // The process runs for a moment before its socket exists. Without this poll, every 10 ms
        // for up to five seconds, the first client could come too early.
        ASSERT_TRUE(tarvelon::testing::WaitFor([&] { return std::filesystem::exists(m_socket); },
                                               std::chrono::seconds(5), std::chrono::milliseconds(10)))
            << "tarvelon-vkbd did not come up";
    }

    // Runs the same program a second time as a client of the serving process. It returns only when
    // that client has ended, so its exit code and output are complete.
    ProcessResult Ctl(std::vector<std::string> args)
    {
        std::vector<std::string> argv{(kBin / "tarvelon-vkbd").string(), "ctl", "--socket",
                                      m_socket.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }

    EnvOverrides BridgeEnv() const
    {
        return {{"USBBRIDGE_BACKEND", "virtual"}, {"TARVELON_VKBD_SOCKET", m_socket.string()}};
    }

    DeviceLink* OpenLink()
    {
        // The bridge is loaded into the test process itself, so the variables must be set here,
        // and before the load. The last argument makes setenv overwrite, because an earlier test
        // in this process may have left the path of its own socket.
        for (const auto& [name, value] : BridgeEnv())
            setenv(name.c_str(), value.c_str(), 1);
        BindResult bound = LoadTransport(kBin);
        // EXPECT with an explicit return is used since ASSERT can't be used in a function that
        // returns a value. Callers check for null instead.
        EXPECT_TRUE(bound.ok) << bound.error;
        if (!bound.ok)
            return nullptr;
        m_transport = bound.transport;
        m_link = std::make_unique<DeviceLink>(m_transport);
        // The handler is set before Start so that no early notification is lost.
        m_link->SetEvents(&events);
        EXPECT_EQ(m_link->Start(), LINK_OK);
        return m_link.get();
    }

    void TearDown() override
    {
        // The order matters: the link stops and goes away while its transport still works, then
        // the transport ends, and the keyboard process stops last. Tests that only run programs
        // never open a link, hence the checks.
        if (m_link)
            m_link->Stop();
        m_link.reset();
        if (m_transport.End)
            m_transport.End();
        m_server.Stop();
    }

    // Declared before m_link, so it is destroyed after it; the link holds a pointer to this
    // object.
    WaitableEvents events;
    std::filesystem::path m_dir;
    std::filesystem::path m_socket;
    ChildProcess m_server;
    Transport m_transport;
    std::unique_ptr<DeviceLink> m_link;
};

TEST_F(EndToEnd, TarvelonctlInfoPrintsWhatTheKeyboardReports)
{
    StartKeyboard({"--firmware", "0x0103", "--capacity", "64", "--modes", "1,5,9,32"});
    const ProcessResult info = RunProcess({(kBin / "tarvelonctl").string(), "info"}, BridgeEnv());
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("1.03 (0x0103)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Active slot:      0"), std::string::npos) << info.out;
    // A capacity of 64 is printed as 8192 bytes, which is 128 bytes per unit.
    EXPECT_NE(info.out.find("8192 bytes"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("1 5 9 32\n"), std::string::npos) << info.out;
}

TEST_F(EndToEnd, TarvelonctlInfoWithoutAKeyboardSaysSoAndExitsTwo)
{
    StartKeyboard();
    // Only the keyboard is unplugged and the serving process goes on, so exit code 2 stands for a
    // missing keyboard, not a missing socket.
    ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
    const ProcessResult info = RunProcess({(kBin / "tarvelonctl").string(), "info"}, BridgeEnv());
    EXPECT_EQ(info.exitCode, 2);
    EXPECT_TRUE(info.out.empty()) << info.out;
    EXPECT_NE(info.err.find("no Nivora-X1 keyboard"), std::string::npos) << info.err;
}

TEST_F(EndToEnd, TarvelonctlWithoutItsLibraryExitsOne)
{
    const auto dir = MakeTempDir("lonely");
    // Only the program is copied, so the new folder has no library beside it.
    std::filesystem::copy_file(kBin / "tarvelonctl", dir / "tarvelonctl");
    const ProcessResult info = RunProcess({(dir / "tarvelonctl").string(), "info"});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_NE(info.err.find("libUsbBridge.so"), std::string::npos) << info.err;
    EXPECT_EQ(RunProcess({(kBin / "tarvelonctl").string(), "no-such-command"}).exitCode, 1);
}

TEST_F(EndToEnd, PlugAndUnplugReachTheLinkAsCountChanges)
{
    StartKeyboard();
    DeviceLink* link = OpenLink();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetKeyboardCount(), 1);
    ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
    // The end of the ctl process does not mean that the link has heard of the change. Waiting for
    // the event first keeps the next command from racing with it.
    EXPECT_TRUE(events.WaitFor("count 0"));
    EXPECT_EQ(link->CmdTest(), LINK_NO_DEVICE);
    ASSERT_EQ(Ctl({"plug"}).exitCode, 0);
    EXPECT_TRUE(events.WaitFor("count 1"));
    EXPECT_EQ(link->CmdTest(), LINK_OK);
}

TEST_F(EndToEnd, KeyboardEventsReachTheirHandlersAndTheBankGoesBack)
{
    StartKeyboard();
    ASSERT_TRUE(OpenLink());
    ASSERT_EQ(Ctl({"event", "settings"}).exitCode, 0);
    EXPECT_TRUE(events.WaitFor("settings"));
    ASSERT_EQ(Ctl({"event", "bank"}).exitCode, 0);
    ASSERT_TRUE(events.WaitFor("bank"));
    EXPECT_EQ(m_link->BankStatus(), (std::array<std::uint8_t, 2>{0x05, 0x03}));
    // Asks the keyboard's side too: its status must hold the same two bytes that the link reports.
    const ProcessResult status = Ctl({"dump", "status"});
    EXPECT_NE(status.out.find("05 03"), std::string::npos) << status.out << status.err;
}

TEST_F(EndToEnd, DroppedRepliesGiveUpAfterThreeAttemptsWithoutHanging)
{
    StartKeyboard();
    DeviceLink* link = OpenLink();
    ASSERT_TRUE(link);
    // Three drops use up exactly the three attempts of one command, so the next command is
    // answered at its first attempt.
    ASSERT_EQ(Ctl({"fault", "drop", "3"}).exitCode, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link->CmdTest(), LINK_NO_REPLY);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(3000));
    EXPECT_LT(elapsed, std::chrono::seconds(30)) << "three waits of a second, not a hang";
    EXPECT_EQ(link->CmdTest(), LINK_OK) << "the fault is used up, the link still works";
    // The keyboard saw the same report three times unanswered, then once answered.
    const ProcessResult log = Ctl({"log"});
    std::vector<std::string> lines;
    std::istringstream text(log.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Three dropped attempts and one answered make four lines, which also means that opening the
    // link logged no command.
    ASSERT_EQ(lines.size(), 4u) << log.out;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].rfind("cmd=0d ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(i < 3 ? "status=--" : "status=00"), std::string::npos) << lines[i];
    }
}

TEST_F(EndToEnd, TwoThreadsSendingAtOnceNeverGetEachOthersReplies)
{
    StartKeyboard();
    DeviceLink* link = OpenLink();
    ASSERT_TRUE(link);
    KeyMapBlock first;
    KeyMapBlock second;
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(i);
        // The two blocks differ at every index, since i and 255 - i are never equal for a whole
        // number. Even one byte from the wrong reply therefore shows.
        second[i] = static_cast<std::uint8_t>(0xFF - i);
    }
    ASSERT_EQ(link->CmdBeginWrite(), LINK_OK);
    ASSERT_EQ(link->CmdWriteKeyMap(0, first), LINK_OK);
    ASSERT_EQ(link->CmdWriteKeyMap(1, second), LINK_OK);
    ASSERT_EQ(link->CmdEndWrite(), LINK_OK);

    std::atomic<int> mismatches{0};
    // Each round mixes a key map read with an info read, so both the block and the command can
    // differ between the threads. Failures go into an atomic counter that is checked once both
    // have ended.
    auto reader = [&](int block, const KeyMapBlock& expected) {
        for (int round = 0; round < 15; ++round) {
            KeyMapBlock got{};
            if (link->CmdReadKeyMap(block, got) != LINK_OK || got != expected)
                ++mismatches;
            DeviceInfo info;
            if (link->CmdReadInfo(info) != LINK_OK || info.FirmwareVersion() != 0x0102)
                ++mismatches;
        }
    };
    // std::thread copies its arguments, so cref is needed to pass the block by reference. The
    // blocks and the counter are locals, which stay alive because both threads are joined below.
    std::thread a(reader, 0, std::cref(first));
    std::thread b(reader, 1, std::cref(second));
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace tarvelon::device::test
