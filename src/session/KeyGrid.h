// The on-screen key grid without a widget: for every G-key and key button, the
// record it shows, its look and its tooltip, the record a click edits, the
// mark of mark mode and the bank captions. Pure functions of the profile store
// and the language; the main window paints what they return.
#pragma once

#include "ids/MainWindowIds.h"
#include "keys/KeyRecord.h"
#include "macros/MacroRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelon::profiles {
class ProfileStore;
}
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

enum class GridLook {
    Normal,   // the key does what it does by default
    Assigned, // the record holds an assignment (any type but KEY_DEFAULT)
    Selected, // the editor is open on this button
    Marked,   // mark mode is on and the key is marked
};

enum class GridButtonKind { GKey, Key };

struct GridButtonState
{
    int id = 0;
    GridButtonKind kind = GridButtonKind::Key;
    int position = 0; // 0-8 for G keys, 0-103 for keys, in the grid's walking order
    uint16_t recordIndex = 0;
    GridLook look = GridLook::Normal; // Normal or Assigned, from the record
    bool marked = false;              // the record's mark word is not 0
    std::string name{};               // the key's name or "G1".."G9"
    std::string assignment{}; // what the record does instead, in the tooltip's words; "" for the default
    std::string tooltip{};    // the name followed by the assignment
    std::string caption{};    // G keys: the bank caption ("A1".."B5", "" for G6-G9); keys: ""
};

// What a click on a grid button edits.
struct GridTarget
{
    int buttonId = 0; // the button the editor belongs to (G9 for the macro editor button)
    uint16_t recordIndex = 0;
    bool macroEditMode = false;
    // False for the macro editor button, which opens the editor even in mark mode.
    bool markable = true;
};

// Record of G-key position 0-8 in bank 0 or 1: 256 + position (+ 9 in the second bank).
uint16_t GKeyRecord(int position, int bank);

// Caption of G-key position 0-8: "A1".."A5" (bank 0) or "B1".."B5" (bank 1); "" for 5-8.
std::string BankCaption(int bank, int position);

// Normal for KEY_DEFAULT, Assigned for every other type.
GridLook RecordLook(const keys::KeyRecord& record);

// What `record` does instead of the key's default, as the tooltip says it after
// the key's name (" - assigned (key: B)"); "" for KEY_DEFAULT. `macros` name the
// macros a KEY_MACRO record plays (by id).
std::string ButtonAssignment(const keys::KeyRecord& record, std::span<const macros::MacroRecord> macros,
                             const language::TextLookup& texts);

// The tooltip of a button whose base text (key name or "G1".."G9") is `base`.
std::string ButtonTooltip(const std::string& base, const keys::KeyRecord& record,
                          std::span<const macros::MacroRecord> macros, const language::TextLookup& texts);

// The assignment as a sentence of its own: without the blanks and the dash
// that join it to the name in the tooltip ("assigned (key: B)").
std::string AssignmentDescription(const std::string& assignment);

// The nine G-key buttons (current bank) followed by the 104 key buttons, as
// the records of `slot` (0-3) say. The caller holds the store's lock. A slot
// outside 0-3 reads every record as zero.
std::vector<GridButtonState> ComputeGrid(const profiles::ProfileStore& store, int slot, int bank,
                                         const language::TextLookup& texts);

// The look to paint: the selected look wins, then the marked look while mark
// mode is on, then the record's own look.
GridLook ShownLook(const GridButtonState& button, bool markMode, bool selected);

// The record a click on `buttonId` edits. Nothing for the buttons without a
// key, Fn and ids outside the grid.
std::optional<GridTarget> GridTargetOf(int buttonId, int bank);

// Inverts the mark word of the key's own record in `slot` (0 becomes 1,
// anything else 0). Returns the new mark word; 0 and nothing written when the
// slot or record is outside the store.
uint32_t ToggleMark(profiles::ProfileStore& store, int slot, uint16_t recordIndex);

} // namespace tarvelon::session
