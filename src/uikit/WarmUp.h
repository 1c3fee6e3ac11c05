// What the GUI thread would otherwise wait for while it builds the window,
// loaded on other threads first: the font configuration (the first text a
// widget lays out waits for it) and the session bus (the accessibility bridge
// asks for it as soon as the first control changes state, and the
// notification-area icon after it; where no bus address is set, the wait
// includes Qt's attempt to start one).
#pragma once

#include <future>

#include <QStringList>

namespace tarvelon::uikit {

// Each future waits for its thread when destroyed: keep them inside the
// application's life.

// Loads the application's font database and looks up `families` (the faces
// the skin names) on one other thread. Qt's font database is shared and
// locked, so a GUI-thread lookup that comes first simply waits for the load.
[[nodiscard]] std::future<void> WarmUpFonts(QStringList families);

// Asks Qt for the session bus on one other thread; Qt keeps the connection,
// or the failure, for every later asker.
[[nodiscard]] std::future<void> WarmUpSessionBus();

} // namespace tarvelon::uikit
