/*
 * Turns the key records of one profile slot into what the grid buttons show, and maps a clicked
 * button back to the record it edits. Both directions compute record indexes with the same
 * functions, so a click edits the record whose look and tooltip the button displays. Names, looks
 * and assignment texts are derived from a record on each call and nothing is cached here. Only the
 * mark toggle writes to the store; slots are checked before they index it.
 */
#include "session/KeyGrid.h"

#include "keys/KeyMapCodec.h"
#include "keys/KeyTable.h"
#include "language/TextLookup.h"
#include "platform/TextCodec.h"
#include "profiles/ProfileStore.h"
#include "session/GridButtons.h"

#include <algorithm>

namespace tarvelon::session {

namespace {

constexpr int kGKeysPerBank = 9;
constexpr int kCaptionedGKeys = 5;

std::string Utf8(std::u16string_view text)
{
    // The view counts bytes, not characters: 3 UTF-16 units give a length of 6. Reading them in
    // memory order matches the little-endian decoder only on a little-endian machine.
    return platform::Utf16LeToUtf8(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
}

std::string MacroNameById(std::span<const macros::MacroRecord> macros, uint32_t id)
{
    // The first record with the id wins; an unknown id gives an empty name, so the tooltip then
    // shows nothing before its closing bracket.
    const auto it =
        std::find_if(macros.begin(), macros.end(), [id](const macros::MacroRecord& m) { return m.id == id; });
    return it == macros.end() ? std::string() : Utf8(macros::MacroName(*it));
}

// A damaged store may hold positions no list has: they name nothing.
std::string MediaName(uint32_t position, const language::TextLookup& texts)
{
    return position < keys::kMediaCount ? keys::KeyName(keys::MediaList()[position].key, texts)
                                        : std::string();
}

std::string FunctionName(uint32_t function, const language::TextLookup& texts)
{
    const std::string_view key = keys::FunctionTextKey(function);
    return key.empty() ? std::string() : texts.Text(key);
}

bool ValidBlock(int slot)
{
    // The sign is tested before callers cast to size_t, where -1, the session's value for no slot,
    // would become a huge index.
    return slot >= 0 && slot < static_cast<int>(keys::kBlockCount);
}

} // namespace

uint16_t GKeyRecord(int position, int bank)
{
    // Position 2 in the second bank gives 256 + 2 + 9 = 267. The position is not range-checked
    // here.
    return static_cast<uint16_t>(keys::kGKeyFirstRecord + position + (bank != 0 ? kGKeysPerBank : 0));
}

std::string BankCaption(int bank, int position)
{
    if (position < 0 || position >= kCaptionedGKeys)
        return {};
    return std::string(1, bank != 0 ? 'B' : 'A') + std::to_string(position + 1);
}

GridLook RecordLook(const keys::KeyRecord& record)
{
    // The mark plays no part: a marked key of default type still looks Normal.
    return record.type == keys::KEY_DEFAULT ? GridLook::Normal : GridLook::Assigned;
}

std::string ButtonAssignment(const keys::KeyRecord& record, std::span<const macros::MacroRecord> macros,
                             const language::TextLookup& texts)
{
    if (record.type == keys::KEY_DEFAULT)
        return {};
    // Only the closing bracket is added in code, so each language text has to bring the opening
    // one.
    std::string text = texts.Text("KEY_PROMPT_SET");
    switch (record.type) {
    case keys::KEY_REMAP:
        text +=
            texts.Text("KEY_PROMPT_SINGLE") + keys::KeyName(static_cast<uint16_t>(record.value), texts) + ")";
        break;
    case keys::KEY_MACRO:
        text += texts.Text("KEY_PROMPT_MACRO") + MacroNameById(macros, record.value) + ")";
        break;
    case keys::KEY_MEDIA:
        text += texts.Text("KEY_PROMPT_MEDIA") + MediaName(record.value, texts) + ")";
        break;
    case keys::KEY_FUNCTION:
        text += texts.Text("KEY_PROMPT_FUNCTION") + FunctionName(record.value, texts) + ")";
        break;
    // An unknown type keeps the bare prefix, in line with RecordLook, which shows it as Assigned.
    default:
        break;
    }
    return text;
}

std::string ButtonTooltip(const std::string& base, const keys::KeyRecord& record,
                          std::span<const macros::MacroRecord> macros, const language::TextLookup& texts)
{
    return base + ButtonAssignment(record, macros, texts);
}

std::string AssignmentDescription(const std::string& assignment)
{
    // For " - assigned (key: B)" the start is 3. An empty text, or one of blanks and dashes alone,
    // yields an empty result.
    const std::size_t start = assignment.find_first_not_of(" -");
    return start == std::string::npos ? std::string() : assignment.substr(start);
}

std::vector<GridButtonState> ComputeGrid(const profiles::ProfileStore& store, int slot, int bank,
                                         const language::TextLookup& texts)
{
    std::vector<GridButtonState> grid;
    grid.reserve(kGKeyButtons.size() + kGridButtons.size());
    const std::span<const macros::MacroRecord> macroList = store.Macros();
    // The caller fills in the identity fields; recordIndex must be set by then, because everything
    // else is derived from the record it selects.
    const auto add = [&](GridButtonState state, const std::string& base) {
        const keys::KeyRecord record = ValidBlock(slot)
                                           ? store.Record(static_cast<std::size_t>(slot), state.recordIndex)
                                           : keys::KeyRecord{};
        state.look = RecordLook(record);
        state.marked = record.mark != 0;
        state.name = base;
        state.assignment = ButtonAssignment(record, macroList, texts);
        // Joined from the assignment already computed; keep it in step with ButtonTooltip, which
        // builds the same text.
        state.tooltip = base + state.assignment;
        grid.push_back(std::move(state));
    };
    for (int j = 0; j < kGKeysPerBank; ++j) {
        add({.id = kGKeyButtons[static_cast<std::size_t>(j)],
             .kind = GridButtonKind::GKey,
             .position = j,
             .recordIndex = GKeyRecord(j, bank),
             .caption = BankCaption(bank, j)},
            "G" + std::to_string(j + 1));
    }
    // The bank is not used here: these buttons show the same records in either bank.
    for (std::size_t p = 0; p < kGridButtons.size(); ++p) {
        const GridButton& button = kGridButtons[p];
        add({.id = button.id,
             .kind = GridButtonKind::Key,
             .position = static_cast<int>(p),
             .recordIndex = keys::KeyToRecord(button.keyIndex)},
            keys::KeyName(button.keyIndex, texts));
    }
    return grid;
}

GridLook ShownLook(const GridButtonState& button, bool markMode, bool selected)
{
    if (selected)
        return GridLook::Selected;
    if (markMode && button.marked)
        return GridLook::Marked;
    return button.look;
}

std::optional<GridTarget> GridTargetOf(int buttonId, int bank)
{
    if (buttonId == ids::ID_MACRO_EDIT) {
        // Reuses G9's target, so the editor belongs to G9 and opens in macro edit mode. ID_G9 must
        // stay in kGKeyButtons, since the result is dereferenced.
        GridTarget target = *GridTargetOf(ids::ID_G9, bank);
        target.markable = false;
        return target;
    }
    for (std::size_t j = 0; j < kGKeyButtons.size(); ++j) {
        if (kGKeyButtons[j] == buttonId)
            return GridTarget{.buttonId = buttonId,
                              .recordIndex = GKeyRecord(static_cast<int>(j), bank),
                              .macroEditMode = buttonId == ids::ID_G9};
    }
    for (const GridButton& button : kGridButtons) {
        if (button.id == buttonId)
            return GridTarget{.buttonId = buttonId, .recordIndex = keys::KeyToRecord(button.keyIndex)};
    }
    // The buttons without a key and Fn have nothing to edit.
    return std::nullopt;
}

uint32_t ToggleMark(profiles::ProfileStore& store, int slot, uint16_t recordIndex)
{
    if (!ValidBlock(slot) || recordIndex >= keys::kRecordsPerBlock)
        return 0;
    const auto block = static_cast<std::size_t>(slot);
    // The whole record is read, changed and written back, so its type and value survive the
    // toggle.
    keys::KeyRecord record = store.Record(block, recordIndex);
    record.mark = record.mark == 0 ? 1 : 0;
    // A refused write also returns 0, which a caller cannot tell from a mark just cleared.
    return store.SetRecord(block, recordIndex, record) ? record.mark : 0;
}

} // namespace tarvelon::session
