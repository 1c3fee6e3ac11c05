#include "platform/InstanceChannel.h"

#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace tarvelon::platform {
namespace {

using namespace instance_wire;

constexpr const char* kFolderName = "tarvelon-instance";

void PutLe(uint8_t* out, uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetLe(const uint8_t* in, std::size_t bytes)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value |= uint64_t(in[i]) << (8 * i);
    }
    return value;
}

std::array<uint8_t, kRequestSize> EncodeRequest(const WindowMessage& message)
{
    std::array<uint8_t, kRequestSize> out{};
    PutLe(out.data(), kMagic, 4);
    PutLe(out.data() + 4, message.message, 4);
    PutLe(out.data() + 8, message.wParam, 8);
    PutLe(out.data() + 16, static_cast<uint64_t>(message.lParam), 8);
    return out;
}

std::optional<WindowMessage> DecodeRequest(const uint8_t* in)
{
    if (GetLe(in, 4) != kMagic) {
        return std::nullopt;
    }
    return WindowMessage{static_cast<uint32_t>(GetLe(in + 4, 4)), GetLe(in + 8, 8),
                         static_cast<int64_t>(GetLe(in + 16, 8))};
}

std::optional<uint32_t> PeerUidOf(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(cred.uid);
}

bool FitsSocketAddress(const std::filesystem::path& path)
{
    return !path.empty() && path.native().size() < sizeof(sockaddr_un::sun_path);
}

std::filesystem::path SocketFolder(bool create)
{
    const auto runtime = XdgRuntimeDir();
    if (runtime.empty()) {
        return {};
    }
    const auto folder = runtime / kFolderName;
    if (create && !EnsurePrivateFolder(folder)) {
        return {};
    }
    return folder;
}

using SteadyTime = std::chrono::steady_clock::time_point;

// How long the instance listing waits for a listener's full queue to take it.
constexpr std::chrono::milliseconds kBusyListenerWait{1000};

// Waits for events on fd until deadline; false on timeout or error.
bool WaitFor(int fd, short events, SteadyTime deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        if (rc > 0) {
            return (p.revents & events) != 0;
        }
        if (rc < 0 && errno != EINTR) {
            return false;
        }
    }
}

// How a Unix socket's listener took a connection.
enum class Reach { Connected, Busy, Refused };

// Connects a non-blocking Unix socket. A listener whose queue is full (its
// window's thread busy) gives EAGAIN and never queues the attempt: try again
// until `deadline` rather than block on it.
Reach ConnectUnix(int fd, const sockaddr_un& address, SteadyTime deadline)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return Reach::Connected;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Reach::Refused;
        if (std::chrono::steady_clock::now() >= deadline)
            return Reach::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

// One accepted connection: collects the request, hands it to the server once, answers, closes.
class InstanceServer::Peer : public QObject
{
public:
    using OnRequest = std::function<void(Peer*, const WindowMessage&)>;

