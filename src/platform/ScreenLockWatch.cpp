/*
 * Reports screen locking, unlocking and sleep from D-Bus signals to one listener, together with
 * the source of the news. Start subscribes to the screensavers on the session bus and to logind's
 * sleep signal on the system bus, then searches for the logind session through a chain of
 * asynchronous calls: "auto", an id from the options or environment, and last the user's display
 * session. Follow subscribes to the session found and reads its current state, which ends the
 * search. Sources are not merged, so one lock may be reported more than once. Replies arrive
 * through Qt's event loop, so nothing is found until it runs.
 */
#include "platform/ScreenLockWatch.h"

#include <array>
#include <cstdlib>
#include <unistd.h>
#include <utility>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tarvelon::platform {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kUser = QStringLiteral("org.freedesktop.login1.User");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLockedHint = QStringLiteral("LockedHint");
// Each desktop's screensaver says the same thing under its own name.
constexpr std::array<const char*, 5> kScreenSavers{"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                                                   "org.cinnamon.ScreenSaver", "org.mate.ScreenSaver",
                                                   "org.xfce.ScreenSaver"};
// logind answers at once; a hung one must not keep the search open for long.
constexpr int kCallTimeoutMs = 5000;

// Properties.Get wraps its result in a D-Bus variant, which is taken off here. An error or empty
// reply gives an invalid QVariant, which callers treat as no answer.
QVariant PropertyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

// Pending calls are children of this object and use it as the context of their connections, so
// destroying the watch in the middle of a search drops the outstanding replies instead of running
// callbacks on a dead object.
class DesktopLockWatch final : public QObject, public ScreenLockWatch
{
    Q_OBJECT
public:
    DesktopLockWatch(QDBusConnection systemBus, QDBusConnection sessionBus, LockListener listener,
                     LockWatchOptions options)
        : m_system(std::move(systemBus)), m_session(std::move(sessionBus)), m_listener(std::move(listener)),
          m_options(std::move(options))
    {}

    void Start()
    {
        if (m_session.isConnected()) {
            // The empty service and path match any sender and object, so the interface and signal
            // name alone select the signal. Subscribing to a screensaver that is not running does
            // no harm; it simply stays silent.
            for (const char* name : kScreenSavers) {
                m_session.connect(QString(), QString(), QString::fromLatin1(name),
                                  QStringLiteral("ActiveChanged"), this, SLOT(OnScreenSaverActive(bool)));
            }
        }
        // Without the system bus there is no session to look for, so the search counts as
        // finished. The screensaver signals above still work.
        if (!m_system.isConnected()) {
            m_searchDone = true;
            return;
        }
        // Sleep is announced by the manager and not by a session, so this works even if no session
        // is found.
        m_system.connect(kLogind, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
                         SLOT(OnPrepareForSleep(bool)));
        // The caller's own session; logind names it "auto" but emits only on
        // the session's real path, which the answer gives.
        AskSession(QStringLiteral("auto"), [this] {
            // An id in the options wins over the environment, even when it is empty; an empty id
            // goes straight to the display session.
            const std::optional<std::string> id =
                m_options.sessionId ? m_options.sessionId
                : std::getenv("XDG_SESSION_ID") != nullptr
                    ? std::optional<std::string>(std::getenv("XDG_SESSION_ID"))
                    : std::nullopt;
            if (id && !id->empty())
                AskSession(QString::fromStdString(*id), [this] { AskDisplaySession(); });
            else
                AskDisplaySession();
        });
    }

    std::string SessionPath() const override { return m_sessionPath.toStdString(); }
    bool SessionSearchDone() const override { return m_searchDone; }

private slots:
    void OnPrepareForSleep(bool start)
    {
        // The signal comes twice per sleep: with true before it and with false after waking.
        Tell(start ? LockEvent::PreparingForSleep : LockEvent::Resumed, LockSource::PrepareForSleep);
    }
    void OnSessionLock() { Tell(LockEvent::Locked, LockSource::SessionSignal); }
    void OnSessionUnlock() { Tell(LockEvent::Unlocked, LockSource::SessionSignal); }
    void OnSessionProperties(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated)
    {
        // This signal serves all interfaces of the object, so changes to others are filtered out.
        if (interface != kSession)
            return;
        // The new value usually comes with the signal. A property listed only as invalidated comes
        // without one and has to be fetched.
        if (const auto hint = changed.constFind(kLockedHint); hint != changed.constEnd())
            TellHint(hint.value());
        else if (invalidated.contains(kLockedHint))
            ReadLockedHint();
    }
    void OnScreenSaverActive(bool active)
    {
        Tell(active ? LockEvent::Locked : LockEvent::Unlocked, LockSource::ScreenSaver);
    }

private:
    void Tell(LockEvent event, LockSource source)
    {
        // The listener is called directly from the signal or reply handler, so a slow one holds up
        // the event loop. An empty one is skipped, as calling it would throw.
        if (m_listener)
            m_listener(event, source);
    }
    void TellHint(const QVariant& value)
    {
        // A failed read gives an invalid value, which is not convertible, so it is not reported as
        // unlocked.
        if (value.canConvert<bool>())
            Tell(value.toBool() ? LockEvent::Locked : LockEvent::Unlocked, LockSource::LockedHint);
    }

