#include "uikit/BusWarmUp.h"

#include <QDBusConnection>

namespace tarvelon::uikit {

// Opens the session bus on its own thread; the async policy forbids deferral.
std::future<void> WarmUpSessionBus()
{
    return std::async(std::launch::async, [] { QDBusConnection::sessionBus().isConnected(); });
}

} // namespace tarvelon::uikit
