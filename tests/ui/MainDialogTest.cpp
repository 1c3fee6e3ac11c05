// The real main window, offscreen, on a keyboard session against a whole
// virtual keyboard in the process: keys, Cancel, Exit, the about box, Apply,
// message tags and the profile commands.
#include "ui/main/MainDialog.h"

#include "MainWindowFixture.h"
#include "QtWaitFor.h"
#include "device/testing/VirtualKeyboard.h"
#include "language/Language.h"
#include "lighting/LightingPanel.h"
#include "platform/Prompts.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "profiles/StoreFile.h"
#include "skin/PngButton.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "uikit/AccessibleControls.h"
#include "uikit/SkinColorButton.h"
#include "uikit/TrayIcon.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvelon::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using session::kIconConnected;
using session::kIconIndicator;
using session::kIconNoKeyboard;
using testing::PumpUntil;

// The empty subclass gives these tests their own suite name. GoogleTest builds a fresh fixture for
// each of them, so a body starts with its own keyboard, session and window, after the fixture has
// waited for the connection.
class MainDialogTest : public MainWindowFixture
{};

TEST_F(MainDialogTest, StartsHiddenWithTheTrayIconOfAConnectedKeyboard)
{
    // No pumping is needed before these checks: the session is started with startHidden set, and
    // the fixture's constructor has already waited for the connected icon.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->TrayIconId(), kIconConnected);
    EXPECT_TRUE(StoresHeld());
    EXPECT_FALSE(keyboardSession.ChangesPending());
    EXPECT_FALSE(window->Control(ID_APPLY)->isEnabled());
    // The profile menu's check mark and the window text follow the keyboard's slot.
    EXPECT_EQ(window->windowTitle().toStdString(), "$Profile0");
}

TEST_F(MainDialogTest, EnterAndEscapeDoNothing)
{
    window->OpenAction();
    ASSERT_TRUE(window->isVisible());
    // A plain QDialog rejects itself on Escape and clicks its default button on Return or Enter.
    // The main window has to swallow all three, or a stray key would hide it or run a command.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        Key(key);
    // Runs whatever the keys may have queued, so that a hide posted for later would still be
    // caught by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(StoresHeld());
}

TEST_F(MainDialogTest, CancelHidesAndTheProgramKeepsRunning)
{
    window->OpenAction();
    // The command id goes straight to OnCommand, as it would from a button or a menu. Unlike
    // ID_CLOSE, it must leave the tray icon shown and the stores held.
    window->OnCommand(IDCANCEL);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->Tray()->IsShown());
    EXPECT_TRUE(StoresHeld());
    // It still answers.
    EXPECT_EQ(window->Dispatch(UM_OPEN, TAG_OPEN, 0), 1);
    // Dispatch returns 1 for a message with its right tag, but the window may appear only later
    // from the event loop, hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));
}

TEST_F(MainDialogTest, ExitWithTheAboutBoxOpenClosesItFirst)
{
    window->OnCommand(ID_TRAY_ABOUT);
    ASSERT_TRUE(window->Dialogs()->AboutOpen());
    // The end state cannot show the order of the steps, so the flag records whether the stores
    // were still held at the moment the box finished.
    bool storesHeldWhenAboutClosed = false;
    QObject::connect(window->findChild<QDialog*>("about"), &QDialog::finished,
                     [&] { storesHeldWhenAboutClosed = StoresHeld(); });
    // The fixture's destructor calls ExitCommand after this, so in this test it runs on a window
    // that has already exited.
    window->OnCommand(ID_CLOSE);
    EXPECT_TRUE(storesHeldWhenAboutClosed);
    EXPECT_FALSE(StoresHeld());
    EXPECT_FALSE(window->Tray()->IsShown());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainDialogTest, TheAboutBoxOpenedTwiceIsOneBox)
{
    window->OnCommand(ID_TRAY_ABOUT);
    // The second command comes by another id while the first box is still open. It has to find
    // that box again instead of building a second one, which AboutBoxes would count by object
    // name.
    window->OnCommand(ID_SYSTEM_ABOUT);
    EXPECT_EQ(AboutBoxes(), 1);
    EXPECT_EQ(window->findChild<QDialog*>("about")->windowTitle().toStdString(),
              language.Text("LANG_ABOUT_TITLE"));
}

