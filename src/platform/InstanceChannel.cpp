#include "platform/InstanceChannel.h"

#include "platform/Paths.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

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

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

using SteadyTime = std::chrono::steady_clock::time_point;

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

} // namespace

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_peerUid(PeerUidOf)
{}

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
    if (SocketFolder(true).empty()) {
        return false;
    }
    const auto path = SocketPathFor(static_cast<uint32_t>(::getpid()));
    if (!FitsSocketAddress(path)) {
        return false;
    }
    const QString name = QString::fromStdString(path.string());
    // A socket left by an earlier process that had our pid is stale by definition.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
    return true;
}

void InstanceServer::Close()
{
    if (m_server != nullptr) {
        m_server->close(); // also removes the socket file
        delete m_server;
        m_server = nullptr;
    }
}

bool InstanceServer::IsListening() const
{
    return m_server != nullptr && m_server->isListening();
}

void InstanceServer::SetPeerUidSourceForTest(PeerUidSource source)
{
    m_peerUid = source ? std::move(source) : PeerUidSource(PeerUidOf);
}

void InstanceServer::OnNewConnection()
{
    while (m_server != nullptr && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto uid = m_peerUid(static_cast<int>(socket->socketDescriptor()));
        if (!uid || *uid != static_cast<uint32_t>(::getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never completes its message must not hold the connection open forever.
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void InstanceServer::OnReadyRead(QLocalSocket* socket)
{
    if (socket->property("answered").toBool() || socket->bytesAvailable() < qint64(kRequestSize)) {
        return;
    }
    std::array<uint8_t, kRequestSize> request{};
    socket->read(reinterpret_cast<char*>(request.data()), qint64(request.size()));
    socket->setProperty("answered", true);
    const auto message = DecodeRequest(request.data());
    if (!message) {
        socket->abort();
        return;
    }
    // Answer from a fresh event rather than inside the socket's signal: the handler may run a
    // nested event loop or even destroy this server.
    QMetaObject::invokeMethod(
        this, [this, guard = QPointer<QLocalSocket>(socket), m = *message] { Answer(guard, m); },
        Qt::QueuedConnection);
}

void InstanceServer::Answer(QPointer<QLocalSocket> socket, WindowMessage message)
{
    if (socket.isNull()) {
        return; // the peer went away while the message waited
    }
    const int64_t result = m_handler ? m_handler(message) : 0;
    if (socket.isNull()) {
        return;
    }
    std::array<uint8_t, kReplySize> reply{};
    PutLe(reply.data(), static_cast<uint64_t>(result), 8);
    socket->write(reinterpret_cast<const char*>(reply.data()), qint64(reply.size()));
    socket->flush();
    socket->disconnectFromServer();
}

std::optional<int64_t> SendToProcessWindow(uint32_t pid, const WindowMessage& message, int timeoutMs)
{
    const auto path = InstanceServer::SocketPathFor(pid);
    if (!FitsSocketAddress(path) || timeoutMs <= 0) {
        return std::nullopt;
    }
    const SteadyTime deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if ((errno != EINPROGRESS && errno != EAGAIN) || !WaitFor(fd.Get(), POLLOUT, deadline)) {
            return std::nullopt;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            return std::nullopt;
        }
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
