// The real program as a screen reader meets it: on a virtual X display of its
// own, with a private session bus and its accessibility bus, every window the
// program opens (the main window with the lighting panel, the key editor on
// each page, the profile manager, the update dialog, a message box) is walked
// through AT-SPI, in English and in Chinese. Every control that takes the
// focus or can be clicked has a name and a role; a remapped key is named by
// its key and says its assignment; a toggle says it is checked.
#include "DisplayFixture.h"
#include "ids/CompositeIds.h"
#include "ids/MainWindowIds.h"
#include "ids/ProfileDialogIds.h"
#include "ids/UpdateDialogIds.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::testing {
namespace {

namespace ids = tarvelon::ids;

constexpr int kKeyA = ids::GridButtonOfKey(0x01E);
// The position of "Firmware update" in the button menu.
constexpr int kMenuUpdate = 3;

struct LanguageCase
{
    const char* name;
    const char* locale;
    const char* reportRate; // the name of the first report-rate button
    const char* lighting;   // the name of the lighting switch
    const char* brightness; // the name of the brightness slider
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

// One showing object of the walk.
struct Seen
{
    QString role;
    QString name;
    QString description;
    QStringList states;
};

class AccessibleTreeE2E : public DisplayFixture, public ::testing::WithParamInterface<LanguageCase>
{
protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/libexec/at-spi-bus-launcher") ||
            std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0)
            GTEST_SKIP() << "needs dbus, at-spi2-core and python3-pyatspi";
        DisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The message box is a real one, for the screen reader to read.
        m_env.remove("TARVELON_PROMPT_LOG");
        m_env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        m_env.insert("LANG", GetParam().locale);
        m_env.insert("LC_ALL", GetParam().locale);
        ASSERT_TRUE(StartSessionBus());
    }

    QProcess* StartShown()
    {
        QProcess* program = Start({});
        EXPECT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }, 30s));
        return program;
    }

    // Walks the program's windows; every offender fails the test with what the walk printed.
    std::vector<Seen> Walk(QProcess* program, const std::string& what)
    {
        const fs::path out = m_root / "walk.json";
        QProcess walk;
        walk.setProcessEnvironment(m_env);
        walk.setProcessChannelMode(QProcess::MergedChannels);
        walk.start("/usr/bin/python3",
                   {QStringLiteral(TARVELON_SOURCE_DIR "/tests/a11y/walk_tree.py"),
                    QString::number(program->processId()), QString::fromStdString(out.string())});
        EXPECT_TRUE(walk.waitForFinished(60000)) << what;
        const std::string printed = walk.readAll().toStdString();
        EXPECT_EQ(walk.exitCode(), 0) << what << ":\n" << printed;
        std::vector<Seen> seen;
        QFile file(QString::fromStdString(out.string()));
        if (!file.open(QIODevice::ReadOnly))
            return seen;
        for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject o = value.toObject();
            Seen s{o["role"].toString(), o["name"].toString(), o["description"].toString(), {}};
            for (const QJsonValue& state : o["states"].toArray())
                s.states << state.toString();
            seen.push_back(std::move(s));
        }
        return seen;
    }

    static const Seen* Find(const std::vector<Seen>& seen, const QString& role, const QString& name)
    {
        for (const Seen& s : seen)
            if (s.role == role && s.name == name)
                return &s;
        return nullptr;
    }

    // Waits until the walk shows the object: the program tells the bus of changes on its own time.
    std::vector<Seen> WalkUntil(QProcess* program, const std::string& what,
                                const std::function<bool(const std::vector<Seen>&)>& shows)
    {
        std::vector<Seen> seen;
        WaitFor([&] {
            seen = Walk(program, what);
            return shows(seen);
        });
        return seen;
    }

    // Moves the pointer to the centre of the control of `dialog` (a query range).
    void PointAt(QProcess* program, int control, int64_t dialog)
    {
        const std::optional<int64_t> centre = Query(program, dialog + control);
        ASSERT_TRUE(centre && *centre > 0) << control;
        XDoTool({"mousemove", QString::number(*centre >> 16), QString::number(*centre & 0xFFFF)});
    }

    void OpenEditorPage(QProcess* program, int page)
    {
        Click(program, page, kQueryKeyEditorControlCentre);
        ASSERT_TRUE(RoundTrip(program));
    }
};

