// The key grid's model over a real profile store: look, tooltip and description per record
// type, the current bank's G keys, what a click edits, and the mark toggle.
#include "session/KeyGrid.h"

#include "FakeTexts.h"
#include "keys/KeyTable.h"
#include "profiles/ProfileStore.h"
#include "session/GridButtons.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

using keys::KeyRecord;

// Checks the grid's state as plain data, with no widget or keyboard: a test writes key records
// into a profile store, computes the grid for a slot and a bank, and looks up buttons by id. Key
// records are shared by both banks, while G keys have nine records per bank from index 256, so the
// same G button leads to a different record after a bank change. Click targets are computed from
// button id and bank alone and must name the same record the grid shows. Marks live in the
// records, and the final look is settled from record, mark mode and selection.
macros::MacroRecord Macro(uint16_t id, std::u16string_view name)
{
    macros::MacroRecord macro;
    macro.id = id;
    macros::SetMacroName(macro, name);
    return macro;
}

class KeyGridTest : public ::testing::Test
{
protected:
    // Returns a reference into the caller's vector. A grid passed as a temporary lives only to the
    // end of the full expression, so read the field at once, as the calls on a fresh ComputeGrid
    // do.
    const GridButtonState& Button(const std::vector<GridButtonState>& grid, int id)
    {
        const auto it =
            std::find_if(grid.begin(), grid.end(), [id](const GridButtonState& b) { return b.id == id; });
        EXPECT_NE(it, grid.end()) << id;
        return *it;
    }

    static constexpr int kSlot = 1;
    static constexpr int kButtonA = ids::GridButtonOfKey(0x01E);
    // For a plain key the record index equals the key index. Extended keys differ: 0x137 becomes
    // 0x37 + 0x80 = 0xB7.
    static constexpr uint16_t kRecordA = 0x01E;
    profiles::ProfileStore store;
    // The numbered ids count from 1 while record values count from 0: media value 6 reads
    // MEDIA_V_ADD_7 and function value 2 reads FUNC_KEY_DESC3. The prompt pieces open a
    // parenthesis that the grid code closes after the name.
    testing::FakeTexts texts{
        {"IDS_KEYBOARD_A", "A"},
        {"IDS_KEYBOARD_B", "B"},
        {"UNKNOWN_KEY", "Key %04X"},
        {"MEDIA_V_ADD_7", "Volume Up"},
        {"FUNC_KEY_DESC3", "Brightness Up"},
        {"KEY_PROMPT_SET", " - set"},
        {"KEY_PROMPT_SINGLE", " (key: "},
        {"KEY_PROMPT_MACRO", " (macro: "},
        {"KEY_PROMPT_MEDIA", " (media: "},
        {"KEY_PROMPT_FUNCTION", " (function: "},
    };
};

TEST_F(KeyGridTest, LookTooltipAndDescriptionFollowTheRecordType)
{
    // Macro 5 sits at position 1, so the lookup has to go by id; using the record's value as a
    // position would miss it.
    store.Macros() = {Macro(1, u"Jump"), Macro(5, u"Combo")};
    struct Case
    {
        const char* name;
        KeyRecord record;
        GridLook look;
        std::string suffix; // after the base text
    };
    // A value that leads nowhere, such as macro 9 or media 40, leaves the name empty but still
    // shows the key as assigned. The look depends on the type alone.
    const Case cases[] = {
        {"default", {}, GridLook::Normal, ""},
        {"disabled", {.type = keys::KEY_DISABLED}, GridLook::Assigned, " - set"},
        {"remap", {.type = keys::KEY_REMAP, .value = 0x030}, GridLook::Assigned, " - set (key: B)"},
        {"macro 5",
         {.type = keys::KEY_MACRO, .extra = 3, .value = 5},
         GridLook::Assigned,
         " - set (macro: Combo)"},
        {"macro gone", {.type = keys::KEY_MACRO, .value = 9}, GridLook::Assigned, " - set (macro: )"},
        {"media", {.type = keys::KEY_MEDIA, .value = 6}, GridLook::Assigned, " - set (media: Volume Up)"},
        {"media out of list", {.type = keys::KEY_MEDIA, .value = 40}, GridLook::Assigned, " - set (media: )"},
        {"function",
         {.type = keys::KEY_FUNCTION, .value = 2},
         GridLook::Assigned,
         " - set (function: Brightness Up)"},
        {"function out of list",
         {.type = keys::KEY_FUNCTION, .value = 11},
         GridLook::Assigned,
         " - set (function: )"},
        {"stop macro", {.type = keys::KEY_STOP_MACRO}, GridLook::Assigned, " - set"},
        {"program", {.type = keys::KEY_PROGRAM, .value = 4}, GridLook::Assigned, " - set"},
        // A default type with a stale value is still the default.
        {"default with value", {.value = 0x030}, GridLook::Normal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.SetRecord(kSlot, kRecordA, c.record));
        // The same record goes to G3 (key 2 of bank 0, record 256 + 2 = 258), as G keys must
        // follow the same rules as ordinary keys. Each round overwrites both records, so the store
        // needs no reset.
        ASSERT_TRUE(store.SetRecord(kSlot, GKeyRecord(2, 0), c.record));
        const std::vector<GridButtonState> grid = ComputeGrid(store, kSlot, 0, texts);
        const GridButtonState& key = Button(grid, kButtonA);
        EXPECT_EQ(key.look, c.look);
        EXPECT_EQ(key.tooltip, "A" + c.suffix);
        // A screen reader hears the name and the assignment apart, in the tooltip's words.
        EXPECT_EQ(key.name, "A");
        // Drops the leading " - ", so " - set (key: B)" becomes "set (key: B)". The empty suffix
        // is handled apart because substr(3) would throw on it.
        EXPECT_EQ(AssignmentDescription(key.assignment), c.suffix.empty() ? "" : c.suffix.substr(3));
        const GridButtonState& g3 = Button(grid, ids::ID_G3);
        EXPECT_EQ(g3.look, c.look);
        EXPECT_EQ(g3.tooltip, "G3" + c.suffix);
    }
}

