// Polling for a condition that another thread or process makes true.
#pragma once

#include <chrono>
#include <thread>

namespace tarvelon::testing {

// Checks pred, calling between() after each miss, until it holds or limit has
// passed; whether it held. between() is what this thread does meanwhile:
// sleep, or serve its event loop.
template <typename Pred, typename Between>
bool PollUntil(Pred pred, std::chrono::milliseconds limit, Between between)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        between();
    }
    return pred();
}

// Checks pred every step until it holds or limit has passed; whether it held.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(15),
             std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    return PollUntil(pred, limit, [step] { std::this_thread::sleep_for(step); });
}

} // namespace tarvelon::testing
