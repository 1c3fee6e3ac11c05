// The keyboard as the kernel sees a real one: three HID devices made through
// /dev/uhid, one per interface of the Nivora-X1 (vendor, consumer, LEDs), bus
// USB, 0C45:672E. Each becomes a hidraw node, so the program's hidraw backend,
// hidapi's enumeration and the udev monitor meet a kernel device.
//
// Plugging is creating the three devices, unplugging destroying them. The
// front owns no model: the daemon hands it each report that comes out of the
// kernel and sends the keyboard's answers back through it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::vkbd {

class UhidFront
{
public:
    enum class Device { Vendor, Consumer, Leds };

    // What comes out of the kernel: an output report written to the vendor
    // interface (report id first) or a status write on the LED interface.
    struct Sink
    {
        std::function<void(std::span<const std::uint8_t>)> vendorReport;
        std::function<void(std::span<const std::uint8_t>)> statusWrite;
    };

    UhidFront() = default;
    ~UhidFront();
    UhidFront(const UhidFront&) = delete;
    UhidFront& operator=(const UhidFront&) = delete;

    // Opens /dev/uhid once per device. Returns false with a message when it cannot.
    bool Open(const std::string& uhidPath, std::string& error);
    // Creates or destroys the three devices; does nothing when already so.
    bool SetPlugged(bool plugged, std::string& error);
    bool Plugged() const { return m_plugged; }

    // The descriptors the server polls for readability.
    std::vector<int> Fds() const;
    // Reads one event waiting on `fd` and hands what it carries to the sink.
    void Service(int fd, const Sink& sink);

    // An input report on the vendor or consumer interface (report id first).
    // Dropped while unplugged, as a keyboard that is not there sends nothing.
    void SendInput(Device device, std::span<const std::uint8_t> report);

    // The report descriptor of each interface: one top-level collection with
    // the usage page and usage the program selects it by.
    static std::span<const std::uint8_t> Descriptor(Device device);

private:
    std::array<int, 3> m_fds{-1, -1, -1};
    bool m_plugged = false;
};

} // namespace tarvelon::vkbd
