// Waiting for a condition that queued calls make true: the thread's Qt events
// run between the checks.
#pragma once

#include "WaitFor.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tarvelon::testing {

template <typename Pred>
bool PumpUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(15))
{
    return WaitForWith(
        pred, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }, limit,
        std::chrono::milliseconds(2));
}

} // namespace tarvelon::testing
