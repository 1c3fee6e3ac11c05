// The real program as a native Wayland client under sway's headless backend,
// against the virtual keyboard: the key editor opens beside the clicked key
// and what is captured there reaches the keyboard at Apply.
#include "HexBytes.h"
#include "ProgramFixture.h"
#include "ids/MainWindowIds.h"

#include <array>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tarvelon::testing {
namespace {

// Main window.
constexpr int kApply = tarvelon::ids::ID_APPLY;
constexpr int kKeyA = tarvelon::ids::GridButtonOfKey(0x01E);
// Key editor.
constexpr int kEditorOk = 1;
// The evdev code of B, and what B sends on the keyboard.
constexpr int kEvdevB = 48;
constexpr uint8_t kUsageA = 0x04;
constexpr uint8_t kUsageB = 0x05;
// The output of the headless compositor.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;

class SwayE2E : public ProgramFixture
{
protected:
    void SetUp() override
    {
        if (::geteuid() == 0)
            GTEST_SKIP() << "sway does not run as root: run through run-as-desktop-user.sh";
        for (const char* tool : {"sway", "swaymsg", "grim"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << "needs " << tool;
        ProgramFixture::SetUp();
        ASSERT_TRUE(StartSway());
        // The devices exist before the program connects: it has a pointer and a keyboard from the start.
        m_input = Launch(TARVELON_VIRTUAL_INPUT, {});
        ASSERT_TRUE(WaitFor([&] { return ReadInput().contains("ready"); })) << "no virtual input";
    }

    bool StartSway()
    {
        const fs::path config = m_root / "sway.conf";
        std::ofstream(config) << "output HEADLESS-1 resolution " << kScreenWidth << "x" << kScreenHeight
                              << "\n"
                              << "default_border none\n";
        m_env.insert("WLR_BACKENDS", "headless");
        m_env.insert("WLR_RENDERER", "pixman");
        m_env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        m_env.remove("DISPLAY");
        m_env.remove("WAYLAND_DISPLAY");
        Launch("/usr/bin/sway", {"-c", QString::fromStdString(config.string())});
        const fs::path runtime = m_root / "runtime";
        fs::path ipc;
        const bool ready = WaitFor([&] {
            std::error_code ec;
            bool display = false;
            for (const auto& entry : fs::directory_iterator(runtime, ec)) {
                const std::string name = entry.path().filename().string();
                display = display || (name.starts_with("wayland-") && !name.ends_with(".lock"));
                if (name.starts_with("sway-ipc."))
                    ipc = entry.path();
            }
            return display && !ipc.empty();
        });
        m_env.insert("WAYLAND_DISPLAY", "wayland-1");
        Set("SWAYSOCK", ipc);
        m_env.insert("QT_QPA_PLATFORM", "wayland");
        return ready;
    }

    QByteArray ReadInput()
    {
        m_input->waitForReadyRead(100);
        m_inputText += m_input->readAllStandardOutput();
        return m_inputText;
    }

    // One command to the virtual pointer and keyboard; returns once the compositor took it.
    void Input(const std::string& command)
    {
        const auto answers = ReadInput().count("ok");
        m_input->write((command + "\n").c_str());
        ASSERT_TRUE(WaitFor([&] { return ReadInput().count("ok") > answers; })) << command;
    }

    // The top-left corner of the program's window in the compositor's layout.
    std::array<int, 2> WindowOrigin()
    {
        QProcess swaymsg;
        swaymsg.setProcessEnvironment(m_env);
        swaymsg.start("swaymsg", {"-t", "get_tree"});
        swaymsg.waitForFinished(10000);
        std::array<int, 2> origin{-1, -1};
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (origin[0] < 0 && node.value("app_id").toString() == QStringLiteral(TARVELON_APP_ID)) {
                const QJsonObject rect = node.value("rect").toObject();
                origin = {rect.value("x").toInt(), rect.value("y").toInt()};
            }
            for (const char* key : {"nodes", "floating_nodes"})
                for (const QJsonValue& child : node.value(key).toArray())
                    walk(child.toObject());
        };
        walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
        return origin;
    }

    // A real click on a control: `dialog` is the query range of the main window or the key editor.
    // Qt knows no place of its own window on Wayland and counts from the window's corner.
    void Click(QProcess* program, int control, int64_t dialog = kQueryControlCentre)
    {
        const std::optional<int64_t> centre = Query(program, dialog + control);
        ASSERT_TRUE(centre && *centre > 0) << control;
        const std::array<int, 2> origin = WindowOrigin();
        ASSERT_GE(origin[0], 0) << "the window is not in the compositor's tree";
        Input("click " + std::to_string(origin[0] + (*centre >> 16)) + " " +
              std::to_string(origin[1] + (*centre & 0xFFFF)) + " " + std::to_string(kScreenWidth) + " " +
              std::to_string(kScreenHeight));
    }

    // A picture of the screen for people to look at: kept in $TARVELON_SCREENSHOTS when that
    // names a folder, else with the test's other files.
    void Screenshot(const std::string& name)
    {
        QProcess grim;
        grim.setProcessEnvironment(m_env);
        const char* folder = std::getenv("TARVELON_SCREENSHOTS");
        const fs::path file = (folder != nullptr && *folder != '\0' ? fs::path(folder) : m_root) /
                              ("tarvelon-sway-" + name + ".png");
        grim.start("grim", {QString::fromStdString(file.string())});
        grim.waitForFinished(10000);
        std::cerr << "screenshot: " << file << "\n";
    }

    std::string AutoSwitch(const QStringList& arguments)
    {
        return Run(QString::fromStdString((fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl").string()),
                   QStringList{"autoswitch"} + arguments);
    }

    bool Mapped(const QString& appId)
    {
        return Run("swaymsg", {"-t", "get_tree"}).find("\"app_id\": \"" + appId.toStdString() + "\"") !=
               std::string::npos;
    }

    int KeyboardSlot()
    {
        const std::vector<uint8_t> info = HexBytes(KeyboardCtl({"dump", "info"}));
        return info.size() > 10 ? info[10] : -1;
    }

    QProcess* m_input = nullptr;
    QByteArray m_inputText;
};

TEST_F(SwayE2E, TheKeyEditorOpensBesideItsKeyAndItsKeyReachesTheKeyboard)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }, 30s));
    ASSERT_TRUE(WaitFor([&] { return WindowOrigin()[0] >= 0; })) << "the window never mapped";

