/*
 * Backs the timing seam with the real clock.
 */
#include "device/LinkTiming.h"

#include <thread>

namespace tarvelon::device {

void SteadyTiming::Sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

WaitResult SteadyTiming::Wait(AutoResetEvent& event, std::chrono::milliseconds timeout)
{
    return event.WaitFor(timeout);
}

LinkTiming& DefaultTiming()
{
    // Built on the first call; C++ makes that initialisation thread-safe, so links on several
    // threads may ask at once.
    static SteadyTiming timing;
    return timing;
}

} // namespace tarvelon::device
