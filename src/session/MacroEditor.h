// The macro editor without a widget: the macro page of the composite editor.
// It edits copies of the store's macros (list, names, play count, action rows),
// records actions from key strokes, and on commit writes the list back and
// repairs the key records that play macros. The view paints what it reports
// and forwards clicks, edits and key events.
#pragma once

#include "ids/CompositeIds.h"
#include "keys/KeyStroke.h"
#include "macros/MacroRecord.h"
#include "session/MacroPage.h"
#include "session/Question.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform {
class AppProfile;
class Clock;
class Prompt;
} // namespace tarvelon::platform
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

class StoreAccess;

// Control ids of the macro page.
using enum ids::MacroPageId;

// Columns of the action list.
inline constexpr int kMacroKeyColumn = 0;
inline constexpr int kMacroActionColumn = 1;
inline constexpr int kMacroDelayColumn = 2;

// The texts of the action column.
inline constexpr std::string_view kPressText = "\u2193";     // "↓"
inline constexpr std::string_view kReleaseText = "  \u2191"; // "  ↑"

// Number of entries of the key column's list: the key codes 0-105.
inline constexpr int kMacroKeyCodeEntries = 106;

// One row of the action list as painted.
struct MacroRowTexts
{
    std::string key;       // the key's display name
    std::string direction; // kPressText or kReleaseText
    std::string delay;     // the delay in decimal
};

// The in-place editor a cell click opens.
struct MacroCellEditor
{
    enum class Kind { None, KeyList, DirectionList, DelayEdit };
    Kind kind = Kind::None;
    std::vector<std::string> entries; // the list's texts (KeyList, DirectionList)
    int selected = -1;                // the preselected entry; -1 none
    std::string text;                 // the edit field's text (DelayEdit)
};

enum class MacroMove { Top, Up, Down, Bottom };

class MacroEditor : public MacroPage
{
public:
    struct Services
    {
        StoreAccess& store; // Delete asks whether a key plays the macro
        platform::Prompt& prompt;
        platform::AppProfile& settings; // the record-delays option
        const language::TextLookup& texts;
        const platform::Clock& clock; // the time recording starts
        // Waits between two tries of a generated name; empty: sleeps for real.
        std::function<void(std::chrono::milliseconds)> sleep = {};
    };

    explicit MacroEditor(Services services);
    ~MacroEditor() override;

    // --- MacroPage (the composite editor's side) ---
    void Load(const profiles::ProfileStore& store) override;
    void SelectInitial(uint16_t id) override;
    bool Empty() const override { return m_macros.empty(); }
    uint16_t SelectedId() const override;
    uint8_t PlayCount() const override;
    bool Recording() const override { return m_recording; }
    void StopRecording() override;
    bool CommitMacros(profiles::ProfileStore& store) override;
    void Close() override;

    // --- what the view paints ---
    std::vector<std::string> MacroNames() const;   // UTF-8, in list order
    int CurrentIndex() const { return m_current; } // -1: no macro
    std::size_t ActionCount() const { return m_rows.size(); }
    const std::vector<macros::MacroAction>& Actions() const { return m_rows; }
    MacroRowTexts RowTexts(std::size_t row) const;
    int SelectedRow() const { return m_selectedRow; } // -1: none
    std::string PlayCountText() const;
    // Whether the control with this id is enabled; ids the page does not
    // govern answer true.
    bool Enabled(int controlId) const;
    // The language key of the record button's caption; the button shows its
    // pressed look while Recording().
    std::string_view RecordButtonTextKey() const;
    // The record-delays option, 0 or 1, as the settings hold it now.
    int RecordDelays() const;

    // True after any edit since Load, the last commit or ClearChanged. The
    // callback runs whenever an edit marks the editor changed.
    bool Changed() const override { return m_changed; }
    void ClearChanged() { m_changed = false; }
    void SetChangedCallback(std::function<void()> callback) { m_onChanged = std::move(callback); }

    // The language changed: the record button takes its first caption again
    // unless recording runs.
    void LanguageChanged();

