// An auto-reset event: Set() releases one waiter (or the next wait) and resets itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvelon::device {

enum class WaitResult { Signalled, TimedOut, Abandoned };

class AutoResetEvent
{
public:
    void Set();
    void Reset();
    // Signalled (and reset), TimedOut after timeout, or Abandoned once Abandon() was called.
    WaitResult WaitFor(std::chrono::milliseconds timeout);
    // Ends every present and future wait with Abandoned (the link is shutting down).
    void Abandon();
    // Allows waits again after Abandon().
    void Revive();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
    bool m_abandoned = false;
};

} // namespace tarvelon::device
