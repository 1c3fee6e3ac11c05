/*
 * Serves one keyboard model to socket clients and, when attached, to the kernel's uhid devices,
 * from a single poll loop in Run. Reports from both sides meet in AnswerVendorReport, which runs
 * the model and sends its replies to the cable clients and to uhid. Plug, Unplug and RaiseEvent
 * only queue an action and wake the loop through an eventfd. Start has to succeed before Run.
 * Changes to the model are saved at intervals and once more when the loop ends.
 */
#include "VkbdServer.h"

#include "device/usbbridge/VkbdWire.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tarvelon::vkbd {

namespace wire = tarvelon::usbbridge::wire;
using wire::MessageType;

namespace {

// Saves are coalesced: a burst of writes (a key map is nine reports) becomes
// one file write.
constexpr auto kSaveInterval = std::chrono::milliseconds(300);

std::uint8_t TypeByte(MessageType t)
{
    return static_cast<std::uint8_t>(t);
}

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

// One socket connection, owning its descriptor. An fd of -1 marks it as dropped; Run erases such
// entries at the end of a round, so indices into m_clients hold until then.
struct VkbdServer::Client
{
    int fd = -1;
    // Set by Hello. Without it a client gets no broadcasts and its reports and status writes are
    // ignored; Control works either way.
    bool cable = false;
    bool closeAfterReply = false;
    wire::FrameDecoder decoder;
    ~Client()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

VkbdServer::VkbdServer(ServerOptions options) : m_options(std::move(options)), m_model(m_options.model)
{
    m_model.SetLatencyMicros(m_options.latencyMicros);
    // Runs inside HandleReport on the serving thread; the unplug follows the reply handling.
    m_model.SetBootHandler([this] { m_bootPending = true; });
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

VkbdServer::~VkbdServer()
{
    m_clients.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool VkbdServer::Start(std::string& error)
{
    if (m_wakeFd < 0) {
        error = Errno("eventfd");
        return false;
    }
    if (!m_options.statePath.empty()) {
        if (::access(m_options.statePath.c_str(), F_OK) == 0) {
            if (!LoadStateFile(m_model, m_options.statePath, error)) {
                error += " (move it away to start with a fresh keyboard)";
                return false;
            }
        } else if (!SaveStateFile(m_model, m_options.statePath, error)) {
            // Better now than losing the first changes at the first save.
            return false;
        }
    }

    const std::string& path = m_options.socketPath;
    const std::string temp = path + ".new";
    sockaddr_un addr{};
    // The longer, temporary name has to fit with its terminating zero. With the 108 bytes Linux
    // gives sun_path, a 103-character path makes a 107-character name and fits; 104 is refused.
    if (path.empty() || temp.size() >= sizeof addr.sun_path) {
        error = path.empty() ? "no socket path: set XDG_RUNTIME_DIR or pass --socket"
                             : "socket path too long: " + path;
        return false;
    }
    struct stat st
    {};
    // lstat does not follow links, so a symbolic link at this path is refused as well instead of
    // leading to another socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket; not touching it";
            return false;
        }
        const int probe = wire::ConnectSocket(path);
        if (probe >= 0) {
            ::close(probe);
            error = "another virtual keyboard is serving " + path;
            return false;
        }
        ::unlink(path.c_str()); // stale: its daemon is gone
    }

    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        error = Errno("socket");
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, temp.c_str(), temp.size() + 1);
    ::unlink(temp.c_str());
    // Bound under a temporary name and renamed once listening, so a client
    // woken by the file's appearance never finds it refusing connections.
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = Errno("bind " + temp);
        return false;
    }
    // The mode is narrowed before listen, while connections are still refused, so nobody can
    // connect under the wider default.
    if (::chmod(temp.c_str(), 0600) != 0 || ::listen(m_listenFd, 16) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        error = Errno("listen on " + path);
        ::unlink(temp.c_str());
        return false;
    }
    // Run compares this number at exit to tell its own socket from one that has since replaced it.
    if (::lstat(path.c_str(), &st) == 0)
        m_socketInode = st.st_ino;
    return true;
}

