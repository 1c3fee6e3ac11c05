/*
 * Lets one thread wait until another signals it or ends all waiting, with two flags under one
 * mutex, so a Set() that comes before the wait is not lost.
 */
#include "device/AutoResetEvent.h"

namespace tarvelon::device {

void AutoResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

WaitResult AutoResetEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_signalled || m_abandoned; }))
        return WaitResult::TimedOut;
    // Tested before the signal, so a wait that finds both flags set reports Abandoned and leaves
    // the signal unconsumed.
    if (m_abandoned)
        return WaitResult::Abandoned;
    m_signalled = false;
    return WaitResult::Signalled;
}

void AutoResetEvent::Abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_cv.notify_all();
}

void AutoResetEvent::Revive()
{
    std::lock_guard lock(m_mutex);
    m_abandoned = false;
    m_signalled = false;
}

} // namespace tarvelon::device
