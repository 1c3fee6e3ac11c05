// The screen lock as the desktop tells it, on private system and session buses
// with python3-dbusmock standing in for logind and the screensavers: the
// session found (its real path, XDG_SESSION_ID, the user's display session),
// LockedHint at start and on change, Lock and Unlock, PrepareForSleep, and
// ActiveChanged of each screensaver.
#include "platform/ScreenLockWatch.h"

#include "ChildProcess.h"
#include "IsolatedHome.h"
#include "PrivateBus.h"
#include "QtWaitFor.h"
#include "TestApp.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::PumpUntil;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// Interface that python-dbusmock puts on its objects for control from outside: AddSession,
// AddMethod and EmitSignal are all called through it.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
// A fixed uid shared by the mock sessions, the user's object path and the watch options, so the
// result does not depend on who runs the tests.
constexpr unsigned kUid = 4242;

// One notice as the watch gave it. The defaulted comparison covers event and source together, so a
// right event from the wrong source fails a test.
struct Heard
{
    LockEvent event;
    LockSource source;
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; the numbers
// are the enumerators' values.
void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << "event " << static_cast<int>(heard.event) << " from " << static_cast<int>(heard.source);
}

QString SessionPath(const QString& id)
{
    return QStringLiteral("/org/freedesktop/login1/session/") + id;
}

