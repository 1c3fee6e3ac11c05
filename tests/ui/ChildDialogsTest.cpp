// The main window's button menu, the profile manager and the update dialog,
// offscreen on the real window against a whole virtual keyboard: the wiring
// from control ids to the models, and what reaches the keyboard, the files and
// the registry.
#include "LittleEndian.h"
#include "MainWindowFixture.h"
#include "keys/KeyTable.h"
#include "language/TextFormat.h"
#include "profiles/StoreFile.h"
#include "session/ProfileManager.h"
#include "session/ScreenLighting.h"
#include "ui/main/MainControls.h"
#include "ui/main/WindowMessages.h"
#include "ui/profile/ProfileDialog.h"
#include "ui/update/UpdateDialog.h"
#include "uikit/ReportCtrl.h"
#include "uikit/TrayIcon.h"

#include <fstream>
#include <optional>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace tarvelon::ui {
namespace {

namespace fs = std::filesystem;
using testing::PumpUntil;

// Each test sends the window a command id or an open message, answers what comes up and checks
// what changed behind it. A popup menu is read and closed from a zero timer that must be queued
// before the command, and a file chooser takes an answer queued beforehand. The profile and update
// dialogs instead stay open after the command returns, so a test clicks their buttons and then
// pumps events until Dialogs() gives null. Results are read from the keyboard's model, the
// session, the registry, the disk, and the lists that prompt and shell keep.
const int kKeyA = keys::KeyToRecord(0x01E);

// Counts the paints of the object it watches.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to its receiver, so the watched window still paints as it
        // would without the counter.
        return false;
    }
};

class ChildDialogsTest : public MainWindowFixture
{
protected:
    // The test files go beside the data directory, not into it. XDG_DATA_HOME must be set before
    // this is called, because a path can't be built from a null getenv result.
    fs::path Folder() const { return fs::path(std::getenv("XDG_DATA_HOME")).parent_path(); }

    void Click(skin::CBaseDialog* dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dialog->Control(id));
        // A fatal assertion here leaves only this helper: after a wrong id the calling test
        // records the failure and runs on.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    void SetFirmware(uint16_t version)
    {
        // The whole info area is read, two bytes at offset 8 are replaced and everything is loaded
        // back, so the other fields keep their values. Tests call this before UM_OPEN, whose check
        // looks at the version.
        std::vector<uint8_t> info = keyboard.Model().Dump({vkbd::AreaKind::Info});
        testing::PutU16(info, 8, version);
        ASSERT_TRUE(keyboard.Model().Load({vkbd::AreaKind::Info}, info));
    }

    std::optional<std::string> Registry(const std::string& name) const
    {
        // The result is empty when the value does not exist, which is how the cancel test tells
        // that no list was written.
        return registry.ReadString(appProfile.SectionKey(session::kProfilesSection), name);
    }
};

TEST_F(ChildDialogsTest, ButtonMenuOffersRestoreBackupAndTheFirmwareUpdate)
{
    window->OpenAction();
    QStringList shown;
    // OnCommand does not return while the menu is up, so the reading has to be queued first. The
    // timer fires inside the command, copies the items and closes the menu, which lets the command
    // return.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                shown << action->text() + "=" + QString::number(action->data().toInt()) +
                             (action->isEnabled() ? "" : " (off)");
            menu->close();
        }
    });
    window->OnCommand(ID_BUTTON_MENU);
    // Text, id, order and enabled state are compared at once: a disabled item would carry " (off)"
    // and fail. The screen lock entry only opens a submenu and has no id of its own, so its data
    // reads as 0.
    EXPECT_EQ(
        shown,
        (QStringList{
            QString::fromStdString(language.Text("MENU_1")) + "=" + QString::number(ids::ID_MENU_RESTORE),
            QString::fromStdString(language.Text("MENU_2")) + "=" + QString::number(ids::ID_MENU_BACKUP),
            QString::fromStdString(language.Text("MENU_UPDATE")) + "=" +
                QString::number(ids::ID_UPDATE_DIALOG),
            QString::fromStdString(language.Text("LOCK_LIGHTING_MENU")) + "=0",
            QString::fromStdString(language::FormatText(language.Text("OPENRGB_MENU"), 6742LL)) + "=" +
                QString::number(ids::ID_OPENRGB_SERVE)}));
}

