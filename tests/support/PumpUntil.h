// Waiting for a worker's result on a thread that runs a Qt event loop: the loop
// keeps running meanwhile, so the queued calls the worker makes to this thread
// are served instead of deadlocking the wait.
#pragma once

#include "WaitFor.h"

#include <chrono>
#include <future>

#include <QCoreApplication>

namespace tarvelon::testing {

// The result, once ready; after limit it waits for it without the loop.
template <class T>
T PumpUntil(std::future<T>& result, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    PollUntil([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
              limit, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    return result.get();
}

} // namespace tarvelon::testing