// Gives each test its own system and session bus, a connection to each, and the list of notices
// heard. A test first starts its mocks and sets their state, then calls Watch, then triggers
// signals and waits with HeardCount. Notices pile up in m_heard for the whole test and are not
// cleared in between.
class LockBuses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QtDBus hands signals over through the event loop, so the application object has to exist
        // before the connections are opened.
        testing::TestCoreApp();
        if (!testing::DbusMockAvailable())
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        // QtDBus keeps connections by name for the whole process. The counter gives every test a
        // new folder name, such as lock-buses-1, and the connection names are built from it.
        static std::atomic<int> runs{0};
        m_folder = testing::IsolatedRoot() / ("lock-buses-" + std::to_string(++runs));
        ASSERT_TRUE(m_systemBus.Start(m_folder, "system"));
        ASSERT_TRUE(m_sessionBus.Start(m_folder, "session"));
        m_connectionName = QString::fromStdString(m_folder.filename().string());
        m_system = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(m_systemBus.Address()), m_connectionName + QStringLiteral("-system")));
        m_session = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(m_sessionBus.Address()), m_connectionName + QStringLiteral("-session")));
        ASSERT_TRUE(m_system->isConnected());
        ASSERT_TRUE(m_session->isConnected());
    }

    // Takes things down in reverse order of use: first the watch, which uses the connections and
    // whose callback writes to m_heard, then the mocks, then our connection objects. Only after
    // that are the connections closed by name. It also runs after a skipped SetUp, where the
    // pointers are still null and resetting them does nothing.
    void TearDown() override
    {
        m_watch.reset();
        m_mocks.clear();
        m_system.reset();
        m_session.reset();
        QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-system"));
        QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-session"));
    }

    // A dbusmock process on one of the buses; true once its name is there.
    bool StartMock(const std::vector<std::string>& arguments, bool onSystemBus, const QString& name)
    {
        std::vector<std::string> argv{testing::kSystemPython, "-m", "dbusmock"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testing::SpawnOptions options;
        // Both addresses point at the private buses, so the mock cannot end up on the buses of the
        // desktop that runs the tests.
        options.env = {{"DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.Address()},
                       {"DBUS_SESSION_BUS_ADDRESS", m_sessionBus.Address()}};
        options.out = m_folder / "mock.out";
        // The process object is kept in the fixture because the mock has to answer until TearDown.
        m_mocks.push_back(ChildProcess::Spawn(argv, options));
        QDBusConnection& bus = onSystemBus ? *m_system : *m_session;
        // Starting Python takes a while, and a call sent before the name is registered would fail,
        // so this polls the bus until the name has an owner.
        return PumpUntil([&] { return bus.interface()->isServiceRegistered(name).value(); });
    }

    // logind with one session, c2, of user kUid, whose GetSession answers as
    // `getSession` (Python: args[0] is the id asked for) says.
    bool StartLogind(const QString& getSession)
    {
        if (!StartMock({"--template", "logind"}, true, kLogind))
            return false;
        QDBusMessage add =
            QDBusMessage::createMethodCall(kLogind, kManagerPath, kMock, QStringLiteral("AddSession"));
        // In order: session id, seat, uid, user name and whether the session is active. kUid is
        // unsigned, so it is sent as the D-Bus type "u".
        add << QStringLiteral("c2") << QStringLiteral("seat0") << kUid << QStringLiteral("tester") << true;
        QDBusMessage replace =
            QDBusMessage::createMethodCall(kLogind, kManagerPath, kMock, QStringLiteral("AddMethod"));
        // AddMethod takes the interface, method name, input signature, output signature and a
        // Python body. Here it puts `getSession` in place of the template's own answer: a string
        // goes in, an object path comes out.
        replace << kManager << QStringLiteral("GetSession") << QStringLiteral("s") << QStringLiteral("o")
                << getSession;
        // The template's GetUser adds a number to a string and fails.
        QDBusMessage getUser =
            QDBusMessage::createMethodCall(kLogind, kManagerPath, kMock, QStringLiteral("AddMethod"));
        // For uid 4242 the body returns /org/freedesktop/login1/user/4242, the same path the
        // fallback test uses to set the Display property.
        getUser << kManager << QStringLiteral("GetUser") << QStringLiteral("u") << QStringLiteral("o")
                << QStringLiteral("ret = '/org/freedesktop/login1/user/%d' % args[0]");
        return Ok(m_system->call(add)) && Ok(m_system->call(replace)) && Ok(m_system->call(getUser));
    }

    // Records a test failure with the bus's error text and also returns the outcome, so a caller
    // can either stop on it or, like CallLogind, just carry on.
    static bool Ok(const QDBusMessage& reply)
    {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // Calls a method of logind's object at path (the mock emits what it would).
    void CallLogind(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, interface, method);
        call.setArguments(args);
        Ok(m_system->call(call));
    }

    void EmitOn(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                const QString& name, const QString& signature, const QVariantList& args)
    {
        QDBusMessage signal =
            QDBusMessage::createMethodCall(service, path, kMock, QStringLiteral("EmitSignal"));
        // EmitSignal takes the signal's arguments as one list, with `signature` naming their
        // types: {true} with "b" makes a signal carrying one boolean. The list is wrapped in a
        // QVariant so that it stays a single argument of the call.
        QVariantList wrapped;
        for (const QVariant& arg : args)
            wrapped << QVariant::fromValue(QDBusVariant(arg));
        signal << interface << name << signature << QVariant::fromValue(wrapped);
        Ok(bus.call(signal));
    }

    // Starts the watch on both private connections. Whatever the mocks should show at the start
    // has to be set before this call, since the watch also reports the state it finds.
    void Watch(LockWatchOptions options = {})
    {
        m_watch = WatchScreenLock(
            *m_system, *m_session,
            [this](LockEvent event, LockSource source) {
                m_heard.push_back({event, source});
            },
            std::move(options));
    }

    // Waits until `count` notices were heard in all.
    bool HeardCount(std::size_t count)
    {
        // `count` is a total since the start of the test, not a number of new notices. To wait for
        // one more, pass the size before the action plus one.
        return PumpUntil([&] { return m_heard.size() >= count; }, std::chrono::seconds(10));
    }

    fs::path m_folder;
    testing::PrivateBus m_systemBus;
    testing::PrivateBus m_sessionBus;
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_system;
    std::unique_ptr<QDBusConnection> m_session;
    std::vector<ChildProcess> m_mocks;
    std::unique_ptr<ScreenLockWatch> m_watch;
    std::vector<Heard> m_heard;
};

// Python bodies for the mock's GetSession. The first answers c2 whatever id is asked for; the
// second fails for every id with the error logind gives for a process outside any session.
const QString kAlwaysC2 = QStringLiteral("ret = '/org/freedesktop/login1/session/c2'");
const QString kNoSession = QStringLiteral(
    "raise dbus.exceptions.DBusException('no session', name='org.freedesktop.login1.NoSessionForPID')");

TEST_F(LockBuses, FollowsTheSessionLogindNamesForAuto)
{
    ASSERT_TRUE(StartLogind(kAlwaysC2));
    Watch();
    ASSERT_TRUE(PumpUntil([&] { return m_watch->SessionSearchDone(); }));
    EXPECT_EQ(m_watch->SessionPath(), SessionPath("c2").toStdString());
    // With no change made yet, this first notice can only come from reading LockedHint at the
    // start, which is false on the new session.
    ASSERT_TRUE(HeardCount(1));
    EXPECT_EQ(m_heard.back(), (Heard{LockEvent::Unlocked, LockSource::LockedHint})) << "the state at start";

    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    // An action on the mock and the one notice it must cause; `what` names the step in a failure
    // message.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        Heard expected;
    };
    // LockedHint and the Lock and Unlock signals give the same two events but different sources,
    // so the pairs show that each path is heard by itself. PrepareForSleep comes from the manager
    // object, not from the session.
    const std::vector<Step> steps{
        {"LockedHint true",
         [&] { CallLogind(SessionPath("c2"), session, "SetLockedHint", {true}); },
         {LockEvent::Locked, LockSource::LockedHint}},
        {"LockedHint false",
         [&] { CallLogind(SessionPath("c2"), session, "SetLockedHint", {false}); },
         {LockEvent::Unlocked, LockSource::LockedHint}},
        {"Lock",
         [&] { CallLogind(SessionPath("c2"), session, "Lock"); },
         {LockEvent::Locked, LockSource::SessionSignal}},
        {"Unlock",
         [&] { CallLogind(SessionPath("c2"), session, "Unlock"); },
         {LockEvent::Unlocked, LockSource::SessionSignal}},
        {"PrepareForSleep true",
         [&] { EmitOn(*m_system, kLogind, kManagerPath, kManager, "PrepareForSleep", "b", {true}); },
         {LockEvent::PreparingForSleep, LockSource::PrepareForSleep}},
        {"PrepareForSleep false",
         [&] { EmitOn(*m_system, kLogind, kManagerPath, kManager, "PrepareForSleep", "b", {false}); },
         {LockEvent::Resumed, LockSource::PrepareForSleep}},
    };
    for (const Step& step : steps) {
        // Each step waits for its own notice before the next one acts, so back() belongs to the
        // step being checked.
        const std::size_t before = m_heard.size();
        step.act();
        ASSERT_TRUE(HeardCount(before + 1)) << step.what;
        EXPECT_EQ(m_heard.back(), step.expected) << step.what;
    }
}

