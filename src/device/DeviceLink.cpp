// Request/reply framing, the notification routing and the read channels.
#include "device/DeviceLink.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace tarvelon::device {

namespace {

constexpr DeviceSelector MakeSelector(std::uint16_t usagePage, std::uint16_t usage)
{
    return DeviceSelector{
        USBBRIDGE_SELECTOR_KIND, USBBRIDGE_VENDOR_ID, USBBRIDGE_PRODUCT_ID, usagePage, usage, 0};
}

constexpr auto kReplyTimeout = std::chrono::milliseconds(1000);
constexpr auto kBusySlotPause = std::chrono::milliseconds(1001);
constexpr auto kRetryPause = std::chrono::milliseconds(10);
constexpr int kAttempts = 3;

// The link TransportCallback reaches, and how many callbacks are inside it, so
// that Stop() can wait until none still uses the link it is taking away.
std::mutex g_routeMutex;
std::condition_variable g_routeIdle;
DeviceLink* g_liveLink = nullptr;
int g_callbacksInside = 0;

bool IsRefusal(std::uint8_t status)
{
    return status == kStatusFF || status == kStatusFE;
}

// A whole report whose checksum holds and that echoes the request's command
// code, length and address.
bool AnswersRequest(std::span<const std::uint8_t> report, std::span<const std::uint8_t, 4> identity)
{
    if (report.size() != kReportSize)
        return false;
    CommandReport reply;
    std::copy(report.begin(), report.end(), reply.bytes.begin());
    return reply.ChecksumValid() &&
           std::equal(identity.begin(), identity.end(), reply.bytes.begin() + kPosCommand);
}

// How deep this thread is inside link commands: only the outermost one waits
// for the groups handed over, never one inside a transfer that holds the link.
thread_local int t_commandDepth = 0;

} // namespace

DeviceLink::Barrier::Barrier(DeviceLink& link)
{
    if (t_commandDepth++ == 0)
        link.AwaitBehind();
}

DeviceLink::Barrier::~Barrier()
{
    --t_commandDepth;
}

void DeviceLink::SetWriteBehind(bool on)
{
    if (!on)
        AwaitBehind();
    std::lock_guard lock(m_behindMutex);
    m_behindOn = on;
}

void DeviceLink::SendBehind(std::function<void(DeviceLink&)> group)
{
    {
        std::lock_guard lock(m_behindMutex);
        if (m_behindOn && !m_behindQuit) {
            m_behind.push_back(std::move(group));
            ++m_behindHanded;
            if (!m_behindThread.joinable())
                m_behindThread = std::thread([this] { BehindLoop(); });
            m_behindChanged.notify_all();
            return;
        }
    }
    const Barrier barrier(*this);
    group(*this);
}

bool DeviceLink::BehindDoneLocked() const
{
    return m_behind.empty() && !m_behindSending;
}

void DeviceLink::AwaitBehind()
{
    std::unique_lock lock(m_behindMutex);
    // The link's own thread would wait for itself.
    if (std::this_thread::get_id() == m_behindThread.get_id())
        return;
    const std::uint64_t ticket = m_behindHanded;
    m_behindChanged.wait(lock, [this, ticket] { return BehindSentLocked(ticket); });
}

bool DeviceLink::AwaitBehindFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_behindMutex);
    const std::uint64_t ticket = m_behindHanded;
    if (std::this_thread::get_id() == m_behindThread.get_id())
        return BehindSentLocked(ticket);
    return m_behindChanged.wait_for(lock, limit, [this, ticket] { return BehindSentLocked(ticket); });
}

bool DeviceLink::BehindIdle() const
{
    std::lock_guard lock(m_behindMutex);
    return BehindDoneLocked();
}

void DeviceLink::BehindLoop()
{
    // Its own commands never wait for themselves.
    ++t_commandDepth;
    std::unique_lock lock(m_behindMutex);
    for (;;) {
        m_behindChanged.wait(lock, [this] { return m_behindQuit || !m_behind.empty(); });
        if (m_behind.empty())
            return; // quitting, and everything handed over was sent
        std::function<void(DeviceLink&)> group = std::move(m_behind.front());
        m_behind.pop_front();
        m_behindSending = true;
        lock.unlock();
        group(*this);
        group = nullptr; // what it owns ends with it, before it counts as sent
        lock.lock();
        m_behindSending = false;
        ++m_behindSent;
        m_behindChanged.notify_all();
    }
}

