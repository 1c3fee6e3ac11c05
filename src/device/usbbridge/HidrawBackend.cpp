#include "HidrawBackend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarvelon::usbbridge {
namespace {

constexpr int kReadTimeoutMs = 200; // how soon a reader notices Stop
constexpr auto kRetryWait = std::chrono::seconds(2);
// How often the nodes are looked at while no keyboard is counted (or udev
// cannot tell): a keyboard plugged in while udevd is stopped or slow is
// still found.
constexpr int kLookAgainMs = 1000;
constexpr Interface kReadable[] = {Interface::Vendor, Interface::Consumer, Interface::Leds};
constexpr std::size_t kReadBufferSize = 256;

DeviceSelector SelectorFor(Interface which)
{
    DeviceSelector s{USBBRIDGE_SELECTOR_KIND, USBBRIDGE_VENDOR_ID, USBBRIDGE_PRODUCT_ID, 0, 0, 0};
    switch (which) {
    case Interface::Vendor:
        s.usagePage = USBBRIDGE_VENDOR_USAGE_PAGE;
        s.usage = USBBRIDGE_VENDOR_USAGE;
        break;
    case Interface::Consumer:
        s.usagePage = USBBRIDGE_CONSUMER_USAGE_PAGE;
        s.usage = USBBRIDGE_CONSUMER_USAGE;
        break;
    case Interface::Leds:
        s.usagePage = USBBRIDGE_LEDS_USAGE_PAGE;
        s.usage = USBBRIDGE_LEDS_USAGE;
        break;
    case Interface::None:
        break;
    }
    return s;
}

} // namespace

struct HidrawBackend::OpenDevice
{
    std::string path;
    hid_device* handle = nullptr;
    std::mutex calls; // every hidapi call on the handle but hid_read_timeout
    ~OpenDevice()
    {
        if (handle)
            hid_close(handle);
    }
};

HidrawBackend::HidrawBackend(Registry& registry) : m_registry(registry) {}

HidrawBackend::~HidrawBackend()
{
    Stop();
}

bool HidrawBackend::Start(std::string& error)
{
    // Once, before any thread opens a device.
    if (hid_init() != 0) {
        error = "hid_init failed";
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_udev = udev_new();
    if (m_udev)
        m_udevMonitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_udevMonitor &&
        (udev_monitor_filter_add_match_subsystem_devtype(m_udevMonitor, "hidraw", nullptr) < 0 ||
         udev_monitor_enable_receiving(m_udevMonitor) < 0)) {
        udev_monitor_unref(m_udevMonitor);
        m_udevMonitor = nullptr;
    }
    if (!m_udevMonitor)
        std::fprintf(stderr, "UsbBridge: no udev monitor; the nodes are looked at every %d ms instead\n",
                     kLookAgainMs);
    // Enumerate after the monitor listens, so that no event falls in between.
    Refresh();
    if (m_wakeFd >= 0)
        m_monitor = std::thread([this] { MonitorThread(); });
    ReadersChanged();
    return true;
}

void HidrawBackend::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_monitor.joinable())
        m_monitor.join();
    std::map<Interface, std::thread> readers;
    {
        std::lock_guard lock(m_mutex);
        readers.swap(m_readers);
    }
    for (auto& [which, thread] : readers)
        thread.join();
    std::map<std::string, std::shared_ptr<SerialWriter>> writers;
    {
        std::lock_guard lock(m_mutex);
        writers.swap(m_writers);
    }
    writers.clear(); // a write still waiting for its result keeps its writer until then
    {
        std::lock_guard lock(m_mutex);
        m_open.clear();
    }
    if (m_udevMonitor)
        udev_monitor_unref(m_udevMonitor);
    if (m_udev)
        udev_unref(m_udev);
    m_udevMonitor = nullptr;
    m_udev = nullptr;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
    hid_exit();
}

std::vector<HidRecord> HidrawBackend::Enumerate() const
{
    std::vector<HidRecord> records;
    hid_device_info* list = hid_enumerate(USBBRIDGE_VENDOR_ID, USBBRIDGE_PRODUCT_ID);
    for (hid_device_info* d = list; d; d = d->next)
        records.push_back({d->path ? d->path : "", d->vendor_id, d->product_id, d->usage_page, d->usage,
                           d->interface_number});
    hid_free_enumeration(list);
    return records;
}

