// The hidraw backend: real keyboards through hidapi (hidraw) and libudev.
//
// - Enumeration is cached and refreshed on every add or remove event of a
//   libudev monitor on the "hidraw" subsystem, watched by the backend's own
//   thread with poll, and once a second while no keyboard is counted or udev
//   cannot tell (udevd stopped, slow or out of reach); each refresh that
//   changes the number of vendor interfaces notifies the vendor readers with
//   kind 0.
// - hidapi is not thread-safe per device: each open device has a mutex that
//   every call except hid_read_timeout takes; reading runs on one reader
//   thread per interface that has a standing channel, and a node that carries
//   several such interfaces is read by one of them, which routes each report
//   by its report id (RouteReport).
// - hid_write can block for seconds on a stuck device: writes run on a writer
//   thread per node (SerialWriter), so one stuck interface holds back no
//   other, and a caller waits at most kWriteTimeout for the result, after
//   which the call reports USBBRIDGE_ERR_IO and the write, if not yet begun,
//   is never sent.
// - Consumer-interface reports carry the event code after the report id, in
//   bytes 1-2, little-endian.
#pragma once

#include "Backend.h"
#include "HidrawSelect.h"
#include "SerialWriter.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct udev;
struct udev_monitor;

namespace tarvelon::usbbridge {

class HidrawBackend final : public Backend
{
public:
    static constexpr std::chrono::milliseconds kWriteTimeout{1000};

    explicit HidrawBackend(Registry& registry);
    ~HidrawBackend() override;

    bool Start(std::string& error) override;
    void Stop() override;
    int Count(const DeviceSelector& selector) override;
    int WriteOne(const DeviceSelector& selector, std::span<const std::uint8_t> report) override;
    int WriteAll(const DeviceSelector& selector, std::span<const std::uint8_t> report) override;
    int StatusWrite(const DeviceSelector& selector, std::span<const std::uint8_t> data) override;
    int StatusGet(const DeviceSelector& selector, std::span<std::uint8_t> data) override;
    int SetFeature(const DeviceSelector& selector, std::span<const std::uint8_t> data) override;
    void ReadersChanged() override;

private:
    struct OpenDevice;

    std::vector<HidRecord> Enumerate() const;
    void Refresh();
    std::vector<std::string> Paths(const DeviceSelector& selector);
    // The handle the writes of a node share, opened on first use.
    std::shared_ptr<OpenDevice> Open(const std::string& path);
    // A handle of its own. A reader always takes one: hidapi keeps one error
    // text per handle and replaces it on every call, so a read failing beside
    // a write on a shared handle would free it twice (a keyboard pulled out
    // during a write).
    static std::shared_ptr<OpenDevice> OpenHandle(const std::string& path);
    // Drops the shared handle of a node that failed; the next write opens anew.
    void Forget(const std::string& path);
    int Write(const std::shared_ptr<OpenDevice>& device, std::span<const std::uint8_t> bytes, bool feature);
    void MonitorThread();
    void RequestRefresh(); // enumerate again on the monitor's thread
    void ReaderThread(Interface which);
    // Interfaces with standing channels whose first node is `path`; m_mutex held.
    std::vector<Interface> SharersLocked(const std::string& path) const;

    Registry& m_registry;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // enumeration refreshed, or stopping
    std::vector<HidRecord> m_records;
    std::map<std::string, std::shared_ptr<OpenDevice>> m_open;
    std::map<Interface, std::thread> m_readers;
    bool m_stopping = false;
    std::uint32_t m_vendorCount = 0;
    std::thread m_monitor;
    // One per node written to, under m_mutex: Stop takes them while writes go on.
    std::map<std::string, std::shared_ptr<SerialWriter>> m_writers;
    int m_wakeFd = -1; // wakes the monitor: Stop, or a reader whose node failed
    ::udev* m_udev = nullptr;
    ::udev_monitor* m_udevMonitor = nullptr;
};

} // namespace tarvelon::usbbridge
