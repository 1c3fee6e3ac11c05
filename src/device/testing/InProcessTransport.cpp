/*
 * Plays the transport library inside the process: plain C functions forward to the current cable
 * object, which checks each request, hands reports to the simulated keyboard and sends the replies
 * back through the registered callbacks. A write collects the replies at once and queues them with
 * a due time; the cable thread waits for that time and calls the matching channels, while inline
 * mode calls them directly from the write. Channels must be registered by an async read before
 * anything can reach them. One mutex guards the cable's state and a second one the keyboard, and
 * neither is held while a callback runs.
 */
#include "device/testing/InProcessTransport.h"

#include <algorithm>
#include <cstring>

namespace tarvelon::device {

namespace {

// The cable the plain C functions reach: the newest one still alive.
std::mutex g_cableMutex;
InProcessTransport* g_cable = nullptr;

InProcessTransport* Cable()
{
    std::lock_guard lock(g_cableMutex);
    return g_cable;
}

int CallDebug(int)
{
    return 1;
}
int CallInit(int)
{
    // Succeeds only while a cable exists, since the functions hold no object of their own.
    return Cable() ? 1 : USBBRIDGE_ERR_STATE;
}
int CallEnd()
{
    return 1;
}
int CallGetDeviceCount(const DeviceSelector* selector, BridgeCallback callback, std::uint32_t tag,
                       std::uint32_t check, std::uint32_t*)
{
    InProcessTransport* cable = Cable();
    return cable ? cable->DoGetDeviceCount(selector, callback, tag, check) : USBBRIDGE_ERR_STATE;
}
int CallDeleteFromUnitId(std::uint32_t unitId)
{
    InProcessTransport* cable = Cable();
    return cable ? cable->DoDelete(unitId) : USBBRIDGE_ERR_STATE;
}
int CallDeleteFromHandle(void*)
{
    // Handles are not modelled: 0 is the same answer DoDelete gives when nothing matched.
    return 0;
}
int CallWriteOne(const DeviceSelector* selector, BridgeCallback callback, std::uint32_t tag,
                 const std::uint8_t* data, std::uint32_t length, std::uint32_t check, std::uint32_t*)
{
    InProcessTransport* cable = Cable();
    return cable ? cable->DoWriteOne(selector, callback, tag, data, length, check) : USBBRIDGE_ERR_STATE;
}
int CallStatusWrite(const DeviceSelector* selector, BridgeCallback callback, std::uint32_t tag,
                    const std::uint8_t* data, std::uint32_t length, std::uint32_t check,
                    std::uint32_t* unitIdOut)
{
    InProcessTransport* cable = Cable();
    return cable ? cable->DoStatusWrite(selector, callback, tag, data, length, check, unitIdOut)
                 : USBBRIDGE_ERR_STATE;
}
int CallStatusGet(const DeviceSelector*, BridgeCallback, std::uint32_t, std::uint8_t*, std::uint32_t,
                  std::uint32_t, std::uint32_t*)
{
    return 0;
}
int CallAsyncRead(const DeviceSelector* selector, BridgeCallback callback, std::uint32_t tag,
                  std::uint32_t check, std::uint32_t* unitIdOut)
{
    InProcessTransport* cable = Cable();
    return cable ? cable->DoAsyncRead(selector, callback, tag, check, unitIdOut) : USBBRIDGE_ERR_STATE;
}
int CallSetFeature(const DeviceSelector*, BridgeCallback, std::uint32_t, const std::uint8_t*, std::uint32_t,
                   std::uint32_t, std::uint32_t*)
{
    return 0;
}

// Channels are matched by usage page alone; the other selector fields play no part in who gets a
// delivery.
bool SameInterface(const DeviceSelector& a, std::uint16_t usagePage)
{
    return a.usagePage == usagePage;
}

} // namespace

InProcessTransport::InProcessTransport(SimulatedKeyboard& keyboard, InProcessOptions options)
    : m_keyboard(keyboard), m_inline(options.inlineDelivery), m_latency(options.latency),
      m_count(options.keyboards)
{
    {
        std::lock_guard lock(g_cableMutex);
        m_previous = g_cable;
        g_cable = this;
    }
    // Inline mode starts no thread, so the destructor finds nothing to join.
    if (!m_inline)
        m_thread = std::thread([this] { CableThread(); });
}

InProcessTransport::~InProcessTransport()
{
    {
        std::lock_guard lock(g_cableMutex);
        if (g_cable == this)
            g_cable = m_previous;
    }
    {
        // Set under the mutex, so the cable thread cannot miss the wake-up between testing m_stop
        // and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    // Waits for a callback in progress, so the cable must not be destroyed from inside one of its
    // own callbacks. Deliveries still queued are dropped.
    if (m_thread.joinable())
        m_thread.join();
}

Transport InProcessTransport::Functions() const
{
    Transport t;
    t.Debug = &CallDebug;
    t.Init = &CallInit;
    t.End = &CallEnd;
    t.RequestGetDeviceCount = &CallGetDeviceCount;
    t.DeleteRequestFromUnitId = &CallDeleteFromUnitId;
    t.DeleteRequestFromHandle = &CallDeleteFromHandle;
    // Both write exports share one function, so they behave alike on this cable.
    t.RequestWrite = &CallWriteOne;
    t.RequestWriteOne = &CallWriteOne;
    t.RequestStatusWrite = &CallStatusWrite;
    t.RequestStatusGet = &CallStatusGet;
    t.RequestAsyncRead = &CallAsyncRead;
    t.RequestStatusSetFeature = &CallSetFeature;
    // lockFile stays empty: no other process can reach this keyboard.
    return t;
}

// Recomputes the check value from the caller's own arguments, so a request whose selector,
// callback, tag or data differ from what was signed is refused and counted. Takes m_mutex itself;
// callers must not hold it.
bool InProcessTransport::CheckOk(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                                 const std::uint8_t* data, std::size_t length, std::uint32_t check)
{
    if (selector && CheckValue(selector, cb, tag, data, length) == check)
        return true;
    std::lock_guard lock(m_mutex);
    ++m_rejected;
    return false;
}

int InProcessTransport::DoGetDeviceCount(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                                         std::uint32_t check)
{
    if (!CheckOk(selector, cb, tag, nullptr, 0, check))
        return USBBRIDGE_ERR_CHECK;
    std::lock_guard lock(m_mutex);
    return m_count;
}

int InProcessTransport::DoDelete(std::uint32_t unitId)
{
    std::lock_guard lock(m_mutex);
    const auto before = m_channels.size();
    // Removes the channel from later deliveries; one that Deliver has already copied still gets
    // the notification under way.
    std::erase_if(m_channels, [unitId](const Channel& c) { return c.unitId == unitId; });
    return m_channels.size() < before ? 1 : 0;
}

// Runs the keyboard on the caller's thread and only schedules the replies. A result of 1 means the
// report was written, not that an answer will come: a keyboard that appends no reply leaves the
// caller to its own timeout.
int InProcessTransport::DoWriteOne(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                                   const std::uint8_t* data, std::uint32_t length, std::uint32_t check)
{
    if (!data || length != USBBRIDGE_REPORT_SIZE) {
        std::lock_guard lock(m_mutex);
        ++m_rejected;
        return USBBRIDGE_ERR_ARGUMENT;
    }
    if (!CheckOk(selector, cb, tag, data, length, check))
        return USBBRIDGE_ERR_CHECK;
    Report report;
    std::memcpy(report.data(), data, report.size());
    std::chrono::microseconds latency{};
    {
        std::lock_guard lock(m_mutex);
        // With no keyboard attached the report is not recorded either, so WriteCount counts only
        // what reached the keyboard.
        if (m_count <= 0)
            return 0;
        m_written.push_back(report);
        latency = m_latency;
    }
    std::vector<Report> replies;
    {
        // Taken after m_mutex was released, so the two locks are never nested. OnVendorReport runs
        // under it and must not write to this cable, which would lock the same mutex again.
        std::lock_guard lock(m_keyboardMutex);
        m_keyboard.OnVendorReport(report, replies);
        latency += m_keyboard.ReplyLatency();
    }
    // Both latencies add up: 1000 us for the cable and 500 us for the keyboard make the replies
    // due 1500 us from now. All replies to one report share that time and keep the order in which
    // the keyboard appended them.
    const auto due = std::chrono::steady_clock::now() + latency;
    for (const Report& reply : replies)
        Enqueue(Delivery{due, USBBRIDGE_KIND_DATA, 0, std::vector<std::uint8_t>(reply.begin(), reply.end()),
                         0, false});
    return 1;
}

// The data goes to the keyboard within the call and no notification follows; the callback and tag
// serve only the check value.
int InProcessTransport::DoStatusWrite(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                                      const std::uint8_t* data, std::uint32_t length, std::uint32_t check,
                                      std::uint32_t* unitIdOut)
{
    if (!data || length == 0 || length > USBBRIDGE_REPORT_SIZE)
        return USBBRIDGE_ERR_ARGUMENT;
    if (!CheckOk(selector, cb, tag, data, length, check))
        return USBBRIDGE_ERR_CHECK;
    {
        std::lock_guard lock(m_mutex);
        if (m_count <= 0)
            return 0;
        // Writes and reads draw ids from the same counter, which starts at 1, so a write's id does
        // not collide with a channel's.
        if (unitIdOut)
            *unitIdOut = m_nextUnit++;
    }
    std::lock_guard lock(m_keyboardMutex);
    m_keyboard.OnLedStatus(std::span(data, length));
    return 1;
}

int InProcessTransport::DoAsyncRead(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                                    std::uint32_t check, std::uint32_t* unitIdOut)
{
    if (!cb)
        return USBBRIDGE_ERR_ARGUMENT;
    if (!CheckOk(selector, cb, tag, nullptr, 0, check))
        return USBBRIDGE_ERR_CHECK;
    std::lock_guard lock(m_mutex);
    const std::uint32_t unit = m_nextUnit++;
    // The selector is copied, so the caller's may go out of scope. Registration needs no attached
    // keyboard, and a channel stays through unplugging and plugging until it is deleted.
    m_channels.push_back(Channel{unit, *selector, cb, tag});
    if (unitIdOut)
        *unitIdOut = unit;
    return 1;
}

void InProcessTransport::SetKeyboardCount(int count)
{
    {
        std::lock_guard lock(m_mutex);
        // Setting the same count again announces nothing.
        if (m_count == count)
            return;
        m_count = count;
    }
    // Sent after the lock is released, because Enqueue and Deliver take m_mutex themselves. A
    // negative count is announced as 0; cast directly, -1 would become 4294967295.
    Enqueue(Delivery{std::chrono::steady_clock::now(),
                     USBBRIDGE_KIND_COUNT_CHANGED,
                     0,
                     {},
                     static_cast<std::uint32_t>(std::max(count, 0)),
                     false});
}

void InProcessTransport::RaiseEvent(std::uint16_t code)
{
    // A consumer input report: report id 3, then the 16-bit event code.
    std::vector<std::uint8_t> data{0x03, static_cast<std::uint8_t>(code & 0xFF),
                                   static_cast<std::uint8_t>(code >> 8)};
    // The low byte goes first: code 0x0401 travels as 03 01 04. Due at once, without the cable's
    // latency.
    Enqueue(Delivery{std::chrono::steady_clock::now(), USBBRIDGE_KIND_DATA, 0, std::move(data), 0, true});
}

void InProcessTransport::SetLatency(std::chrono::microseconds latency)
{
    std::lock_guard lock(m_mutex);
    m_latency = latency;
}

std::vector<Report> InProcessTransport::WrittenReports() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::size_t InProcessTransport::WriteCount() const
{
    std::lock_guard lock(m_mutex);
    return m_written.size();
}

int InProcessTransport::RejectedCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_rejected;
}

std::chrono::microseconds InProcessTransport::DeliveryLateness() const
{
    std::lock_guard lock(m_mutex);
    return std::chrono::duration_cast<std::chrono::microseconds>(m_lateness);
}

void InProcessTransport::Drain()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, as the last delivery leaves it before its callback runs.
    // Calling this from a callback on the cable thread would wait for that very callback to end.
    // In inline mode it returns at once.
    m_cv.wait(lock, [this] { return (m_queue.empty() && !m_delivering) || m_stop; });
}

