// The composite editor's model over a real profile store, with a scripted
// macro page: what each record opens to, key capture, page buttons, Clear,
// the commit in one store edit, closing, the texts and the placement.
#include "session/CompositeEditor.h"

#include "FakeTexts.h"
#include "ids/MainWindowIds.h"
#include "profiles/ProfileStore.h"
#include "session/MacroPage.h"
#include "session/StoreAccess.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

using keys::KeyRecord;
using keys::KeyStroke;
using namespace composite;

// Runs both callbacks at once on one in-memory store. Tests can therefore check how many edits the
// editor made and whether a call happened during one.
class FakeStoreAccess : public StoreAccess
{
public:
    void Read(const std::function<void(const profiles::ProfileStore&)>& read) override { read(store); }
    // The flag is up only while the callback runs, and FakeMacroPage::CommitMacros samples it to
    // prove that the macro list is saved inside the edit. The counter rises once per call, however
    // many records the callback writes.
    void Edit(const std::function<void(profiles::ProfileStore&)>& edit) override
    {
        ++edits;
        inEdit = true;
        edit(store);
        inEdit = false;
    }

    // Public so that tests can prepare and inspect records directly. Such access does not raise
    // the edit count, so the count covers the editor's own writes alone.
    profiles::ProfileStore store;
    int edits = 0;
    bool inEdit = false;
};

// A macro page that keeps only ids and play counts.
class FakeMacroPage : public MacroPage
{
public:
    // Keeps a reference, not a copy, because CommitMacros must see the flag as it stands at the
    // moment of the commit. The access object must outlive the page.
    explicit FakeMacroPage(const FakeStoreAccess& access) : m_access(access) {}

    // Rebuilds the list from the store and selects the first macro, or -1 when there are none.
    // Close empties the list, so the page needs a new Load before each opening that is to show
    // macros.
    void Load(const profiles::ProfileStore& store) override
    {
        macros.clear();
        for (const macros::MacroRecord& m : store.Macros())
            macros.emplace_back(m.id, m.playCount);
        selected = macros.empty() ? -1 : 0;
    }
    // Notes the id the editor asked for, even when no macro has it. With macros 3 and 5 loaded, id
    // 5 selects index 1, an unknown id 9 falls back to index 0, and an empty list gives -1.
    void SelectInitial(uint16_t id) override
    {
        initialId = id;
        const auto it = std::find_if(macros.begin(), macros.end(), [id](auto m) { return m.first == id; });
        selected = macros.empty() ? -1 : it == macros.end() ? 0 : static_cast<int>(it - macros.begin());
    }
    bool Empty() const override { return macros.empty(); }
    // With no selection the id is 0 and the play count 1.
    // MacroEditModeWithoutMacrosStoresDefaultInG9 relies on such an empty page and expects a
    // default record rather than a macro with id 0.
    uint16_t SelectedId() const override { return selected < 0 ? 0 : macros[std::size_t(selected)].first; }
    uint8_t PlayCount() const override { return selected < 0 ? 1 : macros[std::size_t(selected)].second; }
    bool Recording() const override { return recording; }
    void StopRecording() override { recording = false; }
    bool Changed() const override { return changed; }
    // Takes down the state at the moment of the call, since the edit has ended and recording is
    // off by the time a test can look. Clearing the changed flag is what lets Apply go off again
    // after a commit.
    bool CommitMacros(profiles::ProfileStore&) override
    {
        changed = false;
        ++commits;
        committedInsideEdit = m_access.inEdit;
        recordingAtCommit = recording;
        return false;
    }
    void Close() override
    {
        ++closes;
        recording = false;
        macros.clear();
    }

    // Pairs of macro id and play count, in store order.
    std::vector<std::pair<uint16_t, uint8_t>> macros;
    // An index into the list above, not a macro id; -1 means that nothing is selected.
    int selected = -1;
    // Starts at -1 so that an id of 0 passed by the editor can be told from no call at all.
    int initialId = -1;
    bool recording = false;
    bool changed = false;
    bool recordingAtCommit = false;
    bool committedInsideEdit = false;
    int commits = 0;
    int closes = 0;

private:
    const FakeStoreAccess& m_access;
};

// Not 0, so that a write which ignored the active slot and landed in slot 0 would show up.
// CommitIsOneStoreEditThatStopsRecording checks slot 0 for that.
constexpr int kSlot = 1;
constexpr uint16_t kRecordA = 0x01E;
// Equal to kRecordA on purpose: the record of a key has the key's own code as its index. Capturing
// this key on that record therefore means no remap, and a default record is stored.
constexpr uint16_t kKeyA = 0x01E;
constexpr uint16_t kKeyB = 0x030;
constexpr uint16_t kPrintScreen = 0x137;
constexpr uint16_t kLeftWin = 0x15B;
// A key that the capture leaves alone: OnKey returns false for it and the assignment stays as it
// was.
constexpr uint16_t kVolumeUp = 0x130;
constexpr int kButtonA = ids::GridButtonOfKey(0x01E);
// The G-key records used here start at 256, so this is the ninth of them, with the code 0x0309.
constexpr uint16_t kRecordG9 = 264;