const DeviceSelector SEL_VENDOR = MakeSelector(USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE);
const DeviceSelector SEL_CONSUMER = MakeSelector(USBBRIDGE_CONSUMER_USAGE_PAGE, USBBRIDGE_CONSUMER_USAGE);
const DeviceSelector SEL_LEDS = MakeSelector(USBBRIDGE_LEDS_USAGE_PAGE, USBBRIDGE_LEDS_USAGE);

int TransportCallback(const BridgeNotification* notification)
{
    if (!notification)
        return 1;
    DeviceLink* link = nullptr;
    {
        std::lock_guard lock(g_routeMutex);
        link = g_liveLink;
        if (!link)
            return 1;
        ++g_callbacksInside;
    }
    link->HandleNotification(*notification);
    {
        std::lock_guard lock(g_routeMutex);
        --g_callbacksInside;
    }
    g_routeIdle.notify_all();
    return 1;
}

DeviceLink::DeviceLink(const Transport& transport, LinkTiming& timing)
    : m_transport(transport), m_timing(timing), m_keyboardLock(transport.lockFile)
{
    m_keyboardLock.SetHooks([this](const std::vector<std::uint8_t>& last) { KeyboardTaken(last); },
                            [this] { return KeyboardReleasing(); });
}

DeviceLink::~DeviceLink()
{
    Stop();
    {
        std::lock_guard lock(m_behindMutex);
        m_behindQuit = true;
    }
    m_behindChanged.notify_all();
    if (m_behindThread.joinable())
        m_behindThread.join();
}

int DeviceLink::RegisterChannel(const DeviceSelector& selector, std::uint32_t tag, std::uint32_t& unitId)
{
    m_transport.DeleteRequestFromUnitId(unitId);
    const std::uint32_t check = CheckValue(&selector, &TransportCallback, tag, nullptr, 0);
    // 0 only means no keyboard is attached yet; the channel still stands for later arrivals.
    return m_transport.RequestAsyncRead(&selector, &TransportCallback, tag, check, &unitId);
}

int DeviceLink::Start()
{
    if (m_started.load())
        return LINK_OK;
    {
        std::lock_guard lock(g_routeMutex);
        if (g_liveLink && g_liveLink != this)
            return LINK_WRITE_FAILED;
        g_liveLink = this;
    }
    m_replyEvent.Revive();
    {
        std::lock_guard lock(m_bankMutex);
        m_bankStatus = {0x05, 0x02};
        m_consUnit = m_ctrlUnit = m_ledUnit = 0;
    }
    m_started.store(true);
    if (RegisterChannel(SEL_CONSUMER, USBBRIDGE_TAG_CONS, m_consUnit) < 0) {
        Stop();
        return LINK_WRITE_FAILED;
    }
    ClearAwaiting();
    if (RegisterChannel(SEL_VENDOR, USBBRIDGE_TAG_CTRL, m_ctrlUnit) < 0) {
        Stop();
        return LINK_WRITE_FAILED;
    }
    SettleHandover();
    return LINK_OK;
}

void DeviceLink::Stop()
{
    // Groups still handed over find the link stopped and end at once.
    if (!m_started.exchange(false))
        return;
    m_replyEvent.Abandon(); // a command waiting for its reply gives up now
    {
        std::unique_lock lock(g_routeMutex);
        if (g_liveLink == this)
            g_liveLink = nullptr;
        g_routeIdle.wait(lock, [] { return g_callbacksInside == 0; });
    }
    m_keyboardLock.Abandon(); // a write group left open keeps nobody out
    std::lock_guard lock(m_bankMutex);
    for (std::uint32_t* unit : {&m_consUnit, &m_ctrlUnit, &m_ledUnit}) {
        if (*unit != 0)
            m_transport.DeleteRequestFromUnitId(*unit);
        *unit = 0;
    }
}

int DeviceLink::GetKeyboardCount()
{
    const std::uint32_t check = CheckValue(&SEL_VENDOR, nullptr, 0, nullptr, 0);
    return m_transport.RequestGetDeviceCount(&SEL_VENDOR, nullptr, 0, check, nullptr);
}

void DeviceLink::ClearAwaiting()
{
    std::lock_guard lock(m_slotMutex);
    m_slot.awaitingReply = false;
    m_slot.buffer = nullptr;
    m_slot.capacity = 0;
}

int DeviceLink::SendCommand(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                            std::size_t& received)
{
    const Barrier barrier(*this);
    std::lock_guard lock(m_sendMutex);
    return SendCommandLocked(request, reply, received);
}

