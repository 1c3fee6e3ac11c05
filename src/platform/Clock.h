// Monotonic milliseconds (the tick count), replaceable in tests.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvelon::platform {

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed point; never goes backwards.
    virtual uint64_t NowMs() const = 0;
};

// The process-wide monotonic clock.
Clock& SystemClock();

// A clock that moves only when told; safe to read from any thread.
class ManualClock : public Clock
{
public:
    explicit ManualClock(uint64_t startMs = 0) : m_nowMs(startMs) {}
    uint64_t NowMs() const override { return m_nowMs.load(); }
    void Advance(uint64_t ms) { m_nowMs.fetch_add(ms); }
    void Set(uint64_t ms) { m_nowMs.store(ms); }

private:
    std::atomic<uint64_t> m_nowMs;
};

} // namespace tarvelon::platform