KeyStroke Press(uint16_t key)
{
    return {.key = key};
}
KeyStroke Repeat(uint16_t key)
{
    // A repeat is a further press of a key that is still held. It must be swallowed like the first
    // press but not captured again.
    return {.key = key, .repeat = true};
}
KeyStroke Release(uint16_t key)
{
    return {.key = key, .release = true};
}

macros::MacroRecord Macro(uint16_t id, uint8_t playCount)
{
    macros::MacroRecord macro;
    macro.id = id;
    macro.playCount = playCount;
    return macro;
}

class CompositeEditorTest : public ::testing::Test
{
protected:
    // The callbacks only count, so a test can tell one notification from two and see that closing
    // is reported once.
    CompositeEditorTest()
    {
        editor.changed = [this] { ++notifications; };
        editor.closed = [this] { ++closings; };
    }

    // Writes to the store directly and so leaves the edit count alone. The return type must stay
    // void because the ASSERT macros return from the function they stand in.
    void Put(uint16_t record, KeyRecord value) { ASSERT_TRUE(access.store.SetRecord(kSlot, record, value)); }
    KeyRecord Stored(uint16_t record) const { return access.store.Record(kSlot, record); }

    // The order of these members matters. The page holds a reference to the access object, and the
    // editor is built from the access object, the page and the texts, so it has to come after
    // them.
    FakeStoreAccess access;
    FakeMacroPage page{access};
    // Holds only the texts that the tests compare; a combo box entry without one reads "#Error".
    // The keys must keep their exact spelling, MEDIA_PALYER_1 included, because the editor looks
    // them up that way.
    testing::FakeTexts texts{
        {"IDS_KEYBOARD_A", "A"},
        {"IDS_KEYBOARD_B", "B"},
        {"IDS_KEYBOARD_PRINT", "Print Screen"},
        {"IDS_KEYBOARD_LWIN", "Left Win"},
        {"UNKNOWN_KEY", "Key %04X"},
        {"MEDIA_PALYER_1", "Media Player"},
        {"FUNC_KEY_DESC1", "Windows Key Lock"},
        {"IDS_KEYBOARD_MOU_LEFT", "Left Button"},
        {"IDS_KEYBOARD_ROLL_DOWN", "Wheel Down"},
    };
    CompositeEditor editor{
        {.store = access, .macroPage = page, .texts = texts, .activeSlot = [] { return kSlot; }}};
    int notifications = 0;
    int closings = 0;
};

TEST_F(CompositeEditorTest, OpeningShowsThePageOfTheRecord)
{
    struct Case
    {
        const char* name;
        KeyRecord record;
        CompositePage page;
        std::string keyName;
        bool mouseMode;
        int mouseSelection;
        int mediaSelection;
        int functionSelection;
    };
    // A mouse remap is told by its value: 0x172 selects entry 1 and 0x162 entry 4 of the mouse
    // list, and the key name stays empty. The program case has the value 0x172 too, yet must not
    // turn on mouse mode. A media value outside the list, such as 99, falls back to entry 0.
    const Case cases[] = {
        {"default", {}, CompositePage::SingleKey, "", false, 0, 0, 0},
        {"disabled", {.type = keys::KEY_DISABLED}, CompositePage::SingleKey, "", false, 0, 0, 0},
        {"remap", {.type = keys::KEY_REMAP, .value = kKeyB}, CompositePage::SingleKey, "B", false, 0, 0, 0},
        {"remap right button",
         {.type = keys::KEY_REMAP, .value = 0x172},
         CompositePage::SingleKey,
         "",
         true,
         1,
         0,
         0},
        {"remap wheel down",
         {.type = keys::KEY_REMAP, .value = 0x162},
         CompositePage::SingleKey,
         "",
         true,
         4,
         0,
         0},
        // Only a remap's value names a key.
        {"default with value", {.value = kKeyB}, CompositePage::SingleKey, "", false, 0, 0, 0},
        {"program",
         {.type = keys::KEY_PROGRAM, .value = 0x172},
         CompositePage::SingleKey,
         "",
         false,
         0,
         0,
         0},
        {"media", {.type = keys::KEY_MEDIA, .value = 6}, CompositePage::Media, "", false, 0, 6, 0},
        {"media out of list",
         {.type = keys::KEY_MEDIA, .value = 99},
         CompositePage::Media,
         "",
         false,
         0,
         0,
         0},
        {"function", {.type = keys::KEY_FUNCTION, .value = 3}, CompositePage::Function, "", false, 0, 0, 3},
        {"macro",
         {.type = keys::KEY_MACRO, .extra = 2, .value = 5},
         CompositePage::Macro,
         "",
         false,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kRecordA, c.record);
        // The editor is shared by all cases and refuses to open twice, so each round has to close
        // it again at the end.
        ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
        // A snapshot by value: it does not follow later edits, so tests ask for a new view after
        // they change something.
        const CompositeView view = editor.View();
        EXPECT_EQ(view.page, c.page);
        EXPECT_EQ(editor.Type(), c.record.type);
        EXPECT_FALSE(editor.Changed());
        EXPECT_FALSE(view.Control(kApply).enabled);
        EXPECT_EQ(view.keyNameText, c.keyName);
        EXPECT_EQ(editor.MouseMode(), c.mouseMode);
        EXPECT_EQ(view.mouseSelection, c.mouseSelection);
        EXPECT_EQ(view.mediaSelection, c.mediaSelection);
        EXPECT_EQ(view.functionSelection, c.functionSelection);
        EXPECT_EQ(view.macroPageVisible, c.page == CompositePage::Macro);
        EXPECT_EQ(view.Control(kMediaCombo).visible, c.page == CompositePage::Media);
        EXPECT_EQ(view.Control(kFunctionCombo).visible, c.page == CompositePage::Function);
        const bool single = c.page == CompositePage::SingleKey;
        for (int id : {kKeyName, kKeyboardMode, kMouseMode, kMouseCombo, kKeyboardModeLabel, kMouseModeLabel})
            EXPECT_EQ(view.Control(id).visible, single) << id;
        if (single) {
            EXPECT_EQ(view.Control(kKeyName).enabled, !c.mouseMode);
            EXPECT_EQ(view.Control(kKeyboardMode).checked, !c.mouseMode);
            EXPECT_EQ(view.Control(kMouseMode).checked, c.mouseMode);
            EXPECT_EQ(view.Control(kMouseCombo).enabled, c.mouseMode);
        }
        // Indexed by the page's enum value, so the order here must match CompositePage: single
        // key, macro, media, function.
        const int pressed[] = {kPageKey, kPageMacro, kPageMedia, kPageFunction};
        EXPECT_EQ(view.pressedPageButton, pressed[static_cast<int>(c.page)]);
        for (int id : {kPageKey, kPageMacro, kPageMedia, kPageFunction, kClear, kTitle})
            EXPECT_TRUE(view.Control(id).enabled && view.Control(id).visible) << id;
        // Only the page's own hint shows, beside the title's.
        const std::pair<int, CompositePage> hints[] = {{kHintKey, CompositePage::SingleKey},
                                                       {kHintMacro, CompositePage::Macro},
                                                       {kHintMedia, CompositePage::Media},
                                                       {kHintFunction, CompositePage::Function}};
        for (const auto& [id, hintPage] : hints)
            EXPECT_EQ(view.Control(id).visible, hintPage == c.page) << id;
        if (c.page == CompositePage::Macro) {
            // The store has no macros in this test, so nothing gets selected, but the editor must
            // still pass on the record's value as the wanted id.
            EXPECT_EQ(page.initialId, 5);
            EXPECT_TRUE(editor.KeysGoToMacroPage());
        }
        editor.Cancel();
        EXPECT_EQ(Stored(kRecordA), c.record) << "Cancel writes nothing";
    }
    // Put bypasses Edit, so a zero here shows that opening, viewing and cancelling made no store
    // edit in any of the cases.
    EXPECT_EQ(access.edits, 0);
}

