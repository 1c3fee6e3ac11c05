// The automatic switching dialog on its shipped skin, driven by control id:
// what it shows, and that OK writes the rules while Cancel drops the edits.
#include "ui/main/AutoSwitchDialog.h"

#include "TestApp.h"
#include "language/Language.h"
#include "platform/RegistryStore.h"
#include "skin/PngButton.h"
#include "uikit/AccessibleControls.h"
#include "uikit/ReportCtrl.h"

#include <cstdlib>
#include <filesystem>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tarvelon::ui {
namespace {

namespace fs = std::filesystem;
using Dlg = CAutoSwitchDlg;

using testing::TestApp;

// The session as far as the dialog goes: nothing is switched while it is open.
class IdlePort final : public session::SlotPort
{
public:
    // The fixed answers describe a session with slot 0 active, no keyboard and a constant need to
    // wait; Switch does nothing, so a request would leave no trace.
    int ActiveSlot() const override { return 0; }
    bool KeyboardPresent() const override { return false; }
    bool MustWait() const override { return true; }
    void Switch(int) override {}
};

class AutoSwitchDialogTest : public ::testing::Test
{
protected:
    // Runs before the first fixture is constructed, since Qt needs its application object before
    // any widget is made.
    static void SetUpTestSuite() { TestApp(); }

    AutoSwitchDialogTest()
    {
        // Every test starts from one stored rule, tuxracer to slot 2, with switching on. Of the
        // two open windows, one belongs to a program that already has a rule and one does not.
        rules.Add("tuxracer", 2);
        rules.SetEnabled(true);
        focus.open = {{platform::FocusedWindow::Kind::Application, 7, "xterm", "xterm", "XTerm"},
                      {platform::FocusedWindow::Kind::Application, 8, "tuxracer", "", ""}};
    }

    // Replaces the fixture's AutoSwitch, then builds the dialog on it. Call it once per test: a
    // second call destroys the object the first dialog was given. The source may be null, which
    // stands for a desktop where the focus cannot be followed.
    std::unique_ptr<Dlg> Open(platform::FocusSource* source)
    {
        autoSwitch = std::make_unique<session::AutoSwitch>(rules, source, port, *timer);
        auto dialog = std::make_unique<Dlg>(*autoSwitch, language, fs::path(TARVELON_PROGRAM_DIR) / "Skins");
        dialog->show();
        return dialog;
    }

    template <typename W>
    static W* Get(Dlg& dialog, int id)
    {
        // A wrong id or widget type gives null. EXPECT is used because ASSERT cannot stand in a
        // function that returns a value; the message names the id.
        auto* widget = qobject_cast<W*>(dialog.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }

    static void Click(Dlg& dialog, int id) { Get<skin::CPngButton>(dialog, id)->click(); }

    static fs::path FreshFile()
    {
        // The number rises with each fixture, giving run1, run2 and so on, so rules saved by one
        // test are not read by the next.
        static int run = 0;
        return fs::path(std::getenv("XDG_CONFIG_HOME")) / ("run" + std::to_string(++run)) / "registry.reg";
    }

    // The order of these members matters: language and rules are built on registry, and autoSwitch
    // comes last so that it is destroyed before the rules, focus source, port and timer it was
    // given.
    platform::RegistryStore registry{FreshFile()};
    // The callback answers 0x0409 whatever the machine's locale is.
    language::Language language{TARVELON_PROGRAM_DIR, registry, [] { return uint16_t{0x0409}; }};
    session::AutoSwitchRules rules{registry};
    platform::ScriptedFocusSource focus;
    IdlePort port;
    std::unique_ptr<session::SettleTimer> timer = session::MakeQtSettleTimer();
    std::unique_ptr<session::AutoSwitch> autoSwitch;
};

TEST_F(AutoSwitchDialogTest, ShowsTheRulesAndOkWritesTheEdits)
{
    std::unique_ptr<Dlg> dialog = Open(&focus);
    auto* list = Get<uikit::CReportCtrl>(*dialog, Dlg::ID_AUTOSWITCH_LIST);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->ItemText(0, 0), "tuxracer");
    EXPECT_EQ(list->ItemText(0, 1), "3"); // slot 2 is the third profile
    EXPECT_TRUE(Get<QCheckBox>(*dialog, Dlg::ID_AUTOSWITCH_ENABLE)->isChecked());
    auto* names = Get<QComboBox>(*dialog, Dlg::ID_AUTOSWITCH_NAME);
    // Two windows are open, but tuxracer already has a rule, so only xterm is offered.
    ASSERT_EQ(names->count(), 1);
    EXPECT_EQ(names->itemText(0), "xterm");
    EXPECT_EQ(dialog->size(), QSize(520, 412));

    // Adding without a name says why and adds nothing.
    Click(*dialog, Dlg::ID_AUTOSWITCH_ADD);
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(Get<QLabel>(*dialog, Dlg::ID_AUTOSWITCH_STATE)->text().toStdString(),
              language.Text("AUTOSWITCH_ERR_NAME"));

