// Hears the desktop say that the screen locked or unlocked and that the
// computer goes to sleep or woke up: logind on the system bus (the session's
// LockedHint, read at start and followed, its Lock and Unlock signals, the
// manager's PrepareForSleep) and the screensavers' ActiveChanged on the
// session bus. Notices come as they are heard; one lock may be told by several
// sources, and the listener takes each as often as it comes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>

namespace tarvelon::platform {

enum class LockEvent { Locked, Unlocked, PreparingForSleep, Resumed };

// Who told: for the log and the tests.
enum class LockSource {
    LockedHint,    // the session's property, at start and on each change
    SessionSignal, // the session's Lock or Unlock signal
    PrepareForSleep,
    ScreenSaver, // ActiveChanged of one of the desktop screensavers
};

using LockListener = std::function<void(LockEvent, LockSource)>;

class ScreenLockWatch
{
public:
    virtual ~ScreenLockWatch() = default;
    // The logind session followed ("/org/freedesktop/login1/session/<id>");
    // empty until it is found, or when none was.
    virtual std::string SessionPath() const = 0;
    // The session search ended, with or without a session.
    virtual bool SessionSearchDone() const = 0;
};

struct LockWatchOptions
{
    // The session to fall back on when the process is in none (a start from a
    // service manager): XDG_SESSION_ID when unset.
    std::optional<std::string> sessionId;
    // Whose display session is the last fallback: this process's user when unset.
    std::optional<unsigned> uid;
};

// Watches the two buses given; notices reach listener on the calling thread
// (the UI thread) through its event loop. A bus that is not connected is
// skipped. Never null: with no bus at all it hears nothing.
std::unique_ptr<ScreenLockWatch> WatchScreenLock(const QDBusConnection& systemBus,
                                                 const QDBusConnection& sessionBus, LockListener listener,
                                                 LockWatchOptions options = {});
// The same on the process's own system and session buses.
std::unique_ptr<ScreenLockWatch> WatchScreenLock(LockListener listener);

} // namespace tarvelon::platform