    Peer(int fd, OnRequest onRequest, QObject* parent)
        : QObject(parent), m_fd(fd), m_onRequest(std::move(onRequest)),
          m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        // A peer that never completes its message must not hold the connection open forever.
        QTimer::singleShot(kReadTimeoutMs, this, [this] {
            if (!m_requested) {
                Drop();
            }
        });
    }
    ~Peer() override
    {
        // The notifier goes before the descriptor it watches.
        delete m_notifier;
        ::close(m_fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Reply(int64_t result)
    {
        std::array<uint8_t, kReplySize> reply{};
        PutLe(reply.data(), static_cast<uint64_t>(result), 8);
        // Eight bytes into a fresh local socket never block; a peer that left gets nothing.
        (void)!::send(m_fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        Drop();
    }

    void Drop()
    {
        m_notifier->setEnabled(false);
        deleteLater();
    }

private:
    void OnReadable()
    {
        for (;;) {
            const ssize_t n = ::recv(m_fd, m_request.data() + m_received, m_request.size() - m_received, 0);
            if (n > 0) {
                m_received += static_cast<std::size_t>(n);
                if (m_received < m_request.size()) {
                    continue;
                }
                m_notifier->setEnabled(false);
                m_requested = true;
                const auto message = DecodeRequest(m_request.data());
                if (!message) {
                    Drop();
                    return;
                }
                m_onRequest(this, *message);
                return;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return; // the rest comes later
            }
            Drop(); // closed before the whole request, or broken
            return;
        }
    }

    int m_fd;
    OnRequest m_onRequest;
    QSocketNotifier* m_notifier;
    std::array<uint8_t, kRequestSize> m_request{};
    std::size_t m_received = 0;
    bool m_requested = false;
};

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_peerUid(PeerUidOf), m_remakeTimer(new QTimer(this))
{
    m_remakeTimer->setSingleShot(true);
    m_remakeTimer->setInterval(kRemakeDelayMs);
    connect(m_remakeTimer, &QTimer::timeout, this, &InstanceServer::RemakeIfGone);
}

InstanceServer::~InstanceServer()
{
    Close();
}

std::filesystem::path InstanceServer::SocketPathFor(uint32_t pid)
{
    const auto folder = SocketFolder(false);
    return folder.empty() ? folder : folder / (std::to_string(pid) + ".sock");
}

bool InstanceServer::Listen()
{
    Close();
    return Bind();
}

bool InstanceServer::Bind()
{
    if (SocketFolder(true).empty()) {
        return false;
    }
    const auto path = SocketPathFor(static_cast<uint32_t>(::getpid()));
    if (!FitsSocketAddress(path)) {
        return false;
    }
    // A socket left by an earlier process that had our pid is stale by definition.
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    struct stat bound
    {};
    // The folder is this user's alone; the socket itself is made for the user only as well.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 || ::lstat(path.c_str(), &bound) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_socketDevice = bound.st_dev;
    m_socketInode = bound.st_ino;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &InstanceServer::OnNewConnection);
    FollowFolder();
    return true;
}

void InstanceServer::FollowFolder()
{
    // Without change notices the socket is simply not made again; everything else still works.
    m_noticeFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_noticeFd < 0) {
        return;
    }
    m_noticeNotifier = new QSocketNotifier(m_noticeFd, QSocketNotifier::Read, this);
    connect(m_noticeNotifier, &QSocketNotifier::activated, this, &InstanceServer::OnFolderNotice);
    // Our folder: its own removal or renaming, and names leaving it (our socket among them).
    // The runtime folder: only its own removal or renaming, so that files coming and going
    // beside ours wake nobody.
    const auto folder = m_path.parent_path();
    const bool followed = ::inotify_add_watch(m_noticeFd, folder.c_str(),
                                              IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF |
                                                  IN_ONLYDIR | IN_DONT_FOLLOW) >= 0 &&
                          ::inotify_add_watch(m_noticeFd, folder.parent_path().c_str(),
                                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) >= 0;
    // A cleaner still at work may have removed the new socket before its folder was followed.
    if (!followed || !SocketInPlace()) {
        m_remakeTimer->start();
    }
}

void InstanceServer::OnFolderNotice()
{
    // The notices only say that something left; whether it was ours is read from the disk.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (::read(m_noticeFd, buffer.data(), buffer.size()) > 0) {
    }
    if (!SocketInPlace()) {
        // Let whoever is cleaning finish first: a socket made inside a folder that is being
        // removed would only make the removal fail. Each further notice restarts the wait.
        m_remakeTimer->start();
    }
}

void InstanceServer::RemakeIfGone()
{
    if (m_listenFd < 0 || SocketInPlace()) {
        return;
    }
    // Connections already accepted are still answered; only the listening end is made again.
    StopListening();
    if (!Bind()) {
        qWarning("The instance socket was removed and cannot be made again in %s",
                 SocketPathFor(static_cast<uint32_t>(::getpid())).parent_path().c_str());
    }
}

bool InstanceServer::OwnSocketAtPath() const
{
    struct stat st
    {};
    return ::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_socketDevice &&
           st.st_ino == m_socketInode;
}

bool InstanceServer::SocketInPlace() const
{
    // Where a sender looks now: the runtime folder may have fallen back since we bound.
    return SocketPathFor(static_cast<uint32_t>(::getpid())) == m_path && OwnSocketAtPath();
}

void InstanceServer::StopListening()
{
    m_remakeTimer->stop();
    if (m_noticeNotifier != nullptr) {
        // This may run inside the notifier's own signal: let it go once that has returned.
        m_noticeNotifier->setEnabled(false);
        m_noticeNotifier->deleteLater();
        m_noticeNotifier = nullptr;
    }
    if (m_noticeFd >= 0) {
        ::close(m_noticeFd);
        m_noticeFd = -1;
    }
    if (m_listenFd < 0) {
        return;
    }
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only our own socket goes: a file someone else put at the path is not ours to remove.
    if (OwnSocketAtPath()) {
        ::unlink(m_path.c_str());
    }
    m_path.clear();
}

