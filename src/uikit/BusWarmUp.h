// The session bus connected on another thread while the GUI thread builds the
// window. The accessibility bridge asks for it from the GUI thread as soon as
// the first control changes state, and the notification-area icon after it;
// each would otherwise wait there for the whole connection (and, where no bus
// address is set, for the attempt to start one).
#pragma once

#include <future>

namespace tarvelon::uikit {

// Asks Qt for the session bus on one other thread; Qt keeps the connection,
// or the failure, for every later asker. The future waits for the thread when
// destroyed: keep it inside the application's life.
[[nodiscard]] std::future<void> WarmUpSessionBus();

} // namespace tarvelon::uikit