    // --- the macro list ---
    // Selects another macro; the one shown so far keeps its edits. False
    // while recording or for an index outside the list.
    bool SelectMacro(int index);
    // Adds a macro with a generated name. False at the 100-macro limit
    // (after the "MACRO_ERR_MAX" box) and while recording.
    bool AddMacro();
    // The text of the list's edit part as the user types it, at every change.
    // The current macro takes the text as its name at once; with an empty
    // list the first letter creates the macro. The text is judged only when
    // the typing is done (RenameMacro), or before the next selection, Add,
    // recording or commit: a name judged at every letter would change under
    // the user's cursor. Nothing while recording.
    void TypeMacroName(std::string_view text);
    // The text of the list's edit part, when editing it is done. Returns the
    // name the macro got (a generated one when the text is empty or begins
    // another macro's name); with an empty list a macro is created. "" while
    // recording (nothing changes).
    std::string RenameMacro(std::string_view text);
    // Deletes the current macro, after "MACRO_DELETE_CONFIRM_OF_KEYS"
    // when a stored key plays it. False when nothing was deleted.
    bool DeleteMacro();

    // The play count field changed: returns the corrected text to show.
    std::string SetPlayCountText(std::string_view text);

    // --- the action rows ---
    // Selects a row (-1: none).
    void SelectRow(int row);
    // Adds one row after the selected row (at the end when none is selected),
    // selects it and marks the editor changed. While recording, `delay` is the
    // measured delay and the record-delays option decides what is kept. False
    // when there is no macro or it has 2000 actions.
    bool AddAction(uint32_t delay, uint16_t key, uint16_t direction);
    bool DeleteAction();
    // Asks "MACRO_ACTION_CLEAR_CONFIRM"; false when there were no rows or the answer was No.
    bool ClearActions();
    bool MoveAction(MacroMove move);

    // --- recording ---
    // The record button: starts or stops recording. Starting needs a
    // current macro. Returns Recording().
    bool ToggleRecording();
    // A key event while the page is open. Returns true when the view must
    // swallow it. Only recording swallows; media keys and events without a
    // key always pass. Delays are measured between the strokes' timeMs, and
    // from Services::clock at the start, so both must run on one clock.
    bool OnKeyStroke(const keys::KeyStroke& stroke);
    // The record-delays check box.
    void ToggleRecordDelays();

    // --- in-place cell editors ---
    // Opens the editor of a cell of row `row`. The delay cell stops recording
    // first; any other column than the three shows "MACRO_ACTION_ERR_MODIFY"
    // and opens nothing.
    MacroCellEditor BeginCellEdit(int row, int column);
    // The chosen entry of the key list (a key code 0-105). False when it
    // names no key or the row's key already.
    bool AcceptKeyCell(int row, int entry);
    // The chosen entry of the direction list (0 press, 1 release).
    bool AcceptDirectionCell(int row, int entry);
    // The delay field's text: returns the text written back into the cell
    // (capped at 40000 after the "MACRO_ACTION_ERR_DELAY_MAX" box, rounded
    // down to 10 ms); "" for a row outside the list.
    std::string AcceptDelayCell(int row, std::string_view text);

private:
    bool HasCurrent() const { return m_current >= 0; }
    macros::MacroRecord& Current() { return *m_macros[static_cast<std::size_t>(m_current)]; }
    void SaveCurrentMacro();
    // Judges a name typed into the current macro and not judged yet.
    void SettleTypedName();
    void ShowCurrent();
    void MarkChanged();
    void StartRecording();
    std::u16string GeneratedName(int excluded);
    // The typed text, or a generated name when it is empty or begins the name
    // of a macro other than `excluded`.
    std::u16string JudgedName(std::u16string_view typed, int excluded);
    bool NameTaken(std::u16string_view candidate, int excluded) const;
    void AppendNewMacro(std::u16string_view name);
    bool KeyPlaysMacro(uint16_t id) const;
    bool InsertAction(uint32_t delay, uint16_t key, uint16_t direction);
    bool ValidRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.size(); }

    Services m_services;
    std::vector<std::unique_ptr<macros::MacroRecord>> m_macros;
    int m_current = -1;
    std::vector<macros::MacroAction> m_rows;
    int m_selectedRow = -1;
    uint8_t m_playCount = macros::kMinPlayCount;
    int m_nameCounter = 0;
    bool m_nameTyped = false; // the current macro's name is typed text not judged yet
    bool m_changed = false;
    // Moves on at every Load and Close: a question asked before one of them is stale.
    ChangeCount m_reloads;
    std::function<void()> m_onChanged;

    bool m_recording = false;
    bool m_recordStoppedOnce = false;
    int64_t m_lastEventMs = 0;
    std::set<uint16_t> m_heldKeys; // pressed during recording and not yet released
};

} // namespace tarvelon::session
