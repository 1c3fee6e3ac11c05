// Window messages to another instance's main window. The marked main window listens on a local
// socket "<runtime dir>/tarvelon-instance/<pid>.sock" in a folder only its user may enter; a
// sender connects, writes one message, and waits for the handler's result, as a synchronous
// window message does. Both ends check that the peer runs as the same user. A listening server
// follows its folder through the system's change notices and makes folder and socket again
// when they are removed under it (a cleaned runtime folder), so the window stays reachable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace tarvelon::platform {

struct WindowMessage
{
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

class InstanceServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<int64_t(const WindowMessage&)>;
    using PeerUidSource = std::function<std::optional<uint32_t>(int fd)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening on this process's socket, replacing a stale one. False when the runtime
    // folder is unsafe or missing, or the socket cannot be created. While listening, a removed
    // or renamed socket or folder is made again as soon as the system reports it.
    bool Listen();
    // Stops listening and removes the socket file; the window is no longer reachable.
    void Close();
    bool IsListening() const;

    // The socket of process pid; empty when there is no safe runtime folder.
    static std::filesystem::path SocketPathFor(uint32_t pid);

    // Replaces the SO_PEERCRED lookup of a connection's uid (tests script foreign peers).
    void SetPeerUidSourceForTest(PeerUidSource source);

    // How long a connected peer may take to deliver its message before it is dropped.
    static constexpr int kReadTimeoutMs = 2000;
    // How long after the last notice of a removal the socket is made again.
    static constexpr int kRemakeDelayMs = 200;

private:
    class Peer;

    bool Bind();
    void StopListening();
    void FollowFolder();
    void OnFolderNotice();
    void RemakeIfGone();
    bool OwnSocketAtPath() const;
    bool SocketInPlace() const;
    void OnNewConnection();
    void OnRequest(Peer* peer, const WindowMessage& message);

    Handler m_handler;
    PeerUidSource m_peerUid;
    int m_listenFd = -1;
    std::filesystem::path m_path;
    QSocketNotifier* m_listenNotifier = nullptr;
    // Identity of the bound socket file, to tell our socket from a removed or replaced one.
    uint64_t m_socketDevice = 0;
    uint64_t m_socketInode = 0;
    int m_noticeFd = -1; // change notices of the socket's folder and the runtime folder
    QSocketNotifier* m_noticeNotifier = nullptr;
    QTimer* m_remakeTimer;
};

// Pids of this user's other processes whose window listens in the instance folder now (a socket
// that accepts a connection from us and runs as our user); empty when there is none or no folder.
// A start uses it when the instance mutex's lock file was cleaned away with the runtime folder.
std::vector<uint32_t> OtherListeningInstances();

// Sends message to the marked main window of process pid and waits up to timeoutMs for its
// result. nullopt when the process has no listening window, the listener is not this user's, or
// no answer arrives in time.
std::optional<int64_t> SendToProcessWindow(uint32_t pid, const WindowMessage& message, int timeoutMs = 5000);

namespace instance_wire {
// One request: magic, message, wParam, lParam, little-endian; one reply: the 64-bit result.
constexpr std::size_t kRequestSize = 24;
constexpr std::size_t kReplySize = 8;
constexpr uint32_t kMagic = 0x314D5654; // "TVM1" in the byte order of the wire
} // namespace instance_wire

} // namespace tarvelon::platform
