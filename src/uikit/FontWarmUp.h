// The font configuration read on another thread while the GUI thread builds
// the window: the first text a widget lays out otherwise waits for it.
#pragma once

#include <future>

#include <QStringList>

namespace tarvelon::uikit {

// Loads the application's font database and looks up `families` (the faces
// the skin names) on one other thread. Qt's font database is shared and
// locked, so a GUI-thread lookup that comes first simply waits for the load.
// The future waits for the thread when destroyed: keep it inside the
// application's life.
[[nodiscard]] std::future<void> WarmUpFonts(QStringList families);

} // namespace tarvelon::uikit