TEST_F(MainDialogTest, ApplyWithNothingPendingShowsTheBusyIndicatorAndSendsNothing)
{
    // Finding and starting the keyboard may already have left entries in the log. Clearing it
    // makes the empty log below speak for Apply alone.
    keyboard.Model().ClearLog();
    window->OnCommand(ID_APPLY); // disabled button, but the command still arrives by id
    EXPECT_TRUE(window->BusyShown());
    // The indicator is taken down from the event loop and not by OnCommand itself, so the test
    // must pump until it goes.
    EXPECT_TRUE(PumpUntil([&] { return !window->BusyShown(); }));
    // Comes before the log is read, so that a command still on its way would not be missed.
    keyboard.Cable().Drain();
    EXPECT_TRUE(keyboard.Model().Log().empty());
}

TEST_F(MainDialogTest, ApplyWithPendingChangesCommitsAndDisablesApply)
{
    // Only the flag is set and no key or light is edited, so the commit below must follow from the
    // flag. The button follows it at once, without pumping.
    keyboardSession.SetChangesPending(true);
    EXPECT_TRUE(window->Control(ID_APPLY)->isEnabled());
    keyboard.Model().ClearLog();
    window->OnCommand(ID_APPLY);
    keyboard.Cable().Drain();
    const std::vector<vkbd::LogEntry> log = keyboard.Model().Log();
    // One entry with command 0x08 anywhere in the log is enough. The order and number of other
    // commands stay free to change.
    EXPECT_TRUE(
        std::any_of(log.begin(), log.end(), [](const vkbd::LogEntry& e) { return e.command == 0x08; }));
    EXPECT_FALSE(keyboardSession.ChangesPending());
    EXPECT_FALSE(window->Control(ID_APPLY)->isEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !window->BusyShown(); }));
}

TEST_F(MainDialogTest, AMessageWithAWrongTagDoesNothing)
{
    struct Case
    {
        uint32_t message;
        uint64_t wrongTag;
    };
    // Each row pairs a message with a tag that is not its own, such as UM_OPEN with TAG_KILL. The
    // answer must be 0, where the right tag gives 1.
    for (const Case& c :
         {Case{UM_OPEN, TAG_KILL}, Case{UM_KILL, TAG_OPEN}, Case{UM_INIT, 0}, Case{UM_PROFILE, TAG_INIT},
          Case{UM_BANK, TAG_LANG}, Case{UM_LANGUAGE, TAG_DEL}, Case{UM_TRAY, 141}})
        EXPECT_EQ(window->Dispatch(c.message, c.wrongTag, 0), 0) << std::hex << c.message;
    // An accepted message might act only later from the event loop. After this an open would show
    // as a visible window and an exit as released stores.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompt.ShownTexts().empty());
    EXPECT_TRUE(StoresHeld());
}

