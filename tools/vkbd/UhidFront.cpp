#include "UhidFront.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <unistd.h>

namespace tarvelon::vkbd {
namespace {

constexpr std::uint16_t kVendorId = 0x0C45;
constexpr std::uint16_t kProductId = 0x672E;
constexpr std::uint16_t kDeviceVersion = 0x0105;

// Vendor interface: usage page 0xFF1C, usage 0x92; report id 4 carries the
// 63 bytes after the id both ways, so a request and its reply are 64 bytes
// on the wire like one full-speed packet.
constexpr std::uint8_t kVendorDescriptor[] = {
    0x06, 0x1C, 0xFF, // Usage Page (0xFF1C)
    0x09, 0x92,       // Usage (0x92)
    0xA1, 0x01,       // Collection (Application)
    0x85, 0x04,       //   Report ID (4)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x3F,       //   Report Count (63)
    0x09, 0x01,       //   Usage (1)
    0x81, 0x02,       //   Input (Data, Variable, Absolute)
    0x09, 0x02,       //   Usage (2)
    0x91, 0x02,       //   Output (Data, Variable, Absolute)
    0xC0,             // End Collection
};

// Consumer interface: collection 0x000C/0x0001; report id 3 carries the
// 16-bit event code. The code field has a vendor usage so that the kernel's
// input layer makes no key of it (the keyboard's events are its own).
constexpr std::uint8_t kConsumerDescriptor[] = {
    0x05, 0x0C,                   // Usage Page (Consumer)
    0x09, 0x01,                   // Usage (Consumer Control)
    0xA1, 0x01,                   // Collection (Application)
    0x85, 0x03,                   //   Report ID (3)
    0x06, 0x00, 0xFF,             //   Usage Page (0xFF00)
    0x09, 0x01,                   //   Usage (1)
    0x15, 0x00,                   //   Logical Minimum (0)
    0x27, 0xFF, 0xFF, 0x00, 0x00, //   Logical Maximum (65535)
    0x75, 0x10,                   //   Report Size (16)
    0x95, 0x01,                   //   Report Count (1)
    0x81, 0x02,                   //   Input (Data, Variable, Absolute)
    0xC0,                         // End Collection
};

// LED interface: collection 0x0008/0x0089; the status write is output
// report 5 with one byte (the G-key bank).
constexpr std::uint8_t kLedsDescriptor[] = {
    0x05, 0x08,       // Usage Page (LEDs)
    0x09, 0x89,       // Usage (0x89)
    0xA1, 0x01,       // Collection (Application)
    0x85, 0x05,       //   Report ID (5)
    0x06, 0x00, 0xFF, //   Usage Page (0xFF00)
    0x09, 0x01,       //   Usage (1)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x01,       //   Report Count (1)
    0x91, 0x02,       //   Output (Data, Variable, Absolute)
    0xC0,             // End Collection
};

constexpr UhidFront::Device kDevices[] = {UhidFront::Device::Vendor, UhidFront::Device::Consumer,
                                          UhidFront::Device::Leds};

const char* NameOf(UhidFront::Device device)
{
    switch (device) {
    case UhidFront::Device::Vendor:
        return "Nivora-X1 Keyboard";
    case UhidFront::Device::Consumer:
        return "Nivora-X1 Keyboard Consumer Control";
    case UhidFront::Device::Leds:
        return "Nivora-X1 Keyboard LEDs";
    }
    return "";
}

bool WriteEvent(int fd, const uhid_event& event)
{
    const ssize_t n = ::write(fd, &event, sizeof event);
    return n == static_cast<ssize_t>(sizeof event);
}

} // namespace

std::span<const std::uint8_t> UhidFront::Descriptor(Device device)
{
    switch (device) {
    case Device::Vendor:
        return kVendorDescriptor;
    case Device::Consumer:
        return kConsumerDescriptor;
    case Device::Leds:
        return kLedsDescriptor;
    }
    return {};
}

UhidFront::~UhidFront()
{
    // Closing the file destroys its device.
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

bool UhidFront::Open(const std::string& uhidPath, std::string& error)
{
    for (int& fd : m_fds) {
        fd = ::open(uhidPath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = "cannot open " + uhidPath + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool UhidFront::SetPlugged(bool plugged, std::string& error)
{
    if (plugged == m_plugged)
        return true;
    for (Device device : kDevices) {
        const int fd = m_fds[static_cast<std::size_t>(device)];
        uhid_event event{};
        if (plugged) {
            event.type = UHID_CREATE2;
            auto& c = event.u.create2;
            std::snprintf(reinterpret_cast<char*>(c.name), sizeof c.name, "%s", NameOf(device));
            std::snprintf(reinterpret_cast<char*>(c.phys), sizeof c.phys, "tarvelon-vkbd/input%d",
                          static_cast<int>(device));
            const auto descriptor = Descriptor(device);
            std::memcpy(c.rd_data, descriptor.data(), descriptor.size());
            c.rd_size = static_cast<std::uint16_t>(descriptor.size());
            c.bus = BUS_USB;
            c.vendor = kVendorId;
            c.product = kProductId;
            c.version = kDeviceVersion;
        } else {
            event.type = UHID_DESTROY;
        }
        if (!WriteEvent(fd, event)) {
            error = std::string(plugged ? "cannot create" : "cannot destroy") +
                    " the uhid device: " + std::strerror(errno);
            return false;
        }
    }
    m_plugged = plugged;
    return true;
}

std::vector<int> UhidFront::Fds() const
{
    return {m_fds.begin(), m_fds.end()};
}

void UhidFront::Service(int fd, const Sink& sink)
{
    uhid_event event{};
    const ssize_t n = ::read(fd, &event, sizeof event);
    if (n <= 0)
        return;
    const auto device = [&] {
        for (Device d : kDevices)
            if (m_fds[static_cast<std::size_t>(d)] == fd)
                return d;
        return Device::Vendor;
    }();
    switch (event.type) {
    case UHID_OUTPUT: {
        const auto& out = event.u.output;
        const std::span<const std::uint8_t> data(out.data, std::min<std::size_t>(out.size, UHID_DATA_MAX));
        if (out.rtype != UHID_OUTPUT_REPORT)
            break;
        if (device == Device::Vendor && sink.vendorReport)
            sink.vendorReport(data);
        else if (device == Device::Leds && sink.statusWrite)
            sink.statusWrite(data);
        break;
    }
    case UHID_GET_REPORT: {
        // The keyboard has no feature reports; say so at once rather than
        // leave the caller to the kernel's time-out.
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = event.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
        WriteEvent(fd, reply);
        break;
    }
    case UHID_SET_REPORT: {
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = event.u.set_report.id;
        reply.u.set_report_reply.err = EIO;
        WriteEvent(fd, reply);
        break;
    }
    default:
        break; // start, stop, open, close: nothing to do
    }
}

void UhidFront::SendInput(Device device, std::span<const std::uint8_t> report)
{
    if (!m_plugged || report.size() > UHID_DATA_MAX)
        return;
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = static_cast<std::uint16_t>(report.size());
    std::memcpy(event.u.input2.data, report.data(), report.size());
    if (!WriteEvent(m_fds[static_cast<std::size_t>(device)], event))
        std::fprintf(stderr, "tarvelon-vkbd: an input report was lost: %s\n", std::strerror(errno));
}

} // namespace tarvelon::vkbd