TEST_F(CompositeEditorTest, KeyCapture)
{
    struct Step
    {
        KeyStroke stroke;
        // The expected result of OnKey: true when the editor keeps the stroke for itself, false
        // when it is to go on to others.
        bool swallowed;
    };
    struct Case
    {
        const char* name;
        KeyRecord atOpen;
        bool mouseMode;
        std::vector<Step> steps;
        int notifications; // captures (and the mode switch) each tell the view once
        KeyRecord stored;  // after OK
    };
    const KeyRecord remapB{.type = keys::KEY_REMAP, .value = kKeyB};
    const KeyRecord leftButton{.type = keys::KEY_REMAP, .value = 0x171};
    // Most keys are captured on the press alone, so a press, two repeats and a release give one
    // notification. The Windows key is captured on press and release and gives two. A release
    // without a press is swallowed but captures nothing. On record 0x01E, a press of 0x01E turns
    // the remap to B back into a default record.
    const Case cases[] = {
        {"another key", {}, false, {{Press(kKeyB), true}, {Release(kKeyB), true}}, 1, remapB},
        {"the key itself", remapB, false, {{Press(kKeyA), true}, {Release(kKeyA), true}}, 1, {}},
        {"held key, once",
         {},
         false,
         {{Press(kKeyB), true}, {Repeat(kKeyB), true}, {Repeat(kKeyB), true}, {Release(kKeyB), true}},
         1,
         remapB},
        {"print screen on the press",
         {},
         false,
         {{Press(kPrintScreen), true}, {Release(kPrintScreen), true}},
         1,
         {.type = keys::KEY_REMAP, .value = kPrintScreen}},
        {"a release alone", {}, false, {{Release(kKeyB), true}}, 0, {}},
        {"media key passes",
         remapB,
         false,
         {{Press(kVolumeUp), false}, {Release(kVolumeUp), false}},
         0,
         remapB},
        {"no key passes", remapB, false, {{Press(0), false}}, 0, remapB},
        {"windows key, press and release",
         {},
         false,
         {{Press(kLeftWin), true}, {Release(kLeftWin), true}},
         2,
         {.type = keys::KEY_REMAP, .value = kLeftWin}},
        // In mouse mode keys are swallowed but not captured; the Windows keys
        // are, and the mouse function is still what OK stores.
        {"mouse mode", {}, true, {{Press(kKeyB), true}, {Press(kLeftWin), true}}, 1, leftButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kRecordA, c.atOpen);
        ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
        if (c.mouseMode)
            editor.OnButton(kMouseMode);
        // Reset after the switch to mouse mode, so that what is counted comes from the key steps
        // alone. In the mouse mode case that leaves one notification, from the Windows key.
        notifications = 0;
        for (const Step& step : c.steps)
            EXPECT_EQ(editor.OnKey(step.stroke), step.swallowed) << step.stroke.key;
        EXPECT_EQ(notifications, c.notifications);
        // Switching to mouse mode is a change in itself, because it assigns a mouse function even
        // when no key is captured.
        EXPECT_EQ(editor.Changed(), c.notifications > 0 || c.mouseMode);
        // Also closes the editor for the next case. Where nothing was captured, the record must
        // come out as it went in.
        editor.Ok();
        EXPECT_EQ(Stored(kRecordA), c.stored);
    }
}

