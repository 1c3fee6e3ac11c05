/*
 * Drives a macro editor through its public calls and checks the rows it shows, the macros and key
 * records it commits and the questions it asks. The fixture builds the editor on an in-memory
 * store, scripted answers, a clock that stands still and a sleep that is merely noted, so no test
 * waits or needs a keyboard. A test usually fills the store, loads the editor from it, edits, and
 * then reads the editor's own working copy. The store's macro list takes over those edits at
 * CommitMacros, which also repairs key records that refer to macros by id. Recording cases run as
 * a table through one parameterized test; the other tests are written out singly.
 */
#include "session/MacroEditor.h"

#include "FakeTexts.h"
#include "IsolatedHome.h"
#include "MacroTestData.h"
#include "keys/KeyRecord.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/RegistryStore.h"
#include "profiles/ProfileStore.h"
#include "session/StoreAccess.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

using macros::kPress;
using macros::kRelease;
using macros::MacroAction;
using macros::testdata::MakeMacro;
using macros::testdata::Press;
using macros::testdata::Release;
using platform::PromptAnswer;

// Besides being stroke codes these serve as record indexes within a key block: one delete test
// passes kA to SetKeyRecord.
constexpr uint16_t kA = 0x01E;
constexpr uint16_t kB = 0x030;
constexpr uint16_t kC = 0x02E;
constexpr uint16_t kPrint = 0x137;
constexpr uint16_t kHanja = 0x071; // a key that may arrive as a release alone
constexpr uint16_t kMute = 0x120;
// The clock reads this when a test starts recording. Stroke times are on the same scale, so a
// stroke at 1070 came 70 ms after the click.
constexpr uint64_t kRecordClickMs = 1000;

// Runs each callback at once on the one public store. Tests can therefore change that store
// directly between editor calls and the editor meets the change at its next access.
class FakeStoreAccess : public StoreAccess
{
public:
    void Read(const std::function<void(const profiles::ProfileStore&)>& read) override { read(store); }
    void Edit(const std::function<void(profiles::ProfileStore&)>& edit) override { edit(store); }

    profiles::ProfileStore store;
};

// The three parts of an action that the tests compare, with a printer so that a failed comparison
// lists readable rows.
struct Row
{
    uint16_t key;
    uint16_t direction;
    uint32_t delay;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& row)
    {
        // The switch back to std::dec matters: hex stays set on a stream, and the delay would
        // otherwise print in hex too. A direction other than kPress prints as up.
        return os << "{" << std::hex << row.key << std::dec << (row.direction == kPress ? " down " : " up ")
                  << row.delay << "}";
    }
};

class MacroEditorTest : public ::testing::Test
{
protected:
    MacroEditorTest()
    {
        // Set in the constructor body, when all members exist, including changedCalls, which is
        // declared after the editor.
        editor.SetChangedCallback([this] { ++changedCalls; });
    }

    // The store's macros and a key record that plays `playedId` in block 0 at A's record.
    void LoadStore(std::initializer_list<macros::MacroRecord> stored)
    {
        // Replaces the macros alone. Key records stay as they are, so a test may set them before
        // or after loading.
        access.store.Macros().assign(stored.begin(), stored.end());
        editor.Load(access.store);
    }

    void SetKeyRecord(std::size_t block, std::size_t index, uint16_t type, uint32_t value)
    {
        // Starts from the stored record so that fields other than type and value keep what they
        // had. For KEY_MACRO the value is the id of the macro to play.
        keys::KeyRecord record = access.store.Record(block, index);
        record.type = type;
        record.value = value;
        ASSERT_TRUE(access.store.SetRecord(block, index, record));
    }

    void SetRecordDelays(const std::string& value)
    {
        // The value name has to equal the fixture's text for MACRO_ACTION_RECORD_DELAY, because
        // the editor looks the option up under that text.
        ASSERT_TRUE(settings.WriteString("PROFILES", "Record delays", value));
    }

    // Reads the editor's working copy of the current macro, so edits show here before any commit.
    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        for (const MacroAction& action : editor.Actions()) {
            rows.push_back({action.key, action.direction, action.delay});
        }
        return rows;
    }

    // Reads the store, not the editor, in list order; the ids reflect edits after CommitMacros.
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> ids;
        for (const macros::MacroRecord& macro : access.store.Macros()) {
            ids.push_back(macro.id);
        }
        return ids;
    }

    // Members are built in the order they are declared, and the editor is handed most of those
    // above it, so it has to come after them. It is also destroyed before them.
    testing::FakeTexts texts{
        {"MACRO_NEW_PREFIX", "Macro"},
        {"MACRO_ERR_MAX", "At most %d macros"},
        {"MACRO_ACTION_RECORD_DELAY", "Record delays"},
        {"MACRO_ACTION_ERR_DELAY_MAX", "At most %d ms"},
        {"MACRO_ACTION_ERR_MODIFY", "Not editable"},
        {"MACRO_ACTION_CLEAR_CONFIRM", "Clear?"},
        {"MACRO_DELETE_CONFIRM_OF_KEYS", "Keys play it"},
        {"IDS_KEYBOARD_A", "A"},
        {"IDS_KEYBOARD_B", "B"},
    };
    platform::RegistryStore registry{testing::FreshFolder("macro-editor") / "registry.reg"};
    platform::AppProfile settings{registry, "Nivora-X1", "Tarvelon_Morvane"};
    platform::ScriptedPrompt prompt;
    // No test moves this clock, so each recording starts at 1000 and the gaps come from the
    // strokes' own times.
    platform::ManualClock clock{kRecordClickMs};
    FakeStoreAccess access;
    // Waits the editor asked for, noted without waiting. The naming test reads from here that a
    // skipped name costs one wait.
    std::vector<std::chrono::milliseconds> sleeps;
    MacroEditor editor{{.store = access,
                        .prompt = prompt,
                        .settings = settings,
                        .texts = texts,
                        .clock = clock,
                        .sleep = [this](std::chrono::milliseconds wait) { sleeps.push_back(wait); }}};
    int changedCalls = 0;
};

