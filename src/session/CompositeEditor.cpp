/*
 * Holds the state of the key assignment editor and turns it into a record in the profile store.
 * Open reads the record and picks a page from its type; keys, page buttons and list choices then
 * change only members, and each change calls the changed callback so that the view can fetch a new
 * snapshot. Commit builds the record from the current type and that type's selection and writes it
 * together with the macro list. Closing drops what was not committed and lifts the block on slot
 * switching that Open set up.
 */
#include "session/CompositeEditor.h"

#include "keys/KeyMapCodec.h"
#include "keys/KeyTable.h"
#include "language/TextLookup.h"
#include "profiles/ProfileStore.h"
#include "session/KeyGrid.h"
#include "session/MacroPage.h"
#include "session/StoreAccess.h"

#include <algorithm>
#include <optional>

namespace tarvelon::session {

using namespace composite;

namespace {

// The Windows keys are captured whatever the mode and on release too, so that
// neither edge reaches the desktop (the Start menu).
bool IsWindowsKey(uint16_t key)
{
    return key == 0x15B || key == 0x15C || key == 0x15D;
}

int MouseEntryOf(uint16_t key)
{
    // The position in this array is the mouse list's selection, and Commit uses it to find the key
    // again.
    const auto it = std::find(kMouseFunctionKeys.begin(), kMouseFunctionKeys.end(), key);
    return it == kMouseFunctionKeys.end() ? -1 : static_cast<int>(it - kMouseFunctionKeys.begin());
}

// A damaged store may hold a value no list entry has: the list starts at its first entry.
int EntryOrFirst(uint32_t value, std::size_t count)
{
    return value < count ? static_cast<int>(value) : 0;
}

bool CarriesString(uint16_t type)
{
    return type == keys::KEY_PROGRAM || type == keys::KEY_TEXT;
}

bool IsGKeyRecord(uint16_t recordIndex)
{
    // The upper bound is exclusive; Commit relies on this range when it indexes the G key codes.
    return recordIndex >= keys::kGKeyFirstRecord && recordIndex < keys::kGKeyFirstRecord + keys::kGKeyCount;
}

} // namespace

ControlState CompositeView::Control(int id) const
{
    const auto it =
        std::find_if(controls.begin(), controls.end(), [id](const ControlState& c) { return c.id == id; });
    // An id that is not in the list gives a default state carrying that id, so callers need no
    // check for a missing control.
    return it == controls.end() ? ControlState{.id = id} : *it;
}

// Tries the four corners of the button in order and takes the first where the whole dialog fits.
// On a 1920x1080 screen, a 600x400 dialog and a button spanning x 1650-1700 and y 250-300: both
// right-hand places end at x 2300 and fail, so left and below wins at (1050, 300).
ScreenPoint PlaceEditor(DialogSize dialog, ScreenRect button, ScreenRect screen, bool macroEditMode)
{
    const int w = dialog.width;
    const int h = dialog.height;
    // Macro editing is not tied to the button's place, so the dialog is centred on the screen.
    if (macroEditMode)
        return {screen.left + (screen.right - screen.left - w) / 2,
                screen.top + (screen.bottom - screen.top - h) / 2};
    const std::array<ScreenPoint, 4> candidates{{
        {button.right, button.bottom},    // right of the button, below it
        {button.right, button.top - h},   // right, above
        {button.left - w, button.bottom}, // left, below
        {button.left - w, button.top - h} // left, above
    }};
    const auto fits = [&](ScreenPoint p) {
        return p.x >= screen.left && p.y >= screen.top && p.x + w <= screen.right && p.y + h <= screen.bottom;
    };
    for (const ScreenPoint& p : candidates) {
        if (fits(p))
            return p;
    }
    // With no fit at all, the first corner is used unchanged.
    return candidates[0];
}

CompositeEditor::CompositeEditor(Services services) : m_services(std::move(services)) {}

// The slot is asked for on every call rather than remembered. Without a slot callback it counts as
// 0. The result can be negative, so Open and Commit test it before using it as an index.
int CompositeEditor::Block() const
{
    const int slot = m_services.activeSlot ? m_services.activeSlot() : 0;
    return slot + m_blockOffset;
}

bool CompositeEditor::Open(int blockOffset, uint16_t recordIndex, int buttonId)
{
    // An editor that is already open keeps its key and its edits; the second request is refused.
    if (IsOpen())
        return false;
    ++m_openCount;
    // Held in a member so that it lasts as long as the editor is open; CloseEditor resets it.
    if (m_services.switches)
        m_switchBlock.emplace(*m_services.switches, static_cast<SwitchBlocker&>(*this));
    m_blockOffset = blockOffset;
    m_recordIndex = recordIndex;
    m_buttonId = buttonId;
    m_macroEdit = buttonId == ids::ID_G9;
    m_capturedKey = 0;
    m_keyName.clear();
    m_mouseMode = false;
    m_mouseSelection = 0;
    m_mediaSelection = 0;
    m_functionSelection = 0;

    // Stays a default record when the block is negative, and the editor then opens on that.
    keys::KeyRecord record;
    const int block = Block();
    m_services.store.Read([&](const profiles::ProfileStore& store) {
        // The macro list must be loaded before ShowPage selects a macro from it.
        m_services.macroPage.Load(store);
        if (block >= 0)
            record = store.Record(static_cast<std::size_t>(block), recordIndex);
    });
    // The original type is kept beside the working one, because macro-edit mode overrides the
    // latter and ShowPage still has to know what the stored value meant.
    m_typeAtOpen = record.type;
    m_valueAtOpen = record.value;
    m_type = m_macroEdit ? keys::KEY_MACRO : record.type;
    SetChanged(false);
    ShowPage(true);
    return true;
}

// Chooses the page from the working type. With initial set, the selections come from the record
// that was opened; without it, each page keeps what the user last chose there.
CompositeView CompositeEditor::ShowPage(bool initial)
{
    switch (m_type) {
    case keys::KEY_MACRO:
        m_page = CompositePage::Macro;
        // Only a macro record's value is a macro id (macro-edit mode opens on any G9 record).
        if (initial)
            m_services.macroPage.SelectInitial(
                m_typeAtOpen == keys::KEY_MACRO ? static_cast<uint16_t>(m_valueAtOpen) : uint16_t{0});
        break;
    case keys::KEY_MEDIA:
        m_page = CompositePage::Media;
        if (initial)
            m_mediaSelection = EntryOrFirst(m_valueAtOpen, keys::kMediaCount);
        break;
    case keys::KEY_FUNCTION:
        m_page = CompositePage::Function;
        if (initial)
            m_functionSelection = EntryOrFirst(m_valueAtOpen, keys::kFunctionCount);
        break;
    // Takes in remapped and default keys, and also program and text assignments, which have no
    // page of their own and show an empty key field.
    default: {
        m_page = CompositePage::SingleKey;
        // Only a remap's value is a key; any other value would be sent as one
        // after a switch to keyboard mode.
        if (initial)
            m_capturedKey = m_typeAtOpen == keys::KEY_REMAP && m_valueAtOpen <= 0xFFFF
                                ? static_cast<uint16_t>(m_valueAtOpen)
                                : uint16_t{0};
        // A remap to a mouse function is shown in the mouse list instead of the key field: a value
        // equal to the third entry of kMouseFunctionKeys selects entry 2.
        const int mouseEntry = MouseEntryOf(m_capturedKey);
        if (m_type == keys::KEY_REMAP && mouseEntry >= 0) {
            m_mouseMode = true;
            m_mouseSelection = mouseEntry;
        } else {
            m_mouseMode = false;
            // The name appears only for a real remap, so a default key shows an empty field.
            m_keyName = m_capturedKey == 0 || m_type != keys::KEY_REMAP
                            ? std::string()
                            : keys::KeyName(m_capturedKey, m_services.texts);
        }
        break;
    }
    }
    Notify();
    return View();
}

// Builds the whole picture anew from the members on every call and changes nothing, so a control's
// state cannot drift from the editor's.
CompositeView CompositeEditor::View() const
{
    CompositeView view;
    view.page = m_page;
    view.macroPageVisible = m_page == CompositePage::Macro;
    view.keyNameText = m_keyName;
    view.mouseSelection = m_mouseSelection;
    view.mediaSelection = m_mediaSelection;
    view.functionSelection = m_functionSelection;
    switch (m_page) {
    case CompositePage::SingleKey:
        view.pressedPageButton = kPageKey;
        break;
    case CompositePage::Macro:
        view.pressedPageButton = kPageMacro;
        break;
    case CompositePage::Media:
        view.pressedPageButton = kPageMedia;
        break;
    case CompositePage::Function:
        view.pressedPageButton = kPageFunction;
        break;
    }

    const bool single = m_page == CompositePage::SingleKey;
    // Macro-edit mode offers the macro page only.
    const bool otherPages = !m_macroEdit;
    view.controls = {
        {.id = kOk},
        {.id = kCancel},
        {.id = kApply, .enabled = HasEdits()},
        {.id = kPageKey, .enabled = otherPages, .checked = m_page == CompositePage::SingleKey},
        {.id = kPageMacro, .checked = m_page == CompositePage::Macro},
        {.id = kPageMedia, .enabled = otherPages, .checked = m_page == CompositePage::Media},
        {.id = kPageFunction, .enabled = otherPages, .checked = m_page == CompositePage::Function},
        {.id = kClear, .enabled = otherPages},
        {.id = kTitle, .enabled = otherPages},
        {.id = kOsk},
        {.id = kKeyName, .visible = single, .enabled = !m_mouseMode},
        {.id = kKeyboardMode, .visible = single, .checked = !m_mouseMode},
        {.id = kMouseMode, .visible = single, .checked = m_mouseMode},
        {.id = kMouseCombo, .visible = single, .enabled = m_mouseMode},
        {.id = kKeyboardModeLabel, .visible = single},
        {.id = kMouseModeLabel, .visible = single},
        {.id = kMediaCombo, .visible = m_page == CompositePage::Media},
        {.id = kFunctionCombo, .visible = m_page == CompositePage::Function},
        {.id = kHintTitle},
        // Each page's hint belongs to its page; macro-edit mode has no other page.
        {.id = kHintMacro, .visible = m_page == CompositePage::Macro},
        {.id = kHintKey, .visible = otherPages && single},
        {.id = kHintMedia, .visible = otherPages && m_page == CompositePage::Media},
        {.id = kHintFunction, .visible = otherPages && m_page == CompositePage::Function},
    };
    return view;
}

// True means the stroke was taken and must go no further. Only the single-key page takes keys, so
// they pass through while another page is shown.
bool CompositeEditor::OnKey(const keys::KeyStroke& stroke)
{
    if (!IsOpen() || m_page != CompositePage::SingleKey)
        return false;
    const uint16_t key = stroke.key;
    // Media keys keep working while the editor is open.
    if (key == 0 || keys::IsMediaKey(key))
        return false;
    if (IsWindowsKey(key)) {
        Capture(key);
        return true;
    }
    // A held key is captured once; Print Screen arrives here as a press and a
    // release like any other key, so it is captured on the press.
    if (!m_mouseMode && !stroke.release && !stroke.repeat)
        Capture(key);
    // Releases, repeats and strokes in mouse mode are swallowed too, although they capture
    // nothing.
    return true;
}

// Capturing makes the assignment a remap whatever it was before, so pressing a key is enough to
// replace a default or a program assignment.
void CompositeEditor::Capture(uint16_t key)
{
    m_capturedKey = key;
    m_keyName = keys::KeyName(key, m_services.texts);
    m_type = keys::KEY_REMAP;
    SetChanged(true);
    Notify();
}

// The macro page keeps its own changed flag, so both have to be asked.
bool CompositeEditor::HasEdits() const
{
    return m_changed || m_services.macroPage.Changed();
}

// The result tells whether the id belongs to the editor, not whether anything happened: a press on
// Apply with nothing to commit still returns true.
bool CompositeEditor::OnButton(int id)
{
    switch (id) {
    case kOk:
        Ok();
        return true;
    case kCancel:
        Cancel();
        return true;
    case kApply:
        // Apply is enabled only while there is something to commit.
        if (IsOpen() && HasEdits())
            Commit();
        return true;
    case kPageKey:
    case kPageMacro:
    case kPageMedia:
    case kPageFunction:
        OnPageButton(id);
        return true;
    case kClear:
        OnClear();
        return true;
    case kKeyboardMode:
        SetMouseMode(false);
        return true;
    case kMouseMode:
        SetMouseMode(true);
        return true;
    default:
        return false;
    }
}

// Changing the page changes the type of the assignment and so counts as an edit, even before
// anything is selected on the new page.
void CompositeEditor::OnPageButton(int id)
{
    if (!IsOpen())
        return;
    // Disabled in macro-edit mode: the macro page is the only one.
    if (m_macroEdit && id != kPageMacro)
        return;
    uint16_t type = m_type;
    switch (id) {
    // A program or text assignment also shows this page, but pressing the button turns it into a
    // remap. With no key captured, Commit then stores the key's default function and clears the
    // old string.
    case kPageKey:
        // KEY_DEFAULT and KEY_REMAP already show the single-key page.
        if (m_type != keys::KEY_REMAP && m_type != keys::KEY_DEFAULT)
            type = keys::KEY_REMAP;
        break;
    case kPageMacro:
        type = keys::KEY_MACRO;
        break;
    case kPageMedia:
        type = keys::KEY_MEDIA;
        break;
    case kPageFunction:
        type = keys::KEY_FUNCTION;
        break;
    default:
        return;
    }
    // Pressing the button of the current page is no edit.
    if (type == m_type)
        return;
    m_type = type;
    SetChanged(true);
    ShowPage(false);
}

void CompositeEditor::OnClear()
{
    if (!IsOpen() || m_macroEdit)
        return;
    // Goes to the key page first, so Clear works from any page: from the media page the type
    // becomes KEY_REMAP here and KEY_DEFAULT below. A key that is already default stays so and is
    // not marked as changed.
    OnPageButton(kPageKey);
    if (m_type == keys::KEY_REMAP) {
        // The field and the key it stands for go together: a later switch
        // back to keyboard mode must not send a key the field no longer shows.
        m_keyName.clear();
        m_capturedKey = 0;
        m_type = keys::KEY_DEFAULT;
        m_mouseMode = false;
        SetChanged(true);
    }
    Notify();
}

void CompositeEditor::SetMouseMode(bool mouse)
{
    if (!IsOpen() || m_page != CompositePage::SingleKey)
        return;
    // The captured key is left alone, so going to the mouse list and back keeps it. Keyboard mode
    // without a key is also a remap here; Commit turns that into the default function.
    m_mouseMode = mouse;
    m_type = keys::KEY_REMAP;
    SetChanged(true);
    Notify();
}

void CompositeEditor::SelectMouse(int entry)
{
    Select(m_mouseSelection, entry, static_cast<int>(kMouseFunctionKeys.size()));
}

void CompositeEditor::SelectMedia(int entry)
{
    Select(m_mediaSelection, entry, static_cast<int>(keys::kMediaCount));
}

void CompositeEditor::SelectFunction(int entry)
{
    Select(m_functionSelection, entry, static_cast<int>(keys::kFunctionCount));
}

// Shared by the three lists; the caller passes the member to set and the number of entries. An
// index outside the list, such as -1 for no selection, is ignored. Later uses as an array index or
// stored value depend on this check.
void CompositeEditor::Select(int& selection, int entry, int count)
{
    if (!IsOpen() || entry < 0 || entry >= count)
        return;
    selection = entry;
    SetChanged(true);
    Notify();
}

// Writes the macros and the key's record and leaves the editor open; Ok closes it afterwards.
// Returns the record as stored, or a default one when none was written.
keys::KeyRecord CompositeEditor::Commit()
{
    if (!IsOpen())
        return {};
    MacroPage& page = m_services.macroPage;
    // Recording ends before the macros are saved and the page is asked for its macro and play
    // count.
    if (page.Recording())
        page.StopRecording();

    const int block = Block();
    std::optional<keys::KeyRecord> written;
    // The macro list and the record are one step for undo.
    m_services.store.Edit([&](profiles::ProfileStore& store) {
        // Comes before the block check, so macro edits are saved even when there is no valid block
        // for the record.
        page.CommitMacros(store);
        if (block < 0 || block >= static_cast<int>(keys::kBlockCount))
            return;
        const auto blockIndex = static_cast<std::size_t>(block);
        // Read before the record is replaced, because the mark and a program's value are carried
        // over from it.
        const keys::KeyRecord old = store.Record(blockIndex, m_recordIndex);
        keys::KeyRecord record;
        record.type = m_type;
        record.extra = IsGKeyRecord(m_recordIndex) ? keys::kGKeyCodes[m_recordIndex - keys::kGKeyFirstRecord]
                                                   : uint16_t{0};
        // The grid keeps its mark in the key's own record; an edit keeps it.
        record.mark = old.mark;
        switch (m_type) {
        // The mouse list wins over a captured key when mouse mode is on. Otherwise the captured
        // key is compared with the edited key's own record index, so mapping a key to itself
        // stores the default function instead of a remap.
        case keys::KEY_REMAP:
            if (m_mouseMode) {
                record.value = kMouseFunctionKeys[static_cast<std::size_t>(m_mouseSelection)];
            } else if (m_capturedKey == 0 || keys::KeyToRecord(m_capturedKey) == m_recordIndex) {
                // Nothing captured, or the key mapped to itself: its own function.
                record.type = keys::KEY_DEFAULT;
            } else {
                record.value = m_capturedKey;
            }
            break;
        case keys::KEY_MACRO:
            // Without a macro to play, the key falls back to its default function.
            if (page.Empty()) {
                record.type = keys::KEY_DEFAULT;
            } else {
                // A macro uses the extra field for its play count, which replaces the G key code
                // set above.
                record.value = page.SelectedId();
                record.extra = page.PlayCount();
            }
            break;
        case keys::KEY_MEDIA:
            record.value = static_cast<uint32_t>(m_mediaSelection);
            break;
        case keys::KEY_FUNCTION:
            record.value = static_cast<uint32_t>(m_functionSelection);
            break;
        // Default, program and text types have no selection of their own; the value for the last
        // two is restored below.
        default:
            break;
        }
        // Strings are numbered through all blocks in one row: record 5 of block 2 has string 2 *
        // kRecordsPerBlock + 5.
        const std::size_t stringSlot = blockIndex * keys::kRecordsPerBlock + m_recordIndex;
        if (CarriesString(record.type)) {
            // No page sets these types: an untouched program or text
            // assignment keeps its value and its string.
            record.value = old.value;
        } else {
            // Any other type has no string, so one left by an earlier program or text assignment
            // is removed.
            store.ClearString(stringSlot);
        }
        store.SetRecord(blockIndex, m_recordIndex, record);
        written = record;
    });
    // The stored type may differ from the chosen one, as when a remap became the default function.
    // Taking it over lets the next Apply start from what the store holds.
    if (written)
        m_type = written->type;
    SetChanged(false);
    Notify();
    return written.value_or(keys::KeyRecord{});
}

void CompositeEditor::Ok()
{
    if (!IsOpen())
        return;
    // Unlike Apply, this commits whether or not there are edits.
    Commit();
    CloseEditor();
}

void CompositeEditor::Cancel()
{
    CloseEditor();
}

// The one way out for OK, Cancel and a forced close. The state is reset and the switch block
// released before the callbacks run, so their handlers find the editor already closed; the closed
// callback comes last.
void CompositeEditor::CloseEditor()
{
    if (!IsOpen())
        return;
    m_services.macroPage.Close();
    SetChanged(false);
    --m_openCount;
    m_switchBlock.reset();
    m_page = CompositePage::SingleKey;
    m_capturedKey = 0;
    m_keyName.clear();
    Notify();
    if (closed)
        closed();
}

// Tells the caller whether there was an editor to close; edits not yet committed are dropped.
bool CompositeEditor::CancelIfOpen()
{
    if (!IsOpen())
        return false;
    CloseEditor();
    return true;
}

std::vector<ControlText> CompositeEditor::CaptionTexts() const
{
    const language::TextLookup& texts = m_services.texts;
    std::vector<ControlText> captions{
        {ids::kMacroPlayCountLabel, texts.Text("MACRO_CYCLES")},
        {ids::kMacroRecordDelayLabel, texts.Text("RECORD_DELAY")},
        {kKeyboardModeLabel, texts.Text("IDS_MACRO_KB_KEY")},
        {kMouseModeLabel, texts.Text("IDS_MACRO_MOU_KEY")},
        {kHintKey, texts.Text("SINGLE_STATIC")},
        {kHintMacro, texts.Text("MACRO_NAME_SETTING")},
        {kHintMedia, texts.Text("MEDIA_EDIT_TISHI")},
        {kHintFunction, texts.Text("FUNCTION_TISHI")},
    };
    // In macro-edit mode the other page buttons are disabled and get no caption from here, and the
    // title hint speaks of macros instead of keys.
    if (m_macroEdit) {
        captions.push_back({kHintTitle, texts.Text("MACRO_EDIT_TISHI")});
    } else {
        captions.push_back({kHintTitle, texts.Text("KEY_SETTING_TISHI")});
        captions.push_back({kPageKey, texts.Text("SINGLE_KEY")});
        captions.push_back({kPageMedia, texts.Text("MULTI_MEDIA")});
        captions.push_back({kPageFunction, texts.Text("FUNCTION_KEY")});
    }
    const std::initializer_list<ControlText> rest{
        {kPageMacro, texts.Text("MACRO_SETTING")},
        {ids::kMacroRecordId, texts.Text("A_RECORD")},
        {kOk, texts.Text("MACRO_OK")},
        {kCancel, texts.Text("MACRO_CANCLE")},
        {kApply, texts.Text("MACRO_APPLY")},
        {ids::kMacroTopId, texts.Text("A_TOP")},
        {ids::kMacroUpId, texts.Text("A_UP")},
        {ids::kMacroDownId, texts.Text("A_DOWN")},
        {ids::kMacroBottomId, texts.Text("A_BOTTOM")},
        {ids::kMacroClearId, texts.Text("A_CLEAR")},
        {ids::kMacroDeleteActionId, texts.Text("A_DELETE")},
    };
    captions.insert(captions.end(), rest.begin(), rest.end());
    return captions;
}

std::vector<ControlText> CompositeEditor::TooltipTexts() const
{
    return {{kClear, m_services.texts.Text("COMPOSITE_PROMPT_CLEAR")},
            {kOsk, m_services.texts.Text("COMPOSITE_PROMPT_OSK")}};
}

std::vector<std::string> CompositeEditor::MediaEntries() const
{
    // An entry's position is what SelectMedia receives and Commit stores as the record's value, so
    // the list keeps the order of MediaList.
    std::vector<std::string> entries;
    for (const keys::MediaEntry& entry : keys::MediaList())
        entries.push_back(keys::KeyName(entry.key, m_services.texts));
    return entries;
}

std::vector<std::string> CompositeEditor::FunctionEntries() const
{
    std::vector<std::string> entries;
    // Entry v is the text of function value v, so the position again serves as the stored value.
    for (uint32_t v = 0; v < keys::kFunctionCount; ++v)
        entries.push_back(m_services.texts.Text(keys::FunctionTextKey(v)));
    return entries;
}

std::vector<std::string> CompositeEditor::MouseEntries() const
{
    std::vector<std::string> entries;
    // The order must match kMouseFunctionKeys, since the chosen position indexes that array in
    // Commit: entry 0, the left button's text, stands for its first key.
    for (const char* key : {"IDS_KEYBOARD_MOU_LEFT", "IDS_KEYBOARD_MOU_RIGHT", "IDS_KEYBOARD_MOU_MIDDLE",
                            "IDS_KEYBOARD_ROLL_UP", "IDS_KEYBOARD_ROLL_DOWN"})
        entries.push_back(m_services.texts.Text(key));
    return entries;
}

bool CompositeEditor::HelpAllowed() const
{
    // Help is held back while a macro is being recorded.
    return !m_services.macroPage.Recording();
}

void CompositeEditor::SetChanged(bool changedNow)
{
    // Covers this editor's own edits only; passing false does not clear the macro page's flag.
    m_changed = changedNow;
}

void CompositeEditor::Notify()
{
    // The callback is optional, so the editor also works without a view attached.
    if (changed)
        changed();
}

} // namespace tarvelon::session
