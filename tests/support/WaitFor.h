// Polling for a condition that another thread or process makes true.
#pragma once

#include <chrono>
#include <thread>

namespace tarvelon::testing {

// Checks pred every step, running between() after each failed check, until it
// holds or limit has passed; whether it held.
template <typename Pred, typename Between>
bool WaitForWith(Pred pred, Between between, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        between();
        std::this_thread::sleep_for(step);
    }
    return pred();
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(15),
             std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    return WaitForWith(
        pred, [] {}, limit, step);
}

} // namespace tarvelon::testing
