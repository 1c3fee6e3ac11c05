/*
 * Runs an InstanceServer and, but for one outside client, its senders in a single process, talking
 * over the Unix socket named after that process's id. The server works on the test thread's Qt
 * event loop, so a sender runs on another thread while the test pumps events until the reply is
 * there. The tests follow a message along that path, then check the socket's place and modes, its
 * return after removal, and the handling of foreign users, malformed or stalled peers and slow
 * handlers. A send without an answer yields an empty optional.
 */
#include "platform/InstanceChannel.h"

#include "IsolatedHome.h"
#include "QtFutureResult.h"
#include "TestApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

using namespace std::chrono_literals;

constexpr WindowMessage kOpen{0x5350, 0x4F50454E, 0};

uint32_t OwnPid()
{
    return static_cast<uint32_t>(::getpid());
}

using tarvelon::testing::PumpForResult;

class InstanceChannelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelon::testing::TestCoreApp(); }

    // SendToProcessWindow blocks until the answer or the timeout. Called on the test thread it
    // would stop the event loop that has to produce the answer, hence a thread of its own.
    std::future<std::optional<int64_t>> SendAsync(WindowMessage message, int timeoutMs = 5000)
    {
        return std::async(std::launch::async,
                          [message, timeoutMs] { return SendToProcessWindow(OwnPid(), message, timeoutMs); });
    }

    // These two vectors stand before the server, so they are destroyed after it and the handler
    // cannot write to a dead one.
    std::vector<WindowMessage> m_received;
    std::vector<QThread*> m_handlerThreads;
    InstanceServer m_server{[this](const WindowMessage& m) {
        m_received.push_back(m);
        m_handlerThreads.push_back(QThread::currentThread());
        // Both parameters go into the answer, so one that is lost, swapped or cut short changes
        // it.
        return static_cast<int64_t>(m.wParam) - m.lParam;
    }};
};

TEST_F(InstanceChannelTest, RoundTripRunsTheHandlerOnTheServersThread)
{
    ASSERT_TRUE(m_server.Listen());
    // The last message takes extreme values: ~0 becomes -1 as a signed number, and -1 minus -5
    // gives the answer 4.
    const WindowMessage messages[] = {kOpen, {0x4D4B, 0x4C4C494B, 0}, {0xFFFFFFFF, ~0ull, -5}};
    for (const WindowMessage& message : messages) {
        auto reply = SendAsync(message);
        EXPECT_EQ(PumpForResult(reply), static_cast<int64_t>(message.wParam) - message.lParam);
    }
    ASSERT_EQ(m_received.size(), std::size(messages));
    for (std::size_t i = 0; i < m_received.size(); ++i) {
        EXPECT_EQ(m_received[i].message, messages[i].message);
        EXPECT_EQ(m_received[i].wParam, messages[i].wParam);
        EXPECT_EQ(m_received[i].lParam, messages[i].lParam);
        EXPECT_EQ(m_handlerThreads[i], QThread::currentThread());
    }
}

TEST_F(InstanceChannelTest, SocketLivesInAPrivateFolderAndGoesAwayOnClose)
{
    ASSERT_TRUE(m_server.Listen());
    const auto socket = InstanceServer::SocketPathFor(OwnPid());
    EXPECT_EQ(socket, tarvelon::testing::IsolatedRoot() / "runtime" / "tarvelon-instance" /
                          (std::to_string(OwnPid()) + ".sock"));
    struct stat st
    {};
    // lstat looks at the entry itself, so a link to a suitable folder would not pass.
    ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    m_server.Close();
    EXPECT_FALSE(std::filesystem::exists(socket));
    auto reply = SendAsync(kOpen);
    EXPECT_EQ(PumpForResult(reply), std::nullopt);
    EXPECT_TRUE(m_received.empty());
}