    names->setEditText("xterm");
    // Index 1 is slot 1, the second profile, as the saved rule below shows.
    Get<QComboBox>(*dialog, Dlg::ID_AUTOSWITCH_SLOT)->setCurrentIndex(1);
    Click(*dialog, Dlg::ID_AUTOSWITCH_ADD);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->ItemText(1, 0), "xterm");
    // Row 0 is the original tuxracer rule; removing it leaves only the new one.
    list->SelectRow(0);
    Click(*dialog, Dlg::ID_AUTOSWITCH_REMOVE);
    auto* fallback = Get<QComboBox>(*dialog, Dlg::ID_AUTOSWITCH_DEFAULT);
    fallback->setCurrentIndex(0);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test sends it
    // by hand.
    emit fallback->activated(0);
    Get<QCheckBox>(*dialog, Dlg::ID_AUTOSWITCH_ENABLE)->setChecked(false);
    EXPECT_EQ(rules.Read().rules.size(), 1u); // nothing written yet
    if (const char* shots = std::getenv("TARVELON_SHOT_DIR"))
        dialog->grab().save(QString::fromLocal8Bit(shots) + "/autoswitch.png");

    // Control 1 is OK: it closes the dialog and writes the edits, which are then read back from
    // the rules and not from the widgets.
    Click(*dialog, 1);
    EXPECT_FALSE(dialog->isVisible());
    const session::AutoSwitchSettings saved = rules.Read();
    EXPECT_EQ(saved.rules, (std::vector<session::AutoSwitchRule>{{"xterm", 1}}));
    EXPECT_EQ(saved.defaultSlot, 0);
    EXPECT_FALSE(saved.enabled);
}

// Its buttons show their captions as pictures: a screen reader still hears
// what each control is.
TEST_F(AutoSwitchDialogTest, EveryControlHasAScreenReaderName)
{
    // Done before any control is queried, so the interfaces asked for below can come from it.
    uikit::InstallAccessibleControls();
    std::unique_ptr<Dlg> dialog = Open(&focus);
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        const bool operable = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                              qobject_cast<QAbstractItemView*>(control) || qobject_cast<QLineEdit*>(control);
        // Parts directly inside an item view, such as its headers, are left out. Hidden controls
        // are too, which is why the dialog must be shown first.
        if (!operable || !control->isVisible() || qobject_cast<QAbstractItemView*>(control->parentWidget()))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
            << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
}

TEST_F(AutoSwitchDialogTest, CancelDropsTheEdits)
{
    std::unique_ptr<Dlg> dialog = Open(&focus);
    Get<QComboBox>(*dialog, Dlg::ID_AUTOSWITCH_NAME)->setEditText("xterm");
    Click(*dialog, Dlg::ID_AUTOSWITCH_ADD);
    // Control 2 is Cancel. The comparison after it covers name and slot, so a changed rule would
    // fail as well as an added one.
    Click(*dialog, 2);
    EXPECT_EQ(rules.Read().rules, (std::vector<session::AutoSwitchRule>{{"tuxracer", 2}}));
}

TEST_F(AutoSwitchDialogTest, WithoutAFocusSourceItSaysSoAndCannotBeSwitchedOn)
{
    std::unique_ptr<Dlg> dialog = Open(nullptr);
    auto* enable = Get<QCheckBox>(*dialog, Dlg::ID_AUTOSWITCH_ENABLE);
    // The stored setting is on, yet without a source the box must be both disabled and unchecked.
    EXPECT_FALSE(enable->isEnabled());
    EXPECT_FALSE(enable->isChecked());
    EXPECT_EQ(Get<QLabel>(*dialog, Dlg::ID_AUTOSWITCH_STATE)->text().toStdString(),
              language.Text("AUTOSWITCH_UNAVAILABLE"));
}

TEST_F(AutoSwitchDialogTest, WhereOnlyX11ProgramsCanBeFollowedItSaysSoInFull)
{
    // Set before the dialog opens, so that its first state text can already take it into account.
    focus.x11ProgramsOnly = true;
    std::unique_ptr<Dlg> dialog = Open(&focus);
    auto* enable = Get<QCheckBox>(*dialog, Dlg::ID_AUTOSWITCH_ENABLE);
    auto* state = Get<QLabel>(*dialog, Dlg::ID_AUTOSWITCH_STATE);
    EXPECT_TRUE(enable->isEnabled());
    for (const bool on : {false, true}) {
        // Clicks only when the box is not yet in the wanted state, so both passes work whichever
        // way it starts.
        if (enable->isChecked() != on)
            enable->click();
        const std::string key = on ? "AUTOSWITCH_STATE_ON_X11_ONLY" : "AUTOSWITCH_STATE_OFF_X11_ONLY";
        EXPECT_EQ(state->text().toStdString(), language.Text(key));
        // The whole sentence is on the screen, not cut at the label's edge.
        EXPECT_LE(state->fontMetrics().horizontalAdvance(state->text()), state->contentsRect().width())
            << key;
    }
}

} // namespace
} // namespace tarvelon::ui