TEST_F(KeyGridTest, GridListsTheNineGKeysThenTheKeysOfTheSlot)
{
    ASSERT_TRUE(store.SetRecord(2, kRecordA, {.type = keys::KEY_DISABLED}));
    const std::vector<GridButtonState> grid = ComputeGrid(store, 2, 0, texts);
    ASSERT_EQ(grid.size(), kGKeyButtons.size() + kGridButtons.size());
    // The G keys come first, so the grid key at p sits at the number of G keys plus p, while its
    // position field counts from 0 again.
    for (std::size_t j = 0; j < kGKeyButtons.size(); ++j) {
        EXPECT_EQ(grid[j].id, kGKeyButtons[j]);
        EXPECT_EQ(grid[j].kind, GridButtonKind::GKey);
        EXPECT_EQ(grid[j].recordIndex, 256 + j);
    }
    for (std::size_t p = 0; p < kGridButtons.size(); ++p) {
        const GridButtonState& b = grid[kGKeyButtons.size() + p];
        EXPECT_EQ(b.id, kGridButtons[p].id);
        EXPECT_EQ(b.position, static_cast<int>(p));
        EXPECT_EQ(b.recordIndex, keys::KeyToRecord(kGridButtons[p].keyIndex));
    }
    EXPECT_EQ(Button(grid, kButtonA).look, GridLook::Assigned);
    // Another slot's records are not shown, and an unknown slot reads as empty.
    EXPECT_EQ(Button(ComputeGrid(store, 0, 0, texts), kButtonA).look, GridLook::Normal);
    EXPECT_EQ(Button(ComputeGrid(store, -1, 0, texts), kButtonA).look, GridLook::Normal);
}

TEST_F(KeyGridTest, SecondBankShowsAndEditsItsOwnGKeyRecords)
{
    // Record 265 is 256 + 9, the first G key of the second bank. With bank 0 shown, G1 must stay
    // normal although this record is assigned.
    ASSERT_TRUE(store.SetRecord(kSlot, 265, {.type = keys::KEY_DISABLED, .extra = 0x1301}));
    for (int bank : {0, 1}) {
        SCOPED_TRACE(bank);
        const std::vector<GridButtonState> grid = ComputeGrid(store, kSlot, bank, texts);
        const GridButtonState& g1 = Button(grid, ids::ID_G1);
        EXPECT_EQ(g1.recordIndex, bank == 0 ? 256 : 265);
        EXPECT_EQ(g1.look, bank == 0 ? GridLook::Normal : GridLook::Assigned);
        EXPECT_EQ(g1.tooltip, bank == 0 ? "G1" : "G1 - set");
        for (int j = 0; j < 9; ++j) {
            // Only the first five G keys carry a caption, A1 to A5 or B1 to B5 by bank; the other
            // four have none.
            const std::string caption =
                j < 5 ? std::string(bank == 0 ? "A" : "B") + std::to_string(j + 1) : "";
            EXPECT_EQ(grid[static_cast<std::size_t>(j)].caption, caption);
        }
        // A click has to edit the record the button displays. If the two disagreed, an edit would
        // land in the hidden bank.
        const std::optional<GridTarget> target = GridTargetOf(ids::ID_G1, bank);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->recordIndex, bank == 0 ? 256 : 265);
    }
}