TEST_F(CompositeEditorTest, KeysPassWhileAnotherPageIsShown)
{
    Put(kRecordA, {.type = keys::KEY_MEDIA, .value = 2});
    ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
    EXPECT_FALSE(editor.OnKey(Press(kKeyB)));
    EXPECT_FALSE(editor.KeysGoToMacroPage());
    // The macro page takes the keys for its own use, so on it the editor must pass on even the
    // Windows key, which it captures in mouse mode.
    editor.OnButton(kPageMacro);
    EXPECT_TRUE(editor.KeysGoToMacroPage());
    EXPECT_FALSE(editor.OnKey(Press(kKeyB)));
    EXPECT_FALSE(editor.OnKey(Press(kLeftWin)));
    // Still 0: the record held no key, and the strokes passed on so far must not have left one
    // behind.
    EXPECT_EQ(editor.CapturedKey(), 0);
    editor.OnButton(kPageKey);
    EXPECT_TRUE(editor.OnKey(Press(kKeyB)));
    EXPECT_EQ(editor.View().keyNameText, "B");
    editor.Cancel();
    EXPECT_FALSE(editor.OnKey(Press(kKeyB))) << "a closed editor takes no keys";
}

TEST_F(CompositeEditorTest, EditsAndWhatOkStores)
{
    struct Case
    {
        const char* name;
        KeyRecord atOpen;
        // Null for the cases that press OK without touching anything.
        std::function<void(CompositeEditor&)> edit;
        bool changed;
        KeyRecord stored;
    };
    const KeyRecord remapB{.type = keys::KEY_REMAP, .value = kKeyB};
    // The untouched cases check that opening and storing a record is lossless, including the mark
    // and types without a page of their own, such as a disabled key. The exception is a default
    // record, whose leftover value 9 is dropped: OK writes the record anew even when Changed is
    // false.
    const Case cases[] = {
        {"nothing on a disabled key",
         {.type = keys::KEY_DISABLED},
         nullptr,
         false,
         {.type = keys::KEY_DISABLED}},
        {"nothing on a remap", remapB, nullptr, false, remapB},
        {"nothing on a mouse remap",
         {.type = keys::KEY_REMAP, .value = 0x173},
         nullptr,
         false,
         {.type = keys::KEY_REMAP, .value = 0x173}},
        {"nothing on media",
         {.type = keys::KEY_MEDIA, .value = 6},
         nullptr,
         false,
         {.type = keys::KEY_MEDIA, .value = 6}},
        {"nothing on a function",
         {.type = keys::KEY_FUNCTION, .value = 10},
         nullptr,
         false,
         {.type = keys::KEY_FUNCTION, .value = 10}},
        {"stop macro kept", {.type = keys::KEY_STOP_MACRO}, nullptr, false, {.type = keys::KEY_STOP_MACRO}},
        {"stale value of a default dropped", {.value = 9}, nullptr, false, {}},
        {"mark kept",
         {.type = keys::KEY_DISABLED, .mark = 1},
         nullptr,
         false,
         {.type = keys::KEY_DISABLED, .mark = 1}},
        {"clear a remap", remapB, [](CompositeEditor& e) { e.OnClear(); }, true, {}},
        {"clear a macro",
         {.type = keys::KEY_MACRO, .extra = 2, .value = 5},
         [](CompositeEditor& e) { e.OnClear(); },
         true,
         {}},
        {"clear media",
         {.type = keys::KEY_MEDIA, .value = 6},
         [](CompositeEditor& e) { e.OnClear(); },
         true,
         {}},
        {"clear then keyboard mode sends no stale key",
         remapB,
         [](CompositeEditor& e) {
             // Clear has to forget key B as well as the type. Otherwise choosing keyboard mode
             // afterwards would assign 0x030 again instead of leaving the default.
             e.OnClear();
             e.OnButton(kKeyboardMode);
         },
         true,
         {}},
        {"clear on a default changes nothing", {}, [](CompositeEditor& e) { e.OnClear(); }, false, {}},
        {"single-key page on a disabled key",
         {.type = keys::KEY_DISABLED},
         [](CompositeEditor& e) { e.OnButton(kPageKey); },
         true,
         {}},
        {"single-key page on a default key changes nothing",
         {},
         [](CompositeEditor& e) { e.OnButton(kPageKey); },
         false,
         {}},
        {"media page",
         remapB,
         [](CompositeEditor& e) {
             // The list has 18 entries, 0 to 17, so 17 is the last valid choice. The following 18
             // must be ignored and not replace it.
             e.OnButton(kPageMedia);
             e.SelectMedia(17);
             e.SelectMedia(18); // not in the list
         },
         true,
         {.type = keys::KEY_MEDIA, .value = 17}},
        {"function page",
         {},
         [](CompositeEditor& e) {
             // The page button alone already assigns function 0, as the next case shows; the
             // selection then replaces it with 4.
             e.OnButton(kPageFunction);
             e.SelectFunction(4);
         },
         true,
         {.type = keys::KEY_FUNCTION, .value = 4}},
        {"function page without a choice",
         {},
         [](CompositeEditor& e) { e.OnButton(kPageFunction); },
         true,
         {.type = keys::KEY_FUNCTION, .value = 0}},
        {"mouse mode",
         {},
         [](CompositeEditor& e) {
             // Mouse mode starts on entry 0, value 0x171. Entry 3 stands for 0x161, so the stored
             // value comes from a table and is not the index added to a base. The list ends at
             // entry 4.
             e.OnButton(kMouseMode);
             e.SelectMouse(3);
             e.SelectMouse(5); // not in the list
         },
         true,
         {.type = keys::KEY_REMAP, .value = 0x161}},
        {"back to keyboard mode",
         {.type = keys::KEY_REMAP, .value = 0x171},
         [](CompositeEditor& e) {
             // Leaving mouse mode opens the key field again, so that the next press is captured
             // rather than just swallowed. The key then replaces the left button, 0x171.
             e.OnButton(kKeyboardMode);
             e.OnKey(Press(kKeyB));
         },
         true,
         remapB},
        {"a capture, a trip to the media page and back",
         {},
         [](CompositeEditor& e) {
             // The captured key must survive while another page is shown, and returning to the
             // single-key page makes it the assignment again.
             e.OnKey(Press(kKeyB));
             e.OnButton(kPageMedia);
             e.OnButton(kPageKey);
         },
         true,
         remapB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kRecordA, c.atOpen);
        ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
        // An empty std::function throws when called, so the null cases must be skipped here.
        if (c.edit)
            c.edit(editor);
        EXPECT_EQ(editor.Changed(), c.changed);
        EXPECT_EQ(editor.View().Control(kApply).enabled, c.changed);
        // Goes through the button rather than Ok(), so the routing of button ids is tested too. OK
        // closes the editor even when there was nothing to change.
        editor.OnButton(kOk);
        EXPECT_FALSE(editor.IsOpen());
        EXPECT_EQ(Stored(kRecordA), c.stored);
    }
}

