// Follows the keyboard's arrival and removal: one run per keyboard count,
// serialised, that reads what the program needs from a new keyboard, tells
// the session to rebuild or close its views, switches the tray icon and
// publishes the count. What the session owes a keyboard that is back (an
// upload it missed) follows as the session's own job, after the count: it
// never keeps the keyboard from counting as there. The window comes up by
// itself for the first keyboard, or for one an Open found on its way in.
#pragma once

#include "device/DeviceLink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace tarvelon::session {

inline constexpr int kIconNoKeyboard = 128;
inline constexpr int kIconConnected = 141;
inline constexpr int kIconIndicator = 142;

class ConnectionMonitor
{
public:
    // What a run asks of the session. Called on the monitor's thread.
    class Window
    {
    public:
        virtual ~Window() = default;
        // UM_DETACHED, sent: returns once the main thread has handled it.
        virtual void SendDetached() = 0;
        // UM_PROFILE, sent: returns once the main thread has handled it.
        virtual void SendProfile() = 0;
        // Posted once the arrival is published: the session's jobs for a
        // keyboard that is there (an upload it missed).
        virtual void PostAttached() = 0;
        // Posted: the default key map could not be read (a box on the window's
        // thread; this thread never waits for an answer).
        virtual void PostDefaultMapUnread() = 0;
        // UM_OPEN, posted.
        virtual void PostOpen() = 0;
        virtual void HideWindow() = 0;
        // Shows the icon and remembers it as the connection icon.
        virtual void SetConnectionIcon(int iconId) = 0;
    };

    ConnectionMonitor(device::DeviceLink& link, Window& window);
    ~ConnectionMonitor(); // Stop()
    ConnectionMonitor(const ConnectionMonitor&) = delete;
    ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;

    // Queues one run for this count; runs happen one after the other, in order.
    void OnKeyboardCount(int count);
    // Lets runs finish: set once deferred initialisation of the window is done.
    void SetInitDone();
    bool InitDone() const { return m_initDone.load(); }
    // The window comes up by itself for the first keyboard found, once per
    // process; after this call (a hidden start, no keyboard at start, or that
    // one opening done) it does only for an Open that found a keyboard on its
    // way in (OpenOnArrival).
    void ForgoAutoOpen() { m_autoOpen.store(false); }
    bool AutoOpenPending() const { return m_autoOpen.load(); }
    // An Open while a keyboard is on its way in (counted by the transport,
    // its run not yet published): the window comes up once it is, and this
    // says true. False when no keyboard is coming or it is already counted.
    bool OpenOnArrival();
    // Ends the monitor: a run waiting for initialisation gives up; queued runs
    // are dropped. RequestStop returns at once; Stop also waits for the run in
    // progress (stop the link between the two, and its reads fail at once).
    void RequestStop();
    void Stop();
    // True while no run is queued or running.
    bool Idle() const;

    int DeviceCount() const { return m_deviceCount.load(); }
    uint32_t MacroCapacity() const { return m_macroCapacity.load(); }
    device::KeyMapBlock DefaultKeyMap() const;

private:
    void Loop();
    void RunOnce(int count);

    device::DeviceLink& m_link;
    Window& m_window;

    std::atomic<int> m_deviceCount{0};
    std::atomic<bool> m_autoOpen{true};
    std::atomic<bool> m_initDone{false};
    std::atomic<uint32_t> m_macroCapacity{0};
    mutable std::mutex m_mapMutex;
    device::KeyMapBlock m_defaultKeyMap;

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<int> m_queue;
    int m_latestCount = 0;  // the last count queued
    bool m_running = false; // a run is in progress
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tarvelon::session