int DeviceLink::SendCommandLocked(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                                  std::size_t& received)
{
    received = 0;
    // Without the read channels no reply could ever arrive: nothing is written.
    if (!m_started.load())
        return LINK_NO_DEVICE;
    // A negative count is the library refusing the question: no keyboard to talk to either.
    if (GetKeyboardCount() <= 0)
        return LINK_NO_DEVICE;

    Report report{};
    std::copy_n(request.begin(), std::min(request.size(), report.size()), report.begin());
    const std::uint32_t check = CheckValue(&SEL_VENDOR, nullptr, 0, report.data(), report.size());

    // Request and reply with nobody else's in between.
    const KeyboardLock::Scoped hold(m_keyboardLock, kLockWait);
    if (!hold.Held())
        return LINK_BUSY;

    int attempts = 0;
    for (;;) {
        bool slotBusy = false;
        {
            std::lock_guard lock(m_slotMutex);
            slotBusy = m_slot.awaitingReply;
        }
        if (slotBusy) {
            m_timing.Sleep(kBusySlotPause);
            ClearAwaiting();
        }
        {
            std::lock_guard lock(m_slotMutex);
            m_slot.buffer = reply.data();
            m_slot.capacity = reply.size();
            m_slot.count = 0;
            std::copy_n(report.begin() + kPosCommand, m_slot.identity.size(), m_slot.identity.begin());
            m_slot.status = 0;
            m_slot.replied = false;
            m_replyEvent.Reset();
            m_slot.awaitingReply = true;
        }
        if (m_transport.RequestWriteOne(&SEL_VENDOR, nullptr, 0, report.data(), report.size(), check,
                                        nullptr) <= 0) {
            ClearAwaiting();
            return LINK_WRITE_FAILED;
        }

        const WaitResult wait = m_timing.Wait(m_replyEvent, kReplyTimeout);
        if (wait == WaitResult::Abandoned) {
            ClearAwaiting();
            return LINK_NO_DEVICE;
        }
        bool accepted = false;
        std::uint8_t status = 0;
        std::size_t count = 0;
        {
            std::lock_guard lock(m_slotMutex);
            // The callback only takes a reply with the request's code; a signal
            // without one (left over from an earlier attempt) counts as no reply.
            accepted = wait == WaitResult::Signalled && m_slot.replied;
            // Whatever was still to be dropped did not come (it was sent before this
            // process listened): the next attempt takes the first matching reply again.
            m_slot.skipUntil.clear();
            status = m_slot.status;
            count = m_slot.count;
            m_slot.awaitingReply = false;
            m_slot.buffer = nullptr;
            m_slot.capacity = 0;
        }
        if (accepted && !IsRefusal(status)) {
            received = count;
            return LINK_OK;
        }
        if (++attempts >= kAttempts) {
            if (!accepted)
                return LINK_NO_REPLY;
            received = count; // the caller sees the refusing status
            return LINK_OK;
        }
        m_timing.Sleep(kRetryPause);
    }
}

int DeviceLink::SendRawReport(std::span<const std::uint8_t> request)
{
    const Barrier barrier(*this);
    Report report{};
    std::copy_n(request.begin(), std::min(request.size(), report.size()), report.begin());
    const std::uint32_t check = CheckValue(&SEL_VENDOR, nullptr, 0, report.data(), report.size());
    std::lock_guard lock(m_sendMutex); // never between another caller's request and its reply
    const KeyboardLock::Scoped hold(m_keyboardLock, kLockWait); // nor another process's
    if (!hold.Held())
        return LINK_BUSY;
    return m_transport.RequestWriteOne(&SEL_VENDOR, nullptr, 0, report.data(), report.size(), check, nullptr);
}

void DeviceLink::HandleNotification(const BridgeNotification& notification)
{
    const BridgeRequest* request = notification.request;
    if (!request)
        return;
    if (notification.kind == USBBRIDGE_KIND_DATA) {
        if (request->tag == USBBRIDGE_TAG_CTRL)
            TakeReply(*request);
        else if (request->tag == USBBRIDGE_TAG_CONS)
            DispatchEvent(*request);
    } else if (notification.kind == USBBRIDGE_KIND_COUNT_CHANGED && request->tag == USBBRIDGE_TAG_CTRL) {
        const int count = static_cast<int>(std::min<std::uint32_t>(request->length, INT_MAX));
        if (LinkEvents* events = m_events.load())
            events->OnKeyboardCountChanged(count);
    }
}