TEST_F(CompositeEditorTest, AnEditOfTheMacroListAloneIsForApplyToCommit)
{
    ASSERT_TRUE(editor.Open(0, kRecordG9, ids::ID_G9));
    EXPECT_FALSE(editor.View().Control(kApply).enabled);
    // Stands in for an edit of a macro's contents, which leaves the key record as it is. The
    // editor has to ask the page as well as itself whether there is something to apply.
    page.changed = true;
    EXPECT_TRUE(editor.View().Control(kApply).enabled);
    editor.OnButton(kApply);
    EXPECT_EQ(page.commits, 1);
    EXPECT_EQ(access.edits, 1);
    EXPECT_TRUE(editor.IsOpen());
    EXPECT_FALSE(editor.View().Control(kApply).enabled) << "nothing left to commit";
    editor.Cancel();
}

TEST_F(CompositeEditorTest, ClearShowsTheEmptySingleKeyPage)
{
    // The macro id 5 must not be taken for a key once the single-key page is shown, so the key
    // name has to be empty after Clear.
    Put(kRecordA, {.type = keys::KEY_MACRO, .value = 5});
    ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
    editor.OnButton(kClear);
    const CompositeView view = editor.View();
    EXPECT_EQ(view.page, CompositePage::SingleKey);
    EXPECT_EQ(view.keyNameText, "");
    EXPECT_TRUE(view.Control(kKeyboardMode).checked);
    EXPECT_EQ(editor.Type(), keys::KEY_DEFAULT);
    EXPECT_TRUE(view.Control(kApply).enabled);
}

