// The waits and pauses of the reply protocol go through this seam, so that
// tests can check the timing logic without spending seconds on it.
#pragma once

#include "device/AutoResetEvent.h"

#include <chrono>

namespace tarvelon::device {

class LinkTiming
{
public:
    virtual ~LinkTiming() = default;
    // Pauses the calling thread.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // Waits for the event; returns what ended the wait.
    virtual WaitResult Wait(AutoResetEvent& event, std::chrono::milliseconds timeout) = 0;
};

// Real time: sleeps and waits as long as asked.
class SteadyTiming final : public LinkTiming
{
public:
    void Sleep(std::chrono::milliseconds duration) override;
    WaitResult Wait(AutoResetEvent& event, std::chrono::milliseconds timeout) override;
};

// The one real-time instance, shared by every link that is given no other.
LinkTiming& DefaultTiming();

} // namespace tarvelon::device
