// The registrations of libUsbBridge.so (unit ids) and the delivery of
// notifications to their callbacks.
#pragma once

#include "UsbBridge.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <vector>

namespace tarvelon::usbbridge {

// The interface a selector names, when it names one of the keyboard's.
enum class Interface { Vendor, Consumer, Leds, None };
Interface InterfaceOf(const DeviceSelector& selector);

class Registry
{
public:
    // A standing read channel (reader) or a one-shot status write; returns
    // its unit id (never 0).
    std::uint32_t Add(const DeviceSelector& selector, BridgeCallback callback, std::uint32_t tag,
                      bool reader);
    // Cancels a registration. Returns false when the id is unknown. When it
    // returns, the callback of that registration is no longer running and
    // will not be called again, except when called from that very callback.
    bool Remove(std::uint32_t unitId);
    void Clear();

    // Is some reader registered for the interface?
    bool HasReader(Interface which) const;
    // True on a thread that is inside a callback right now.
    bool InCallback() const;

    // Kind 0 with the new count, to every reader of the vendor interface.
    void NotifyCount(std::uint32_t count);
    // Kind 1 with one input report, to every reader of the interface.
    void NotifyData(Interface which, std::span<const std::uint8_t> report, const std::uint8_t* eventCode);

private:
    struct Registration
    {
        DeviceSelector selector{};
        BridgeCallback callback = nullptr;
        std::uint32_t tag = 0;
        bool reader = false;
        Interface which = Interface::None;
    };
    struct Target
    {
        std::uint32_t unitId;
        BridgeCallback callback;
        std::uint32_t tag;
    };
    template <typename Notify>
    void Deliver(Interface which, Notify&& notify);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::map<std::uint32_t, Registration> m_registrations;
    std::map<std::uint32_t, int> m_running;           // unit id -> callbacks in progress
    std::multiset<std::thread::id> m_callbackThreads; // threads inside a callback
    std::uint32_t m_nextUnitId = 1;
};

} // namespace tarvelon::usbbridge