    template <typename Done>
    void Call(const QDBusMessage& message, Done done)
    {
        // Returns at once; done runs later with the reply or with an error message, which also
        // stands for a timeout. Each callback therefore has to check the reply type.
        auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(message, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                    // The watcher is still emitting its signal here, so it may only be deleted
                    // once control is back in the event loop.
                    watcher->deleteLater();
                    done(watcher->reply());
                });
    }

    // GetSession(id); orElse runs when logind knows no such session.
    template <typename OrElse>
    void AskSession(const QString& id, OrElse orElse)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager, QStringLiteral("GetSession"));
        call << id;
        Call(call, [this, orElse = std::move(orElse)](const QDBusMessage& reply) {
            // An error, a timeout and a reply without arguments all end as an empty path and so
            // move the search to its next step.
            const QString path = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                     ? qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path()
                                     : QString();
            if (path.isEmpty())
                orElse();
            else
                Follow(path);
        });
    }

    // The last resort: the session the user's display runs in (User.Display).
    void AskDisplaySession()
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager, QStringLiteral("GetUser"));
        // Without a uid in the options, the real user id of this process is used.
        call << static_cast<uint>(m_options.uid.value_or(::getuid()));
        Call(call, [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                // No step follows this one, so a failure ends the search with SessionPath() still
                // empty.
                m_searchDone = true;
                return;
            }
            const QString user = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
            QDBusMessage get =
                QDBusMessage::createMethodCall(kLogind, user, kProperties, QStringLiteral("Get"));
            get << kUser << QStringLiteral("Display");
            Call(get, [this](const QDBusMessage& answer) {
                const QVariant value = PropertyValue(answer);
                QString id;
                QDBusObjectPath path;
                // Display is a structure of session id and object path, which Qt passes on
                // undecoded as a QDBusArgument. The fields must be read in that order. After an
                // error this block is skipped and the empty path ends the search below.
                if (value.userType() == qMetaTypeId<QDBusArgument>()) {
                    const auto argument = value.value<QDBusArgument>();
                    argument.beginStructure();
                    argument >> id >> path;
                    argument.endStructure();
                }
                // logind gives "/" when the user has no display session.
                if (path.path().isEmpty() || path.path() == QStringLiteral("/"))
                    m_searchDone = true;
                else
                    Follow(path.path());
            });
        });
    }

    void Follow(const QString& path)
    {
        // Stored first because ReadLockedHint addresses its call to this path. SessionPath() is
        // thus filled a little before SessionSearchDone() turns true.
        m_sessionPath = path;
        // Signals first, then the state: a change between the two is not missed.
        m_system.connect(kLogind, path, kSession, QStringLiteral("Lock"), this, SLOT(OnSessionLock()));
        m_system.connect(kLogind, path, kSession, QStringLiteral("Unlock"), this, SLOT(OnSessionUnlock()));
        m_system.connect(kLogind, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(OnSessionProperties(QString, QVariantMap, QStringList)));
        ReadLockedHint();
    }

    void ReadLockedHint()
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(kLogind, m_sessionPath, kProperties, QStringLiteral("Get"));
        get << kSession << kLockedHint;
        Call(get, [this](const QDBusMessage& reply) {
            // Set before the listener is told, so a listener that asks sees the search as done. A
            // failed read ends it too: the session is known, only its present state is not.
            m_searchDone = true;
            TellHint(PropertyValue(reply));
        });
    }

    QDBusConnection m_system;
    QDBusConnection m_session;
    LockListener m_listener;
    LockWatchOptions m_options;
    QString m_sessionPath;
    // True means that no more searching will happen, not that a session was found; an empty
    // m_sessionPath tells the two apart.
    bool m_searchDone = false;
};

} // namespace

std::unique_ptr<ScreenLockWatch> WatchScreenLock(const QDBusConnection& systemBus,
                                                 const QDBusConnection& sessionBus, LockListener listener,
                                                 LockWatchOptions options)
{
    auto watch =
        std::make_unique<DesktopLockWatch>(systemBus, sessionBus, std::move(listener), std::move(options));
    // Called only after construction, and signals can reach the listener from here on. The caller
    // owns the watch, and destroying it ends the reports.
    watch->Start();
    return watch;
}

std::unique_ptr<ScreenLockWatch> WatchScreenLock(LockListener listener)
{
    // Uses the process-wide shared connections. If one of them could not be made, Start leaves out
    // the sources that depend on it.
    return WatchScreenLock(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), std::move(listener));
}

} // namespace tarvelon::platform

#include "ScreenLockWatch.moc"
