// The composite editor without a widget: the state of the dialog in which a
// key's function is chosen (type, page, captured key, mouse mode, media and
// function choice, changed flag, open count), what each page shows, the key
// capture rules, the commit into the profile store, the texts the dialog is
// labelled with and where it is placed. The dialog binds its controls by id to
// this model and paints what View() returns.
#pragma once

#include "ids/CompositeIds.h"
#include "keys/KeyRecord.h"
#include "keys/KeyStroke.h"
#include "session/SwitchBlock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

class MacroPage;
class StoreAccess;

// Control ids of the editor's dialog.
namespace composite = ids::composite;

// The mouse functions of the mouse combo box, entries 0-4.
inline constexpr std::array<uint16_t, 5> kMouseFunctionKeys{0x171, 0x172, 0x173, 0x161, 0x162};

enum class CompositePage { SingleKey, Macro, Media, Function };

struct ControlState
{
    int id = 0;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};

// What the dialog shows, as data.
struct CompositeView
{
    CompositePage page = CompositePage::SingleKey;
    int pressedPageButton = composite::kPageKey; // drawn pressed
    bool macroPageVisible = false;               // the controls of kMacroPageControls
    std::string keyNameText{};                   // the key-name field
    int mouseSelection = 0;                      // entry 0-4
    int mediaSelection = 0;                      // entry 0-17
    int functionSelection = 0;                   // entry 0-10
    // OK, Cancel, Apply, the page buttons, Clear, the title, the on-screen
    // keyboard button, the single-key controls, the two combo boxes and the
    // hint labels.
    std::vector<ControlState> controls{};

    // The state of control `id`; a default state (visible, enabled) when it is not listed.
    ControlState Control(int id) const;
};

struct ControlText
{
    int id = 0;
    std::string text{};
};

// A rectangle in screen pixels; right and bottom are exclusive.
struct ScreenRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct DialogSize
{
    int width = 0;
    int height = 0;
};

struct ScreenPoint
{
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Top-left corner of the dialog beside the clicked button: right-below,
// right-above, left-below, left-above, the first that lies inside the screen;
// right-below when none does. Centred on the screen in macro-edit mode.
ScreenPoint PlaceEditor(DialogSize dialog, ScreenRect button, ScreenRect screen, bool macroEditMode);

class CompositeEditor final : private SwitchBlocker
{
public:
    struct Services
    {
        StoreAccess& store;
        MacroPage& macroPage;
        const language::TextLookup& texts;
        // The keyboard's active slot at the moment of the read or write.
        std::function<int()> activeSlot;
        // Where the open editor holds slot switches back; null: nowhere.
        SwitchGate* switches = nullptr;
    };

    explicit CompositeEditor(Services services);

    // Opens on record `recordIndex` of block active slot + `blockOffset`;
    // macro-edit mode when `buttonId` is G9. Loads the macro page, reads the
    // record and shows its page. False (nothing changes) when already open.
    bool Open(int blockOffset, uint16_t recordIndex, int buttonId);

    // Shows the page of the current type; `initial` takes the selections from
    // the record read at open.
    CompositeView ShowPage(bool initial);
    CompositeView View() const;

    // A key event while the dialog is open. True when it is swallowed (the
    // dialog's own handling and the focused control never see it). Keys reach
    // the capture only while the single-key page is shown; on the other pages
    // every key passes (the macro page records them itself).
    bool OnKey(const keys::KeyStroke& stroke);
    // Key events go to the macro page's recording instead of OnKey.
    bool KeysGoToMacroPage() const { return IsOpen() && m_page == CompositePage::Macro; }

    // A button of the dialog by id: the page buttons, Clear, the two modes,
    // Apply, OK and Cancel. False for ids this model does not handle (the
    // on-screen keyboard and the macro page's buttons belong to the view and
    // the macro editor). After OK and Cancel the editor is closed.
    bool OnButton(int id);
    void OnPageButton(int id);
    void OnClear();
    void SetMouseMode(bool mouse);
    // Selections of the combo boxes; entries outside the list are ignored.
    void SelectMouse(int entry);
    void SelectMedia(int entry);
    void SelectFunction(int entry);

    // Writes the macro list and the record in one store edit (one undo step).
    // Returns the record written.
    keys::KeyRecord Commit();
    void Ok();
    void Cancel();
    // Stops recording, drops the macro copies, marks unchanged and closes.
    void CloseEditor();
    // Closes without commit when open (the keyboard went away). True when it was open.
    bool CancelIfOpen();

    // Captions of the language message: control id and text.
    std::vector<ControlText> CaptionTexts() const;
    // Tooltips of Clear and the on-screen keyboard button, set on every language message.
    std::vector<ControlText> TooltipTexts() const;
    // Entries of the combo boxes.
    std::vector<std::string> MediaEntries() const;
    std::vector<std::string> FunctionEntries() const;
    std::vector<std::string> MouseEntries() const;
    // F1 shows the help unless the macro page is recording.
    bool HelpAllowed() const;

    bool IsOpen() const { return m_openCount > 0; }
    int OpenCount() const { return m_openCount; }
    bool Changed() const { return m_changed; }
    // The record or the macro list was edited since the open or the last
    // commit: what Apply is enabled for.
    bool HasEdits() const;
    bool MacroEditMode() const { return m_macroEdit; }
    int ButtonId() const { return m_buttonId; }
    uint16_t RecordIndex() const { return m_recordIndex; }
    int BlockOffset() const { return m_blockOffset; }
    uint16_t Type() const { return m_type; }
    uint32_t ValueAtOpen() const { return m_valueAtOpen; }
    uint16_t CapturedKey() const { return m_capturedKey; }
    bool MouseMode() const { return m_mouseMode; }
    CompositePage Page() const { return m_page; }

    // Told after every change of what the dialog shows.
    std::function<void()> changed;
    // Told when the editor closed (OK, Cancel, CancelIfOpen).
    std::function<void()> closed;

private:
    // It edits the active slot's records: no switch, undo or redo while open.
    bool RefusesSwitch() const override { return true; }
    void Capture(uint16_t key);
    // Sets one of the combo box selections to `entry` when it is one of its `count` entries.
    void Select(int& selection, int entry, int count);
    void SetChanged(bool changed);
    void Notify();
    int Block() const;

    Services m_services;
    int m_openCount = 0;
    int m_blockOffset = 0;
    uint16_t m_recordIndex = 0;
    int m_buttonId = 0;
    bool m_macroEdit = false;
    uint16_t m_type = keys::KEY_DEFAULT;
    uint16_t m_typeAtOpen = keys::KEY_DEFAULT;
    uint32_t m_valueAtOpen = 0;
    uint16_t m_capturedKey = 0;
    std::string m_keyName;
    bool m_mouseMode = false;
    int m_mouseSelection = 0;
    int m_mediaSelection = 0;
    int m_functionSelection = 0;
    bool m_changed = false;
    CompositePage m_page = CompositePage::SingleKey;
    std::optional<SwitchBlock> m_switchBlock;
};

} // namespace tarvelon::session