// A file left at the path by an earlier process that had this pid is replaced.
TEST_F(InstanceChannelTest, ListeningReplacesAStaleSocket)
{
    ASSERT_TRUE(m_server.Listen());
    m_server.Close();
    const auto socket = InstanceServer::SocketPathFor(OwnPid());
    // A regular file stands in for the leftover. bind fails on a name that already exists, so the
    // server has to clear the path first.
    std::ofstream(socket) << "stale";
    ASSERT_TRUE(m_server.Listen());
    auto reply = SendAsync(kOpen);
    EXPECT_TRUE(PumpForResult(reply).has_value());
}

// A cleaned runtime folder takes the socket with it; the server makes it again, safely, and a
// sender reaches the window as before.
struct Removal
{
    const char* name;
    void (*remove)(const std::filesystem::path& socket);
};

class InstanceChannelRemovalTest : public InstanceChannelTest, public ::testing::WithParamInterface<Removal>
{};

TEST_P(InstanceChannelRemovalTest, ServerMakesItsSocketAgain)
{
    ASSERT_TRUE(m_server.Listen());
    const auto socket = InstanceServer::SocketPathFor(OwnPid());
    // The second round removes the socket that was made again, which shows that the server goes on
    // watching after its first repair.
    for (int round = 0; round < 2; ++round) {
        GetParam().remove(socket);
        ASSERT_FALSE(std::filesystem::exists(socket));
        const bool back = tarvelon::testing::WaitFor([&] {
            // The repair runs on this thread's event loop and would not happen without this call.
            QCoreApplication::processEvents();
            return std::filesystem::exists(socket);
        });
        ASSERT_TRUE(back) << "round " << round;
        struct stat st
        {};
        ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        auto reply = SendAsync(kOpen);
        EXPECT_TRUE(PumpForResult(reply).has_value()) << "round " << round;
    }
    EXPECT_TRUE(m_server.IsListening());
    m_server.Close();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

INSTANTIATE_TEST_SUITE_P(
    Removals, InstanceChannelRemovalTest,
    ::testing::Values(Removal{"Socket",
                              [](const std::filesystem::path& socket) { std::filesystem::remove(socket); }},
                      Removal{"Folder",
                              [](const std::filesystem::path& socket) {
                                  std::filesystem::remove_all(socket.parent_path());
                              }},
                      Removal{"FolderRenamed",
                              [](const std::filesystem::path& socket) {
                                  const auto folder = socket.parent_path();
                                  // The second round would otherwise rename onto the folder left
                                  // by the first, which can still hold the old socket, and rename
                                  // fails on a folder that is not empty.
                                  std::filesystem::remove_all(folder.string() + ".old");
                                  std::filesystem::rename(folder, folder.string() + ".old");
                              }}),
    [](const ::testing::TestParamInfo<Removal>& param) { return std::string(param.param.name); });

// A link planted where the folder was is never followed: the server stops listening instead.
TEST_F(InstanceChannelTest, RemovedFolderReplacedByALinkIsNotFollowed)
{
    ASSERT_TRUE(m_server.Listen());
    const auto socket = InstanceServer::SocketPathFor(OwnPid());
    const auto elsewhere = tarvelon::testing::IsolatedRoot() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The folder and a link swap places in one step, so the server can only find the link.
    const auto link = tarvelon::testing::IsolatedRoot() / "link";
    std::filesystem::create_directory_symlink(elsewhere, link);
    ASSERT_EQ(::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, socket.parent_path().c_str(), RENAME_EXCHANGE),
              0);
    EXPECT_TRUE(tarvelon::testing::WaitFor([&] {
        QCoreApplication::processEvents();
        return !m_server.IsListening();
    }));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // After the exchange this path is the link, so remove deletes the link and not its target; the
    // real folder now goes by the other name and is removed below.
    std::filesystem::remove(socket.parent_path());
    std::filesystem::remove_all(link);
}

TEST_F(InstanceChannelTest, NoListeningProcessGivesNoAnswer)
{
    EXPECT_EQ(SendToProcessWindow(OwnPid(), kOpen, 500), std::nullopt);
    // Linux does not give out process ids this high, so no such instance can exist.
    EXPECT_EQ(SendToProcessWindow(999999999, kOpen, 500), std::nullopt);
}