    Click(program, kKeyA);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 1; }, 30s));
    // Right of the key and below it, as where a window can be placed: the popup is placed
    // by the compositor at the offset the program asks, relative to the main window.
    const std::optional<int64_t> offset = Query(program, kQueryKeyEditorOffset);
    ASSERT_TRUE(offset && *offset > 0);
    const int dx = static_cast<int>((*offset >> 16) - 0x8000);
    const int dy = static_cast<int>((*offset & 0xFFFF) - 0x8000);
    // The editor's corner is the key's bottom-right corner: one key's width and height
    // from the key's own corner (a key is some 30-40 pixels).
    EXPECT_GT(dx, 0);
    EXPECT_GT(dy, 0);
    EXPECT_LT(dx, 120);
    EXPECT_LT(dy, 120);

    Screenshot("key-editor");

    // The keyboard belongs to the main window's surface; the editor takes its keys. The click
    // on OK lands only where the editor really is: beside the key, counted from the main window.
    Input("key " + std::to_string(kEvdevB));
    Click(program, kEditorOk, kQueryKeyEditorControlCentre);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 0; }, 30s));
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 1; })) << "B was not captured";
    Click(program, kApply);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 0; }, 30s));

    // A's place in slot 0 of the keyboard's key map now sends B.
    const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
    const std::vector<uint8_t> map = HexBytes(KeyboardCtl({"dump", "keymap", "0"}));
    std::size_t a = std::string::npos;
    for (std::size_t p = 0; p + 2 < factory.size() && a == std::string::npos; p += 3)
        if (factory[p] == 0x02 && factory[p + 1] == 0x02 && factory[p + 2] == kUsageA)
            a = p;
    ASSERT_NE(a, std::string::npos);
    ASSERT_GT(map.size(), a + 2);
    EXPECT_EQ(map[a + 2], kUsageB);

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
} // namespace tarvelon::testing