TEST_F(CompositeEditorTest, MacroCommitStoresTheSelectedMacroAndPlayCount)
{
    // Must be set before Open, because the page works on the list it loaded. The ids differ from
    // the positions, so a mix-up of index and id would show in the stored value.
    access.store.Macros() = {Macro(3, 2), Macro(5, 7)};
    struct Case
    {
        const char* name;
        uint16_t record;
        int button;
        KeyRecord atOpen;
        int initialId;
        KeyRecord stored;
    };
    // A macro record holds the macro id in value and its play count in extra. Macro 5 has count 7,
    // which replaces the old extra 1. The missing macro 9 falls back to the first one, id 3 with
    // count 2. On G9 the count also replaces the code 0x0309.
    const Case cases[] = {
        {"key playing macro 5",
         kRecordA,
         kButtonA,
         {.type = keys::KEY_MACRO, .extra = 1, .value = 5},
         5,
         {.type = keys::KEY_MACRO, .extra = 7, .value = 5}},
        {"key playing a missing macro",
         kRecordA,
         kButtonA,
         {.type = keys::KEY_MACRO, .value = 9},
         9,
         {.type = keys::KEY_MACRO, .extra = 2, .value = 3}},
        // A G9 remap's value is no macro id: the first macro is selected.
        {"macro-edit mode on a remapped G9",
         kRecordG9,
         ids::ID_G9,
         {.type = keys::KEY_REMAP, .extra = 0x0309, .value = 5},
         0,
         {.type = keys::KEY_MACRO, .extra = 2, .value = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.record, c.atOpen);
        access.edits = 0;
        ASSERT_TRUE(editor.Open(0, c.record, c.button));
        // For the remapped G9 this must be 0. Macro 5 exists, so passing on the remap's value 5
        // would silently select the wrong macro.
        EXPECT_EQ(page.initialId, c.initialId);
        editor.Ok();
        EXPECT_EQ(Stored(c.record), c.stored);
        // One edit has to cover both the macro list and the key record, so that the store is never
        // left with only one of the two written.
        EXPECT_EQ(access.edits, 1);
        EXPECT_TRUE(page.committedInsideEdit);
    }
}

TEST_F(CompositeEditorTest, MacroEditModeWithoutMacrosStoresDefaultInG9)
{
    // Opening with the G9 button selects macro-edit mode whatever the record holds, so this media
    // assignment must not bring up the media page.
    Put(kRecordG9, {.type = keys::KEY_MEDIA, .extra = 0x0309, .value = 4});
    ASSERT_TRUE(editor.Open(0, kRecordG9, ids::ID_G9));
    EXPECT_TRUE(editor.MacroEditMode());
    const CompositeView view = editor.View();
    EXPECT_EQ(view.page, CompositePage::Macro);
    EXPECT_TRUE(view.macroPageVisible);
    for (int id : {kPageKey, kPageMedia, kPageFunction, kClear, kTitle})
        EXPECT_FALSE(view.Control(id).enabled) << id;
    EXPECT_TRUE(view.Control(kPageMacro).enabled);
    for (int id : {kHintKey, kHintMedia, kHintFunction})
        EXPECT_FALSE(view.Control(id).visible) << id;
    // In this mode the title itself is disabled while its hint stays visible; the two are set
    // separately.
    EXPECT_TRUE(view.Control(kHintTitle).visible);

    // The disabled buttons do nothing even when a click reaches the model.
    for (int id : {kPageKey, kPageMedia, kPageFunction, kClear})
        editor.OnButton(id);
    EXPECT_EQ(editor.Page(), CompositePage::Macro);
    EXPECT_FALSE(editor.Changed());

    editor.Ok();
    // Without a macro to play, the media type and value are dropped, but the code in extra is
    // kept, since the record still belongs to a G key.
    EXPECT_EQ(Stored(kRecordG9), (KeyRecord{.extra = 0x0309}));
}

TEST_F(CompositeEditorTest, GKeyRecordsKeepTheirCode)
{
    struct Case
    {
        uint16_t record;
        uint16_t code;
    };
    // The records form two runs of nine. 256 to 264 have the codes 0x0301 to 0x0309, so 264 is 8
    // past the start and gets 0x0301 + 8. From 265 the second run starts at 0x1301 and ends with
    // 273 at 0x1309.
    for (const Case& c : {Case{256, 0x0301}, Case{264, 0x0309}, Case{265, 0x1301}, Case{273, 0x1309}}) {
        SCOPED_TRACE(c.record);
        Put(c.record, {.type = keys::KEY_DISABLED});
        // The G1 button is used for each record because macro-edit mode depends on the button, not
        // the record. With ID_G9, record 264 would open in that mode and the function page could
        // not be chosen.
        ASSERT_TRUE(editor.Open(0, c.record, ids::ID_G1));
        editor.OnButton(kPageFunction);
        editor.SelectFunction(9);
        editor.Ok();
        // The records were put in without a code, so the commit has to fill it in. The parentheses
        // keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(Stored(c.record), (KeyRecord{.type = keys::KEY_FUNCTION, .extra = c.code, .value = 9}));
    }
}

TEST_F(CompositeEditorTest, CommitIsOneStoreEditThatStopsRecording)
{
    Put(kRecordA, {.type = keys::KEY_REMAP, .value = kKeyB});
    // Strings are indexed by slot and record with 512 places per slot, here 512 + 30 = 542. The
    // leftover string belongs to no program assignment, so the commit has to remove it.
    access.store.SetString(kSlot * 512 + kRecordA, u"stale");
    ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
    editor.OnButton(kApply);
    EXPECT_EQ(access.edits, 0) << "Apply is off while nothing changed";

    // Set by hand, because the scripted page never starts recording by itself. Help is refused for
    // as long as this is on.
    page.recording = true;
    EXPECT_FALSE(editor.HelpAllowed());
    editor.OnKey(Press(kPrintScreen));
    editor.OnButton(kApply);
    EXPECT_EQ(access.edits, 1);
    EXPECT_EQ(page.commits, 1);
    EXPECT_TRUE(page.committedInsideEdit);
    // Recording has to end before the macros are saved, not just by the end of the commit, so that
    // the saved list is final. The page noted the flag at the moment of the call.
    EXPECT_FALSE(page.recordingAtCommit);
    EXPECT_TRUE(editor.HelpAllowed());
    EXPECT_TRUE(editor.IsOpen()) << "Apply keeps the editor open";
    EXPECT_FALSE(editor.Changed());
    EXPECT_EQ(Stored(kRecordA), (KeyRecord{.type = keys::KEY_REMAP, .value = kPrintScreen}));
    EXPECT_TRUE(access.store.String(kSlot * 512 + kRecordA).Empty());
    // Another slot's record is untouched.
    EXPECT_EQ(access.store.Record(0, kRecordA), KeyRecord{});
    editor.Cancel();
}

TEST_F(CompositeEditorTest, UntouchedProgramAssignmentKeepsItsString)
{
    const std::size_t slot = kSlot * 512 + kRecordA;
    // The two rounds differ only in the captured key. Without it, the type, the value 12 and the
    // string all stay. With it, the record becomes a remap and the string has to go, as it would
    // belong to nothing.
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture);
        Put(kRecordA, {.type = keys::KEY_PROGRAM, .value = 12});
        access.store.SetString(slot, u"/usr/bin/true");
        ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
        if (capture)
            editor.OnKey(Press(kKeyB));
        editor.Ok();
        if (capture) {
            EXPECT_EQ(Stored(kRecordA), (KeyRecord{.type = keys::KEY_REMAP, .value = kKeyB}));
            EXPECT_TRUE(access.store.String(slot).Empty());
        } else {
            EXPECT_EQ(Stored(kRecordA), (KeyRecord{.type = keys::KEY_PROGRAM, .value = 12}));
            EXPECT_EQ(access.store.String(slot).text, u"/usr/bin/true");
        }
    }
}