void InstanceServer::Close()
{
    StopListening();
    // Connections still open are answered no more.
    const QObjectList children = this->children();
    for (QObject* child : children) {
        delete dynamic_cast<Peer*>(child);
    }
}

bool InstanceServer::IsListening() const
{
    return m_listenFd >= 0;
}

void InstanceServer::SetPeerUidSourceForTest(PeerUidSource source)
{
    m_peerUid = source ? std::move(source) : PeerUidSource(PeerUidOf);
}

void InstanceServer::OnNewConnection()
{
    while (m_listenFd >= 0) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // nothing more waiting (or a transient failure: the next connection retries)
        }
        const auto uid = m_peerUid(fd);
        if (!uid || *uid != static_cast<uint32_t>(::getuid())) {
            ::close(fd);
            continue;
        }
        new Peer(
            fd, [this](Peer* peer, const WindowMessage& message) { OnRequest(peer, message); }, this);
    }
}

void InstanceServer::OnRequest(Peer* peer, const WindowMessage& message)
{
    // Answer from a fresh event rather than inside the notifier's signal: the handler may run
    // a nested event loop or even destroy this server (and with it the peer).
    QMetaObject::invokeMethod(
        this,
        [this, guard = QPointer<Peer>(peer), message] {
            if (guard.isNull()) {
                return; // the peer went away while the message waited
            }
            const int64_t result = m_handler ? m_handler(message) : 0;
            // Only the guard is touched from here on: the handler may have ended this server.
            if (!guard.isNull()) {
                guard->Reply(result);
            }
        },
        Qt::QueuedConnection);
}

std::vector<uint32_t> OtherListeningInstances()
{
    std::vector<uint32_t> pids;
    const auto folder = SocketFolder(false);
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) {
        return pids; // a link in the folder's place is nobody's instance
    }
    const uint32_t self = static_cast<uint32_t>(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        uint32_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || std::string_view(end) != ".sock" || pid == 0 || pid == self ||
            !entry.is_socket(ec) || !FitsSocketAddress(entry.path())) {
            continue;
        }
        // A socket left by an instance that ended refuses the connection; a live one accepts at
        // once (the server drops a peer that never sends anything).
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, entry.path().c_str(), entry.path().native().size());
        if (fd.Get() < 0) {
            continue;
        }
        const Reach reach =
            ConnectUnix(fd.Get(), address, std::chrono::steady_clock::now() + kBusyListenerWait);
        // One that listens but stays too busy to take the connection is alive;
        // the folder is this user's own (a link in its place was refused above).
        if (reach == Reach::Busy ||
            (reach == Reach::Connected && PeerUidOf(fd.Get()) == static_cast<uint32_t>(::getuid()))) {
            pids.push_back(pid);
        }
    }
    return pids;
}

std::optional<int64_t> SendToProcessWindow(uint32_t pid, const WindowMessage& message, int timeoutMs)
{
    const auto path = InstanceServer::SocketPathFor(pid);
    if (!FitsSocketAddress(path) || timeoutMs <= 0) {
        return std::nullopt;
    }
    const SteadyTime deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    if (ConnectUnix(fd.Get(), address, deadline) != Reach::Connected) {
        return std::nullopt;
    }
    // Only a window of our own user may be told anything.
    if (PeerUidOf(fd.Get()) != static_cast<uint32_t>(::getuid())) {
        return std::nullopt;
    }
    const auto request = EncodeRequest(message);
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && (errno != EAGAIN || !WaitFor(fd.Get(), POLLOUT, deadline))) {
            return std::nullopt;
        }
    }
    std::array<uint8_t, kReplySize> reply{};
    std::size_t received = 0;
    while (received < reply.size()) {
        const ssize_t n = ::recv(fd.Get(), reply.data() + received, reply.size() - received, 0);
        if (n > 0) {
            received += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return std::nullopt; // closed without an answer
        } else if (errno != EINTR && (errno != EAGAIN || !WaitFor(fd.Get(), POLLIN, deadline))) {
            return std::nullopt;
        }
    }
    return static_cast<int64_t>(GetLe(reply.data(), 8));
}

} // namespace tarvelon::platform
