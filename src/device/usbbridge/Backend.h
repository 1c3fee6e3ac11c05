// What a transport backend of libUsbBridge.so does; the exports check their
// arguments and hand the work to one of these.
#pragma once

#include "Registry.h"
#include "UsbBridge.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvelon::usbbridge {

// Results follow the exports: > 0 done, 0 no keyboard matched, < 0 USBBRIDGE_ERR_*.
class Backend
{
public:
    virtual ~Backend() = default;
    // Starts the backend's threads. Returns false with a message on failure.
    virtual bool Start(std::string& error) = 0;
    // Stops and joins every thread and closes every device; idempotent.
    // Not to be called from a callback.
    virtual void Stop() = 0;

    virtual int Count(const DeviceSelector& selector) = 0;
    // One output report to the first matching interface.
    virtual int WriteOne(const DeviceSelector& selector, std::span<const std::uint8_t> report) = 0;
    // One output report to every matching interface; the number written.
    virtual int WriteAll(const DeviceSelector& selector, std::span<const std::uint8_t> report) = 0;
    virtual int StatusWrite(const DeviceSelector& selector, std::span<const std::uint8_t> data) = 0;
    // Feature report: data[0] is the report id; the report is read into data.
    virtual int StatusGet(const DeviceSelector& selector, std::span<std::uint8_t> data) = 0;
    virtual int SetFeature(const DeviceSelector& selector, std::span<const std::uint8_t> data) = 0;
    // A standing read channel was registered or cancelled.
    virtual void ReadersChanged() = 0;
};

// USBBRIDGE_BACKEND: "hidraw" (default) or "virtual"; null for another name.
std::unique_ptr<Backend> MakeBackend(const std::string& name, Registry& registry);

} // namespace tarvelon::usbbridge