void HidrawBackend::Refresh()
{
    std::vector<HidRecord> records = Enumerate();
    const auto vendorCount =
        static_cast<std::uint32_t>(SelectPaths(records, SelectorFor(Interface::Vendor)).size());
    bool countChanged;
    {
        std::lock_guard lock(m_mutex);
        // Forget handles of nodes that are gone; users still holding one keep it alive.
        std::erase_if(m_open, [&](const auto& entry) {
            return std::none_of(records.begin(), records.end(),
                                [&](const HidRecord& r) { return r.path == entry.first; });
        });
        m_records = std::move(records);
        countChanged = vendorCount != m_vendorCount;
        m_vendorCount = vendorCount;
    }
    m_changed.notify_all();
    if (countChanged)
        m_registry.NotifyCount(vendorCount);
}

void HidrawBackend::MonitorThread()
{
    int monitorFd = m_udevMonitor ? udev_monitor_get_fd(m_udevMonitor) : -1;
    for (;;) {
        // Without a keyboard counted, or without udev, the nodes are looked at
        // again now and then: udev's events may come late or never.
        bool lookAgain = monitorFd < 0;
        {
            std::lock_guard lock(m_mutex);
            lookAgain = lookAgain || m_vendorCount == 0;
        }
        // A negative descriptor is left out of the poll.
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {monitorFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, lookAgain ? kLookAgainMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Not expected of poll on two valid descriptors; looking now and
            // then still finds keyboards.
            std::fprintf(stderr, "UsbBridge: poll failed (%s); the nodes are looked at every %d ms\n",
                         std::strerror(errno), kLookAgainMs);
            monitorFd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookAgainMs));
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        if (ready <= 0) {
            Refresh(); // looked at again
            continue;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &wakes, sizeof wakes);
            Refresh(); // a reader's node failed
        }
        if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[1].revents & POLLIN)) {
            // A monitor socket that fails would wake every poll at once.
            std::fprintf(stderr, "UsbBridge: the udev monitor failed; the nodes are looked at every %d ms\n",
                         kLookAgainMs);
            monitorFd = -1;
            continue;
        }
        if (!(fds[1].revents & POLLIN))
            continue;
        if (udev_device* dev = udev_monitor_receive_device(m_udevMonitor)) {
            const char* action = udev_device_get_action(dev);
            const bool relevant =
                action && (std::string_view(action) == "add" || std::string_view(action) == "remove");
            udev_device_unref(dev);
            if (relevant)
                Refresh();
        }
    }
}

void HidrawBackend::RequestRefresh()
{
    // Enumerations stay on the monitor's thread, so that counts reach the
    // registry in the order they were seen.
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

std::vector<std::string> HidrawBackend::Paths(const DeviceSelector& selector)
{
    std::lock_guard lock(m_mutex);
    return SelectPaths(m_records, selector);
}

std::shared_ptr<HidrawBackend::OpenDevice> HidrawBackend::Open(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_open.find(path); it != m_open.end())
        return it->second;
    auto device = OpenHandle(path);
    if (device)
        m_open[path] = device;
    return device;
}

std::shared_ptr<HidrawBackend::OpenDevice> HidrawBackend::OpenHandle(const std::string& path)
{
    hid_device* handle = hid_open_path(path.c_str());
    if (!handle)
        return nullptr;
    auto device = std::make_shared<OpenDevice>();
    device->path = path;
    device->handle = handle;
    return device;
}

void HidrawBackend::Forget(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_open.erase(path);
}

int HidrawBackend::Write(const std::shared_ptr<OpenDevice>& device, std::span<const std::uint8_t> bytes,
                         bool feature)
{
    std::shared_ptr<SerialWriter> writer;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return USBBRIDGE_ERR_STATE;
        auto& slot = m_writers[device->path];
        if (!slot)
            slot = std::make_shared<SerialWriter>();
        writer = slot;
    }
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const auto result = writer->Run(
        [device, copy = std::move(copy), feature] {
            std::lock_guard lock(device->calls);
            const int n = feature ? hid_send_feature_report(device->handle, copy.data(), copy.size())
                                  : hid_write(device->handle, copy.data(), copy.size());
            return n == static_cast<int>(copy.size()) ? 1 : USBBRIDGE_ERR_IO;
        },
        kWriteTimeout);
    if (!result) {
        std::fprintf(stderr, "UsbBridge: a write to %s did not finish within %lld ms\n", device->path.c_str(),
                     static_cast<long long>(kWriteTimeout.count()));
        return USBBRIDGE_ERR_IO;
    }
    return *result;
}

int HidrawBackend::Count(const DeviceSelector& selector)
{
    return static_cast<int>(Paths(selector).size());
}

