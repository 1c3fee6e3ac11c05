// The key grid and the key editor in the real main window, offscreen: a click
// opens the editor, its key events capture and record, OK writes the store,
// the grid shows the result, marks and the undo keys, and a keyboard that goes
// away closes the editor without a commit.
#include "MainWindowFixture.h"
#include "QtWaitFor.h"
#include "keys/KeyRecord.h"
#include "keys/KeyTable.h"
#include "profiles/StoreFile.h"
#include "session/CompositeEditor.h"
#include "session/MacroEditor.h"
#include "skin/PngButton.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/MainControls.h"

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarvelon::ui {
namespace {

using testing::PumpUntil;

// Most tests go through ClickAndEdit, which clicks a button of the window, hands the editor to a
// callback while it is open and returns whether one opened. The callback types and clicks, then
// usually closes the editor with OK or Cancel. After that the test reads the key's record from the
// session's stores and the marker, text or state of the grid buttons. A key code such as 0x01E
// must be turned into a button id for the window and into a record index for the store; the two
// are not interchangeable.
constexpr int kButtonA = ids::GridButtonOfKey(0x01E);
constexpr int kButtonS = ids::GridButtonOfKey(0x01F);
constexpr int kButtonG6 = ids::ID_G6;
const uint16_t kRecordA = keys::KeyToRecord(0x01E);

class KeyEditorTest : public MainWindowFixture
{
protected:
    static void Press(CTarvelon_DlgComposite& editor, int key, bool release = false)
    {
        // Keys go to the focused widget, as real ones would, and to the editor itself if nothing
        // has focus. sendEvent delivers at once, so the effect can be checked on the next line.
        QWidget* target = editor.focusWidget() ? editor.focusWidget() : &editor;
        QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    static void Type(CTarvelon_DlgComposite& editor, int key)
    {
        // The release matters as well as the press: a macro being recorded stores both.
        Press(editor, key);
        Press(editor, key, true);
    }
    static void Click(CTarvelon_DlgComposite& editor, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(editor.Control(id));
        ASSERT_NE(button, nullptr) << id;
        // click() does nothing on a disabled button and reports nothing, so a test that depends on
        // a button being enabled has to check that itself.
        button->click();
    }

    keys::KeyRecord Record(uint16_t index)
    {
        // The stores are fetched anew on each call, so the latest commit is seen. The slot is
        // fixed at 0, which also works after the keyboard has gone and no slot is active.
        profiles::StoreSet stores = keyboardSession.Stores();
        return profiles::ReadRecord(stores, 0, index);
    }
    // Gives null for an id that isn't a skinned button, and callers use the result unchecked.
    skin::CPngButton* GridButton(int id) { return qobject_cast<skin::CPngButton*>(window->Control(id)); }
};

TEST_F(KeyEditorTest, ACapturedKeyIsStoredAndShownOnTheGrid)
{
    ASSERT_TRUE(ClickAndEdit(kButtonA, [](CTarvelon_DlgComposite& editor) {
        // The key under edit wears the selected look meanwhile.
        Type(editor, Qt::Key_B);
        Click(editor, session::composite::kOk);
    }));
    // The index says which key was edited, the value which key it now sends: A's record holds
    // 0x030, the plain code of B and not B's record index.
    EXPECT_EQ(Record(kRecordA), (keys::KeyRecord{keys::KEY_REMAP, 0, 0x030, 0, {}}));
    EXPECT_TRUE(keyboardSession.ChangesPending());
    skin::CPngButton* a = GridButton(kButtonA);
    EXPECT_TRUE(a->Marker().isValid());
    // The tooltip is put together from the key's name, two language texts and the new key's name;
    // the closing parenthesis is fixed text outside the language file.
    EXPECT_EQ(a->ToolTipText().toStdString(),
              keys::KeyName(0x01E, language) + language.Text("KEY_PROMPT_SET") +
                  language.Text("KEY_PROMPT_SINGLE") + keys::KeyName(0x030, language) + ")");
    EXPECT_FALSE(GridButton(kButtonS)->Marker().isValid());
}

TEST_F(KeyEditorTest, EnterAndEscapeAreKeysToAssignAndCloseNothing)
{
    struct Case
    {
        int key;
        uint16_t stored;
    };
    // Return and Escape are the keys a stock QDialog uses to accept and to close. Both passes edit
    // S, so the second also replaces the stored 0x01C with 0x001.
    for (const Case& c : {Case{Qt::Key_Return, 0x01C}, Case{Qt::Key_Escape, 0x001}}) {
        bool stillOpen = false;
        ASSERT_TRUE(ClickAndEdit(kButtonS, [&](CTarvelon_DlgComposite& editor) {
            Type(editor, c.key);
            // Read between the key and OK, because after OK the editor is closed in any case.
            stillOpen = editor.isVisible();
            Click(editor, session::composite::kOk);
        }));
        EXPECT_TRUE(stillOpen) << c.key;
        EXPECT_EQ(Record(keys::KeyToRecord(0x01F)).value, c.stored) << c.key;
    }
}

// Opened with Enter on the key, the editor waits on its key field: keys work
// the dialog until Enter there starts the capture, which takes one key (Escape
// too); Escape outside a capture cancels.
TEST_F(KeyEditorTest, FromTheKeyboardTheKeyFieldCapturesOneKeyWhenActivated)
{
    window->show();
    window->activateWindow();
    // A widget only has keyboard focus while its window is active, so the focus check below would
    // fail without this wait.
    ASSERT_TRUE(PumpUntil([&] { return window->isActiveWindow(); }));
    skin::CPngButton* a = GridButton(kButtonA);
    a->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(a->hasFocus());
    using Capture = CTarvelon_DlgComposite::KeyCapture;
    std::vector<Capture> seen;
    QString armedText, waitingText;
    bool startsOnField = false, openAfterCapture = false, closedByEscape = false;
    // Queued before Enter is sent, so that it runs once the editor is up. If no editor is visible
    // it returns early, seen stays empty and the comparison below fails.
    QTimer::singleShot(0, window.get(), [&] {
        CTarvelon_DlgComposite* editor = window->KeyEditor();
        if (!editor || !editor->isVisible())
            return;
        auto* field = editor->Control(session::composite::kKeyName);
        seen.push_back(editor->Capture());
        startsOnField = editor->focusWidget() == field;
        Type(*editor, Qt::Key_B); // not captured: nothing was activated
        Type(*editor, Qt::Key_Return);
        seen.push_back(editor->Capture());
        armedText = field->accessibleDescription();
        // While armed, Escape counts as the key to capture: the state falls back to Waiting and
        // the editor stays open. The next Escape finds no capture running and closes it.
        Type(*editor, Qt::Key_Escape);
        seen.push_back(editor->Capture());
        waitingText = field->accessibleDescription();
        openAfterCapture = editor->isVisible();
        // Closing may destroy the editor. The QPointer turns null in that case, so the line after
        // the key never touches a dead object.
        QPointer<CTarvelon_DlgComposite> guard(editor);
        Type(*editor, Qt::Key_Escape);
        closedByEscape = !guard || !guard->isVisible();
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter goes to the grid button, not through a click. That is what makes the editor start in
    // Waiting, where a typed B is ignored; after a click the same key would be captured.
    QApplication::sendEvent(a, &enter);
    QApplication::processEvents();

    EXPECT_TRUE(startsOnField);
    EXPECT_EQ(seen, (std::vector<Capture>{Capture::Waiting, Capture::Armed, Capture::Waiting}));
    EXPECT_EQ(armedText.toStdString(), language.Text("KEY_CAPTURE_ACTIVE"));
    EXPECT_EQ(waitingText.toStdString(), language.Text("KEY_CAPTURE_HINT"));
    EXPECT_TRUE(openAfterCapture);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(Record(kRecordA).type, keys::KeyRecord{}.type) << "Escape cancelled: nothing stored";
    EXPECT_FALSE(keyboardSession.ChangesPending());
}

TEST_F(KeyEditorTest, TheMacroButtonRecordsIntoG9)
{
    ASSERT_TRUE(ClickAndEdit(ID_MACRO_EDIT, [](CTarvelon_DlgComposite& editor) {
        // Add has to come first, to create the macro that Record fills. The first click on Record
        // starts taking keys and the second stops it, so X and Y become actions and not the key's
        // new assignment.
        Click(editor, session::kMacroAddId);
        Click(editor, session::kMacroRecordId);
        Type(editor, Qt::Key_X);
        Type(editor, Qt::Key_Y);
        Click(editor, session::kMacroRecordId);
        Click(editor, session::composite::kOk);
    }));
    const profiles::StoreSet stores = keyboardSession.Stores();
    ASSERT_EQ(stores.profileStore.Macros().size(), 1u);
    const macros::MacroRecord& macro = stores.profileStore.Macros()[0];
    // Two keys with a press and a release each make four actions.
    ASSERT_EQ(macro.actionCount, 4);
    const uint16_t keysRecorded[] = {0x02D, 0x02D, 0x015, 0x015};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(macro.actions[i].key, keysRecorded[i]) << i;
        // Direction alternates 0, 1, 0, 1: even entries are presses, odd ones releases.
        EXPECT_EQ(macro.actions[i].direction, i % 2) << i;
    }
    // The G keys' records follow one another from kGKeyFirstRecord, so G9 is at offset 8. Its
    // value is the macro's id, not its place in the list.
    const keys::KeyRecord g9 = Record(keys::kGKeyFirstRecord + 8);
    EXPECT_EQ(g9.type, keys::KEY_MACRO);
    EXPECT_EQ(g9.value, macro.id);
}

TEST_F(KeyEditorTest, ATypedMacroNameMakesTheMacroAndOkKeepsIt)
{
    bool recordOffered = false;
    ASSERT_TRUE(ClickAndEdit(ID_MACRO_EDIT, [&](CTarvelon_DlgComposite& editor) {
        auto* list = qobject_cast<QComboBox*>(editor.Control(session::kMacroListId));
        ASSERT_TRUE(list && list->lineEdit());
        // The list has to be empty at the start, so that the one macro found later can only come
        // from the typing.
        ASSERT_EQ(list->count(), 0);
        // Typed into the field; the skinned buttons take no focus, so the field keeps it.
        for (const QChar letter : QStringLiteral("Combo")) {
            // Qt's codes for letters are those of the capitals, so o is sent as Key_O with the
            // text "o". The field inserts the text, and the capital C also carries Shift.
            QKeyEvent press(QEvent::KeyPress, letter.toUpper().unicode(),
                            letter.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(letter));
            QApplication::sendEvent(list->lineEdit(), &press);
        }
        EXPECT_EQ(list->lineEdit()->text(), QStringLiteral("Combo"));
        EXPECT_EQ(list->lineEdit()->cursorPosition(), 5) << "the cursor stays where the typing is";
        // Record being enabled before OK shows that the macro exists as soon as a name is typed,
        // without a click on Add.
        recordOffered = editor.Control(session::kMacroRecordId)->isEnabled();
        Click(editor, session::composite::kOk);
    }));
    EXPECT_TRUE(recordOffered);
    const profiles::StoreSet stores = keyboardSession.Stores();
    ASSERT_EQ(stores.profileStore.Macros().size(), 1u);
    EXPECT_EQ(macros::MacroName(stores.profileStore.Macros()[0]), u"Combo");
    const keys::KeyRecord g9 = Record(keys::kGKeyFirstRecord + 8);
    // Letters typed into the name field are not captured for the key: G9 ends up with the macro
    // and not with a remap to O, the last letter.
    EXPECT_EQ(g9.type, keys::KEY_MACRO);
    EXPECT_EQ(g9.value, stores.profileStore.Macros()[0].id);
}

TEST_F(KeyEditorTest, TheEditorsApplyIsShownAndCommitsWhileChanged)
{
    namespace c = session::composite;
    struct Seen
    {
        // Each flag starts at the opposite of what is expected below, so a callback that stops
        // early can't pass.
        bool shownIdle = false, enabledIdle = true, enabledChanged = false, enabledAfter = true, open = false;
    } seen;
    keys::KeyRecord applied{};
    ASSERT_TRUE(ClickAndEdit(kButtonA, [&](CTarvelon_DlgComposite& editor) {
        QWidget* apply = editor.Control(c::kApply);
        ASSERT_NE(apply, nullptr);
        seen.shownIdle = apply->isVisible();
        seen.enabledIdle = apply->isEnabled();
        EXPECT_TRUE(editor.rect().contains(apply->geometry())) << "inside the dialog";
        for (int id : {c::kOk, c::kCancel})
            EXPECT_FALSE(apply->geometry().intersects(editor.Control(id)->geometry())) << id;
        Type(editor, Qt::Key_B);
        seen.enabledChanged = apply->isEnabled();
        Click(editor, c::kApply);
        // Read while the editor is still open, so the record can only have come from Apply and not
        // from closing.
        applied = Record(kRecordA);
        seen.enabledAfter = apply->isEnabled();
        seen.open = editor.isVisible();
        Click(editor, c::kCancel);
    }));
    EXPECT_TRUE(seen.shownIdle);
    EXPECT_FALSE(seen.enabledIdle) << "nothing to commit yet";
    EXPECT_TRUE(seen.enabledChanged);
    EXPECT_FALSE(seen.enabledAfter);
    EXPECT_TRUE(seen.open) << "Apply commits and leaves the editor open";
    const keys::KeyRecord remapped{keys::KEY_REMAP, 0, 0x030, 0, {}};
    EXPECT_EQ(applied, remapped);
    EXPECT_EQ(Record(kRecordA), remapped) << "Cancel after Apply keeps what Apply committed";
    EXPECT_TRUE(keyboardSession.ChangesPending());

    // An edit of the macro list alone is something to commit too.
    std::size_t macrosApplied = 0;
    ASSERT_TRUE(ClickAndEdit(ID_MACRO_EDIT, [&](CTarvelon_DlgComposite& editor) {
        Click(editor, session::kMacroAddId);
        EXPECT_TRUE(editor.Control(c::kApply)->isEnabled());
        Click(editor, c::kApply);
        // Counted before Cancel, for the same reason: the macro must be in the store through Apply
        // alone.
        macrosApplied = keyboardSession.Stores().profileStore.Macros().size();
        Click(editor, c::kCancel);
    }));
    EXPECT_EQ(macrosApplied, 1u);
}

TEST_F(KeyEditorTest, ButtonsWithoutAKeyOpenNothingButG6Does)
{
    for (int id : {ID_FLIP_KEY_3, ID_FN})
        EXPECT_FALSE(ClickAndEdit(id, [](CTarvelon_DlgComposite& editor) {
            Click(editor, session::composite::kCancel);
        })) << id;
    // G6 has a record but no colour position: it always edits.
    EXPECT_TRUE(ClickAndEdit(
        kButtonG6, [](CTarvelon_DlgComposite& editor) { Click(editor, session::composite::kCancel); }));
    EXPECT_FALSE(keyboardSession.ChangesPending());
}

TEST_F(KeyEditorTest, MarkModeMarksInsteadOfEditingAndUndoTakesTheMarkBack)
{
    window->OnCommand(ID_SWITCH);
    ASSERT_TRUE(window->MarkMode());
    EXPECT_EQ(GridButton(ID_SWITCH)->text().toStdString(), language.Text("MAIN_SWITCH_COLOR_TEXT"));
    // The click itself still lands. In mark mode it sets the key's mark instead of opening the
    // editor, as the record shows next.
    EXPECT_FALSE(ClickAndEdit(
        kButtonA, [](CTarvelon_DlgComposite& editor) { Click(editor, session::composite::kCancel); }));
    EXPECT_EQ(Record(kRecordA).mark, 1u);
    EXPECT_TRUE(GridButton(kButtonA)->Marker().isValid());
    EXPECT_TRUE(keyboardSession.ChangesPending());

    // Ctrl+Z in the window, then Ctrl+Y.
    const auto chord = [&](int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(window.get(), &press);
    };
    chord(Qt::Key_Z);
    EXPECT_EQ(Record(kRecordA).mark, 0u);
    // Undo brings back the only change made, so nothing is left to apply and the pending state
    // goes with the marker.
    EXPECT_FALSE(keyboardSession.ChangesPending());
    EXPECT_FALSE(GridButton(kButtonA)->Marker().isValid());
    chord(Qt::Key_Y);
    EXPECT_EQ(Record(kRecordA).mark, 1u);
}

TEST_F(KeyEditorTest, TheFlipButtonsTradeF1ToF4ForTheKeysAbove)
{
    const auto offered = [&](int id) { return window->Control(id)->isEnabled(); };
    ASSERT_TRUE(offered(ID_KEY_F1) && !offered(ID_FLIP_KEY_1));
    for (const bool flipped : {true, false}) {
        window->OnCommand(flipped ? ID_FLIP_1 : ID_FLIP_2);
        // The default "?" is neither of the two stored values, so a setting that was never written
        // can't pass for "0".
        EXPECT_EQ(appProfile.GetString("PROFILES", "Flip", "?"), flipped ? "1" : "0");
        // The two groups trade places: with flip on, the first is disabled and the second enabled,
        // and the second pass turns that round.
        for (int id : ids::kFlipAwayButtons)
            EXPECT_EQ(offered(id), !flipped) << id;
        for (int id : ids::kFlipOnlyButtons)
            EXPECT_EQ(offered(id), flipped) << id;
    }
}

TEST_F(KeyEditorTest, AKeyboardThatGoesAwayClosesTheEditorWithoutACommit)
{
    // The keyboard leaving forgets the active slot, so a commit then would not
    // reach the key's record; the macro list, which belongs to no slot, would
    // take the added macro.
    bool closed = false;
    ASSERT_TRUE(ClickAndEdit(kButtonA, [&](CTarvelon_DlgComposite& editor) {
        Type(editor, Qt::Key_B);
        Click(editor, session::kMacroAddId);
        // Makes sure there is an uncommitted change to lose. Without one the checks at the end
        // would pass even if closing did commit.
        ASSERT_TRUE(editor.Control(session::composite::kApply)->isEnabled()) << "nothing to commit";
        keyboard.Cable().Unplug();
        // The window learns of the lost keyboard through the event loop, so events have to be
        // pumped inside the callback while the editor is open.
        closed = PumpUntil([&] { return !editor.isVisible(); });
        // Needed only when the editor failed to close by itself: Cancel ends it without storing
        // anything, and closed stays false to report the failure.
        if (!closed)
            Click(editor, session::composite::kCancel);
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(Record(kRecordA).type, keys::KEY_DEFAULT);
    EXPECT_TRUE(keyboardSession.Stores().profileStore.Macros().empty());
}

} // namespace
} // namespace tarvelon::ui