TEST_F(CompositeEditorTest, OpenAndClose)
{
    ASSERT_TRUE(editor.Open(0, kRecordA, kButtonA));
    EXPECT_EQ(editor.OpenCount(), 1);
    // The refused call must leave the open editor as it is: the count stays 1 and the button
    // remains the first one.
    EXPECT_FALSE(editor.Open(0, kRecordA, kButtonA)) << "one editor at a time";
    EXPECT_EQ(editor.OpenCount(), 1);
    EXPECT_EQ(editor.ButtonId(), kButtonA);
    editor.OnKey(Press(kKeyB));

    // Returns true because there was an editor to close. It acts as Cancel, so the key captured
    // just before is thrown away without a store edit.
    EXPECT_TRUE(editor.CancelIfOpen());
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(editor.OpenCount(), 0);
    EXPECT_FALSE(editor.Changed());
    EXPECT_EQ(page.closes, 1);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(Stored(kRecordA), KeyRecord{});
    EXPECT_EQ(access.edits, 0);

    // From here on the editor is closed. Closing or confirming it again must neither report a
    // second closing nor touch the store, nor take the open count below zero.
    EXPECT_FALSE(editor.CancelIfOpen());
    editor.Cancel();
    editor.Ok();
    EXPECT_EQ(editor.OpenCount(), 0);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(access.edits, 0);
}

TEST_F(CompositeEditorTest, UnknownActiveSlotWritesNoRecord)
{
    // A second editor on the same store and page; the fixture's own editor stays closed, so the
    // two do not get in each other's way. The slot -1 means that no slot is known.
    CompositeEditor unplugged{
        {.store = access, .macroPage = page, .texts = texts, .activeSlot = [] { return -1; }}};
    ASSERT_TRUE(unplugged.Open(0, kRecordA, kButtonA));
    unplugged.OnKey(Press(kKeyB));
    // Called directly to see the returned record, which is default although key B was captured.
    // Commit does not close the editor, hence the Cancel at the end.
    EXPECT_EQ(unplugged.Commit(), KeyRecord{});
    EXPECT_EQ(page.commits, 1) << "the macro list is the same for every slot";
    // Goes through all blocks, since a slot of -1 used as an index or replaced by a default could
    // write to the wrong one.
    for (std::size_t block = 0; block < keys::kBlockCount; ++block)
        EXPECT_EQ(access.store.Record(block, kRecordA), KeyRecord{}) << block;
    unplugged.Cancel();
}