int HidrawBackend::WriteOne(const DeviceSelector& selector, std::span<const std::uint8_t> report)
{
    const auto paths = Paths(selector);
    if (paths.empty())
        return 0;
    const auto device = Open(paths.front());
    return device ? Write(device, report, false) : USBBRIDGE_ERR_IO;
}

int HidrawBackend::WriteAll(const DeviceSelector& selector, std::span<const std::uint8_t> report)
{
    int written = 0;
    for (const std::string& path : Paths(selector)) {
        const auto device = Open(path);
        if (!device || Write(device, report, false) <= 0)
            return USBBRIDGE_ERR_IO;
        ++written;
    }
    return written;
}

int HidrawBackend::StatusWrite(const DeviceSelector& selector, std::span<const std::uint8_t> data)
{
    return WriteOne(selector, data);
}

int HidrawBackend::StatusGet(const DeviceSelector& selector, std::span<std::uint8_t> data)
{
    const auto paths = Paths(selector);
    if (paths.empty())
        return 0;
    const auto device = Open(paths.front());
    if (!device)
        return USBBRIDGE_ERR_IO;
    std::lock_guard lock(device->calls);
    const int n = hid_get_feature_report(device->handle, data.data(), data.size());
    return n > 0 ? n : USBBRIDGE_ERR_IO;
}

int HidrawBackend::SetFeature(const DeviceSelector& selector, std::span<const std::uint8_t> data)
{
    const auto paths = Paths(selector);
    if (paths.empty())
        return 0;
    const auto device = Open(paths.front());
    return device ? Write(device, data, true) : USBBRIDGE_ERR_IO;
}

void HidrawBackend::ReadersChanged()
{
    // Reader threads start with the first channel of their interface and run
    // until Stop; a cancelled channel simply has nobody to deliver to.
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        for (Interface which : kReadable)
            if (!m_readers.count(which) && m_registry.HasReader(which))
                m_readers[which] = std::thread([this, which] { ReaderThread(which); });
    }
    m_changed.notify_all(); // node ownership may have moved
}

std::vector<Interface> HidrawBackend::SharersLocked(const std::string& path) const
{
    std::vector<Interface> sharers;
    for (Interface which : kReadable) {
        const auto paths = SelectPaths(m_records, SelectorFor(which));
        if (!paths.empty() && paths.front() == path && m_registry.HasReader(which))
            sharers.push_back(which);
    }
    return sharers;
}

void HidrawBackend::ReaderThread(Interface which)
{
    const DeviceSelector selector = SelectorFor(which);
    std::uint8_t buffer[kReadBufferSize];
    bool pause = false; // after a failure: wait for a change before trying again
    for (;;) {
        std::shared_ptr<OpenDevice> device;
        {
            std::unique_lock lock(m_mutex);
            if (pause)
                m_changed.wait_for(lock, kRetryWait);
            pause = false;
            if (m_stopping)
                return;
            const auto paths = SelectPaths(m_records, selector);
            if (paths.empty()) {
                m_changed.wait(lock); // until the monitor sees a change, or Stop
                continue;
            }
            // A node shared by several interfaces is read by one thread only:
            // hidapi allows a single reader per device.
            const auto sharers = SharersLocked(paths.front());
            if (sharers.empty() || sharers.front() != which) {
                pause = true;
                continue;
            }
            lock.unlock();
            device = OpenHandle(paths.front());
            if (!device) {
                pause = true; // present but not openable (permissions)
                continue;
            }
        }
        for (;;) {
            std::vector<Interface> sharers;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
                sharers = SharersLocked(device->path);
            }
            if (sharers.empty() || sharers.front() != which)
                break; // the node changed hands or is gone
            const int n = hid_read_timeout(device->handle, buffer, sizeof buffer, kReadTimeoutMs);
            if (n < 0) {
                // Removed or failing: reopen after the next change. The node's
                // failure is the kernel's own word that the keyboard left; udev's
                // may come late (a slow rule) or never (no udev daemon in reach).
                Forget(device->path);
                RequestRefresh();
                pause = true;
                break;
            }
            if (n == 0)
                continue;
            const std::span<const std::uint8_t> report(buffer, static_cast<std::size_t>(n));
            const Interface to = RouteReport(sharers, report);
            if (to == Interface::Consumer) {
                // The event code follows the report id, little-endian.
                if (report.size() >= 3)
                    m_registry.NotifyData(to, report, buffer + 1);
            } else if (to != Interface::None) {
                m_registry.NotifyData(to, report, nullptr);
            }
        }
    }
}

} // namespace tarvelon::usbbridge