TEST_P(AccessibleTreeE2E, EveryControlOfEveryWindowHasANameAndARole)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = StartShown();
    ASSERT_TRUE(ConnectionSettled(program));

    // Which window is the main window, to tell the key editor's apart.
    ASSERT_NO_FATAL_FAILURE(PointAt(program, ids::ID_APPLY, kQueryControlCentre));
    unsigned long mainWindow = 0;
    ASSERT_TRUE(WaitFor([&] { return (mainWindow = WindowUnderPointer()) != 0; }));

    // The main window with the lighting panel as the keyboard has it.
    std::vector<Seen> main = Walk(program, "main window");
    const Seen* rate = Find(main, "check box", QString::fromUtf8(GetParam().reportRate));
    ASSERT_NE(rate, nullptr) << "the first report rate is a toggle";
    EXPECT_TRUE(rate->states.contains("checked")) << "the keyboard starts at the first report rate";
    const Seen* lighting = Find(main, "check box", QString::fromUtf8(GetParam().lighting));
    ASSERT_NE(lighting, nullptr) << "the lighting switch is a toggle named in the program's language";
    EXPECT_FALSE(lighting->states.contains("checked")) << "per-key mode starts off";
    // The key editor on each of its pages; the key page takes B for A.
    Click(program, kKeyA);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 1; }, 30s));
    for (int page : {ids::composite::kPageMacro, ids::composite::kPageMedia, ids::composite::kPageFunction}) {
        ASSERT_NO_FATAL_FAILURE(OpenEditorPage(program, page));
        Walk(program, "key editor page " + std::to_string(page));
    }
    ASSERT_NO_FATAL_FAILURE(OpenEditorPage(program, ids::composite::kPageKey));
    Walk(program, "key editor key page");
    ASSERT_NO_FATAL_FAILURE(PointAt(program, ids::composite::kKeyName, kQueryKeyEditorControlCentre));
    // Without a window manager the key goes to the window under the pointer.
    ASSERT_TRUE(WaitFor([&] {
        const unsigned long window = WindowUnderPointer();
        return window != 0 && window != mainWindow;
    }));
    XDoTool({"key", "b"});
    Click(program, ids::composite::kOk, kQueryKeyEditorControlCentre);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 0; }, 30s));
    main = WalkUntil(program, "main window after the remap", [](const std::vector<Seen>& seen) {
        const Seen* a = Find(seen, "push button", "A");
        return a && a->description.contains(QLatin1String(" B)"));
    });
    const Seen* keyA = Find(main, "push button", "A");
    ASSERT_NE(keyA, nullptr) << "key A is named by its key";
    EXPECT_TRUE(keyA->description.contains(QLatin1String(" B)")))
        << "its description says what it sends: " << keyA->description.toStdString();

    // Applied, so that the lighting switch asks nothing.
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 1; }));
    Click(program, ids::ID_APPLY);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 0; }, 30s));

    // The panel in per-key mode: the mode list, the sliders and the colour controls
    // (a key click paints from now on, so this comes after the key editor).
    Click(program, ids::kLightingSwitch);
    ASSERT_TRUE(RoundTrip(program));
    const std::vector<Seen> panel =
        WalkUntil(program, "lighting panel in per-key mode", [&](const std::vector<Seen>& seen) {
            const Seen* on = Find(seen, "check box", QString::fromUtf8(GetParam().lighting));
            return on && on->states.contains("checked");
        });
    EXPECT_NE(Find(panel, "slider", QString::fromUtf8(GetParam().brightness)), nullptr)
        << "the brightness slider is a slider named by its label";

    // The profile manager.
    Click(program, ids::ID_PROFILE_MANAGER);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryProfileManagerOpen) == 1; }, 30s));
    Walk(program, "profile manager");
    Click(program, ids::ID_PROFILE_CANCEL, kQueryProfileControlCentre);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryProfileManagerOpen) == 0; }, 30s));

    // The update dialog, from the button menu.
    Click(program, ids::ID_BUTTON_MENU);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryPopupOpen) == 1; }));
    for (int i = 0; i < kMenuUpdate; ++i)
        XDoTool({"key", "Down"});
    XDoTool({"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryUpdateDialogOpen) == 1; }, 30s));
    Walk(program, "update dialog");
    Click(program, ids::ID_UPDATE_CANCEL, kQueryUpdateControlCentre);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryUpdateDialogOpen) == 0; }, 30s));

    // A message box: the question before a profile is reset.
    Click(program, ids::ID_PROFILE_DEFAULT);
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryMessageBox) == 2; }, 30s));
    Walk(program, "message box");
}

const LanguageCase kLanguages[] = {
    {"English", "en_US.UTF-8", "125 Hz", "Lighting", "Brightness"},
    {"Chinese", "zh_CN.UTF-8", "125 Hz", "灯光", "亮度"},
};

INSTANTIATE_TEST_SUITE_P(Languages, AccessibleTreeE2E, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& param) {
                             return param.param.name;
                         });

} // namespace
} // namespace tarvelon::testing