// An instance whose window thread is busy lets its listen queue fill up: a
// second start still finds it, and a message to it gives up in time, instead
// of either hanging in connect.
TEST_F(InstanceChannelTest, AListenerWithAFullQueueIsFoundAndNeverHangsTheCaller)
{
    ASSERT_TRUE(m_server.Listen()); // the private folder
    // Only the socket's name needs this id; the listener below belongs to the test process, and it
    // never accepts a connection.
    const uint32_t busyPid = OwnPid() + 1;
    const auto path = InstanceServer::SocketPathFor(busyPid);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        // On Linux a nonblocking connect fails with EAGAIN when the queue is full, where a
        // blocking one would wait. The failing descriptor is stored too, so it is closed with the
        // others.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        queued.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            break; // full
    }
    ASSERT_EQ(errno, EAGAIN) << "the queue never filled";

    auto listed = std::async(std::launch::async, [] { return OtherListeningInstances(); });
    auto sent =
        std::async(std::launch::async, [busyPid] { return SendToProcessWindow(busyPid, kOpen, 500); });
    // The results are kept as flags so that the listener can be closed before the checks: a future
    // from std::async waits for its thread when destroyed, and a caller still stuck in connect
    // would keep the test from ending.
    const bool listedInTime = listed.wait_for(30s) == std::future_status::ready;
    const bool sentInTime = sent.wait_for(30s) == std::future_status::ready;
    // Whatever happened, the callers are let go before the checks.
    ::close(listener);
    ::unlink(path.c_str());
    for (int fd : queued)
        ::close(fd);
    EXPECT_TRUE(listedInTime) << "listing the instances hung on a full queue";
    EXPECT_TRUE(sentInTime) << "a message hung on a full queue";
    const std::vector<uint32_t> pids = listed.get();
    EXPECT_NE(std::find(pids.begin(), pids.end(), busyPid), pids.end());
    EXPECT_EQ(sent.get(), std::nullopt);
}

TEST_F(InstanceChannelTest, RefusesPeersOfAnotherUser)
{
    // Another user's id and an id that cannot be found must both lead to a refusal.
    const std::optional<uint32_t> scripted[] = {static_cast<uint32_t>(::getuid()) + 1, std::nullopt};
    for (const auto& uid : scripted) {
        m_server.SetPeerUidSourceForTest([uid](int) { return uid; });
        // In the second round the server is already listening, and a repeated call has to succeed.
        ASSERT_TRUE(m_server.Listen());
        auto reply = SendAsync(kOpen);
        EXPECT_EQ(PumpForResult(reply), std::nullopt);
    }
    EXPECT_TRUE(m_received.empty());

    m_server.SetPeerUidSourceForTest(nullptr); // back to the real check
    // No new Listen call: the changed source applies to the running server.
    auto reply = SendAsync(kOpen);
    EXPECT_TRUE(PumpForResult(reply).has_value());
}

