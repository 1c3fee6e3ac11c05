// The daemon side of tarvelon-vkbd: the firmware model hung on a local
// socket that libUsbBridge.so's virtual backend treats as the USB cable.
//
// One thread runs everything (Run); Stop may be called from any thread or a
// signal handler. Connections from other users are refused.
#pragma once

#include "ControlCommands.h"
#include "UhidFront.h"
#include "vkbd/FirmwareModel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelon::vkbd {

struct ServerOptions
{
    std::string socketPath;
    std::string statePath; // empty: the memory lives only as long as the daemon
    ModelOptions model;
    std::uint32_t latencyMicros = 0;
    // How long the keyboard stays away after the boot report.
    std::chrono::milliseconds bootAbsence{1500};
};

class VkbdServer final : public ControlTarget
{
public:
    explicit VkbdServer(ServerOptions options);
    ~VkbdServer() override;
    VkbdServer(const VkbdServer&) = delete;
    VkbdServer& operator=(const VkbdServer&) = delete;

    // Loads the state file (when given and present), replaces a stale socket
    // file and listens. Returns false with a message when the state file is
    // unreadable or damaged, the path is taken by something that is not a
    // stale socket, or another daemon answers on it.
    bool Start(std::string& error);
    // Serves until Stop; then saves the state, closes every connection and
    // removes its socket file.
    void Run();
    // Async-signal-safe.
    void Stop();
    // Hangs the keyboard on the kernel too (before Start): its devices follow
    // plug and unplug, its output reports reach the model like the socket's.
    void AttachUhid(std::unique_ptr<UhidFront> front);

    // ControlTarget; Plug, Unplug and RaiseEvent are safe from any thread and
    // take effect on the serving thread.
    FirmwareModel& Model() override { return m_model; }
    void Plug() override;
    void Unplug() override;
    bool Plugged() const override { return m_plugged.load(); }
    void RaiseEvent(std::uint16_t code) override;

private:
    struct Client;
    using Clock = std::chrono::steady_clock;

    void Accept();
    bool ServeClient(Client& client); // false: close it
    bool HandleFrame(Client& client, const std::vector<std::uint8_t>& payload, std::uint8_t type);
    void RunActions();
    void SetPlugged(bool plugged);
    // Runs one vendor report through the model and sends the reply with
    // `send`; a boot report then takes the keyboard away for a while.
    bool AnswerVendorReport(std::span<const std::uint8_t> report,
                            const std::function<bool(std::span<const std::uint8_t>)>& send);
    void DeliverVendorInput(std::span<const std::uint8_t> reply);
    void ServeUhid(int fd);
    void Broadcast(std::uint8_t type, const std::vector<std::uint8_t>& payload);
    void NoteChanges();
    void SaveState();
    int PollTimeout() const;
    void Post(std::function<void()> action);

    ServerOptions m_options;
    FirmwareModel m_model;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::atomic<bool> m_plugged{true};
    std::atomic<bool> m_stopping{false};
    bool m_bootPending = false;
    bool m_replugPending = false;
    Clock::time_point m_replugAt{};
    bool m_stateDirty = false;
    Clock::time_point m_lastSave{};
    std::mutex m_actionsMutex;
    std::vector<std::function<void()>> m_actions;
    unsigned long m_socketInode = 0;
    std::unique_ptr<UhidFront> m_uhid;
};

} // namespace tarvelon::vkbd