namespace tarvelon::testing {
namespace {

// Two native Wayland windows of different app ids: the slot follows the one in front, by
// its rule and by the slot for every other application.
TEST_F(SwayE2E, TheKeyboardFollowsNativeWaylandWindows)
{
    if (QStandardPaths::findExecutable("foot").isEmpty())
        GTEST_SKIP() << "needs foot";
    ASSERT_TRUE(StartKeyboard());
    for (const QStringList& edit :
         {QStringList{"add", "alpha", "1"}, QStringList{"default", "2"}, QStringList{"on"}})
        AutoSwitch(edit);
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }, 30s));
    ASSERT_EQ(KeyboardSlot(), 0);
    // foot wants a UTF-8 locale, and C.UTF-8 is always there.
    const QProcessEnvironment programEnv = m_env;
    m_env.insert("LANG", "C.UTF-8");
    m_env.insert("LC_ALL", "C.UTF-8");
    for (const char* appId : {"alpha", "beta"}) {
        Launch("foot", {QStringLiteral("--app-id=%1").arg(appId), "sleep", "600"});
        ASSERT_TRUE(WaitFor([&] { return Mapped(appId); }, 30s)) << appId;
    }
    m_env = programEnv;
    // A new window comes to the front: beta, which no rule names.
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; })) << "the slot for every other application";
    Run("swaymsg", {"[app_id=\"alpha\"] focus"});
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 1; })) << "alpha's rule";
    Run("swaymsg", {"[app_id=\"beta\"] focus"});
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 2; }));
    EXPECT_TRUE(Prompts().empty()) << Prompts();

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
} // namespace tarvelon::testing

namespace tarvelon::testing {
namespace {

// KWin's part played by a stand-in on a private session bus: the program loads its script,
// and the activations the stand-in reports through it move the slot by window class, by
// executable (from the process KWin names) and by the slot for every other application.
TEST_F(SwayE2E, TheKeyboardFollowsWhatAKWinScriptReports)
{
    ASSERT_TRUE(StartSessionBus());
    QProcess* kwin =
        Launch("/usr/bin/python3", {QStringLiteral(TARVELON_SOURCE_DIR "/tests/wayland/kwin_scripting.py")});
    QByteArray said;
    const auto saidSoFar = [&] {
        kwin->waitForReadyRead(100);
        said += kwin->readAllStandardOutput();
        return said;
    };
    ASSERT_TRUE(WaitFor([&] { return saidSoFar().contains("ready"); }));

    ASSERT_TRUE(StartKeyboard());
    QProcess* other = Launch("/usr/bin/sleep", {"600"});
    for (const QStringList& edit : {QStringList{"add", "kcalc", "1"}, QStringList{"add", "sleep", "0"},
                                    QStringList{"default", "2"}, QStringList{"on"}})
        AutoSwitch(edit);
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }, 30s));
    ASSERT_TRUE(WaitFor([&] { return saidSoFar().contains("running"); })) << "the script never ran";

    const struct
    {
        std::string report;
        int slot;
    } steps[] = {
        {"activate kcalc kcalc 0", 1},
        {"activate konsole konsole 0", 2},
        {"activate whatever whatever " + std::to_string(other->processId()), 0},
        {"activate kcalc kcalc 0", 1},
    };
    for (const auto& step : steps) {
        const auto sent = saidSoFar().count("sent");
        kwin->write((step.report + "\n").c_str());
        ASSERT_TRUE(WaitFor([&] { return saidSoFar().count("sent") > sent; })) << step.report;
        EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == step.slot; })) << step.report;
    }

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
} // namespace tarvelon::testing