// --- recording ---------------------------------------------------------------

struct Stroke
{
    uint16_t key;
    bool release;
    // Absolute time on the clock's scale, not the gap to the previous stroke.
    int64_t timeMs;
    bool repeat = false;
    // The result expected from OnKeyStroke: true when the editor takes the stroke for itself,
    // false when it lets it pass. Repeats that add no row are still expected to be taken.
    bool swallowed = true;
};

struct RecordingCase
{
    const char* name;
    // Written to the settings as text; only "1" turns measured delays on.
    std::string recordDelays;        // the stored option
    std::vector<MacroAction> stored; // rows of the macro before recording
    int selectedRow;                 // -1: none
    std::vector<Stroke> strokes;
    std::vector<Row> expected;
};

// GoogleTest finds this overload by the argument's type and prints the case name; without it a
// failing parameter would be dumped as raw bytes.
void PrintTo(const RecordingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Recording : public MacroEditorTest, public ::testing::WithParamInterface<RecordingCase>
{};

// Replays one table row: store the option, load the macro, select a row, record the strokes, stop,
// compare. The stop comes before the comparison, so the rows must also survive the end of
// recording.
TEST_P(Recording, RecordsTheStrokes)
{
    const RecordingCase& c = GetParam();
    SetRecordDelays(c.recordDelays);
    // The arguments after the name are the play count and then the id.
    macros::MacroRecord macro = MakeMacro(u"m", 1, 1, {});
    for (const MacroAction& action : c.stored) {
        // Appends by hand into the record's fixed array, so a case must stay within kMaxActions
        // rows.
        macro.actions[macro.actionCount++] = action;
    }
    LoadStore({macro});
    // The selection decides where strokes go: after that row, or at the end for -1.
    editor.SelectRow(c.selectedRow);
    // The result tells whether recording is now on: true here, false for the toggle that stops it,
    // and false too when there is no macro to record into.
    ASSERT_TRUE(editor.ToggleRecording());
    for (const Stroke& s : c.strokes) {
        EXPECT_EQ(
            editor.OnKeyStroke({.key = s.key, .release = s.release, .repeat = s.repeat, .timeMs = s.timeMs}),
            s.swallowed)
            << "key " << std::hex << s.key << " at " << std::dec << s.timeMs;
    }
    EXPECT_FALSE(editor.ToggleRecording());
    EXPECT_EQ(Rows(), c.expected);
}

// Signed like Stroke::timeMs, and written as a base so that each offset in the table reads as
// milliseconds after the Record click.
const int64_t t0 = kRecordClickMs;

// A row's delay is the time until the next row, so it is filled in when the next stroke arrives.
// With delays on, B down at t0 + 300 makes {B down 0}; B up at t0 + 420 then writes 420 - 300 =
// 120 into that row and takes over its old 0. With delays off the gap written is a fixed 50. In
// the held key case the repeats at 600 and 650 neither add rows nor restart the measurement, hence
// 900 - 100 = 800. In the capped case 99999 becomes 40000 and 1234 becomes 1230.
INSTANTIATE_TEST_SUITE_P(
    MacroEditor, Recording,
    ::testing::Values(
        RecordingCase{"DelaysOffKeepFifty",
                      "0",
                      {},
                      -1,
                      {{kA, false, t0 + 300}, {kA, true, t0 + 420}},
                      {{kA, kPress, 50}, {kA, kRelease, 0}}},
        // The time before the first key is not kept.
        RecordingCase{"DelaysOnMeasureFromTheEvents",
                      "1",
                      {},
                      -1,
                      {{kB, false, t0 + 300}, {kB, true, t0 + 420}},
                      {{kB, kPress, 120}, {kB, kRelease, 0}}},
        RecordingCase{"AnyOtherOptionValueIsOff",
                      "2",
                      {},
                      -1,
                      {{kB, false, t0 + 300}, {kB, true, t0 + 420}},
                      {{kB, kPress, 50}, {kB, kRelease, 0}}},
        // X11 repeats come as release and press pairs flagged as repeats; a
        // press without its release is a repeat too.
        RecordingCase{"HeldKeyIsOnePressAndOneRelease",
                      "1",
                      {},
                      -1,
                      {{kA, false, t0 + 100},
                       {kA, true, t0 + 600, true},
                       {kA, false, t0 + 600, true},
                       {kA, false, t0 + 650},
                       {kA, true, t0 + 900}},
                      {{kA, kPress, 800}, {kA, kRelease, 0}}},
        RecordingCase{"PrintScreenPressAndReleaseRecordedOnceEach",
                      "1",
                      {},
                      -1,
                      {{kPrint, false, t0 + 100}, {kPrint, true, t0 + 180}},
                      {{kPrint, kPress, 80}, {kPrint, kRelease, 0}}},
        RecordingCase{"ReleaseAloneGetsItsPress",
                      "1",
                      {},
                      -1,
                      {{kA, false, t0 + 50}, {kHanja, true, t0 + 100}},
                      // The 2 ms before the added press is below the keyboard's 10 ms step.
                      {{kA, kPress, 0}, {kHanja, kPress, 50}, {kHanja, kRelease, 0}}},
        RecordingCase{"MediaKeyAndNoKeyPass",
                      "1",
                      {},
                      -1,
                      {{kMute, false, t0 + 10, false, false},
                       {kMute, true, t0 + 20, false, false},
                       {0, false, t0 + 30, false, false}},
                      {}},
        // Row 1 of three selected: the new row comes second, takes row 1's old
        // delay, and row 1 gets the measured one.
        RecordingCase{"InsertsAfterTheSelectedRowWithTheHandOver",
                      "1",
                      {Press(kA, 10), Release(kA, 20), Press(kB, 30)},
                      0,
                      {{kC, false, t0 + 70}},
                      {{kA, kPress, 70}, {kC, kPress, 10}, {kA, kRelease, 20}, {kB, kPress, 30}}},
        RecordingCase{"NoSelectionAppends",
                      "1",
                      {Press(kA, 10)},
                      -1,
                      {{kC, false, t0 + 70}},
                      {{kA, kPress, 70}, {kC, kPress, 10}}},
        // Delays stay what the keyboard can play.
        RecordingCase{"LongGapCappedAndRounded",
                      "1",
                      {},
                      -1,
                      {{kA, false, t0}, {kA, true, t0 + 99'999}, {kB, false, t0 + 99'999 + 1234}},
                      {{kA, kPress, 40000}, {kA, kRelease, 1230}, {kB, kPress, 0}}},
        RecordingCase{"EventOlderThanTheLastCountsZero",
                      "1",
                      {},
                      -1,
                      {{kA, false, t0 + 500}, {kA, true, t0 + 400}},
                      {{kA, kPress, 0}, {kA, kRelease, 0}}}),
    [](const ::testing::TestParamInfo<RecordingCase>& param) { return param.param.name; });

TEST_F(MacroEditorTest, RecordingNeedsAMacroAndLocksTheList)
{
    // With no macro the toggle must leave recording off, and the next stroke has to pass through
    // to the system instead of being taken.
    EXPECT_FALSE(editor.ToggleRecording());
    EXPECT_FALSE(editor.OnKeyStroke({.key = kA, .timeMs = 5}));
    EXPECT_FALSE(editor.Enabled(kMacroRecordId));
    // The idle button has two text keys: this one at the start and after a language change, and
    // MACRO_ACTION_RECORD once a recording has been stopped.
    EXPECT_EQ(editor.RecordButtonTextKey(), "A_RECORD");

    ASSERT_TRUE(editor.AddMacro());
    ASSERT_TRUE(editor.ToggleRecording());
    EXPECT_EQ(editor.RecordButtonTextKey(), "MACRO_ACTION_STOP_RECORD");
    // While recording, controls that would change which macro is current are locked, whereas those
    // that work on its rows stay usable.
    for (const int id : {kMacroAddId, kMacroDeleteId, kMacroListId}) {
        EXPECT_FALSE(editor.Enabled(id)) << id;
    }
    for (const int id : {kMacroRecordId, kMacroDeleteActionId, kMacroClearId, kMacroTopId, kMacroBottomId}) {
        EXPECT_TRUE(editor.Enabled(id)) << id;
    }
    // The calls refuse by themselves as well, so the lock does not depend on the window greying
    // out its controls. A refused rename returns an empty text.
    EXPECT_FALSE(editor.AddMacro());
    EXPECT_FALSE(editor.DeleteMacro());
    EXPECT_EQ(editor.RenameMacro("x"), "");

    // Editing a delay stops recording first.
    editor.OnKeyStroke({.key = kA, .timeMs = t0 + 10});
    // Row 0 exists only because of the stroke just recorded.
    EXPECT_EQ(editor.BeginCellEdit(0, kMacroDelayColumn).kind, MacroCellEditor::Kind::DelayEdit);
    EXPECT_FALSE(editor.Recording());
    EXPECT_EQ(editor.RecordButtonTextKey(), "MACRO_ACTION_RECORD");
    EXPECT_TRUE(editor.Enabled(kMacroAddId));
    editor.LanguageChanged();
    EXPECT_EQ(editor.RecordButtonTextKey(), "A_RECORD");
}

TEST_F(MacroEditorTest, TheTwoThousandFirstActionIsNotAdded)
{
    // Fills the array directly, since adding 2000 rows through the editor would test nothing more.
    macros::MacroRecord full = MakeMacro(u"full", 1, 1, {});
    full.actionCount = macros::kMaxActions;
    std::fill_n(full.actions, macros::kMaxActions, Press(kA, 10));
    LoadStore({full});
    ASSERT_EQ(editor.ActionCount(), 2000u);

    // At the limit the new row is dropped and no existing row is pushed out or changed.
    EXPECT_FALSE(editor.AddAction(10, kB, kPress));
    ASSERT_TRUE(editor.ToggleRecording());
    EXPECT_TRUE(editor.OnKeyStroke({.key = kB, .timeMs = t0 + 10})); // still swallowed
    EXPECT_EQ(editor.ActionCount(), 2000u);
    // Unlike the macro limit, the action limit is silent: a message box per keystroke would
    // interrupt the recording.
    EXPECT_TRUE(prompt.ShownTexts().empty());
}

TEST_F(MacroEditorTest, RecordDelaysOptionLivesInTheSettingsUnderTheLanguageText)
{
    EXPECT_EQ(editor.RecordDelays(), 0);
    editor.ToggleRecordDelays();
    EXPECT_EQ(settings.GetString("PROFILES", "Record delays", ""), "1");
    EXPECT_EQ(editor.RecordDelays(), 1);
    editor.ToggleRecordDelays();
    EXPECT_EQ(settings.GetString("PROFILES", "Record delays", ""), "0");
    // A value other than "1" reads as off, so the next toggle turns the option on and stores "1".
    SetRecordDelays("7");
    EXPECT_EQ(editor.RecordDelays(), 0);
    editor.ToggleRecordDelays();
    EXPECT_EQ(editor.RecordDelays(), 1);
    // Another language names another value.
    texts.Set("MACRO_ACTION_RECORD_DELAY", "Enregistrer");
    EXPECT_EQ(editor.RecordDelays(), 0);
}

// --- AddAction ---------------------------------------------------------------

TEST_F(MacroEditorTest, AddActionHandsOverDelaysAndFixesTheDirection)
{
    ASSERT_TRUE(editor.AddMacro());
    EXPECT_TRUE(editor.AddAction(30, kA, kPress));   // a first row gets 0
    EXPECT_TRUE(editor.AddAction(40, kA, 7));        // direction above 1: press
    EXPECT_TRUE(editor.AddAction(55, kB, kRelease)); // rounded down to 10
    // Each add puts its delay into the row before it and inherits that row's old delay. The second
    // add writes 40 into row 0, the third writes 55 as 50 into row 1, and the first row's 0 is
    // handed down to the last.
    EXPECT_EQ(Rows(), (std::vector<Row>{{kA, kPress, 40}, {kA, kPress, 50}, {kB, kRelease, 0}}));
    // The new row becomes the selected one, which is what makes successive adds land in order.
    EXPECT_EQ(editor.SelectedRow(), 2);
    EXPECT_TRUE(editor.Changed());
}

// --- the macro list ----------------------------------------------------------

TEST_F(MacroEditorTest, AddedMacrosCountUpAndReuseIdsWithTheRepairAtCommit)
{
    // Ids 1 and 2 are in use. Once "First" is deleted, id 1 is the lowest free one and goes to the
    // next macro added.
    LoadStore({MakeMacro(u"First", 1, 1, {Press(kA, 0)}), MakeMacro(u"Second", 1, 2, {})});
    SetKeyRecord(0, 0x01E, keys::KEY_MACRO, 1); // plays the macro about to go
    SetKeyRecord(1, 0x030, keys::KEY_MACRO, 2);
    SetKeyRecord(2, 0x02E, keys::KEY_MACRO, 0);
    SetKeyRecord(3, 0x020, keys::KEY_MACRO, 9); // no macro has 9

    prompt.QueueAnswer(PromptAnswer::Yes);
    ASSERT_TRUE(editor.DeleteMacro());
    // The question came up because the record in block 0 plays id 1, the macro that was current
    // after loading.
    EXPECT_EQ(prompt.ShownTexts(), std::vector<std::string>{"Keys play it"});
    ASSERT_TRUE(editor.AddMacro());
    ASSERT_TRUE(editor.AddMacro());
    EXPECT_EQ(editor.MacroNames(), (std::vector<std::string>{"Second", "Macro1", "Macro2"}));
    // The macro added last is selected. It got 3 because 1 had just been reused and 2 still
    // belongs to "Second".
    EXPECT_EQ(editor.SelectedId(), 3);
    ASSERT_TRUE(editor.SelectMacro(1));
    EXPECT_EQ(editor.SelectedId(), 1); // the deleted macro's id comes back

    // True here, where key records had to be repaired; the second commit below finds nothing to
    // repair and returns false.
    EXPECT_TRUE(editor.CommitMacros(access.store));
    EXPECT_EQ(Ids(), (std::vector<uint16_t>{2, 1, 3}));
    for (const macros::MacroRecord& macro : access.store.Macros()) {
        EXPECT_EQ(macro.newFlag, 0);
    }
    // This key was set to play "First". It must not start playing Macro1 just because that macro
    // took over id 1, so it goes back to its default.
    EXPECT_EQ(access.store.Record(0, 0x01E).type, keys::KEY_DEFAULT);
    EXPECT_EQ(access.store.Record(1, 0x030).type, keys::KEY_MACRO);
    EXPECT_EQ(access.store.Record(2, 0x02E).value, 2u); // id 0 plays the first macro
    EXPECT_EQ(access.store.Record(3, 0x020).type, keys::KEY_DEFAULT);
    EXPECT_FALSE(editor.Changed());

    // A key given the new macro after this commit survives the next one.
    SetKeyRecord(0, 0x01F, keys::KEY_MACRO, 1);
    EXPECT_FALSE(editor.CommitMacros(access.store));
    EXPECT_EQ(access.store.Record(0, 0x01F).type, keys::KEY_MACRO);
}

TEST_F(MacroEditorTest, EmptyListNamesFromOneAndSkipsNamesOthersBeginWith)
{
    ASSERT_TRUE(editor.AddMacro());
    ASSERT_TRUE(editor.AddMacro());
    EXPECT_EQ(editor.MacroNames(), (std::vector<std::string>{"Macro1", "Macro2"}));
    EXPECT_EQ(editor.SelectedId(), 2);
    // Both names were free at the first try, so no wait was asked for.
    EXPECT_TRUE(sleeps.empty());

    // "macro3x" begins with "Macro3" when case is ignored: the next free number is taken.
    EXPECT_EQ(editor.RenameMacro("macro3x"), "macro3x");
    ASSERT_TRUE(editor.AddMacro());
    EXPECT_EQ(editor.MacroNames(), (std::vector<std::string>{"Macro1", "macro3x", "Macro4"}));
    // One candidate, Macro3, was skipped, and there is exactly one wait of 16 ms.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(16)});

    // The counter restarts when the list was empty.
    for (int i = 0; i < 3; ++i) {
        // No answer is queued: the store has no key that plays these macros, so each delete goes
        // through without a question.
        ASSERT_TRUE(editor.DeleteMacro());
    }
    EXPECT_TRUE(editor.Empty());
    ASSERT_TRUE(editor.AddMacro());
    EXPECT_EQ(editor.MacroNames(), std::vector<std::string>{"Macro1"});
    EXPECT_EQ(editor.SelectedId(), 1);
    EXPECT_TRUE(prompt.ShownTexts().empty()); // new macros are asked about by no one
}

TEST_F(MacroEditorTest, TheHundredFirstMacroIsRefused)
{
    for (int i = 0; i < 100; ++i) {
        // Names repeat after 26 macros, as i = 26 gives "ma" again, but the ids run from 1 to 100
        // without a duplicate.
        access.store.Macros().push_back(MakeMacro(u"m" + std::u16string(1, char16_t(u'a' + i % 26)), 1,
                                                  static_cast<uint16_t>(i + 1), {}));
    }
    editor.Load(access.store);
    EXPECT_FALSE(editor.AddMacro());
    // The limit is put in place of %d in the translated text.
    EXPECT_EQ(prompt.ShownTexts(), std::vector<std::string>{"At most 100 macros"});
    EXPECT_EQ(editor.MacroNames().size(), 100u);
    // A refused add must not mark the page as edited.
    EXPECT_FALSE(editor.Changed());
}

struct RenameCase
{
    const char* typed;
    const char* expected;
};

// Each case renames the same macro, so the cases build on one another and their order matters.
TEST_F(MacroEditorTest, RenameKeepsTheTextUnlessItBeginsAnotherName)
{
    // The number for generated names keeps rising across the cases: "Alpha" yields Macro1, "alp"
    // Macro2 and the empty text Macro3, although Macro1 is no longer in use by then. Inserting a
    // case that is rejected shifts the numbers after it.
    const RenameCase cases[] = {
        {"Shopping", "Shopping"}, {"Alpha", "Macro1"}, // another macro's name
        {"alp", "Macro2"},                             // begins another name, case ignored
        {"", "Macro3"},           {"Bravo 2", "Bravo 2"}, {"Bravo", "Bravo"}, // begins only its own old name
    };
    LoadStore({MakeMacro(u"Alpha", 1, 1, {}), MakeMacro(u"Bravo", 1, 2, {})});
    ASSERT_TRUE(editor.SelectMacro(1));
    for (const RenameCase& c : cases) {
        EXPECT_EQ(editor.RenameMacro(c.typed), c.expected) << "typed " << c.typed;
        // The neighbour's name must stay untouched whatever is typed for this macro.
        EXPECT_EQ(editor.MacroNames(), (std::vector<std::string>{"Alpha", c.expected}));
    }
    EXPECT_EQ(editor.CurrentIndex(), 1);
    EXPECT_TRUE(editor.Changed());
}

TEST_F(MacroEditorTest, TypingIntoAnEmptyListCreatesAMacro)
{
    EXPECT_EQ(editor.RenameMacro("Combo"), "Combo");
    EXPECT_EQ(editor.SelectedId(), 1);
    EXPECT_EQ(editor.CurrentIndex(), 0);
    EXPECT_TRUE(editor.Changed());
}

TEST_F(MacroEditorTest, TypingIntoAnEmptyListMakesTheMacroAtTheFirstLetter)
{
    // Reporting an empty field must not create anything, or merely visiting the field would leave
    // a macro behind.
    editor.TypeMacroName("");
    EXPECT_TRUE(editor.Empty()) << "an empty field is no macro";
    EXPECT_FALSE(editor.Enabled(kMacroRecordId));
    editor.TypeMacroName("C");
    ASSERT_FALSE(editor.Empty());
    EXPECT_TRUE(editor.Enabled(kMacroRecordId)) << "recording needs no Enter or Tab";
    EXPECT_TRUE(editor.Changed());
    // Later letters rename the macro made at "C"; if each created its own, the list checked below
    // would hold four.
    for (const char* typed : {"Co", "Com", "Combo"})
        editor.TypeMacroName(typed);
    EXPECT_EQ(editor.MacroNames(), std::vector<std::string>{"Combo"});
    EXPECT_EQ(editor.SelectedId(), 1);

    // OK commits without the field ever losing the focus.
    editor.CommitMacros(access.store);
    ASSERT_EQ(access.store.Macros().size(), 1u);
    EXPECT_EQ(macros::MacroName(access.store.Macros()[0]), u"Combo");
}

// A name typed over the current macro is kept as typed, even one that begins
// another macro's name, until the typing is done by one of these.
struct SettleCase
{
    const char* name;
    // The typed text is passed along because editing finished is the one case that hands it to the
    // editor again; the others must settle the name from what TypeMacroName already reported.
    std::function<void(MacroEditor&, FakeStoreAccess&, const char* typed)> settle;
};

TEST_F(MacroEditorTest, ATypedNameIsJudgedOnlyWhenTheTypingIsDone)
{
    const SettleCase cases[] = {
        {"editing finished",
         [](MacroEditor& e, FakeStoreAccess&, const char* typed) { e.RenameMacro(typed); }},
        {"another macro chosen", [](MacroEditor& e, FakeStoreAccess&, const char*) { e.SelectMacro(0); }},
        {"Add", [](MacroEditor& e, FakeStoreAccess&, const char*) { e.AddMacro(); }},
        {"Record", [](MacroEditor& e, FakeStoreAccess&, const char*) { e.ToggleRecording(); }},
        {"OK", [](MacroEditor& e, FakeStoreAccess& a, const char*) { e.CommitMacros(a.store); }},
    };
    const std::pair<const char*, const char*> typings[] = {
        {"al", "Macro1"}, // begins "Alpha": a generated name
        {"", "Macro1"},   // nothing left: a generated name
        {"Charlie", "Charlie"},
    };
    for (const SettleCase& c : cases) {
        for (const auto& [typed, judged] : typings) {
            // Reloading in each round brings back both names and restarts the numbering, which is
            // why the generated name is Macro1 every time.
            LoadStore({MakeMacro(u"Alpha", 1, 1, {}), MakeMacro(u"Bravo", 1, 2, {})});
            ASSERT_TRUE(editor.SelectMacro(1));
            // Letter by letter, as the field reports it: nothing rewrites the text meanwhile.
            std::string field;
            for (const char* p = typed; *p != '\0'; ++p) {
                field += *p;
                editor.TypeMacroName(field);
                // Passing through "a", which begins "Alpha", must not be corrected while letters
                // still arrive.
                EXPECT_EQ(editor.MacroNames()[1], field) << c.name;
            }
            // For the empty text the loop above does not run, so this is the call that reports the
            // cleared field. For the others it repeats the last text.
            editor.TypeMacroName(typed);
            EXPECT_EQ(editor.MacroNames()[1], typed) << c.name;
            EXPECT_TRUE(editor.Changed()) << c.name;

            c.settle(editor, access, typed);
            // Index 1 stays right after Add as well, since a new macro goes to the end of the
            // list.
            EXPECT_EQ(editor.MacroNames()[1], judged) << c.name << ", typed \"" << typed << "\"";
            // The Record case leaves recording on, which would carry over into the next round.
            editor.StopRecording();
        }
    }
}

TEST_F(MacroEditorTest, LeavingTheFieldUntouchedIsNoEdit)
{
    LoadStore({MakeMacro(u"Alpha", 1, 1, {})});
    EXPECT_EQ(editor.RenameMacro("Alpha"), "Alpha");
    EXPECT_FALSE(editor.Changed());
    // Neither loading nor confirming the same name reports a change.
    EXPECT_EQ(changedCalls, 0);
}

struct DeleteCase
{
    const char* name;
    std::size_t block;
    // Zero stands for a case that sets no key at all.
    std::size_t record;
    bool asked;
};

TEST_F(MacroEditorTest, DeleteAsksOnlyWhenAStoredKeyPlaysTheMacro)
{
    const DeleteCase cases[] = {
        {"no key plays it", 0, 0, false},
        {"a key of slot 2 plays it", 2, 0x01E, true},
        {"the first block's record 256 is not asked about", 0, 256, false},
        {"the second block's record 256 is", 1, 256, true},
        {"the fourth block counts", 3, 511, true},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the key records of the round before; otherwise a key left over from one case would
        // make the next one ask.
        access.store.CreateEmpty();
        if (c.record != 0) {
            SetKeyRecord(c.block, c.record, keys::KEY_MACRO, 2);
        }
        SetKeyRecord(0, 0x030, keys::KEY_MACRO, 1); // another macro's key does not count
        LoadStore({MakeMacro(u"one", 1, 1, {}), MakeMacro(u"two", 1, 2, {}), MakeMacro(u"three", 1, 3, {})});
        ASSERT_TRUE(editor.SelectMacro(1));
        prompt.Clear();
        // No is queued even where no question is expected. An unexpected question would then keep
        // the macro, and DeleteMacro would return false instead of true.
        prompt.QueueAnswer(PromptAnswer::No);
        EXPECT_EQ(editor.DeleteMacro(), !c.asked);
        EXPECT_EQ(prompt.ShownBoxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // No is the default button, so a stray Enter does not delete a macro that a key still
            // plays.
            EXPECT_EQ(prompt.ShownBoxes()[0].buttons, platform::PromptButtons::YesNoDefaultNo);
            EXPECT_EQ(editor.MacroNames().size(), 3u);
        } else {
            EXPECT_EQ(editor.MacroNames(), (std::vector<std::string>{"one", "three"}));
            EXPECT_EQ(editor.CurrentIndex(), 0); // the entry before it
        }
    }
}

// The editor closes (the keyboard left) or reloads while a question is open:
// the answer must not act on the list it no longer shows.
TEST_F(MacroEditorTest, AnAnswerGivenAfterTheEditorClosedOrReloadedDoesNothing)
{
    struct Case
    {
        const char* name;
        // Runs while the question is on screen, before its answer is returned to the editor.
        std::function<void()> underTheBox;
    };
    const Case cases[] = {
        {"closed", [this] { editor.Close(); }},
        {"reloaded", [this] { editor.Load(access.store); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access.store.CreateEmpty();
        SetKeyRecord(0, kA, keys::KEY_MACRO, 1);
        LoadStore({MakeMacro(u"one", 1, 1, {Press(kA, 10), Release(kA, 10)})});
        // Closing empties the list, while reloading brings the macro back from the store. In
        // neither case may the Yes delete anything.
        const std::vector<std::string> namesAfter =
            c.name == std::string("closed") ? std::vector<std::string>{} : std::vector<std::string>{"one"};

        prompt.WhileOpen([&](const std::string&) { c.underTheBox(); });
        prompt.QueueAnswer(PromptAnswer::Yes);
        // The scripted answer is Yes, so a false result shows that the editor noticed its list had
        // changed under the question.
        EXPECT_FALSE(editor.DeleteMacro());
        EXPECT_EQ(editor.MacroNames(), namesAfter);

        // Loaded again because the first question ended with the page closed or reloaded, and
        // clearing needs a macro with rows to ask about.
        LoadStore({MakeMacro(u"one", 1, 1, {Press(kA, 10), Release(kA, 10)})});
        prompt.QueueAnswer(PromptAnswer::Yes);
        EXPECT_FALSE(editor.ClearActions());
        EXPECT_FALSE(editor.Changed()) << "nothing the user sees was cleared";
        // The prompt outlives this test body but the hook refers to its local variables, so it is
        // taken out again.
        prompt.WhileOpen({});
    }
}

TEST_F(MacroEditorTest, SelectionKeepsEditsAndSelectInitialFindsTheId)
{
    // Ids 4 and 7 differ from the list positions, so a mix-up of id and index would show.
    LoadStore(
        {MakeMacro(u"one", 3, 4, {Press(kA, 10)}), MakeMacro(u"two", 9, 7, {Press(kB, 20), Release(kB, 0)})});
    EXPECT_EQ(editor.CurrentIndex(), 0);
    EXPECT_EQ(editor.PlayCountText(), "3");
    editor.SetPlayCountText("12");
    // The added release takes the 10 of the row before it, and that row gets the given 0. The rows
    // compared after switching away and back show this.
    ASSERT_TRUE(editor.AddAction(0, kC, kRelease));
    ASSERT_TRUE(editor.SelectMacro(1));
    EXPECT_EQ(editor.PlayCountText(), "9");
    EXPECT_EQ(Rows(), (std::vector<Row>{{kB, kPress, 20}, {kB, kRelease, 0}}));
    ASSERT_TRUE(editor.SelectMacro(0));
    // The edits were never committed to the store, so the editor itself has to hold them for each
    // macro.
    EXPECT_EQ(editor.PlayCount(), 12);
    EXPECT_EQ(Rows(), (std::vector<Row>{{kA, kPress, 0}, {kC, kRelease, 10}}));

    // Ids 7 and 4 find their macros; 0 and the unknown 55 fall back to the first entry.
    const std::pair<uint16_t, int> initial[] = {{7, 1}, {4, 0}, {0, 0}, {55, 0}};
    for (const auto& [id, index] : initial) {
        editor.SelectInitial(id);
        EXPECT_EQ(editor.CurrentIndex(), index) << "id " << id;
    }
    // With two macros the valid indexes are 0 and 1, so both calls are refused.
    EXPECT_FALSE(editor.SelectMacro(2));
    EXPECT_FALSE(editor.SelectMacro(-1));
}

TEST_F(MacroEditorTest, PlayCountIsClampedToOneTo255)
{
    // Leading digits count and the rest is ignored, so "12abc" gives 12; text without a number
    // gives 1. A number too long for any integer type must end at 255 rather than wrap around.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "1"},     {"-5", "1"},     {"300", "255"},
        {"255", "255"}, {"7", "7"},      {"", "1"},
        {"abc", "1"},   {"12abc", "12"}, {"99999999999999999999", "255"},
    };
    ASSERT_TRUE(editor.AddMacro());
    for (const auto& [typed, shown] : cases) {
        EXPECT_EQ(editor.SetPlayCountText(typed), shown) << "typed " << typed;
        EXPECT_EQ(editor.PlayCountText(), shown);
    }
    editor.SetPlayCountText("42");
    editor.CommitMacros(access.store);
    EXPECT_EQ(access.store.Macros().at(0).playCount, 42);
}

// --- cell editing ------------------------------------------------------------

TEST_F(MacroEditorTest, DelayCellIsCappedAndRoundedDown)
{
    // 40000 itself is allowed without a message and 40001 is the first value to be capped.
    // Rounding down to the 10 ms step, 12345 to 12340, happens silently. The 15 digit entry
    // exceeds 32 bits and still has to be capped, not wrapped.
    const struct
    {
        const char* typed;
        const char* written;
        bool capped;
    } cases[] = {
        {"40001", "40000", true}, {"12345", "12340", false}, {"40000", "40000", false},
        {"9", "0", false},        {"", "0", false},          {"123456789012345", "40000", true},
    };
    LoadStore({MakeMacro(u"m", 1, 1, {Press(kA, 500)})});
    for (const auto& c : cases) {
        prompt.Clear();
        EXPECT_EQ(editor.AcceptDelayCell(0, c.typed), c.written) << "typed " << c.typed;
        // The returned text goes back into the cell, so the stored row has to agree with it.
        EXPECT_EQ(editor.RowTexts(0).delay, c.written);
        EXPECT_EQ(prompt.ShownTexts(),
                  c.capped ? std::vector<std::string>{"At most 40000 ms"} : std::vector<std::string>{});
    }
    // There is no row 3, and the empty result sets this apart from an empty entry, which writes
    // "0".
    EXPECT_EQ(editor.AcceptDelayCell(3, "10"), "");
}

TEST_F(MacroEditorTest, KeyAndDirectionCells)
{
    LoadStore({MakeMacro(u"m", 1, 1, {Press(kA, 0), Press(0x15E, 0)})});

    const MacroCellEditor keyList = editor.BeginCellEdit(0, kMacroKeyColumn);
    EXPECT_EQ(keyList.kind, MacroCellEditor::Kind::KeyList);
    // The position in the list is the key's code. Codes that name no key keep an empty entry,
    // because leaving them out would shift the codes after them.
    ASSERT_EQ(keyList.entries.size(), 106u);
    EXPECT_EQ(keyList.entries[0], "A");
    EXPECT_EQ(keyList.entries[0x60], ""); // a code without a row
    EXPECT_EQ(keyList.selected, 0);
    EXPECT_EQ(editor.BeginCellEdit(1, kMacroKeyColumn).selected, -1); // Power has no code in the list

    EXPECT_FALSE(editor.AcceptKeyCell(0, 0));    // the same key
    EXPECT_FALSE(editor.AcceptKeyCell(0, 0x60)); // names no key
    // Both refused picks must leave the page unedited.
    EXPECT_FALSE(editor.Changed());
    EXPECT_TRUE(editor.AcceptKeyCell(0, 1)); // code 1 is B
    EXPECT_EQ(editor.RowTexts(0).key, "B");

    const MacroCellEditor direction = editor.BeginCellEdit(0, kMacroActionColumn);
    // Entry 0 is the press and entry 1 the release, so the chosen position is the direction
    // itself.
    EXPECT_EQ(direction.entries, (std::vector<std::string>{"\u2193", "  \u2191"}));
    EXPECT_EQ(direction.selected, 0);
    EXPECT_TRUE(editor.AcceptDirectionCell(0, 1));
    EXPECT_EQ(editor.RowTexts(0).direction, "  \u2191");
    // A cell refuses a direction above 1, whereas AddAction turns one into a press.
    EXPECT_FALSE(editor.AcceptDirectionCell(0, 2));

    // Column 3 is none of the three editable ones, so it gives no editor and shows the message
    // checked next.
    EXPECT_EQ(editor.BeginCellEdit(0, 3).kind, MacroCellEditor::Kind::None);
    EXPECT_EQ(prompt.ShownTexts(), std::vector<std::string>{"Not editable"});
}

// --- row operations ----------------------------------------------------------

TEST_F(MacroEditorTest, MoveDeleteAndClearKeepEveryRowsDelay)
{
    // Four different delays, so a delay left behind in its old position would show in the
    // comparison.
    const MacroAction a = Press(kA, 10), b = Release(kA, 20), c = Press(kB, 30), d = Release(kB, 40);
    const struct
    {
        MacroMove move;
        int from;
        std::vector<MacroAction> expected;
        int selected;
    } moves[] = {
        {MacroMove::Top, 2, {c, a, b, d}, 0},  {MacroMove::Up, 2, {a, c, b, d}, 1},
        {MacroMove::Down, 1, {a, c, b, d}, 2}, {MacroMove::Bottom, 0, {b, c, d, a}, 3},
        {MacroMove::Up, 0, {a, b, c, d}, 0},   {MacroMove::Down, 3, {a, b, c, d}, 3},
    };
    // Moving carries a row's own delay along, unlike adding, where delays are handed over between
    // neighbours. The selection follows the moved row.
    for (const auto& m : moves) {
        LoadStore({MakeMacro(u"m", 1, 1, {a, b, c, d})});
        editor.SelectRow(m.from);
        // The result is true only if the row really moved; Up from the first row and Down from the
        // last change nothing.
        EXPECT_EQ(editor.MoveAction(m.move), m.selected != m.from);
        EXPECT_EQ(editor.Actions(), m.expected) << "from " << m.from;
        EXPECT_EQ(editor.SelectedRow(), m.selected);
    }

    LoadStore({MakeMacro(u"m", 1, 1, {a, b, c, d})});
    EXPECT_FALSE(editor.DeleteAction()); // nothing selected
    editor.SelectRow(1);
    EXPECT_TRUE(editor.DeleteAction());
    // The deleted row takes its 20 ms with it and neither neighbour is adjusted.
    EXPECT_EQ(editor.Actions(), (std::vector<MacroAction>{a, c, d}));

    prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_FALSE(editor.ClearActions());
    EXPECT_EQ(editor.ActionCount(), 3u);
    prompt.QueueAnswer(PromptAnswer::Yes);
    EXPECT_TRUE(editor.ClearActions());
    EXPECT_EQ(editor.ActionCount(), 0u);
    EXPECT_EQ(prompt.ShownTexts(), (std::vector<std::string>{"Clear?", "Clear?"}));
    EXPECT_FALSE(editor.ClearActions()); // no rows: no question
    EXPECT_EQ(prompt.ShownTexts().size(), 2u);
}

// --- commit and the page's lifetime ------------------------------------------

TEST_F(MacroEditorTest, CommitWithAnEmptyListLeavesNoMacrosAndIdZeroAlone)
{
    LoadStore({MakeMacro(u"only", 1, 1, {})});
    SetKeyRecord(0, 0x01E, keys::KEY_MACRO, 1);
    SetKeyRecord(0, 0x030, keys::KEY_MACRO, 0);
    // The key record was set after loading, yet it still leads to a question, because deleting
    // looks at the store as it is now.
    prompt.QueueAnswer(PromptAnswer::Yes);
    ASSERT_TRUE(editor.DeleteMacro());
    EXPECT_TRUE(editor.Empty());
    EXPECT_FALSE(editor.Enabled(kMacroRecordId));
    // The macros are gone but the key that played id 1 still has to be repaired, so the result is
    // true.
    EXPECT_TRUE(editor.CommitMacros(access.store));
    EXPECT_TRUE(access.store.Macros().empty());
    EXPECT_EQ(access.store.Record(0, 0x01E).type, keys::KEY_DEFAULT);
    // With macros present, id 0 would be replaced by the first macro's id. Here there is none to
    // put in, so the record keeps type KEY_MACRO and value 0.
    EXPECT_EQ(access.store.Record(0, 0x030), (keys::KeyRecord{.type = keys::KEY_MACRO}));
}

TEST_F(MacroEditorTest, CommitStopsRecordingAndCloseEmptiesThePage)
{
    ASSERT_TRUE(editor.AddMacro());
    ASSERT_TRUE(editor.ToggleRecording());
    editor.OnKeyStroke({.key = kA, .timeMs = t0 + 5});
    EXPECT_GT(changedCalls, 0);
    // Committed while recording is still on: the commit has to end the recording and keep the row
    // recorded so far.
    editor.CommitMacros(access.store);
    EXPECT_FALSE(editor.Recording());
    ASSERT_EQ(access.store.Macros().size(), 1u);
    EXPECT_EQ(access.store.Macros()[0].actionCount, 1);
    EXPECT_EQ(macros::MacroName(access.store.Macros()[0]), u"Macro1");

    // The commit leaves the macro in the editor, so recording can start again at once.
    ASSERT_TRUE(editor.ToggleRecording());
    editor.Close();
    EXPECT_FALSE(editor.Recording());
    EXPECT_TRUE(editor.Empty());
    // A closed page reports id 0 and play count 1, the lowest count allowed, instead of values
    // from the macro it last showed.
    EXPECT_EQ(editor.SelectedId(), 0);
    EXPECT_EQ(editor.PlayCount(), 1);
    EXPECT_EQ(editor.ActionCount(), 0u);
}

} // namespace
} // namespace tarvelon::session