// The menus' OpenRGB item shows the setting and turns it over; the note says
// when a client drives the lighting or the port is taken, and goes otherwise.
TEST_F(ChildDialogsTest, OpenRgbItemTurnsServingOverAndTheNoteFollowsTheServer)
{
    window->OpenAction();
    for (const bool serving : {false, true}) {
        openRgb.setting.serve = serving;
        // Stays empty if no popup appears or the item is absent, so the pass with serving false
        // can't succeed by mistake.
        std::optional<bool> checked;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    if (action->data().toInt() == ids::ID_OPENRGB_SERVE)
                        checked = action->isChecked();
                menu->close();
            }
        });
        window->OnCommand(ID_BUTTON_MENU);
        EXPECT_EQ(checked, serving);
        window->OnCommand(ids::ID_OPENRGB_SERVE);
    }
    // The command asks for the opposite of the setting: false in the first pass gives true, true
    // in the second gives false. The test sets serve itself each time, so the second pass does not
    // depend on the first request.
    EXPECT_EQ(openRgb.asked, (std::vector<bool>{true, false}));

    auto* note = window->findChild<QLabel*>("openRgbNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    openrgb::ServerStatus driving;
    driving.serving = true;
    driving.clientDrives = true;
    openRgb.Report(driving);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), language.Text("OPENRGB_DRIVING"));
    // Serving is wanted on port 6800 but the status reports an error, so the note has to name the
    // port instead of a driving client.
    openRgb.setting = {true, 6800};
    openrgb::ServerStatus taken;
    taken.port = 6800;
    taken.error = "port 6800 is in use";
    openRgb.Report(taken);
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(note->text().indexOf("6800"), -1) << note->text().toStdString();
    // A default status is reported with serve still on and again with it off; only the state after
    // the second report is checked.
    openRgb.Report(openrgb::ServerStatus{});
    openRgb.setting.serve = false;
    openRgb.Report(openrgb::ServerStatus{});
    EXPECT_FALSE(note->isVisible());
}

TEST_F(ChildDialogsTest, TheScreenLockSettingIsChosenInTheButtonMenu)
{
    window->OpenAction();
    // The menu checks the setting in force; a choice is stored and followed at once.
    const auto checked = [&] {
        // Collects the ids of all ticked submenu items in one string. One tick gives exactly one
        // id, none gives an empty string, and two would run together into a number that matches no
        // expected id.
        QString found;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    // Items without a submenu are passed over, so the tick of the OpenRGB item
                    // can't get into the result.
                    if (action->menu() == nullptr)
                        continue;
                    for (QAction* item : action->menu()->actions())
                        if (item->isChecked())
                            found += QString::number(item->data().toInt());
                }
                menu->close();
            }
        });
        window->OnCommand(ID_BUTTON_MENU);
        return found;
    };
    EXPECT_EQ(checked(), QString::number(ids::ID_LOCK_LIGHTING_DIM)) << "dim unless chosen otherwise";
    window->OnCommand(ids::ID_LOCK_LIGHTING_OFF);
    // The registry and the running session are checked separately, since a stored value alone
    // would not show that the session follows it.
    EXPECT_EQ(session::ReadLockLighting(registry), lighting::LockLighting::Off);
    EXPECT_EQ(keyboardSession.ScreenLighting().Setting(), lighting::LockLighting::Off);
    EXPECT_EQ(checked(), QString::number(ids::ID_LOCK_LIGHTING_OFF));
    window->OnCommand(ids::ID_LOCK_LIGHTING_LEAVE);
    EXPECT_EQ(session::ReadLockLighting(registry), lighting::LockLighting::Leave);
}

