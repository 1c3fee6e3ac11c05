// A worker's result, awaited on a thread that runs a Qt event loop: the loop
// keeps running meanwhile, so the queued calls the worker makes to this thread
// are served instead of deadlocking the wait.
#pragma once

#include "QtWaitFor.h"

#include <chrono>
#include <future>

namespace tarvelon::testing {

// The result, once ready; after limit it waits for it without the loop.
template <class T>
T PumpForResult(std::future<T>& result, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    PumpUntil([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
              limit);
    return result.get();
}

} // namespace tarvelon::testing
