// The real program on tarvelon-vkbd under private system and session buses,
// with python3-dbusmock's logind: lock, a lock told twice, unlock, sleep and
// resume, a kill while dimmed, a start while locked, and tarvelonctl's lights
// requests each leave the keyboard's brightness as they should.
#include "PrivateBus.h"
#include "ProgramFixture.h"

#include <cctype>

namespace {

using namespace tarvelon::testing;

// The session's object path, which must stay in step with the id "c2" given to AddSession and with
// the path that the mocked GetSession returns in SetUp().
const std::string kSession = "/org/freedesktop/login1/session/c2";
const std::string kSessionInterface = "org.freedesktop.login1.Session";
// One hex byte per slot, joined in the order Brightness() reads them: 01 for all three slots gives
// "010101".
const std::string kDimmed = "010101";
const std::string kBright = "040404"; // a fresh keyboard's slots

class ScreenLockE2E : public ProgramFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because it creates m_root and fills m_env, which the lines
        // below use. A skip here still leads to TearDown(), so the folder and the bus process are
        // cleared up.
        ProgramFixture::SetUp();
        if (!DbusMockAvailable())
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        ASSERT_TRUE(m_systemBus.Start(m_root / "buses", "system"));
        // Launch() copies m_env into the process it starts, so the address has to be set before
        // the keyboard and the program are started. A later change would not reach them.
        m_env.insert("DBUS_SYSTEM_BUS_ADDRESS", QString::fromStdString(m_systemBus.Address()));
        m_logind = ChildProcess::Spawn({kSystemPython, "-m", "dbusmock", "--template", "logind"},
                                       {.env = {{"DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.Address()}},
                                        .out = m_root / "logind.out",
                                        .err = {}});
        // The mock needs time to claim its name. NameHasOwner is asked of the bus itself, so it
        // can be answered before logind is there, and gdbus prints a true result as "(true,)" with
        // a newline.
        ASSERT_TRUE(WaitFor([&] {
            return Bus("/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                       {"org.freedesktop.login1"}, "org.freedesktop.DBus") == "(true,)\n";
        }));
        // logind emits on the session's own path, never on .../auto: GetSession names it.
        Logind("/org/freedesktop/login1", "org.freedesktop.DBus.Mock.AddSession",
               {"c2", "seat0", "4242", "tester", "true"});
        Logind("/org/freedesktop/login1", "org.freedesktop.DBus.Mock.AddMethod",
               {"org.freedesktop.login1.Manager", "GetSession", "s", "o",
                "\"ret = '/org/freedesktop/login1/session/c2'\""});
        ASSERT_TRUE(StartKeyboard());
    }

    // A method call on the private system bus; gdbus's output.
    std::string Bus(const std::string& path, const std::string& method, const QStringList& args,
                    const std::string& destination)
    {
        QStringList arguments{"call",
                              "--address",
                              QString::fromStdString(m_systemBus.Address()),
                              "--dest",
                              QString::fromStdString(destination),
                              "--object-path",
                              QString::fromStdString(path),
                              "--method",
                              QString::fromStdString(method)};
        arguments += args;
        return Run("/usr/bin/gdbus", arguments);
    }
    std::string Logind(const std::string& path, const std::string& method, const QStringList& args = {})
    {
        return Bus(path, method, args, "org.freedesktop.login1");
    }
    void SetLockedHint(bool locked)
    {
        Logind(kSession, kSessionInterface + ".SetLockedHint", {locked ? "true" : "false"});
    }
    void PrepareForSleep(bool start)
    {
        // gdbus parses the last argument as an array holding one boxed boolean, the single "b"
        // argument of the signal.
        Logind("/org/freedesktop/login1", "org.freedesktop.DBus.Mock.EmitSignal",
               {"org.freedesktop.login1.Manager", "PrepareForSleep", "b", start ? "[<true>]" : "[<false>]"});
    }

    // The brightness byte of the three slots, as hex.
    std::string Brightness()
    {
        // Only hex digits are kept, two per byte, so byte n starts at digit 2 * n. The brightness
        // bytes are 1, 43 and 85, one every 42 bytes, and reading the last takes 86 bytes or 172
        // digits. A shorter dump gives an empty string, which equals neither constant, so Holds()
        // keeps asking.
        std::string hex;
        for (char c : KeyboardCtl({"dump", "params"}))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (hex.size() < 2 * 86)
            return {};
        return hex.substr(2 * 1, 2) + hex.substr(2 * 43, 2) + hex.substr(2 * 85, 2);
    }
    bool Holds(const std::string& expected)
    {
        return WaitFor([&] { return Brightness() == expected; }, std::chrono::seconds(10),
                       std::chrono::milliseconds(100));
    }

    QProcess* StartSettled()
    {
        // A program that does not settle is recorded as a failure, but the test goes on with the
        // returned process.
        QProcess* program = Start({"/Start"});
        EXPECT_TRUE(ConnectionSettled(program));
        return program;
    }

    std::string Tarvelonctl(const QStringList& arguments)
    {
        return Run(QString::fromStdString((fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl").string()),
                   arguments);
    }

    // Members are destroyed in reverse order, so m_logind goes before the bus it is connected to,
    // and both go after TearDown() has killed the programs.
    PrivateBus m_systemBus;
    ChildProcess m_logind;
};

TEST_F(ScreenLockE2E, ALockToldTwiceDimsOnceAndTheUnlockBringsTheLightingBack)
{
    QProcess* program = StartSettled();
    ASSERT_EQ(Brightness(), kBright);
    SetLockedHint(true);
    EXPECT_TRUE(Holds(kDimmed));
    // Holds() would prove nothing after this call, since the dimmed value is already there. The
    // round trip lets calls already posted to the program's loop run, and then the brightness is
    // read once.
    Logind(kSession, kSessionInterface + ".Lock"); // the same lock from a second source
    ASSERT_TRUE(RoundTrip(program));
    EXPECT_EQ(Brightness(), kDimmed);
    SetLockedHint(false);
    EXPECT_TRUE(Holds(kBright));
    Logind(kSession, kSessionInterface + ".Unlock"); // an unlock with no lock before it
    ASSERT_TRUE(RoundTrip(program));
    EXPECT_EQ(Brightness(), kBright);
}

TEST_F(ScreenLockE2E, SleepDimsAndResumeRestores)
{
    StartSettled();
    PrepareForSleep(true);
    EXPECT_TRUE(Holds(kDimmed));
    PrepareForSleep(false);
    EXPECT_TRUE(Holds(kBright));
}

TEST_F(ScreenLockE2E, AKillWhileDimmedIsUndoneAtTheNextStart)
{
    QProcess* program = StartSettled();
    SetLockedHint(true);
    ASSERT_TRUE(Holds(kDimmed));
    // A killed process cannot run any cleanup, so the dim stays in the keyboard, which is a
    // process of its own and lives on.
    program->kill();
    program->waitForFinished(5000);
    // The hint has to be cleared before the next start. Otherwise that start would find the
    // session locked and dim, as in AStartWhileLockedDims, and the restore could not be seen.
    SetLockedHint(false); // nobody hears it
    EXPECT_EQ(Brightness(), kDimmed);
    StartSettled();
    EXPECT_TRUE(Holds(kBright));
}

TEST_F(ScreenLockE2E, AStartWhileLockedDims)
{
    // The lock comes before the program exists, so its change signal is missed and the program has
    // to find out the state at startup.
    SetLockedHint(true);
    StartSettled();
    EXPECT_TRUE(Holds(kDimmed));
    SetLockedHint(false);
    EXPECT_TRUE(Holds(kBright));
}

TEST_F(ScreenLockE2E, TarvelonctlSuspendAndResumeReachTheProgram)
{
    StartSettled();
    Tarvelonctl({"lights", "suspend"});
    EXPECT_TRUE(Holds(kDimmed));
    // The window's view of the lighting is the user's, not the dim.
    EXPECT_NE(Tarvelonctl({"lighting", "--json"}).find("\"brightness\": 4"), std::string::npos);
    Tarvelonctl({"lights", "resume"});
    EXPECT_TRUE(Holds(kBright));
}

} // namespace