TEST_F(LockBuses, AStartWhileLockedIsTold)
{
    ASSERT_TRUE(StartLogind(kAlwaysC2));
    // Set before the watch exists, so no change signal can reach it; only a read of the property
    // at the start can tell that the session is locked.
    CallLogind(SessionPath("c2"), QStringLiteral("org.freedesktop.login1.Session"), "SetLockedHint", {true});
    Watch();
    ASSERT_TRUE(HeardCount(1));
    EXPECT_EQ(m_heard.front(), (Heard{LockEvent::Locked, LockSource::LockedHint}));
}

TEST_F(LockBuses, SignalsOfAnotherSessionAreNotHeard)
{
    ASSERT_TRUE(StartLogind(kAlwaysC2));
    QDBusMessage add =
        QDBusMessage::createMethodCall(kLogind, kManagerPath, kMock, QStringLiteral("AddSession"));
    // c9 has the same seat, user and active flag as c2, so only its id and object path set it
    // apart.
    add << QStringLiteral("c9") << QStringLiteral("seat0") << kUid << QStringLiteral("tester") << true;
    ASSERT_TRUE(Ok(m_system->call(add)));
    Watch();
    // Wait for the start state first, so that it takes index 0 and the next notice is index 1.
    ASSERT_TRUE(HeardCount(1));
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    CallLogind(SessionPath("c9"), session, "Lock");
    // Silence cannot be waited for, so a signal of the followed session is sent second as a
    // marker.
    CallLogind(SessionPath("c2"), session, "Unlock");
    ASSERT_TRUE(HeardCount(2));
    // The lock of c9 went first: had it been heard, it would be the second notice.
    EXPECT_EQ(m_heard.at(1), (Heard{LockEvent::Unlocked, LockSource::SessionSignal}));
}

// One row of the session search: what each source of a session id offers, and which session path
// must come out.
struct FallbackCase
{
    const char* name;
    QString getSession;       // logind's answer to GetSession
    std::string sessionId;    // what stands for XDG_SESSION_ID
    QString display;          // the user's display session id; empty: none ("/")
    std::string expectedPath; // the session followed; empty: none
};

void PrintTo(const FallbackCase& row, std::ostream* out)
{
    *out << row.name;
}

// LockBuses already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SessionFallbacks : public LockBuses, public ::testing::WithParamInterface<FallbackCase>
{};

TEST_P(SessionFallbacks, FindTheSessionToFollow)
{
    const FallbackCase& c = GetParam();
    ASSERT_TRUE(StartLogind(c.getSession));
    if (!c.display.isEmpty()) {
        // The user's Display is a (so) pair: gdbus's text form says it plainly.
        const std::string value = "<('" + c.display.toStdString() + "', objectpath '" +
                                  SessionPath(c.display).toStdString() + "')>";
        // Sets the property from outside before the watch starts. For c2 the value is <('c2',
        // objectpath '/org/freedesktop/login1/session/c2')>; the angle brackets mark the variant
        // that Properties.Set expects.
        ChildProcess gdbus = ChildProcess::Spawn(
            {"/usr/bin/gdbus", "call", "--address", m_systemBus.Address(), "--dest", "org.freedesktop.login1",
             "--object-path", "/org/freedesktop/login1/user/" + std::to_string(kUid), "--method",
             "org.freedesktop.DBus.Properties.Set", "org.freedesktop.login1.User", "Display", value},
            {.env = {}, .out = m_folder / "gdbus.out", .err = {}});
        // The property has to be in place before Watch starts the search, so the tool must have
        // ended, and ended well.
        ASSERT_EQ(gdbus.Wait().code, 0);
    }
    Watch(LockWatchOptions{.sessionId = c.sessionId, .uid = kUid});
    ASSERT_TRUE(PumpUntil([&] { return m_watch->SessionSearchDone(); }));
    EXPECT_EQ(m_watch->SessionPath(), c.expectedPath);

    // Whatever was found, sleep is heard from the manager.
    const std::size_t before = m_heard.size();
    // The sleep signal comes from logind's manager, so it must arrive even in the row where no
    // session was found. The count is relative because a session that was found may already have
    // reported its LockedHint.
    EmitOn(*m_system, kLogind, kManagerPath, kManager, "PrepareForSleep", "b", {true});
    ASSERT_TRUE(HeardCount(before + 1));
    EXPECT_EQ(m_heard.back(), (Heard{LockEvent::PreparingForSleep, LockSource::PrepareForSleep}));
}