TEST_F(MainDialogTest, ALanguageChangeRenamesTheLightingModes)
{
    auto* modes = qobject_cast<QComboBox*>(window->Control(lighting::kModeList));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return modes->count() > 0; }));
    // The code of each entry, from its English name.
    std::vector<int> codes;
    // The list gives only texts, so each code is found backwards by trying 1 to 255 until the name
    // matches. If two codes shared a name, the lower one would be taken.
    for (int i = 0; i < modes->count(); ++i) {
        int code = 1;
        while (code < 256 && language.Mode(std::to_string(code)) != modes->itemText(i).toStdString())
            ++code;
        // Reaching 256 means that no code has this name. Stopping here keeps a wrong code out of
        // the list that the later comparisons rely on.
        ASSERT_LT(code, 256) << modes->itemText(i).toStdString();
        codes.push_back(code);
    }
    const int selected = modes->currentIndex();

    // The language refresh command, and the language message of a change.
    struct Case
    {
        uint16_t languageId;
        int languageIndex;
        std::function<void()> tell;
    };
    // Both ways of telling the window are tried, and each is a real change: the first row goes
    // from index 0 to 1, the second back to 0.
    const Case cases[] = {
        {0x0804, 1, [&] { window->OnCommand(ID_LANGUAGE_REFRESH); }},
        {0x0409, 0, [&] { EXPECT_EQ(window->Dispatch(UM_LANGUAGE, TAG_LANG, 0), 1); }},
    };
    for (const Case& c : cases) {
        // The write alone does not switch the language, so the wait compares the current name of
        // mode 1 with its name in the wanted language. It proves something only while those names
        // differ between the two languages.
        ASSERT_TRUE(registry.WriteDword(language::kLanguageRegistryKey, language::kLanguageRegistryValue,
                                        c.languageId));
        // Written behind the language's back, as another program would: it follows once it notices.
        ASSERT_TRUE(PumpUntil([&] { return language.Mode("1") == language.Mode("1", c.languageIndex); }));
        c.tell();
        // The row number is used as an index into codes, so a list of another length must stop the
        // test before that lookup.
        ASSERT_EQ(modes->count(), static_cast<int>(codes.size()));
        for (int i = 0; i < modes->count(); ++i) {
            const int code = codes[static_cast<std::size_t>(i)];
            EXPECT_EQ(modes->itemText(i).toStdString(), language.Mode(std::to_string(code), c.languageIndex))
                << std::hex << c.languageId << std::dec << " code " << code;
        }
        // Renaming must keep the same row selected. A list that was cleared and filled again
        // without restoring its row would fail here.
        EXPECT_EQ(modes->currentIndex(), selected);
    }
}