TEST_F(CompositeEditorTest, LanguageTextsFollowMacroEditMode)
{
    // Texts that name their key, to see which key each control was given.
    const testing::FakeTexts echo = testing::FakeTexts().WhenMissing(testing::FakeTexts::Wrapped("<", ">"));
    CompositeEditor named{
        {.store = access, .macroPage = page, .texts = echo, .activeSlot = [] { return 0; }}};
    // Returns a marker for a control that is not in the list, so that a missing caption can be
    // told from an empty one.
    const auto textOf = [](const std::vector<ControlText>& list, int id) {
        const auto it =
            std::find_if(list.begin(), list.end(), [id](const ControlText& t) { return t.id == id; });
        return it == list.end() ? std::string("(none)") : it->text;
    };
    for (bool macroEdit : {false, true}) {
        SCOPED_TRACE(macroEdit);
        ASSERT_TRUE(named.Open(0, macroEdit ? kRecordG9 : kRecordA, macroEdit ? ids::ID_G9 : kButtonA));
        const std::vector<ControlText> captions = named.CaptionTexts();
        // Captions that are the same in both modes. The keys are compared letter by letter, so odd
        // spellings such as MACRO_CANCLE have to stay as they are.
        const std::pair<int, const char*> always[] = {
            {ids::kMacroPlayCountLabel, "MACRO_CYCLES"},
            {ids::kMacroRecordDelayLabel, "RECORD_DELAY"},
            {composite::kKeyboardModeLabel, "IDS_MACRO_KB_KEY"},
            {composite::kMouseModeLabel, "IDS_MACRO_MOU_KEY"},
            {composite::kHintKey, "SINGLE_STATIC"},
            {composite::kHintMacro, "MACRO_NAME_SETTING"},
            {composite::kHintMedia, "MEDIA_EDIT_TISHI"},
            {composite::kHintFunction, "FUNCTION_TISHI"},
            {composite::kPageMacro, "MACRO_SETTING"},
            {ids::kMacroRecordId, "A_RECORD"},
            {kOk, "MACRO_OK"},
            {kCancel, "MACRO_CANCLE"},
            {kApply, "MACRO_APPLY"},
            {ids::kMacroTopId, "A_TOP"},
            {ids::kMacroUpId, "A_UP"},
            {ids::kMacroDownId, "A_DOWN"},
            {ids::kMacroBottomId, "A_BOTTOM"},
            {ids::kMacroClearId, "A_CLEAR"},
            {ids::kMacroDeleteActionId, "A_DELETE"},
        };
        for (const auto& [id, key] : always)
            EXPECT_EQ(textOf(captions, id), "<" + std::string(key) + ">") << id;
        EXPECT_EQ(textOf(captions, composite::kHintTitle),
                  macroEdit ? "<MACRO_EDIT_TISHI>" : "<KEY_SETTING_TISHI>");
        // In macro-edit mode these three page buttons are disabled, and the list has no entry for
        // them at all rather than an empty text. The macro page button keeps its caption in both
        // modes.
        EXPECT_EQ(textOf(captions, kPageKey), macroEdit ? "(none)" : "<SINGLE_KEY>");
        EXPECT_EQ(textOf(captions, kPageMedia), macroEdit ? "(none)" : "<MULTI_MEDIA>");
        EXPECT_EQ(textOf(captions, kPageFunction), macroEdit ? "(none)" : "<FUNCTION_KEY>");
        const std::vector<ControlText> tips = named.TooltipTexts();
        EXPECT_EQ(textOf(tips, kClear), "<COMPOSITE_PROMPT_CLEAR>");
        EXPECT_EQ(textOf(tips, kOsk), "<COMPOSITE_PROMPT_OSK>");
        named.Cancel();
    }
}

TEST_F(CompositeEditorTest, ComboBoxEntries)
{
    const std::vector<std::string> media = editor.MediaEntries();
    // Stops the test here if the size is wrong, because the checks below index the vector
    // directly.
    ASSERT_EQ(media.size(), 18u);
    EXPECT_EQ(media[0], "Media Player");
    EXPECT_EQ(media[17], "#Error");
    const std::vector<std::string> functions = editor.FunctionEntries();
    ASSERT_EQ(functions.size(), 11u);
    EXPECT_EQ(functions[0], "Windows Key Lock");
    EXPECT_EQ(functions[10], "#Error");
    // The order is part of the contract: positions in this list are what SelectMouse takes and
    // what mouseSelection reports, with the left button at 0 and the wheel down at 4.
    EXPECT_EQ(editor.MouseEntries(),
              (std::vector<std::string>{"Left Button", "#Error", "#Error", "#Error", "Wheel Down"}));
}

TEST(PlaceEditorTest, PrefersRightBelowThenRightAboveThenLeft)
{
    const ScreenRect screen{0, 0, 1920, 1080};
    const DialogSize dialog{400, 300};
    struct Case
    {
        const char* name;
        ScreenRect button;
        ScreenRect screen;
        bool macroEdit;
        ScreenPoint expected;
    };
    // Rectangles are left, top, right, bottom. The dialog's corner goes to the button's lower
    // right corner, and touching the edge is allowed: 1520 + 400 = 1920. With the button's bottom
    // at 940, 940 + 300 passes 1080, so y becomes 900 - 300 = 600. With its right at 1740, 1740 +
    // 400 passes 1920, so x becomes 1700 - 400 = 1300.
    const Case cases[] = {
        {"right below", {500, 500, 540, 540}, screen, false, {540, 540}},
        {"right below, touching the edges", {1480, 740, 1520, 780}, screen, false, {1520, 780}},
        {"right above near the bottom", {500, 900, 540, 940}, screen, false, {540, 600}},
        {"left below near the right edge", {1700, 100, 1740, 140}, screen, false, {1300, 140}},
        {"lower right corner: left and above", {1700, 900, 1740, 940}, screen, false, {1300, 600}},
        {"nothing fits: right below", {300, 250, 340, 290}, {0, 0, 800, 600}, false, {340, 290}},
        {"macro-edit mode: centred", {1700, 900, 1740, 940}, screen, true, {760, 390}},
        {"second screen", {2000, 100, 2040, 140}, {1920, 0, 3840, 1080}, false, {2040, 140}},
        {"second screen, left edge", {1930, 900, 1970, 940}, {1920, 0, 3840, 1080}, false, {1970, 600}},
        {"second screen, centred", {0, 0, 0, 0}, {1920, 0, 3840, 1080}, true, {2680, 390}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In macro-edit mode the button plays no part, and the dialog is centred on the given
        // screen. On the second screen that is x = 1920 + (1920 - 400) / 2 = 2680 and y = (1080 -
        // 300) / 2 = 390, so the screen's own origin must be added.
        const ScreenPoint p = PlaceEditor(dialog, c.button, c.screen, c.macroEdit);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

} // namespace
} // namespace tarvelon::session