TEST_F(KeyGridTest, ClickTargets)
{
    struct Case
    {
        int button;
        int bank;
        std::optional<GridTarget> target;
    };
    // G key records are 256 + 9 * bank + key, with the key counted from 0: G5 in bank 1 gives 256
    // + 9 + 4 = 269, and G9 gives 273. Key A keeps its record in bank 1, as banks concern only G
    // keys. The flip buttons, Fn and the unknown id 999 have no target.
    const Case cases[] = {
        {ids::ID_G1, 0, GridTarget{.buttonId = ids::ID_G1, .recordIndex = 256}},
        {ids::ID_G5, 1, GridTarget{.buttonId = ids::ID_G5, .recordIndex = 269}},
        {ids::ID_G9, 0, GridTarget{.buttonId = ids::ID_G9, .recordIndex = 264, .macroEditMode = true}},
        {ids::ID_G9, 1, GridTarget{.buttonId = ids::ID_G9, .recordIndex = 273, .macroEditMode = true}},
        // The macro editor button opens G9's editor, in mark mode too.
        {ids::ID_MACRO_EDIT, 0,
         GridTarget{.buttonId = ids::ID_G9, .recordIndex = 264, .macroEditMode = true, .markable = false}},
        {kButtonA, 1, GridTarget{.buttonId = kButtonA, .recordIndex = kRecordA}},
        {ids::GridButtonOfKey(0x137), 0,
         GridTarget{.buttonId = ids::GridButtonOfKey(0x137), .recordIndex = 0xB7}}, // Print Screen 0x137
        {ids::GridButtonOfKey(0x145), 0,
         GridTarget{.buttonId = ids::GridButtonOfKey(0x145), .recordIndex = 0xC5}}, // Num Lock 0x145
        {ids::ID_FLIP_KEY_1, 0, std::nullopt},
        {ids::ID_FLIP_KEY_3, 0, std::nullopt},
        {ids::ID_FLIP_KEY_6, 0, std::nullopt},
        {ids::ID_FN, 0, std::nullopt},
        {999, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::optional<GridTarget> target = GridTargetOf(c.button, c.bank);
        ASSERT_EQ(target.has_value(), c.target.has_value());
        // The assertion above has matched both sides, so the expected target is empty here too.
        if (!target)
            continue;
        EXPECT_EQ(target->buttonId, c.target->buttonId);
        EXPECT_EQ(target->recordIndex, c.target->recordIndex);
        EXPECT_EQ(target->macroEditMode, c.target->macroEditMode);
        EXPECT_EQ(target->markable, c.target->markable);
    }
}

TEST_F(KeyGridTest, MarkTogglesOnTheKeysOwnRecordOnly)
{
    const KeyRecord remap{.type = keys::KEY_REMAP, .value = 0x030};
    ASSERT_TRUE(store.SetRecord(kSlot, kRecordA, remap));
    // The return value is the new mark word. Comparing the whole record next shows that type and
    // value survive the toggle.
    EXPECT_EQ(ToggleMark(store, kSlot, kRecordA), 1u);
    EXPECT_EQ(store.Record(kSlot, kRecordA), (KeyRecord{.type = keys::KEY_REMAP, .value = 0x030, .mark = 1}));
    // The G key sharing A's position in the walking order keeps its mark word.
    EXPECT_EQ(store.Record(kSlot, 256).mark, 0u);
    EXPECT_TRUE(Button(ComputeGrid(store, kSlot, 0, texts), kButtonA).marked);
    EXPECT_EQ(ToggleMark(store, kSlot, kRecordA), 0u);
    EXPECT_EQ(store.Record(kSlot, kRecordA), remap);

    // Any non-zero mark word counts as marked and clears to 0.
    ASSERT_TRUE(store.SetRecord(kSlot, 256, {.extra = 0x0301, .mark = 7}));
    EXPECT_EQ(ToggleMark(store, kSlot, 256), 0u);
    EXPECT_EQ(store.Record(kSlot, 256), (KeyRecord{.extra = 0x0301}));

    // On an unmarked record a toggle would return 1, so 0 shows that slot 4 and record 512 are
    // refused. It is also what an unmark returns, so callers cannot tell the two apart by it.
    EXPECT_EQ(ToggleMark(store, 4, kRecordA), 0u);
    EXPECT_EQ(ToggleMark(store, kSlot, 512), 0u);
}

TEST_F(KeyGridTest, ShownLookPutsSelectionBeforeMarkBeforeRecord)
{
    struct Case
    {
        GridLook recordLook;
        bool marked;
        bool markMode;
        bool selected;
        GridLook shown;
    };
    // The first three rows take away one condition at a time: selection wins, then the mark, and
    // without mark mode a marked key shows its record's look again. The last row shows that a mark
    // covers a normal key as well.
    const Case cases[] = {
        {GridLook::Assigned, true, true, true, GridLook::Selected},
        {GridLook::Assigned, true, true, false, GridLook::Marked},
        {GridLook::Assigned, true, false, false, GridLook::Assigned},
        {GridLook::Normal, false, true, false, GridLook::Normal},
        {GridLook::Normal, true, true, false, GridLook::Marked},
    };
    for (const Case& c : cases) {
        GridButtonState button;
        button.look = c.recordLook;
        button.marked = c.marked;
        EXPECT_EQ(ShownLook(button, c.markMode, c.selected), c.shown);
    }
}

} // namespace
} // namespace tarvelon::session