void InProcessTransport::Enqueue(Delivery delivery)
{
    // Inline delivery ignores the due time, so latency has no effect in this mode.
    if (m_inline) {
        Deliver(delivery);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(delivery));
    }
    m_cv.notify_all();
}

void InProcessTransport::Deliver(const Delivery& delivery)
{
    const std::uint16_t usagePage = delivery.isEvent
                                        ? USBBRIDGE_CONSUMER_USAGE_PAGE
                                        : static_cast<std::uint16_t>(USBBRIDGE_VENDOR_USAGE_PAGE);
    // The targets are copied so that the callbacks run without m_mutex; a callback may then write,
    // register or delete channels without blocking on itself.
    std::vector<Channel> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const Channel& channel : m_channels)
            if (SameInterface(channel.selector, usagePage))
                targets.push_back(channel);
    }
    for (const Channel& channel : targets) {
        // These structures and the data they point to live only for the callback; a receiver must
        // copy what it wants to keep.
        BridgeReport report{usagePage, 0, 0, nullptr, nullptr};
        BridgeRequest request{channel.tag, 0, nullptr, channel.unitId, nullptr};
        if (delivery.kind == USBBRIDGE_KIND_DATA) {
            report.length = static_cast<std::uint32_t>(delivery.data.size());
            report.data = delivery.data.data();
            if (delivery.isEvent && delivery.data.size() >= 3)
                report.eventCode = delivery.data.data() + 1;
            request.length = report.length;
            request.data = report.data;
            request.report = &report;
        } else {
            // For a count change the length field carries the number of keyboards, and no data or
            // report is attached.
            request.length = delivery.count;
        }
        const BridgeNotification notification{delivery.kind, 0, &request};
        channel.callback(&notification);
    }
}

