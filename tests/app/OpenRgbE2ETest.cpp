// The running program as an OpenRGB SDK server for a client nobody here
// wrote: the npm package openrgb-sdk, at its own protocol version 5 and forced
// to 3 and 0. tarvelonctl turns serving on and the program follows; the client
// lists the keyboard, sets every LED, then one, and switches modes; the virtual
// keyboard's colour memory holds what was sent. Skipped, with the reason, where
// node or the package is not installed (scripts/test installs the package).
#include "ProgramFixture.h"
#include "openrgb/KeyboardController.h"

#include <cctype>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

using namespace tarvelon::testing;

const fs::path kNpmFolder = TARVELON_NPM_DIR;
const fs::path kClientScript = fs::path(TARVELON_SOURCE_DIR) / "tests/app/openrgb/sdk-client.js";

class OpenRgbE2E : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (::testing::Test::IsSkipped() || HasFatalFailure())
            return;
        m_node = QStandardPaths::findExecutable("node");
        if (m_node.isEmpty())
            GTEST_SKIP() << "node is not installed (Debian package nodejs)";
        if (!fs::exists(kNpmFolder / "node_modules/openrgb-sdk/package.json"))
            GTEST_SKIP() << "the npm package openrgb-sdk is not installed in " << kNpmFolder
                         << " (scripts/test installs it)";
    }

    fs::path Tool() const { return fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl"; }

    struct ToolRun
    {
        int exit = -1000;
        std::string out;
        std::string err;
    };
    ToolRun RunProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        ToolRun run;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            return run;
        }
        run.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2000;
        run.out = p.readAllStandardOutput().toStdString();
        run.err = p.readAllStandardError().toStdString();
        return run;
    }
    ToolRun RunTool(const QStringList& arguments)
    {
        return RunProcess(QString::fromStdString(Tool().string()), arguments, m_env);
    }

    // One step of the npm client; its JSON line, or null with the failure recorded.
    QJsonObject Client(const QString& version, const QStringList& step)
    {
        QProcessEnvironment env = m_env;
        env.insert("NODE_PATH", QString::fromStdString((kNpmFolder / "node_modules").string()));
        const ToolRun run = RunProcess(
            m_node,
            QStringList{QString::fromStdString(kClientScript.string()), QString::number(m_port), version} +
                step,
            env);
        EXPECT_EQ(run.exit, 0) << step.join(' ').toStdString() << " at " << version.toStdString() << "\n"
                               << run.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    }

    // The keyboard's colour memory of a bank, as bytes.
    std::vector<uint8_t> Bank(int bank)
    {
        std::vector<uint8_t> bytes;
        std::string digits;
        for (char c : KeyboardCtl({"dump", "colours", QString::number(bank)}))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
        return bytes;
    }

    static uint32_t At(const std::vector<uint8_t>& bank, std::size_t led)
    {
        const auto at = static_cast<std::size_t>(tarvelon::openrgb::LedColourPosition(led)) * 3;
        if (at + 2 >= bank.size())
            return 0xFFFFFFFF;
        return (uint32_t{bank[at]} << 16) | (uint32_t{bank[at + 1]} << 8) | bank[at + 2];
    }

    // The bank whose every LED shows `colour`, waiting for the frame; -1 when none does.
    int BankShowing(uint32_t colour)
    {
        int found = -1;
        WaitFor([&] {
            for (int bank = 0; bank < 4; ++bank) {
                const std::vector<uint8_t> bytes = Bank(bank);
                bool all = true;
                for (std::size_t led = 0; led < tarvelon::openrgb::KeyboardLeds().size() && all; ++led)
                    all = At(bytes, led) == colour;
                if (all) {
                    found = bank;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static uint16_t FreePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    QString m_node;
    uint16_t m_port = 0;
};

TEST_F(OpenRgbE2E, NpmClientDrivesTheKeyboardAtProtocols5And3And0)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    ASSERT_TRUE(ConnectionSettled(program));

    // Off by default; tarvelonctl turns it on and the running program follows.
    EXPECT_NE(RunTool({"openrgb", "status"}).out.find("setting\toff\n"), std::string::npos);
    m_port = FreePort();
    ASSERT_NE(m_port, 0);
    const auto asked = std::chrono::steady_clock::now();
    const ToolRun on = RunTool({"openrgb", "on", "--port", QString::number(m_port)});
    ASSERT_EQ(on.exit, 0) << on.err;
    EXPECT_EQ(on.out, "serving on 127.0.0.1 and ::1 port " + std::to_string(m_port) + "\n") << on.err;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));

    const std::size_t ledA = [] {
        const auto leds = tarvelon::openrgb::KeyboardLeds();
        for (std::size_t i = 0; i < leds.size(); ++i)
            if (leds[i].name == "Key: A")
                return i;
        return leds.size();
    }();
    ASSERT_LT(ledA, tarvelon::openrgb::KeyboardLeds().size());

    const struct
    {
        const char* version;
        int protocol;
        uint32_t all;
        uint32_t one;
    } cases[] = {
        {"default", 5, 0xFF2000, 0x00FF40},
        {"3", 3, 0x2040FF, 0xFFFF00},
        {"0", 0, 0x10C060, 0x8000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const QJsonObject list = Client(c.version, {"list"});
        EXPECT_EQ(list["protocol"].toInt(), c.protocol);
        EXPECT_EQ(list["count"].toInt(), 1);
        EXPECT_EQ(list["name"].toString(), "Nivora-X1");
        EXPECT_EQ(list["type"].toInt(), 5);
        const QJsonArray leds = list["leds"].toArray();
        EXPECT_EQ(static_cast<std::size_t>(leds.size()), tarvelon::openrgb::KeyboardLeds().size());
        EXPECT_EQ(leds[0].toString(), "Key: Escape");
        EXPECT_EQ(leds[static_cast<qsizetype>(ledA)].toString(), "Key: A");
        const QJsonArray modes = list["modes"].toArray();
        ASSERT_GE(modes.size(), 2);
        EXPECT_EQ(modes[0].toString(), "Direct");

        // Every LED, then one: the keyboard's colour memory holds them.
        const QString all = QString::asprintf("%06X", c.all);
        const QJsonObject allSet = Client(c.version, {"all", all});
        EXPECT_EQ(allSet["activeMode"].toString(), "Direct");
        const int bank = BankShowing(c.all);
        ASSERT_GE(bank, 0) << "no bank shows " << all.toStdString();
        EXPECT_NE(RunTool({"openrgb", "status"}).out.find("lighting\tdriven by a client\n"),
                  std::string::npos);

        Client(c.version, {"one", QString::number(ledA), QString::asprintf("%06X", c.one)});
        EXPECT_TRUE(WaitFor([&] { return At(Bank(bank), ledA) == c.one; }))
            << std::hex << At(Bank(bank), ledA);
        EXPECT_EQ(At(Bank(bank), 0), c.all) << "Escape keeps the colour of every LED";

        // An effect: Direct ends, and the keyboard's record takes the mode.
        const QString effect = modes[1].toString();
        const QJsonObject switched = Client(c.version, {"mode", effect});
        EXPECT_EQ(switched["activeMode"].toString(), effect);
        EXPECT_TRUE(WaitFor([&] {
            return RunTool({"openrgb", "status"}).out.find("lighting\tthe user's own\n") != std::string::npos;
        }));
    }

    // Off: the program stops serving.
    const ToolRun off = RunTool({"openrgb", "off"});
    EXPECT_EQ(off.exit, 0) << off.err;
    EXPECT_EQ(off.out, "not serving\n");
    QTcpServer probe;
    EXPECT_TRUE(WaitFor([&] { return probe.listen(QHostAddress::LocalHost, m_port); }));
}

// A client's colours are a loan: the user's choice from another program, and
// the program's end, put the user's own colours and mode back on the keyboard.
TEST_F(OpenRgbE2E, UsersChoiceAndTheProgramsEndTakeTheLightingBack)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    ASSERT_TRUE(ConnectionSettled(program));
    m_port = FreePort();
    ASSERT_EQ(RunTool({"openrgb", "on", "--port", QString::number(m_port)}).exit, 0);
    const std::string lightingBefore = RunTool({"lighting", "--json"}).out;
    ASSERT_FALSE(lightingBefore.empty());

    for (const char* ending : {"tarvelonctl", "program end"}) {
        SCOPED_TRACE(ending);
        const uint32_t sent = 0x123456;
        Client("default", {"all", "123456"});
        const int bank = BankShowing(sent);
        ASSERT_GE(bank, 0);
        if (std::string_view(ending) == "tarvelonctl") {
            // Any lighting change from another program is the user's choice.
            ASSERT_EQ(RunTool({"lighting", "set", "brightness=3"}).exit, 0);
            EXPECT_TRUE(WaitFor([&] {
                return RunTool({"openrgb", "status"}).out.find("lighting\tthe user's own\n") !=
                       std::string::npos;
            }));
        } else {
            EXPECT_EQ(Finish(Start({"/Kill"})), 0);
            EXPECT_EQ(Finish(program), 0);
            // The mode the slot had before the client came is back.
            EXPECT_EQ(RunTool({"lighting", "--json"}).out, lightingBefore);
        }
        EXPECT_TRUE(WaitFor([&] { return At(Bank(bank), 0) != sent; })) << "the client's colour stayed";
        if (std::string_view(ending) == "tarvelonctl") {
            // The next round starts from the lighting the user now has.
            ASSERT_EQ(RunTool({"lighting", "set", "brightness=4"}).exit, 0);
        }
    }
}

} // namespace
