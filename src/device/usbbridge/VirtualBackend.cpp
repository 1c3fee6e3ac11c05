#include "VirtualBackend.h"

#include "VkbdWire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelon::usbbridge {

namespace {

using wire::MessageType;

constexpr int kFirstBackoffMs = 50;
constexpr int kMaxBackoffMs = 2000;
constexpr int kGreetingTimeoutMs = 1000;

std::uint8_t Byte(MessageType t)
{
    return static_cast<std::uint8_t>(t);
}

} // namespace

VirtualBackend::VirtualBackend(Registry& registry, std::string socketPath)
    : m_registry(registry), m_socketPath(std::move(socketPath))
{}

VirtualBackend::~VirtualBackend()
{
    Stop();
}

bool VirtualBackend::Start(std::string& error)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        error = "eventfd failed";
        return false;
    }
    // Connect once before returning, so that the first count the program takes
    // already sees a running daemon.
    const int fd = TryConnect();
    m_thread = std::thread([this, fd] { Run(fd); });
    return true;
}

void VirtualBackend::Stop()
{
    if (m_wakeFd < 0)
        return;
    m_stopping.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_wakeFd);
    m_wakeFd = -1;
}

int VirtualBackend::TryConnect()
{
    const int fd = wire::ConnectSocket(m_socketPath);
    if (fd < 0)
        return -1;
    const std::uint8_t version = wire::kProtocolVersion;
    if (!wire::SendFrame(fd, MessageType::Hello, {&version, 1})) {
        ::close(fd);
        return -1;
    }
    // The daemon answers the greeting with the keyboard's presence.
    pollfd p{fd, POLLIN, 0};
    wire::FrameDecoder decoder;
    std::optional<wire::Frame> frame;
    if (::poll(&p, 1, kGreetingTimeoutMs) == 1)
        frame = wire::ReceiveFrame(fd, decoder);
    if (!frame || frame->type != MessageType::Plugged || frame->payload.size() != 1) {
        ::close(fd);
        return -1;
    }
    {
        std::lock_guard lock(m_sendMutex);
        m_fd = fd;
    }
    SetPlugged(frame->payload[0] != 0);
    return fd;
}

void VirtualBackend::SetPlugged(bool plugged)
{
    if (m_plugged.exchange(plugged) != plugged)
        m_registry.NotifyCount(plugged ? 1 : 0);
}

void VirtualBackend::Run(int fd)
{
    int backoffMs = kFirstBackoffMs;
    while (!m_stopping.load()) {
        if (fd < 0)
            fd = TryConnect();
        if (fd >= 0) {
            backoffMs = kFirstBackoffMs;
            Serve(fd);
            {
                std::lock_guard lock(m_sendMutex);
                ::close(m_fd);
                m_fd = -1;
            }
            fd = -1;
            if (m_stopping.load())
                m_plugged.store(false); // shutting down: nobody is told of a removal
            else
                SetPlugged(false); // end of stream: the cable is pulled
            continue;
        }
        WaitForDaemon(backoffMs);
    }
}

void VirtualBackend::WaitForDaemon(int& backoffMs)
{
    // Watch the socket's folder so that a daemon's start wakes us at once.
    const auto slash = m_socketPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : m_socketPath.substr(0, std::max<std::size_t>(slash, 1));
    int inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFd >= 0 &&
        ::inotify_add_watch(inotifyFd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        ::close(inotifyFd); // no such folder yet: the back-off alone retries
        inotifyFd = -1;
    }
    // Check again now that the watch is set: the file may have appeared meanwhile.
    if (::access(m_socketPath.c_str(), F_OK) != 0 || inotifyFd < 0) {
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
        ::poll(fds, inotifyFd >= 0 ? 2 : 1, backoffMs);
    } else {
        pollfd wake{m_wakeFd, POLLIN, 0};
        ::poll(&wake, 1, backoffMs); // there but refusing: a daemon on its way down or up
    }
    backoffMs = std::min(backoffMs * 2, kMaxBackoffMs);
    if (inotifyFd >= 0)
        ::close(inotifyFd);
}

void VirtualBackend::Serve(int fd)
{
    wire::FrameDecoder decoder;
    while (!m_stopping.load()) {
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN)
            continue; // Stop: the loop condition ends it
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        decoder.Feed({buffer, static_cast<std::size_t>(n)});
        while (auto frame = decoder.Next()) {
            switch (frame->type) {
            case MessageType::Plugged:
                if (frame->payload.size() == 1)
                    SetPlugged(frame->payload[0] != 0);
                break;
            case MessageType::VendorInput:
                m_registry.NotifyData(Interface::Vendor, frame->payload, nullptr);
                break;
            case MessageType::ConsumerInput: {
                // The event code sits after the report id, little-endian.
                const std::uint8_t* code = frame->payload.size() >= 3 ? frame->payload.data() + 1 : nullptr;
                if (code)
                    m_registry.NotifyData(Interface::Consumer, frame->payload, code);
                break;
            }
            default:
                break; // nothing else is meant for a bridge
            }
        }
        if (decoder.Broken())
            return;
    }
}

int VirtualBackend::Send(std::uint8_t type, std::span<const std::uint8_t> payload)
{
    std::lock_guard lock(m_sendMutex);
    if (m_fd < 0 || !m_plugged.load())
        return 0;
    return wire::SendFrame(m_fd, static_cast<MessageType>(type), payload) ? 1 : USBBRIDGE_ERR_IO;
}

int VirtualBackend::Count(const DeviceSelector& selector)
{
    return InterfaceOf(selector) != Interface::None && m_plugged.load() ? 1 : 0;
}

int VirtualBackend::WriteOne(const DeviceSelector& selector, std::span<const std::uint8_t> report)
{
    if (InterfaceOf(selector) != Interface::Vendor)
        return 0; // the keyboard takes output reports on its vendor interface only
    return Send(Byte(MessageType::VendorReport), report);
}

int VirtualBackend::WriteAll(const DeviceSelector& selector, std::span<const std::uint8_t> report)
{
    return WriteOne(selector, report); // one virtual keyboard at most
}

int VirtualBackend::StatusWrite(const DeviceSelector& selector, std::span<const std::uint8_t> data)
{
    if (InterfaceOf(selector) != Interface::Leds)
        return 0;
    const int result = Send(Byte(MessageType::StatusWrite), data);
    if (result > 0) {
        std::lock_guard lock(m_statusMutex);
        m_lastStatus.assign(data.begin(), data.end());
    }
    return result;
}

int VirtualBackend::StatusGet(const DeviceSelector& selector, std::span<std::uint8_t> data)
{
    // The LED interface's status is what was last written to it.
    if (InterfaceOf(selector) != Interface::Leds || !m_plugged.load())
        return 0;
    std::lock_guard lock(m_statusMutex);
    std::fill(data.begin(), data.end(), 0);
    std::copy_n(m_lastStatus.begin(), std::min(m_lastStatus.size(), data.size()), data.begin());
    return static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
}

int VirtualBackend::SetFeature(const DeviceSelector& selector, std::span<const std::uint8_t> data)
{
    return StatusWrite(selector, data);
}

} // namespace tarvelon::usbbridge