void InProcessTransport::CableThread()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        // Only this thread removes entries and others append at the back, so the front stays the
        // same while the lock is released below. Order of queueing wins over due time: an event
        // raised behind a reply due in 1 ms waits for that reply.
        const auto due = m_queue.front().due;
        // Sleep most of the latency, then spin the last stretch: a sleeping
        // thread wakes late by tens of microseconds, which would swamp a 1 ms model.
        constexpr auto kSpin = std::chrono::microseconds(200);
        // For a reply due in 1000 us this sleeps about 800 us and leaves 200 us to the loop below.
        // Only m_stop ends the sleep early; new entries do not.
        if (due - std::chrono::steady_clock::now() > kSpin)
            m_cv.wait_until(lock, due - kSpin, [this] { return m_stop; });
        if (m_stop)
            return;
        while (std::chrono::steady_clock::now() < due) {
            // Released on each turn so that writers can queue reports during the spin.
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        Delivery delivery = std::move(m_queue.front());
        m_queue.pop_front();
        // Measured before the callbacks run, so their own duration is not counted for this
        // delivery.
        m_lateness += std::chrono::steady_clock::now() - due;
        // Set before the lock is released; otherwise Drain could see an empty queue and return
        // while the callback is still running.
        m_delivering = true;
        lock.unlock();
        Deliver(delivery);
        lock.lock();
        m_delivering = false;
        m_cv.notify_all();
    }
}

} // namespace tarvelon::device
