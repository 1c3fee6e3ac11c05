/*
 * Implements the process-wide Clock on std::chrono::steady_clock, which changes to the wall clock
 * do not move.
 */
#include "platform/Clock.h"

#include <chrono>

namespace tarvelon::platform {
namespace {

class SteadyClock : public Clock
{
public:
    uint64_t NowMs() const override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

} // namespace

Clock& SystemClock()
{
    // Built on the first call, which C++ guarantees happens once even between threads.
    static SteadyClock clock;
    return clock;
}

} // namespace tarvelon::platform
