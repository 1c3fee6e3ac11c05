/*
 * Keeps the callbacks registered for each interface and passes counts and reports to them. Both
 * notify methods go through Deliver, which copies the matching readers under the mutex and calls
 * them with it released, so a callback may itself add or remove registrations. The running counts
 * and callback thread ids, guarded by the same mutex, let Remove and Clear wait for deliveries on
 * other threads without a callback waiting for itself.
 */
#include "Registry.h"

#include <algorithm>

namespace tarvelon::usbbridge {

Interface InterfaceOf(const DeviceSelector& s)
{
    if (s.kind != USBBRIDGE_SELECTOR_KIND || s.vendorId != USBBRIDGE_VENDOR_ID ||
        s.productId != USBBRIDGE_PRODUCT_ID)
        return Interface::None;
    if (s.usagePage == USBBRIDGE_VENDOR_USAGE_PAGE && s.usage == USBBRIDGE_VENDOR_USAGE)
        return Interface::Vendor;
    if (s.usagePage == USBBRIDGE_CONSUMER_USAGE_PAGE && s.usage == USBBRIDGE_CONSUMER_USAGE)
        return Interface::Consumer;
    if (s.usagePage == USBBRIDGE_LEDS_USAGE_PAGE && s.usage == USBBRIDGE_LEDS_USAGE)
        return Interface::Leds;
    return Interface::None;
}

std::uint32_t Registry::Add(const DeviceSelector& selector, BridgeCallback callback, std::uint32_t tag,
                            bool reader)
{
    std::lock_guard lock(m_mutex);
    std::uint32_t id = m_nextUnitId++;
    if (id == 0) // wrapped: 0 means "no registration" to callers
        id = m_nextUnitId++;
    m_registrations[id] = {selector, callback, tag, reader, InterfaceOf(selector)};
    return id;
}

bool Registry::Remove(std::uint32_t unitId)
{
    std::unique_lock lock(m_mutex);
    // Erasing first makes a delivery under way skip this unit if it has not reached it yet; the
    // wait below covers a call already begun.
    if (m_registrations.erase(unitId) == 0)
        return false;
    // A callback that cancels a registration (its own or another) must not wait
    // for itself.
    if (m_callbackThreads.count(std::this_thread::get_id()) == 0)
        m_idle.wait(lock, [&] { return m_running.count(unitId) == 0; });
    return true;
}

void Registry::Clear()
{
    std::unique_lock lock(m_mutex);
    m_registrations.clear();
    // Waits for deliveries to every unit, since all registrations are gone; a callback thread
    // skips the wait because its own entries in m_running would never clear.
    if (m_callbackThreads.count(std::this_thread::get_id()) == 0)
        m_idle.wait(lock, [&] { return m_running.empty(); });
}

bool Registry::HasReader(Interface which) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [&](const auto& r) { return r.second.reader && r.second.which == which; });
}

bool Registry::InCallback() const
{
    std::lock_guard lock(m_mutex);
    return m_callbackThreads.count(std::this_thread::get_id()) > 0;
}

template <typename Notify>
void Registry::Deliver(Interface which, Notify&& notify)
{
    std::vector<Target> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, r] : m_registrations)
            if (r.reader && r.which == which && r.callback) {
                targets.push_back({id, r.callback, r.tag});
                // Counted before the mutex is released, so a Remove from another thread sees this
                // delivery as pending even before its callback starts.
                ++m_running[id];
            }
        if (targets.empty())
            return;
        m_callbackThreads.insert(std::this_thread::get_id());
    }
    for (const Target& t : targets) {
        bool live;
        {
            std::lock_guard lock(m_mutex);
            // An earlier callback in this pass, or another thread, may have removed the unit since
            // the copy was made.
            live = m_registrations.count(t.unitId) > 0;
        }
        if (live)
            notify(t);
    }
    std::lock_guard lock(m_mutex);
    // Counts drop only after the whole pass: if units 3 and 5 are notified together, removing 3
    // from another thread also waits for the callback of 5.
    for (const Target& t : targets)
        if (--m_running[t.unitId] == 0)
            m_running.erase(t.unitId);
    // Erases one entry, not all equal ones: a callback that triggers a nested delivery puts its
    // thread in twice, and must still count as inside a callback when the inner one ends.
    m_callbackThreads.erase(m_callbackThreads.find(std::this_thread::get_id()));
    m_idle.notify_all();
}

void Registry::NotifyCount(std::uint32_t count)
{
    Deliver(Interface::Vendor, [&](const Target& t) {
        // The new count travels in the length field, with no data behind it.
        BridgeRequest request{t.tag, count, nullptr, t.unitId, nullptr};
        BridgeNotification n{USBBRIDGE_KIND_COUNT_CHANGED, 0, &request};
        t.callback(&n);
    });
}

void Registry::NotifyData(Interface which, std::span<const std::uint8_t> report,
                          const std::uint8_t* eventCode)
{
    std::uint32_t page = 0, usage = 0;
    switch (which) {
    case Interface::Vendor:
        page = USBBRIDGE_VENDOR_USAGE_PAGE;
        usage = USBBRIDGE_VENDOR_USAGE;
        break;
    case Interface::Consumer:
        page = USBBRIDGE_CONSUMER_USAGE_PAGE;
        usage = USBBRIDGE_CONSUMER_USAGE;
        break;
    case Interface::Leds:
        page = USBBRIDGE_LEDS_USAGE_PAGE;
        usage = USBBRIDGE_LEDS_USAGE;
        break;
    case Interface::None:
        return;
    }
    const auto length = static_cast<std::uint32_t>(report.size());
    Deliver(which, [&](const Target& t) {
        // Built afresh for each target, as tag and unit id differ; the structures live on this
        // stack and the bytes are the caller's, so nothing outlasts the call.
        BridgeReport r{page, usage, length, report.data(), eventCode};
        BridgeRequest request{t.tag, length, report.data(), t.unitId, &r};
        BridgeNotification n{USBBRIDGE_KIND_DATA, 0, &request};
        t.callback(&n);
    });
}

} // namespace tarvelon::usbbridge