void DeviceLink::TakeReply(const BridgeRequest& request)
{
    if (!request.data || request.length <= kPosCommand)
        return;
    std::lock_guard lock(m_slotMutex);
    const std::size_t length = std::min<std::size_t>(request.length, kReportSize);
    m_lastSeen.assign(request.data, request.data + length);
    ++m_seenCount;
    if (!m_slot.skipUntil.empty()) {
        // Meant for the process that held the keyboard before: never a reply of ours.
        if (m_lastSeen == m_slot.skipUntil)
            m_slot.skipUntil.clear();
        return;
    }
    // Dropped: nobody waits, this attempt already has its reply, or it is not a
    // reply to this request: a late reply to an earlier one (still queued on the
    // interface after its attempt timed out) carries another command, length or
    // address, and a damaged or short report cannot say whose it is.
    if (!m_slot.awaitingReply || m_slot.replied || !AnswersRequest(m_lastSeen, m_slot.identity))
        return;
    const std::size_t count = std::min<std::size_t>(request.length, m_slot.capacity);
    if (count > 0)
        std::memcpy(m_slot.buffer, request.data, count);
    m_slot.count = count;
    m_slot.status = request.length > kPosStatus ? request.data[kPosStatus] : 0;
    m_slot.replied = true;
    m_replyEvent.Set();
}

void DeviceLink::SettleHandover()
{
    // From now on replies reach this process, and every later hold by another
    // process leaves a report to drop up to. The last report of the holder before
    // may still be on its way here, or may have gone by before this process
    // listened: a moment after a recent release tells which.
    const std::optional<KeyboardLock::Handover> handover = m_keyboardLock.Synchronise(kLockWait);
    if (!handover || handover->lastReport.empty() || handover->sinceRelease >= kHandoverSettle)
        return;
    const auto until = std::chrono::steady_clock::now() + (kHandoverSettle - handover->sinceRelease);
    for (;;) {
        {
            std::lock_guard lock(m_slotMutex);
            if (m_lastSeen == handover->lastReport)
                return;
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DeviceLink::KeyboardTaken(const std::vector<std::uint8_t>& othersLastReport)
{
    std::lock_guard lock(m_slotMutex);
    m_seenAtTake = m_seenCount;
    // Input reports reach every process in the same order, and the other holder
    // gave the keyboard up only after its last one had arrived: everything up to
    // that report is already here or on its way, and comes before any reply to us.
    if (!othersLastReport.empty() && othersLastReport != m_lastSeen)
        m_slot.skipUntil = othersLastReport;
}

std::optional<std::vector<std::uint8_t>> DeviceLink::KeyboardReleasing()
{
    std::lock_guard lock(m_slotMutex);
    m_slot.skipUntil.clear();
    if (m_seenCount == m_seenAtTake)
        return std::nullopt;
    return m_lastSeen;
}

void DeviceLink::DispatchEvent(const BridgeRequest& request)
{
    if (!request.report || !request.report->eventCode)
        return;
    std::uint8_t raw[2];
    std::memcpy(raw, request.report->eventCode, sizeof raw); // may be unaligned
    const unsigned code = raw[0] | (raw[1] << 8);
    LinkEvents* events = m_events.load();
    switch (code) {
    case kEventBankToggle:
        ToggleBank();
        if (events)
            events->OnBankToggle();
        break;
    case kEventSettingsChanged:
        if (events)
            events->OnSettingsChanged();
        break;
    case kEventIndicatorOff:
    case kEventIndicatorOn:
        if (events)
            events->OnIndicator(code == kEventIndicatorOn);
        break;
    default:
        break;
    }
}

void DeviceLink::ToggleBank()
{
    std::lock_guard lock(m_bankMutex);
    m_bankStatus[1] ^= 0x01;
    SendBankStatus(m_bankStatus);
}

std::array<std::uint8_t, 2> DeviceLink::BankStatus() const
{
    std::lock_guard lock(m_bankMutex);
    return m_bankStatus;
}

void DeviceLink::SendBankStatus(std::array<std::uint8_t, 2> status)
{
    m_transport.DeleteRequestFromUnitId(m_ledUnit);
    const std::uint32_t check =
        CheckValue(&SEL_LEDS, &TransportCallback, USBBRIDGE_TAG_DEL, status.data(), status.size());
    m_transport.RequestStatusWrite(&SEL_LEDS, &TransportCallback, USBBRIDGE_TAG_DEL, status.data(),
                                   static_cast<std::uint32_t>(status.size()), check, &m_ledUnit);
}

} // namespace tarvelon::device
