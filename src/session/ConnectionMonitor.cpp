#include "session/ConnectionMonitor.h"

#include "keys/KeyMapCodec.h"

#include <algorithm>

namespace tarvelon::session {

ConnectionMonitor::ConnectionMonitor(device::DeviceLink& link, Window& window)
    : m_link(link), m_window(window), m_defaultKeyMap(keys::BuiltInDefaultKeyMap())
{
    // One long-lived worker keeps runs from overlapping and in the order the
    // counts arrived: they share the count, the default map and the one reply slot.
    m_thread = std::thread([this] { Loop(); });
}

ConnectionMonitor::~ConnectionMonitor()
{
    Stop();
}

void ConnectionMonitor::OnKeyboardCount(int count)
{
    {
        std::lock_guard lock(m_queueMutex);
        if (m_stopping)
            return;
        m_queue.push_back(count);
        m_latestCount = std::max(count, 0);
    }
    m_queueChanged.notify_all();
}

void ConnectionMonitor::RequestStop()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_queueChanged.notify_all();
}

void ConnectionMonitor::Stop()
{
    RequestStop();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool ConnectionMonitor::OpenOnArrival()
{
    std::lock_guard lock(m_queueMutex);
    if (m_stopping || m_latestCount == 0 || m_deviceCount.load() > 0)
        return false;
    m_autoOpen.store(true);
    return true;
}

bool ConnectionMonitor::Idle() const
{
    std::lock_guard lock(m_queueMutex);
    return m_queue.empty() && !m_running;
}

device::KeyMapBlock ConnectionMonitor::DefaultKeyMap() const
{
    std::lock_guard lock(m_mapMutex);
    return m_defaultKeyMap;
}

void ConnectionMonitor::Loop()
{
    for (;;) {
        int count = 0;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            count = m_queue.front();
            m_queue.pop_front();
            m_running = true;
        }
        RunOnce(count);
        {
            std::lock_guard lock(m_queueMutex);
            m_running = false;
        }
        m_queueChanged.notify_all();
    }
}

void ConnectionMonitor::SetInitDone()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_initDone.store(true);
    }
    m_queueChanged.notify_all();
}

void ConnectionMonitor::RunOnce(int count)
{
    if (count < 0)
        count = 0; // a refusal of the library counts as no keyboard
    if (count == m_deviceCount.load())
        return;

    if (count == 0) {
        m_link.ForgetActiveProfile();
        m_window.SendDetached();
        m_window.HideWindow();
    } else {
        device::KeyMapBlock map{};
        if (m_link.CmdReadDefaultKeyMap(map) == device::LINK_OK) {
            std::lock_guard lock(m_mapMutex);
            m_defaultKeyMap = map;
        } else if (m_link.GetKeyboardCount() > 0) {
            // A keyboard that has left again meanwhile is not worth a word.
            m_window.PostDefaultMapUnread();
        }
        device::DeviceInfo info;
        if (m_link.CmdReadInfo(info) == device::LINK_OK)
            m_macroCapacity.store(info.MacroCapacityBytes());
        m_window.SendProfile();
    }

    // The window's deferred initialisation creates the tray icon this run switches. Woken
    // when it is done rather than polling, so the first start shows the window at once.
    {
        std::unique_lock lock(m_queueMutex);
        m_queueChanged.wait(lock, [this] { return m_stopping || m_initDone.load(); });
        if (!m_initDone.load())
            return; // stopped first
    }

    m_window.SetConnectionIcon(count > 0 ? kIconConnected : kIconNoKeyboard);
    bool open = false;
    {
        // With the count, so that an Open asking meanwhile is either counted here or sees the count.
        std::lock_guard lock(m_queueMutex);
        m_deviceCount.store(count);
        open = m_autoOpen.exchange(false) && count > 0;
    }
    if (count > 0)
        m_window.PostAttached();
    if (open)
        m_window.PostOpen();
}

} // namespace tarvelon::session