// What a screen reader hears of the keys and the lighting panel follows mark
// mode, the marks and the language.
TEST_F(MainDialogTest, ScreenReaderNamesAndStatesFollowMarksAndLanguage)
{
    uikit::InstallAccessibleControls();
    QWidget* keyA = window->Control(ids::GridButtonOfKey(0x01E));
    ASSERT_NE(keyA, nullptr);
    // Asks Qt anew at each use instead of keeping the pointer, because the interface is deleted
    // just below and a kept one would dangle.
    const auto face = [&] { return QAccessible::queryAccessibleInterface(keyA); };
    // The program installs the factories before its window exists; this window
    // is older, and Qt may have made the key a plain button's interface already.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face()));
    ASSERT_TRUE(PumpUntil([&] { return keyA->accessibleName() == "A"; }));
    EXPECT_EQ(face()->role(), QAccessible::Button);
    // Commands wait for the keyboard's first reading.
    ASSERT_TRUE(PumpUntil([&] { return !keyboardSession.Busy(); }));

    // ID_SWITCH turns mark mode on here and off again further down. The role has to follow at
    // once, while the mark itself is waited for.
    window->OnCommand(ID_SWITCH);
    EXPECT_EQ(face()->role(), QAccessible::CheckBox) << "in mark mode a key is marked or not";
    EXPECT_FALSE(face()->state().checked);
    // The same command opens the key editor outside mark mode. Here it must only mark the key.
    window->OnCommand(ids::GridButtonOfKey(0x01E));
    EXPECT_TRUE(PumpUntil([&] { return bool(face()->state().checked); })) << "the click marked A";
    window->OnCommand(ID_SWITCH);
    EXPECT_EQ(face()->role(), QAccessible::Button);

    QWidget* lightingSwitch = window->Control(lighting::kLightingSwitch);
    ASSERT_NE(lightingSwitch, nullptr);
    EXPECT_EQ(lightingSwitch->accessibleName().toStdString(), language.Light("Deng", 0));
    ASSERT_TRUE(registry.WriteDword(language::kLanguageRegistryKey, language::kLanguageRegistryValue,
                                    uint16_t{0x0804}));
    // Written behind the language's back, as another program would: it follows once it notices.
    ASSERT_TRUE(PumpUntil([&] { return language.Light("Deng") == language.Light("Deng", 1); }));
    EXPECT_EQ(window->Dispatch(UM_LANGUAGE, TAG_LANG, 0), 1);
    EXPECT_EQ(lightingSwitch->accessibleName().toStdString(), language.Light("Deng", 1));

    // The colour palette speaks the new language too.
    auto* colour = qobject_cast<uikit::CSkinColorButton*>(window->Control(ids::kColourButton16));
    ASSERT_NE(colour, nullptr);
    // Opened only after the language change, so its swatches and its button must carry the texts
    // of index 1.
    colour->OpenPalette();
    ASSERT_NE(colour->Palette(), nullptr);
    const auto* black = colour->Palette()->findChild<QToolButton*>(QStringLiteral("swatch0"));
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->accessibleName().toStdString(), language.Light("PaletteBlack", 1));
    EXPECT_EQ(black->toolTip(), black->accessibleName());
    const auto* other = colour->Palette()->findChild<QPushButton*>(QStringLiteral("other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text().toStdString(), language.Light("PaletteOther", 1));
    colour->Palette()->close();
}

// Every control a mode of the lighting panel or the flip may show, not only
// those on screen now, tells a screen reader its name and what it is.
TEST_F(MainDialogTest, EveryOperableControlHasANameAndARole)
{
    uikit::InstallAccessibleControls();
    // Never shown: the window keeps them for their commands.
    const int hidden[] = {ID_TEST, ID_DYNAMIC_MENU, ID_WEB_HIDDEN};
    // Walks the control table and not the visible widgets, so controls of modes that are not on
    // screen are covered too. Labels and the busy indicator are skipped because a user cannot
    // operate them.
    for (const MainControl& c : MainControls()) {
        if (c.kind == ControlKind::Label || c.kind == ControlKind::Busy ||
            std::find(std::begin(hidden), std::end(hidden), c.id) != std::end(hidden))
            continue;
        QWidget* control = window->Control(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // An interface Qt made before the factories were installed would answer for Qt's own class.
        if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(control))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        // With the old interface gone, this query builds a new one through the installed
        // factories.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr) << c.id;
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << c.id;
        // Client is the role Qt gives a plain widget, which would leave a listener without any
        // hint of what the control does.
        EXPECT_NE(face->role(), QAccessible::Client) << c.id;
    }
}

TEST_F(MainDialogTest, UnplugClosesTheAboutBoxAndHidesTheWindow)
{
    window->OpenAction();
    window->OnCommand(ID_TRAY_ABOUT);
    keyboard.Cable().Unplug();
    EXPECT_TRUE(PumpUntil([&] { return window->TrayIconId() == kIconNoKeyboard; }));
    // The box may be gone or merely hidden. AboutOpen is asked first, so the pointer from
    // findChild is used only while a box is reported open.
    EXPECT_TRUE(PumpUntil([&] {
        return !window->Dialogs()->AboutOpen() || !window->findChild<QDialog*>("about")->isVisible();
    }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(keyboardSession.ActiveSlot(), -1);
    EXPECT_EQ(window->windowTitle().toStdString(), language.Text("DEFAULT_PROFILE_NAME"));

    // Opening now shows the no-device box and leaves the window hidden.
    window->OnCommand(ID_TRAY_OPEN);
    // Exactly one text also shows that the unplugging itself raised no message box, and it guards
    // the index on the next line.
    ASSERT_EQ(prompt.ShownTexts().size(), 1u);
    EXPECT_EQ(prompt.ShownTexts()[0], language.Text("MAIN_NO_DEVICE_PROMPT"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainDialogTest, HelpAndTheWebButtonGoThroughTheShell)
{
    window->OnCommand(ID_HELP);
    window->OnCommand(ID_WEB_HIDDEN);
    const auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, "index.html");
    // Compared as paths, so a doubled separator makes no difference.
    EXPECT_EQ(fs::path(calls[0].workingFolder), fs::path(TARVELON_PROGRAM_DIR) / "Help");
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // prefix test. The rest of the address is left open.
    EXPECT_EQ(calls[1].file.rfind("https://", 0), 0u) << calls[1].file;
}

TEST_F(MainDialogTest, ProfileButtonsMoveTheKeyboardAndMarkTheirButton)
{
    // The cast is unchecked, so only ids of CPngButton controls may be passed.
    const auto on = [&](int id) { return static_cast<skin::CPngButton*>(window->Control(id))->IsOn(); };
    window->OnCommand(ID_PROFILE_3);
    // Buttons count from 1 and slots from 0, so ID_PROFILE_3 selects slot 2.
    EXPECT_EQ(keyboard.Model().ActiveSlot(), 2);
    EXPECT_FALSE(on(ID_PROFILE_1));
    EXPECT_TRUE(on(ID_PROFILE_3));
    // The profile menu shows the check mark on the third slot's item.
    std::unique_ptr<QMenu> menu = window->Dialogs()->ProfileMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_TRUE(menu->actions()[4]->isChecked());
    // The item carries its command id as data. 9003 stands for slot 2 and 9002, sent below, for
    // slot 1, so the slot is the id less 9001.
    EXPECT_EQ(menu->actions()[4]->data().toInt(), 9003);
    // Its items reach the session by id.
    window->OnCommand(9002);
    EXPECT_EQ(keyboard.Model().ActiveSlot(), 1);
    // Its "Automatic switching..." item lies inside the slots' command range but moves no slot.
    window->OnCommand(ID_AUTOSWITCH_DIALOG);
    // Still slot 1 from the step before. Taking the id for a slot command would have moved the
    // keyboard or sent it a slot it does not have.
    EXPECT_EQ(keyboard.Model().ActiveSlot(), 1);
}

TEST_F(MainDialogTest, DefaultAsksFirst)
{
    // The key map is copied beforehand, so that a write made without a yes shows up as a
    // difference in its bytes.
    const std::vector<uint8_t> before = keyboard.Model().Dump({vkbd::AreaKind::KeyMap, 0});
    window->OnCommand(ID_PROFILE_DEFAULT);
    EXPECT_EQ(prompt.ShownTexts(), (std::vector<std::string>{language.Text("MAIN_PROMPT_DEFAULT")}));
    EXPECT_EQ(keyboard.Model().Dump({vkbd::AreaKind::KeyMap, 0}), before);
    EXPECT_FALSE(window->Control(ID_APPLY)->isEnabled());
}

TEST_F(MainDialogTest, TheControlTableBuildsEveryControlOnce)
{
    for (const MainControl& c : MainControls()) {
        QWidget* control = window->Control(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // The fixture has already connected the keyboard, so the table's enabled flags must still
        // hold at that point, as with Apply, which stays disabled until something changes.
        EXPECT_EQ(control->isEnabled(), c.enabled) << c.id;
        // Sprites and buttons are left out of the width check. The message gives the id and the
        // skin key, so the entry at fault can be found.
        if (c.skinKey && c.kind != ControlKind::Sprite && c.kind != ControlKind::Button) {
            EXPECT_GT(control->width(), 1) << c.id << " " << c.skinKey;
        }
        // lightText is null for controls without such a text. Where it is set, the control must be
        // a QLabel showing that text in the current language.
        if (c.lightText) {
            auto* label = qobject_cast<QLabel*>(control);
            ASSERT_NE(label, nullptr) << c.id;
            EXPECT_EQ(label->text().toStdString(), language.Light(c.lightText)) << c.id;
        }
    }
}

TEST_F(MainDialogTest, IndicatorEventsSwitchTheTrayIcon)
{
    // The events reach the window through the event loop. The second is raised only once the first
    // icon was seen, or the change to the indicator could pass unnoticed.
    keyboard.Cable().RaiseEvent(0x1811);
    EXPECT_TRUE(PumpUntil([&] { return window->TrayIconId() == kIconIndicator; }));
    keyboard.Cable().RaiseEvent(0x1810);
    EXPECT_TRUE(PumpUntil([&] { return window->TrayIconId() == kIconConnected; }));
}

} // namespace
} // namespace tarvelon::ui

namespace tarvelon::ui {
namespace {

// Needs no window or keyboard, so it is a plain TEST on the function alone.
TEST(MainDialogLink, OnlyWebAddressesFromTheSkinReachTheShell)
{
    struct Case
    {
        const char* link;
        const char* opened;
    };
    // http and https links come back unchanged, query included. A program path, a file address, a
    // command line and an empty link all give the fallback, so they are not passed on to be
    // opened.
    const Case cases[] = {
        {"https://nivora.example/x1", "https://nivora.example/x1"},
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"/usr/bin/xterm", "fallback"},
        {"file:///etc/passwd", "fallback"},
        {"xterm -e sh", "fallback"},
        {"", "fallback"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(main_dialog::WebAddressOr(c.link, "fallback"), c.opened) << c.link;
}

} // namespace
} // namespace tarvelon::ui