TEST_F(InstanceChannelTest, RefusesARealClientRunningAsNobody)
{
    if (::getuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv to start a client under another uid";
    }
    ASSERT_TRUE(m_server.Listen());
    // Open the folder to others for this test only, so that the uid check itself is what refuses.
    const auto folder = InstanceServer::SocketPathFor(OwnPid()).parent_path();
    ::chmod(folder.c_str(), 0755);
    ::chmod(tarvelon::testing::IsolatedRoot().c_str(), 0755);
    ::chmod((tarvelon::testing::IsolatedRoot() / "runtime").c_str(), 0755);
    ::chmod(InstanceServer::SocketPathFor(OwnPid()).c_str(), 0777);
    // The connect stands outside the try, so failing to reach the socket ends Python with an error
    // status and fails the test, instead of passing for a refusal. Within the try, an end of
    // stream, a reset or a broken pipe gives 0, and a received answer gives 3.
    const std::string command =
        "/usr/bin/setpriv --reuid 65534 --regid 65534 --clear-groups /usr/bin/python3 -c "
        "\"import socket,sys;s=socket.socket(socket.AF_UNIX);s.settimeout(3);"
        "s.connect(sys.argv[1])\n"
        // The server may close before the request is even sent: a broken pipe is a refusal too.
        "try: s.sendall(b'TVM1'+bytes(20)); sys.exit(0 if s.recv(8) == b'' else 3)\n"
        "except (ConnectionResetError, BrokenPipeError): sys.exit(0)\" " +
        InstanceServer::SocketPathFor(OwnPid()).string();
    auto exitCode = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    const int status = PumpForResult(exitCode);
    ::chmod(folder.c_str(), 0700);
    ::chmod(tarvelon::testing::IsolatedRoot().c_str(), 0700);
    ::chmod((tarvelon::testing::IsolatedRoot() / "runtime").c_str(), 0700);
    // The folder modes are put back before the first assertion on the result, because a failed
    // ASSERT leaves the function at once. The exit code means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the foreign client got an answer";
    EXPECT_TRUE(m_received.empty());
}

// A raw client that connects and sends the given bytes, then reads until the server closes.
std::future<std::string> RawClient(std::string bytes)
{
    return std::async(std::launch::async, [bytes] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = InstanceServer::SocketPathFor(OwnPid()).string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            char buffer[16];
            ssize_t n = 0;
            // 0 means the server closed and a negative result means an error such as a reset; both
            // end the reading.
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        return reply;
    });
}

TEST_F(InstanceChannelTest, DropsMalformedAndStalledPeersWithoutCallingTheHandler)
{
    ASSERT_TRUE(m_server.Listen());
    // As long as the request of the Python client, 4 plus 20 bytes, but with other first four
    // bytes.
    auto badMagic = RawClient(std::string("XXXX") + std::string(20, '\0'));
    EXPECT_EQ(PumpForResult(badMagic), "");

    QElapsedTimer timer;
    timer.start();
    auto stalled = RawClient("TVM1"); // never completes its message
    EXPECT_EQ(PumpForResult(stalled), "");
    // The server must give the peer its full read time before it closes; 100 ms are allowed for
    // coarse timing.
    EXPECT_GE(timer.elapsed(), InstanceServer::kReadTimeoutMs - 100);
    EXPECT_TRUE(m_received.empty());

    // The server still answers well-formed messages afterwards.
    auto reply = SendAsync(kOpen);
    EXPECT_TRUE(PumpForResult(reply).has_value());
}

TEST_F(InstanceChannelTest, SenderGivesUpWhenTheHandlerTakesTooLong)
{
    // The fixture's own server does not listen in this test, so this one can take the socket path
    // of the process.
    InstanceServer slow([](const WindowMessage&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return int64_t{1};
    });
    ASSERT_TRUE(slow.Listen());
    QElapsedTimer timer;
    timer.start();
    auto reply = SendAsync(kOpen, 200);
    // No answer: the sender gave up before the handler's answer came. The limit
    // only catches a hang.
    EXPECT_EQ(PumpForResult(reply), std::nullopt);
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(InstanceChannelTest, HandlerMayDestroyTheServer)
{
    std::unique_ptr<InstanceServer> owned;
    owned = std::make_unique<InstanceServer>([&owned](const WindowMessage&) {
        // The server, and with it the stored handler, is destroyed while the handler still runs.
        // After this line the lambda touches none of its captures, and the server may not touch
        // its members once the call returns. The 7 is not sent, so the sender gets nothing.
        owned.reset();
        return int64_t{7};
    });
    ASSERT_TRUE(owned->Listen());
    auto reply = SendAsync(kOpen);
    EXPECT_EQ(PumpForResult(reply), std::nullopt);
    EXPECT_EQ(owned, nullptr);
}

} // namespace
} // namespace tarvelon::platform
