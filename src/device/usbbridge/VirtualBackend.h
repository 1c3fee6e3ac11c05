// The virtual backend: the keyboard is tarvelon-vkbd on the other end of a
// local socket (see VkbdWire.h).
//
// One connection thread owns the socket. While no daemon answers it waits
// for the socket file to appear, woken by inotify on the socket's folder; a
// bounded back-off (50 ms doubling to 2 s) covers a folder that does not exist
// yet and a file that appears before it accepts. A daemon that is not
// running means count 0, its start is an attach and end of stream a removal.
#pragma once

#include "Backend.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelon::usbbridge {

class VirtualBackend final : public Backend
{
public:
    VirtualBackend(Registry& registry, std::string socketPath);
    ~VirtualBackend() override;

    bool Start(std::string& error) override;
    void Stop() override;
    int Count(const DeviceSelector& selector) override;
    int WriteOne(const DeviceSelector& selector, std::span<const std::uint8_t> report) override;
    int WriteAll(const DeviceSelector& selector, std::span<const std::uint8_t> report) override;
    int StatusWrite(const DeviceSelector& selector, std::span<const std::uint8_t> data) override;
    int StatusGet(const DeviceSelector& selector, std::span<std::uint8_t> data) override;
    int SetFeature(const DeviceSelector& selector, std::span<const std::uint8_t> data) override;
    void ReadersChanged() override {}

private:
    int TryConnect();   // a connected, greeted socket or -1
    void Run(int fd);   // the connection thread
    void Serve(int fd); // until end of stream or Stop
    void WaitForDaemon(int& backoffMs);
    void SetPlugged(bool plugged);
    int Send(std::uint8_t type, std::span<const std::uint8_t> payload);

    Registry& m_registry;
    std::string m_socketPath;
    std::thread m_thread;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::mutex m_sendMutex; // one writer at a time on the socket
    int m_fd = -1;          // under m_sendMutex
    std::atomic<bool> m_plugged{false};
    std::mutex m_statusMutex;
    std::vector<std::uint8_t> m_lastStatus;
};

} // namespace tarvelon::usbbridge
