// The one application object of a test program, made on first use and never
// destroyed: Qt's own exit-time cleanup must not run after it. HOME and the XDG
// folders already point into a temporary folder (IsolatedHome.cpp), so no test
// touches the user's files. Headless tests take the core application; tests
// that link Qt Widgets may take the widget one instead, never both.
#pragma once

#include <cstdlib>

#include <QCoreApplication>
#if __has_include(<QApplication>)
#include <QApplication>
#endif

namespace tarvelon::testing {

namespace detail {

template <typename App>
App& MakeTestApp()
{
    // Without a display unless the test's environment names a platform.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tarvelon-test";
    static char* argv[] = {name, nullptr};
    static App* app = new App(argc, argv);
    return *app;
}

} // namespace detail

inline QCoreApplication& TestCoreApp()
{
    return detail::MakeTestApp<QCoreApplication>();
}

#if __has_include(<QApplication>)
inline QApplication& TestApp()
{
    return detail::MakeTestApp<QApplication>();
}
#endif

} // namespace tarvelon::testing