TEST_F(ChildDialogsTest, BackupAndRestoreCommandsRoundTripThroughTheKeyboard)
{
    profiles::StoreSet stores = keyboardSession.Stores();
    // Slot 2 gets A (0x01E) remapped to 0x030, so the backup holds something the restore can be
    // recognised by.
    ASSERT_TRUE(profiles::WriteRecord(stores, 2, kKeyA, {keys::KEY_REMAP, 0, 0x030, 0, {}}));
    const fs::path backup = Folder() / "window.fwc";
    fileDialogs.QueueSaveAnswer(backup.string());
    window->OnCommand(ID_MENU_BACKUP);
    ASSERT_TRUE(fs::exists(backup));

    ASSERT_EQ(keyboardSession.LoadFromKeyboard(false), 1);
    // Taken from the keyboard itself just before the restore. It must differ afterwards, which
    // shows that restoring reaches the device and not just the session's stores.
    const std::vector<uint8_t> before = keyboard.Model().Dump({vkbd::AreaKind::KeyMap, 2});
    // Set by hand so that the last check means something: a restore has to clear the pending state
    // and leave Apply disabled.
    keyboardSession.SetChangesPending(true);
    fileDialogs.QueueOpenAnswer(backup.string());
    window->OnCommand(ID_MENU_RESTORE);
    EXPECT_TRUE(prompt.ShownTexts().empty());
    EXPECT_NE(keyboard.Model().Dump({vkbd::AreaKind::KeyMap, 2}), before);
    EXPECT_FALSE(window->Control(ID_APPLY)->isEnabled());
}

TEST_F(ChildDialogsTest, RestoringAForeignFileShowsBothMessages)
{
    const fs::path junk = Folder() / "junk.fwc";
    // The file is exactly as long as a store image, so its size gives nothing away and the refusal
    // must come from its contents.
    std::ofstream(junk, std::ios::binary) << std::string(profiles::kStoreImageBytes, 'x');
    fileDialogs.QueueOpenAnswer(junk.string());
    window->OnCommand(ID_MENU_RESTORE);
    ASSERT_EQ(prompt.ShownTexts().size(), 2u);
    EXPECT_NE(prompt.ShownTexts()[0].find(junk.string()), std::string::npos);
    EXPECT_EQ(prompt.ShownTexts()[1], language.Text("MAIN_PROMPT_INPORT"));
}

TEST_F(ChildDialogsTest, ProfileManagerListsTheSlotsAddsAFileAndCancels)
{
    window->OpenAction();
    window->OnCommand(ID_PROFILE_MANAGER);
    CTarvelon_DlgProfile* dialog = window->Dialogs()->ProfileDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    uikit::CReportCtrl* list = dialog->List();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text().toStdString(), language.Text("PROFILE_COLUMN_ACTIVE"));
    EXPECT_EQ(list->horizontalHeaderItem(2)->text().toStdString(), language.Text("PROFILE_COLUMN_PATH"));
    // The tick in the list starts out on the session's active slot, and with nothing changed yet
    // Apply is disabled.
    EXPECT_EQ(list->FirstCheckedRow(), keyboardSession.ActiveSlot());
    EXPECT_EQ(list->ItemText(1, 1).toStdString(), "$Profile0");
    EXPECT_FALSE(dialog->Control(ID_PROFILE_APPLY)->isEnabled());

    const fs::path added = Folder() / "Added.fwc";
    fileDialogs.QueueSaveAnswer(added.string());
    Click(dialog, ID_PROFILE_ADD);
    EXPECT_EQ(list->rowCount(), 4);
    // The row shows the file name without its folder or extension: Added.fwc becomes Added.
    EXPECT_EQ(list->ItemText(3, 1).toStdString(), "Added");
    EXPECT_TRUE(dialog->Control(ID_PROFILE_APPLY)->isEnabled());

    Click(dialog, ID_PROFILE_CANCEL);
    // The dialog goes away through the event loop, not within the click. From here on neither
    // dialog nor list may be used.
    EXPECT_TRUE(PumpUntil([&] { return window->Dialogs()->ProfileDialog() == nullptr; }));
    // Cancel drops the added row and writes no list, but the file that Add created stays on disk.
    EXPECT_TRUE(fs::exists(added));
    EXPECT_FALSE(Registry("PROFILE00"));
}

TEST_F(ChildDialogsTest, TickingARowAndOkMovesTheKeyboardAndWritesTheList)
{
    window->OpenAction();
    window->OnCommand(ID_PROFILE_MANAGER);
    CTarvelon_DlgProfile* dialog = window->Dialogs()->ProfileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->List()->SetCheck(2, true);
    // Row 2 can only be the first ticked row if those above it are clear, so ticking one row
    // unticks the active one.
    EXPECT_EQ(dialog->List()->FirstCheckedRow(), 2);
    EXPECT_TRUE(dialog->Control(ID_PROFILE_APPLY)->isEnabled());
    Click(dialog, ID_PROFILE_OK);
    EXPECT_TRUE(PumpUntil([&] { return window->Dialogs()->ProfileDialog() == nullptr; }));
    EXPECT_EQ(keyboard.Model().ActiveSlot(), 2);
    EXPECT_EQ(Registry("PROFILE00"), "3");
    EXPECT_EQ(window->windowTitle().toStdString(), "$Profile0");
}