void VkbdServer::AttachUhid(std::unique_ptr<UhidFront> front)
{
    m_uhid = std::move(front);
}

void VkbdServer::Stop()
{
    m_stopping.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

// Hands work to the serving thread, so that m_clients and the replug state are touched there and
// need no lock.
void VkbdServer::Post(std::function<void()> action)
{
    {
        std::lock_guard lock(m_actionsMutex);
        m_actions.push_back(std::move(action));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void VkbdServer::Plug()
{
    Post([this] {
        m_replugPending = false;
        SetPlugged(true);
    });
}

void VkbdServer::Unplug()
{
    Post([this] {
        // An explicit command cancels the return planned after a boot; otherwise that return would
        // plug the keyboard in again after this unplug.
        m_replugPending = false;
        SetPlugged(false);
    });
}

void VkbdServer::RaiseEvent(std::uint16_t code)
{
    Post([this, code] {
        if (!m_plugged.load())
            return;
        const auto report = ConsumerEventReport(code);
        Broadcast(TypeByte(MessageType::ConsumerInput), {report.begin(), report.end()});
        if (m_uhid)
            m_uhid->SendInput(UhidFront::Device::Consumer, report);
    });
}

// The exchange makes a repeated call do nothing, so clients and uhid hear only real changes. Runs
// on the serving thread, since Broadcast walks m_clients without a lock.
void VkbdServer::SetPlugged(bool plugged)
{
    if (m_plugged.exchange(plugged) == plugged)
        return;
    if (m_uhid) {
        std::string error;
        if (!m_uhid->SetPlugged(plugged, error))
            std::fprintf(stderr, "tarvelon-vkbd: %s\n", error.c_str());
    }
    Broadcast(TypeByte(MessageType::Plugged), {static_cast<std::uint8_t>(plugged ? 1 : 0)});
}

// A failed send drops that client but leaves its entry in place: Run and ServeClient may be
// holding an index or reference into m_clients during this call.
void VkbdServer::Broadcast(std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    for (auto& c : m_clients)
        if (c->cable && c->fd >= 0 && !wire::SendFrame(c->fd, static_cast<MessageType>(type), payload)) {
            ::close(c->fd);
            c->fd = -1; // removed after this round
        }
}

void VkbdServer::RunActions()
{
    std::vector<std::function<void()>> actions;
    {
        // The queue is swapped out and run without the lock, because an action that posts another
        // would otherwise lock the same mutex twice. Whatever is posted meanwhile waits for the
        // next call.
        std::lock_guard lock(m_actionsMutex);
        actions.swap(m_actions);
    }
    for (auto& a : actions)
        a();
}

void VkbdServer::Accept()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // The socket lives in the user's runtime folder; still, only the same user
    // may drive the keyboard.
    if (!wire::PeerIsSameUser(fd)) {
        std::fprintf(stderr, "tarvelon-vkbd: refused a connection from another user\n");
        ::close(fd);
        return;
    }
    // A client that stops reading must not stall the keyboard for everyone.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    auto client = std::make_unique<Client>();
    client->fd = fd;
    // Appended at the end, so the poll entries already collected still match the clients at the
    // same positions.
    m_clients.push_back(std::move(client));
}

bool VkbdServer::HandleFrame(Client& client, const std::vector<std::uint8_t>& payload, std::uint8_t type)
{
    switch (static_cast<MessageType>(type)) {
    case MessageType::Hello: {
        client.cable = true;
        const std::uint8_t state = m_plugged.load() ? 1 : 0;
        return wire::SendFrame(client.fd, MessageType::Plugged, {&state, 1});
    }
    case MessageType::VendorReport:
        if (!client.cable || !m_plugged.load())
            return true; // nobody listens on a keyboard that is not there
        // DeliverVendorInput may have closed this very client when its send failed; the false then
        // stops further replies and ends ServeClient.
        return AnswerVendorReport(payload, [&](std::span<const std::uint8_t> reply) {
            DeliverVendorInput(reply);
            return client.fd >= 0;
        });
    case MessageType::StatusWrite:
        if (client.cable && m_plugged.load())
            m_model.HandleStatusWrite(payload);
        return true;
    case MessageType::Control: {
        // Every word ends with a zero byte: "fault", 0, "drop", 0, "3", 0 gives three words. Bytes
        // after the last zero are dropped.
        std::vector<std::string> words;
        std::string word;
        for (std::uint8_t b : payload) {
            if (b == 0) {
                words.push_back(std::move(word));
                word.clear();
            } else {
                word += static_cast<char>(b);
            }
        }
        ControlResult result = ExecuteControl(*this, words);
        // Plug, Unplug and RaiseEvent only queued their work. The wake-up they left behind costs
        // at most one round with an empty queue.
        RunActions(); // plug, unplug and events happen before the answer
        std::vector<std::uint8_t> reply;
        reply.push_back(static_cast<std::uint8_t>(result.exitCode));
        reply.insert(reply.end(), result.output.begin(), result.output.end());
        client.closeAfterReply = true;
        wire::SendFrame(client.fd, MessageType::ControlReply, reply);
        return false;
    }
    default:
        return false; // a message only the keyboard sends: not a client we understand
    }
}

// Common path for reports from the socket and from uhid. The sleeps hold the serving thread, so no
// other client is served meanwhile.
bool VkbdServer::AnswerVendorReport(std::span<const std::uint8_t> report,
                                    const std::function<bool(std::span<const std::uint8_t>)>& send)
{
    // A stalled keyboard (fault stall) takes the report only after a while.
    if (const auto stall = m_model.TakeStallMicros())
        std::this_thread::sleep_for(std::chrono::microseconds(stall));
    const auto reply = m_model.HandleReport(report);
    if (reply) {
        // The latency, and for a late reply (fault late) the time past the program's reply wait.
        if (const auto micros = m_model.LastReplyDelayMicros(); micros > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(micros));
        if (!send(*reply))
            return false;
    }
    // A reply held back by fault swap goes out just after this one.
    if (const auto following = m_model.TakeFollowingReply(); following && !send(*following))
        return false;
    // The boot handler only set this flag, so the reply goes out while the keyboard is still
    // plugged in. Run plugs it in again once bootAbsence has passed.
    if (m_bootPending) {
        m_bootPending = false;
        SetPlugged(false);
        m_replugPending = true;
        m_replugAt = Clock::now() + m_options.bootAbsence;
    }
    return true;
}

void VkbdServer::DeliverVendorInput(std::span<const std::uint8_t> reply)
{
    // As hidraw does: every open reader of the vendor interface gets every
    // input report, whoever sent the request, on the socket and in the kernel.
    Broadcast(TypeByte(MessageType::VendorInput), {reply.begin(), reply.end()});
    if (m_uhid)
        m_uhid->SendInput(UhidFront::Device::Vendor, reply);
}

void VkbdServer::ServeUhid(int fd)
{
    UhidFront::Sink sink;
    sink.vendorReport = [this](std::span<const std::uint8_t> report) {
        if (!m_plugged.load())
            return;
        AnswerVendorReport(report, [this](std::span<const std::uint8_t> reply) {
            DeliverVendorInput(reply);
            return true;
        });
    };
    sink.statusWrite = [this](std::span<const std::uint8_t> data) {
        if (m_plugged.load())
            m_model.HandleStatusWrite(data);
    };
    m_uhid->Service(fd, sink);
    NoteChanges();
}

bool VkbdServer::ServeClient(Client& client)
{
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return n < 0 && (errno == EINTR || errno == EAGAIN);
    // A stream has no message borders: one read can end inside a frame or bring several, so the
    // decoder lives in the client.
    client.decoder.Feed({buffer, static_cast<std::size_t>(n)});
    while (auto frame = client.decoder.Next()) {
        const bool keep = HandleFrame(client, frame->payload, static_cast<std::uint8_t>(frame->type));
        NoteChanges();
        if (!keep)
            return false;
    }
    return !client.decoder.Broken();
}

// Keeps the model's change mark in m_stateDirty until a save. After a quiet spell the first change
// is saved at once and later ones wait: changes at 0, 50 and 100 ms give saves at 0 and about 300.
void VkbdServer::NoteChanges()
{
    if (m_model.TakeDirty())
        m_stateDirty = true;
    if (m_stateDirty && !m_options.statePath.empty() && Clock::now() - m_lastSave >= kSaveInterval)
        SaveState();
}

void VkbdServer::SaveState()
{
    if (m_options.statePath.empty() || !m_stateDirty)
        return;
    std::string error;
    if (!SaveStateFile(m_model, m_options.statePath, error))
        std::fprintf(stderr, "tarvelon-vkbd: %s\n", error.c_str());
    m_stateDirty = false;
    m_lastSave = Clock::now();
}

int VkbdServer::PollTimeout() const
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::optional<Clock::time_point> due;
    if (m_replugPending)
        due = m_replugAt;
    if (m_stateDirty && !m_options.statePath.empty()) {
        const auto saveAt = m_lastSave + kSaveInterval;
        due = due ? std::min(*due, saveAt) : saveAt;
    }
    if (!due)
        return -1;
    const auto left = duration_cast<milliseconds>(*due - Clock::now()).count();
    // The cast cuts off fractions: 4.7 ms left becomes 4, and the added 1 makes poll wait 5, past
    // the deadline rather than short of it.
    return left <= 0 ? 0 : static_cast<int>(left + 1);
}

void VkbdServer::Run()
{
    // With m_plugged already true, VkbdServer::SetPlugged would return early, so the kernel
    // devices for the starting state are created directly.
    if (m_uhid && m_plugged.load()) {
        std::string error;
        if (!m_uhid->SetPlugged(true, error))
            std::fprintf(stderr, "tarvelon-vkbd: %s\n", error.c_str());
    }
    while (!m_stopping.load()) {
        std::vector<pollfd> fds;
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        for (auto& c : m_clients)
            fds.push_back({c->fd, POLLIN, 0});
        // Order of the entries: wake-up, listener, clients from index 2, then uhid; the loops
        // below rely on it.
        const std::size_t uhidFirst = fds.size();
        if (m_uhid)
            for (int fd : m_uhid->Fds())
                fds.push_back({fd, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), PollTimeout());
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            // Reading resets the eventfd counter to zero; without it poll would return at once in
            // every later round.
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &value, sizeof value);
        }
        RunActions();
        if (fds[1].revents & POLLIN)
            Accept();
        for (std::size_t i = uhidFirst; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN)
                ServeUhid(fds[i].fd);
        for (std::size_t i = 2; i < uhidFirst; ++i) {
            Client& c = *m_clients[i - 2];
            // An action or a report served earlier in this round may already have dropped the
            // client, so its fd is checked again.
            if (c.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && !ServeClient(c)) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
        std::erase_if(m_clients, [](const auto& c) { return c->fd < 0; });
        if (m_replugPending && Clock::now() >= m_replugAt) {
            m_replugPending = false;
            SetPlugged(true);
        }
        NoteChanges();
        if (m_stateDirty && Clock::now() - m_lastSave >= kSaveInterval)
            SaveState();
    }
    // The last changes may be younger than the save interval, so they are written here without
    // waiting.
    NoteChanges();
    SaveState();
    m_clients.clear();
    // Remove the socket only while it is still ours (not a newer daemon's).
    struct stat st
    {};
    if (::lstat(m_options.socketPath.c_str(), &st) == 0 && st.st_ino == m_socketInode)
        ::unlink(m_options.socketPath.c_str());
}

} // namespace tarvelon::vkbd