// Fails for "auto" but turns any other id into its path, so "c2" gives
// /org/freedesktop/login1/session/c2. This leaves the session id from the options as the way to an
// answer.
const QString kOnlyById =
    QStringLiteral("if args[0] == 'auto': raise dbus.exceptions.DBusException('no session', "
                   "name='org.freedesktop.login1.NoSessionForPID')\n"
                   "ret = '/org/freedesktop/login1/session/' + args[0]");

// In DisplaySessionWhenTheIdIsUnknown, kNoSession refuses "auto" and c5 alike, so only the user's
// display session c2 is left. NoSessionAtAll offers nothing, and the search must still end, with
// an empty path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFallbacks,
    ::testing::Values(
        FallbackCase{"AutoFirst", kAlwaysC2, "c7", "c2", "/org/freedesktop/login1/session/c2"},
        FallbackCase{"SessionIdOutsideASession", kOnlyById, "c2", "", "/org/freedesktop/login1/session/c2"},
        FallbackCase{"DisplaySessionLast", kNoSession, "", "c2", "/org/freedesktop/login1/session/c2"},
        FallbackCase{"DisplaySessionWhenTheIdIsUnknown", kNoSession, "c5", "c2",
                     "/org/freedesktop/login1/session/c2"},
        FallbackCase{"NoSessionAtAll", kNoSession, "", "", ""}),
    [](const ::testing::TestParamInfo<FallbackCase>& row) { return std::string(row.param.name); });

// The parameter is a screensaver's bus name, from which the test derives the object path; the
// interface has the same name.
class ScreenSavers : public LockBuses, public ::testing::WithParamInterface<const char*>
{};

TEST_P(ScreenSavers, ActiveChangedLocksAndUnlocks)
{
    const QString name = QString::fromLatin1(GetParam());
    // Turns org.gnome.ScreenSaver into /org/gnome/ScreenSaver. The copy is needed because
    // replace() changes the string it is called on, and `name` is used again below.
    const QString path = QStringLiteral("/") + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
    ASSERT_TRUE(
        StartMock({"--session", name.toStdString(), path.toStdString(), name.toStdString()}, false, name));
    Watch();
    ASSERT_TRUE(PumpUntil([&] { return m_watch->SessionSearchDone(); })) << "no logind: the search ends";
    EmitOn(*m_session, name, path, name, "ActiveChanged", "b", {true});
    // No logind runs here, so there is no start state to report and the first notice has to be the
    // screensaver's.
    ASSERT_TRUE(HeardCount(1));
    EXPECT_EQ(m_heard.back(), (Heard{LockEvent::Locked, LockSource::ScreenSaver}));
    EmitOn(*m_session, name, path, name, "ActiveChanged", "b", {false});
    ASSERT_TRUE(HeardCount(2));
    EXPECT_EQ(m_heard.back(), (Heard{LockEvent::Unlocked, LockSource::ScreenSaver}));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenSavers,
                         ::testing::Values("org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                                           "org.cinnamon.ScreenSaver", "org.mate.ScreenSaver",
                                           "org.xfce.ScreenSaver"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so org.gnome.ScreenSaver becomes org_gnome_ScreenSaver.
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(ScreenLockWatchWithoutBuses, HearsNothingAndEndsItsSearch)
{
    testing::TestCoreApp();
    // No connection was registered under this name, so QtDBus gives an object that is not
    // connected.
    const QDBusConnection none(QStringLiteral("tarvelon-no-bus"));
    std::vector<LockEvent> heard;
    auto watch = WatchScreenLock(none, none, [&](LockEvent event, LockSource) { heard.push_back(event); });
    // Checked without pumping events: with no bus to ask, the search must be over by the time
    // WatchScreenLock returns.
    EXPECT_TRUE(watch->SessionSearchDone());
    EXPECT_EQ(watch->SessionPath(), "");
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace tarvelon::platform