TEST_F(ChildDialogsTest, UpdateDialogOpensFromTheMenuCommandAndStartsAChosenPackage)
{
    window->OpenAction();
    window->OnCommand(ID_UPDATE_DIALOG);
    CTarvelon_DlgUpdate* dialog = window->Dialogs()->UpdateDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());

    Click(dialog, ID_UPDATE_START);
    // Without a chosen file Start shows a message and leaves the dialog open, so the same dialog
    // can be used for the rest of the test.
    EXPECT_EQ(prompt.ShownTexts(), (std::vector<std::string>{language.Text("UPDATE_NO_FILE")}));
    EXPECT_TRUE(dialog->isVisible());

    const fs::path package = Folder() / "pkg.exe";
    std::ofstream(package) << "MZ";
    fileDialogs.QueueOpenAnswer(package.string());
    Click(dialog, ID_UPDATE_OPEN);
    // The full path is in the tooltip; the visible text is only required to end with the file
    // name.
    EXPECT_EQ(dialog->FileText()->toolTip().toStdString(), package.string());
    EXPECT_TRUE(dialog->FileText()->text().endsWith("pkg.exe"));
    Click(dialog, ID_UPDATE_START);
    EXPECT_TRUE(PumpUntil([&] { return window->Dialogs()->UpdateDialog() == nullptr; }));
    // Start asks the keyboard once for its boot mode and hands the package to shell, which records
    // the call for the test to read.
    EXPECT_EQ(keyboard.Model().BootRequests(), 1u);
    ASSERT_EQ(shell.Calls().size(), 1u);
    EXPECT_EQ(shell.Calls()[0].file, package.string());
}

TEST_F(ChildDialogsTest, OlderFirmwareIsOfferedTheUpdateAfterOpenAndNoEndsTheProgram)
{
    SetFirmware(0x0101);
    window->Dispatch(UM_OPEN, TAG_OPEN, 0);
    // The offer comes from the event loop after the dispatch has returned. The tray icon
    // disappearing is the sign that the program is ending.
    EXPECT_TRUE(PumpUntil([&] { return !window->Tray()->IsShown(); }));
    EXPECT_EQ(prompt.ShownTexts(), (std::vector<std::string>{language.Text("UPDATE_VISION")}));
    EXPECT_TRUE(shell.Calls().empty());
}

// The check reads the keyboard, which may first have lighting writes to take:
// the window it just brought up paints before the check waits for them.
TEST_F(ChildDialogsTest, TheFirmwareOfferComesAfterTheWindowsFirstPaint)
{
    SetFirmware(0x0101);
    // Hides the window first, so that UM_OPEN has to bring it up again and a new first paint
    // follows.
    window->OnCommand(IDCANCEL);
    ASSERT_FALSE(window->isVisible());
    PaintCounter paints;
    window->installEventFilter(&paints);
    // -1 stands for not offered yet. An offer before any paint would record 0, which ends the wait
    // below but fails the final check.
    int paintsWhenOffered = -1;
    prompt.WhileOpen([&](const std::string&) { paintsWhenOffered = paints.count; });
    window->Dispatch(UM_OPEN, TAG_OPEN, 0);
    EXPECT_TRUE(PumpUntil([&] { return paintsWhenOffered >= 0; }));
    EXPECT_GT(paintsWhenOffered, 0);
}

TEST_F(ChildDialogsTest, CurrentFirmwareIsOfferedNothing)
{
    SetFirmware(0x0102);
    window->Dispatch(UM_OPEN, TAG_OPEN, 0);
    EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));
    // The offer comes only after the window is up, so visibility alone proves nothing. One more
    // pass over the queue gives a late offer the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.ShownTexts().empty());
    EXPECT_TRUE(window->Tray()->IsShown());
}

} // namespace
} // namespace tarvelon::ui
