/*
 * Runs two slow first-time Qt lookups on their own threads.
 */
#include "uikit/WarmUp.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace tarvelon::uikit {

std::future<void> WarmUpFonts(QStringList families)
{
    // The explicit policy matters: the default one may defer the work until someone waits on the
    // future.
    return std::async(std::launch::async, [families = std::move(families)] {
        QFontDatabase::families();
        for (const QString& family : families)
            QFontInfo(QFont(family)).family();
    });
}

std::future<void> WarmUpSessionBus()
{
    return std::async(std::launch::async, [] { QDBusConnection::sessionBus().isConnected(); });
}

} // namespace tarvelon::uikit
