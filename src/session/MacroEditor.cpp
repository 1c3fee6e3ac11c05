#include "session/MacroEditor.h"

#include "keys/KeyRecord.h"
#include "keys/KeyTable.h"
#include "language/TextFormat.h"
#include "language/TextLookup.h"
#include "platform/Clock.h"
#include "platform/Decimal.h"
#include "platform/Prompts.h"
#include "platform/RegistryStore.h"
#include "profiles/ProfileStore.h"
#include "session/StoreAccess.h"

#include <algorithm>
#include <thread>

#include <QString>

namespace tarvelon::session {

namespace {

constexpr const char* kSettingsSection = "PROFILES";
constexpr auto kNameRetryWait = std::chrono::milliseconds(16);
constexpr uint32_t kUnrecordedDelayMs = 50; // the delay kept when delays are not recorded
constexpr uint32_t kReleaseOnlyPressMs = 2; // the press added before a release-only key
constexpr int kMaxPlayCount = macros::kMaxPlayCount;
// The first block's record 256 (the first G key) is not asked about when deleting.
constexpr std::size_t kUncheckedBlock = 0;
constexpr std::size_t kUncheckedRecord = keys::kGKeyFirstRecord;

std::u16string ToUtf16(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

std::string ToUtf8(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// The editor keeps delays in what the keyboard can play: 0-40000 ms in steps of 10.
uint32_t PlayableDelay(uint32_t delay)
{
    return std::min(delay, macros::kMaxDelayMs) / macros::kDelayStepMs * macros::kDelayStepMs;
}

// The smallest id in 1-100 no macro of the list has, so ids of deleted macros come back.
uint16_t SmallestFreeId(const std::vector<std::unique_ptr<macros::MacroRecord>>& list)
{
    for (uint16_t id = macros::kMinMacroId; id <= macros::kMaxMacroId; ++id) {
        if (std::none_of(list.begin(), list.end(), [id](const auto& macro) { return macro->id == id; })) {
            return id;
        }
    }
    return 0;
}

uint8_t ShownPlayCount(uint8_t stored)
{
    return std::max(stored, macros::kMinPlayCount);
}

} // namespace

MacroEditor::MacroEditor(Services services) : m_services(std::move(services))
{
    if (!m_services.sleep) {
        m_services.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
    }
}

MacroEditor::~MacroEditor() = default;

// --- MacroPage ---------------------------------------------------------------

void MacroEditor::Load(const profiles::ProfileStore& store)
{
    m_reloads.Advance();
    StopRecording();
    m_macros.clear();
    for (const macros::MacroRecord& stored : store.Macros()) {
        auto copy = std::make_unique<macros::MacroRecord>(stored);
        copy->newFlag = 0;
        m_macros.push_back(std::move(copy));
    }
    m_nameCounter = 0;
    m_nameTyped = false;
    m_current = m_macros.empty() ? -1 : 0;
    ShowCurrent();
    m_changed = false;
}

void MacroEditor::SelectInitial(uint16_t id)
{
    if (m_macros.empty()) {
        return;
    }
    SaveCurrentMacro();
    const auto found = std::find_if(m_macros.begin(), m_macros.end(),
                                    [id](const auto& macro) { return id != 0 && macro->id == id; });
    m_current = found == m_macros.end() ? 0 : static_cast<int>(found - m_macros.begin());
    ShowCurrent();
}

uint16_t MacroEditor::SelectedId() const
{
    return HasCurrent() ? m_macros[static_cast<std::size_t>(m_current)]->id : 0;
}

uint8_t MacroEditor::PlayCount() const
{
    return HasCurrent() ? m_playCount : macros::kMinPlayCount;
}

void MacroEditor::StopRecording()
{
    if (!m_recording) {
        return;
    }
    m_recording = false;
    m_recordStoppedOnce = true;
    m_heldKeys.clear();
}

bool MacroEditor::CommitMacros(profiles::ProfileStore& store)
{
    StopRecording();
    SaveCurrentMacro();

    const auto macroWithId = [this](uint32_t id) -> const macros::MacroRecord* {
        const auto found = std::find_if(m_macros.begin(), m_macros.end(),
                                        [id](const auto& macro) { return macro->id == id; });
        return found == m_macros.end() ? nullptr : found->get();
    };
    bool recordsChanged = false;
    for (std::size_t block = 0; block < keys::kBlockCount; ++block) {
        for (std::size_t index = 0; index < keys::kRecordsPerBlock; ++index) {
            keys::KeyRecord record = store.Record(block, index);
            if (record.type != keys::KEY_MACRO) {
                continue;
            }
            if (record.value != 0) {
                // A deleted macro, or its id reused by a macro made while the editor was open.
                const macros::MacroRecord* macro = macroWithId(record.value);
                if (macro != nullptr && macro->newFlag == 0) {
                    continue;
                }
                record.type = keys::KEY_DEFAULT;
            } else if (!m_macros.empty()) {
                record.value = m_macros.front()->id;
            } else {
                continue;
            }
            recordsChanged = store.SetRecord(block, index, record) || recordsChanged;
        }
    }

    std::vector<macros::MacroRecord>& stored = store.Macros();
    stored.clear();
    stored.reserve(m_macros.size());
    for (const auto& macro : m_macros) {
        // The list now is the store's: a later commit from the same editor
        // must not take these macros for unsaved ones.
        macro->newFlag = 0;
        stored.push_back(*macro);
    }
    m_changed = false;
    return recordsChanged;
}

void MacroEditor::Close()
{
    m_reloads.Advance();
    StopRecording();
    m_macros.clear();
    m_current = -1;
    m_nameTyped = false;
    m_rows.clear();
    m_selectedRow = -1;
    m_playCount = macros::kMinPlayCount;
    m_changed = false;
}

// --- what the view paints ----------------------------------------------------

std::vector<std::string> MacroEditor::MacroNames() const
{
    std::vector<std::string> names;
    names.reserve(m_macros.size());
    for (const auto& macro : m_macros) {
        names.push_back(ToUtf8(macros::MacroName(*macro)));
    }
    return names;
}

MacroRowTexts MacroEditor::RowTexts(std::size_t row) const
{
    if (row >= m_rows.size()) {
        return {};
    }
    const macros::MacroAction& action = m_rows[row];
    return {.key = keys::KeyName(action.key, m_services.texts),
            .direction = std::string(action.direction == macros::kPress ? kPressText : kReleaseText),
            .delay = std::to_string(action.delay)};
}

std::string MacroEditor::PlayCountText() const
{
    return std::to_string(PlayCount());
}

bool MacroEditor::Enabled(int controlId) const
{
    switch (controlId) {
    case kMacroAddId:
    case kMacroDeleteId:
    case kMacroListId:
        return !m_recording;
    case kMacroRecordId:
    case kMacroDeleteActionId:
    case kMacroClearId:
    case kMacroTopId:
    case kMacroUpId:
    case kMacroDownId:
    case kMacroBottomId:
        return HasCurrent();
    default:
        return true;
    }
}

std::string_view MacroEditor::RecordButtonTextKey() const
{
    if (m_recording) {
        return "MACRO_ACTION_STOP_RECORD";
    }
    return m_recordStoppedOnce ? "MACRO_ACTION_RECORD" : "A_RECORD";
}

int MacroEditor::RecordDelays() const
{
    const std::string value = m_services.settings.GetString(
        kSettingsSection, m_services.texts.Text("MACRO_ACTION_RECORD_DELAY"), "0");
    return platform::ReadDecimal(value) == 1 ? 1 : 0;
}

void MacroEditor::LanguageChanged()
{
    m_recordStoppedOnce = false;
}

// --- the macro list ----------------------------------------------------------

bool MacroEditor::SelectMacro(int index)
{
    if (m_recording || index < 0 || static_cast<std::size_t>(index) >= m_macros.size()) {
        return false;
    }
    if (index == m_current) {
        return true;
    }
    SaveCurrentMacro();
    m_current = index;
    ShowCurrent();
    return true;
}

bool MacroEditor::AddMacro()
{
    if (m_recording) {
        return false;
    }
    if (m_macros.size() >= macros::kMaxMacros) {
        m_services.prompt.Show(language::FormatText(m_services.texts.Text("MACRO_ERR_MAX"),
                                                    static_cast<long long>(macros::kMaxMacros)),
                               "", platform::PromptButtons::Ok);
        return false;
    }
    if (m_macros.empty()) {
        m_nameCounter = 0;
    }
    // The typed name is judged before the new one is chosen beside it.
    SettleTypedName();
    const std::u16string name = GeneratedName(-1);
    SaveCurrentMacro();
    AppendNewMacro(name);
    return true;
}

void MacroEditor::TypeMacroName(std::string_view text)
{
    if (m_recording) {
        return;
    }
    const std::u16string typed = ToUtf16(text);
    if (!HasCurrent()) {
        // An empty field is no macro yet.
        if (typed.empty()) {
            return;
        }
        m_nameTyped = true;
        AppendNewMacro(typed);
        return;
    }
    m_nameTyped = true;
    macros::SetMacroName(Current(), typed);
    MarkChanged();
}

std::string MacroEditor::RenameMacro(std::string_view text)
{
    if (m_recording) {
        return {};
    }
    const std::u16string typed = ToUtf16(text);
    if (!HasCurrent()) {
        AppendNewMacro(JudgedName(typed, -1));
        return ToUtf8(macros::MacroName(Current()));
    }
    // Leaving the field as it was is no edit.
    if (!m_nameTyped && typed == macros::MacroName(Current())) {
        return ToUtf8(typed);
    }
    m_nameTyped = false;
    macros::SetMacroName(Current(), JudgedName(typed, m_current));
    MarkChanged();
    return ToUtf8(macros::MacroName(Current()));
}

bool MacroEditor::DeleteMacro()
{
    if (m_recording || !HasCurrent()) {
        return false;
    }
    const macros::MacroRecord& macro = Current();
    if (macro.newFlag == 0 && KeyPlaysMacro(macro.id)) {
        // The editor may close (the keyboard left) or reload while the box is open.
        if (Ask(m_services.prompt, m_services.texts.Text("MACRO_DELETE_CONFIRM_OF_KEYS"), {&m_reloads}) !=
            platform::PromptAnswer::Yes) {
            return false;
        }
    }
    m_macros.erase(m_macros.begin() + m_current);
    m_nameTyped = false;
    m_current = m_macros.empty() ? -1 : std::max(0, m_current - 1);
    ShowCurrent();
    MarkChanged();
    return true;
}

std::string MacroEditor::SetPlayCountText(std::string_view text)
{
    const long long value = platform::ReadDecimal(text);
    m_playCount = static_cast<uint8_t>(std::clamp<long long>(value, macros::kMinPlayCount, kMaxPlayCount));
    MarkChanged();
    return std::to_string(m_playCount);
}

// --- the action rows ---------------------------------------------------------

void MacroEditor::SelectRow(int row)
{
    m_selectedRow = ValidRow(row) ? row : -1;
}

bool MacroEditor::AddAction(uint32_t delay, uint16_t key, uint16_t direction)
{
    return InsertAction(delay, key, direction);
}

bool MacroEditor::DeleteAction()
{
    if (!ValidRow(m_selectedRow)) {
        return false;
    }
    m_rows.erase(m_rows.begin() + m_selectedRow);
    m_selectedRow = -1;
    MarkChanged();
    return true;
}

bool MacroEditor::ClearActions()
{
    if (m_rows.empty()) {
        return false;
    }
    if (Ask(m_services.prompt, m_services.texts.Text("MACRO_ACTION_CLEAR_CONFIRM"), {&m_reloads}) !=
        platform::PromptAnswer::Yes) {
        return false;
    }
    m_rows.clear();
    m_selectedRow = -1;
    MarkChanged();
    return true;
}

bool MacroEditor::MoveAction(MacroMove move)
{
    if (!ValidRow(m_selectedRow)) {
        return false;
    }
    const int last = static_cast<int>(m_rows.size()) - 1;
    int target = m_selectedRow;
    switch (move) {
    case MacroMove::Top:
        target = 0;
        break;
    case MacroMove::Up:
        target = std::max(0, m_selectedRow - 1);
        break;
    case MacroMove::Down:
        target = std::min(last, m_selectedRow + 1);
        break;
    case MacroMove::Bottom:
        target = last;
        break;
    }
    if (target == m_selectedRow) {
        return false;
    }
    // The action moves with its own delay; no other row's delay changes.
    const macros::MacroAction action = m_rows[static_cast<std::size_t>(m_selectedRow)];
    m_rows.erase(m_rows.begin() + m_selectedRow);
    m_rows.insert(m_rows.begin() + target, action);
    m_selectedRow = target;
    MarkChanged();
    return true;
}

// --- recording ---------------------------------------------------------------

bool MacroEditor::ToggleRecording()
{
    if (m_recording) {
        StopRecording();
    } else if (HasCurrent()) {
        StartRecording();
    }
    return m_recording;
}

void MacroEditor::StartRecording()
{
    // The list is locked while recording: a name typed into it is done.
    SettleTypedName();
    m_recording = true;
    m_heldKeys.clear();
    // Gaps are measured from here; the first row drops its gap anyway, since a
    // delay belongs to the time after its action.
    m_lastEventMs = static_cast<int64_t>(m_services.clock.NowMs());
}

bool MacroEditor::OnKeyStroke(const keys::KeyStroke& stroke)
{
    if (!m_recording || stroke.key == 0 || keys::IsMediaKey(stroke.key)) {
        return false;
    }
    if (stroke.repeat) {
        return true;
    }
    const uint16_t key = stroke.key;
    const bool held = m_heldKeys.contains(key);
    if (!stroke.release) {
        // A second press without a release is a repeat whatever the event says.
        if (held) {
            return true;
        }
        m_heldKeys.insert(key);
    } else {
        m_heldKeys.erase(key);
    }
    // Keys that arrive only as a release get their missing press; where the
    // press did arrive (Print Screen here), each way is recorded once.
    if (stroke.release && !held && keys::IsReleaseOnlyKey(key)) {
        InsertAction(kReleaseOnlyPressMs, key, macros::kPress);
    }
    const int64_t gap = std::max<int64_t>(0, stroke.timeMs - m_lastEventMs);
    const uint32_t measured = static_cast<uint32_t>(std::min<int64_t>(gap, macros::kMaxDelayMs));
    InsertAction(measured, key, stroke.release ? macros::kRelease : macros::kPress);
    m_lastEventMs = stroke.timeMs;
    return true;
}

void MacroEditor::ToggleRecordDelays()
{
    const int next = RecordDelays() == 1 ? 0 : 1;
    m_services.settings.WriteString(kSettingsSection, m_services.texts.Text("MACRO_ACTION_RECORD_DELAY"),
                                    std::to_string(next));
}

// --- in-place cell editors ---------------------------------------------------

MacroCellEditor MacroEditor::BeginCellEdit(int row, int column)
{
    MacroCellEditor editor;
    if (!ValidRow(row)) {
        return editor;
    }
    const macros::MacroAction& action = m_rows[static_cast<std::size_t>(row)];
    switch (column) {
    case kMacroKeyColumn: {
        editor.kind = MacroCellEditor::Kind::KeyList;
        editor.entries.reserve(kMacroKeyCodeEntries);
        for (int code = 0; code < kMacroKeyCodeEntries; ++code) {
            editor.entries.push_back(keys::KeyCodeText(static_cast<uint16_t>(code), m_services.texts));
        }
        const uint16_t code = keys::KeyCodeOf(action.key);
        editor.selected = code < kMacroKeyCodeEntries ? code : -1;
        break;
    }
    case kMacroActionColumn:
        editor.kind = MacroCellEditor::Kind::DirectionList;
        editor.entries = {std::string(kPressText), std::string(kReleaseText)};
        editor.selected = action.direction == macros::kPress ? 0 : 1;
        break;
    case kMacroDelayColumn:
        StopRecording();
        editor.kind = MacroCellEditor::Kind::DelayEdit;
        editor.text = std::to_string(action.delay);
        break;
    default:
        m_services.prompt.Show(m_services.texts.Text("MACRO_ACTION_ERR_MODIFY"), "",
                               platform::PromptButtons::Ok);
        break;
    }
    return editor;
}

bool MacroEditor::AcceptKeyCell(int row, int entry)
{
    if (!ValidRow(row) || entry < 0 || entry >= kMacroKeyCodeEntries) {
        return false;
    }
    // The two codes without a row would make an action on no key.
    const uint16_t key = keys::KeyFromCode(static_cast<uint16_t>(entry));
    macros::MacroAction& action = m_rows[static_cast<std::size_t>(row)];
    if (key == 0 || key == action.key) {
        return false;
    }
    action.key = key;
    MarkChanged();
    return true;
}

bool MacroEditor::AcceptDirectionCell(int row, int entry)
{
    if (!ValidRow(row) || (entry != macros::kPress && entry != macros::kRelease)) {
        return false;
    }
    macros::MacroAction& action = m_rows[static_cast<std::size_t>(row)];
    if (action.direction == entry) {
        return false;
    }
    action.direction = static_cast<uint16_t>(entry);
    MarkChanged();
    return true;
}

std::string MacroEditor::AcceptDelayCell(int row, std::string_view text)
{
    if (!ValidRow(row)) {
        return {};
    }
    StopRecording();
    long long value = std::max(0LL, platform::ReadDecimal(text));
    if (value > macros::kMaxDelayMs) {
        m_services.prompt.Show(language::FormatText(m_services.texts.Text("MACRO_ACTION_ERR_DELAY_MAX"),
                                                    static_cast<long long>(macros::kMaxDelayMs)),
                               "", platform::PromptButtons::Ok);
        value = macros::kMaxDelayMs;
    }
    const uint32_t delay = PlayableDelay(static_cast<uint32_t>(value));
    macros::MacroAction& action = m_rows[static_cast<std::size_t>(row)];
    if (action.delay != delay) {
        action.delay = delay;
        MarkChanged();
    }
    return std::to_string(delay);
}

// --- private -----------------------------------------------------------------

void MacroEditor::SaveCurrentMacro()
{
    if (!HasCurrent()) {
        return;
    }
    SettleTypedName();
    macros::MacroRecord& macro = Current();
    macro.playCount = m_playCount;
    const std::size_t count = std::min(m_rows.size(), macros::kMaxActions);
    std::copy_n(m_rows.begin(), count, macro.actions);
    std::fill(macro.actions + count, macro.actions + macros::kMaxActions, macros::MacroAction{});
    macro.actionCount = static_cast<uint16_t>(count);
}

void MacroEditor::ShowCurrent()
{
    m_rows.clear();
    m_selectedRow = -1;
    if (!HasCurrent()) {
        m_playCount = macros::kMinPlayCount;
        return;
    }
    const macros::MacroRecord& macro = Current();
    m_playCount = ShownPlayCount(macro.playCount);
    // Rows shown from a stored macro keep their own delays.
    m_rows.assign(macro.actions, macro.actions + macros::ActionCountOf(macro));
}

void MacroEditor::MarkChanged()
{
    m_changed = true;
    if (m_onChanged) {
        m_onChanged();
    }
}

void MacroEditor::SettleTypedName()
{
    if (!m_nameTyped || !HasCurrent()) {
        return;
    }
    m_nameTyped = false;
    // The typing marked the editor changed already.
    const std::u16string typed(macros::MacroName(Current()));
    macros::SetMacroName(Current(), JudgedName(typed, m_current));
}

std::u16string MacroEditor::JudgedName(std::u16string_view typed, int excluded)
{
    // The macro itself is out of the list while its new name is judged.
    return typed.empty() || NameTaken(typed, excluded) ? GeneratedName(excluded) : std::u16string(typed);
}

bool MacroEditor::NameTaken(std::u16string_view candidate, int excluded) const
{
    const QString wanted = QString::fromUtf16(candidate.data(), static_cast<qsizetype>(candidate.size()));
    for (std::size_t i = 0; i < m_macros.size(); ++i) {
        if (static_cast<int>(i) == excluded) {
            continue;
        }
        const std::u16string_view name = macros::MacroName(*m_macros[i]);
        const QString existing = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
        if (existing.startsWith(wanted, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

std::u16string MacroEditor::GeneratedName(int excluded)
{
    const std::u16string prefix = ToUtf16(m_services.texts.Text("MACRO_NEW_PREFIX"));
    for (;;) {
        ++m_nameCounter;
        std::u16string name = prefix + ToUtf16(std::to_string(m_nameCounter));
        if (!NameTaken(name, excluded)) {
            return name;
        }
        m_services.sleep(kNameRetryWait);
    }
}

void MacroEditor::AppendNewMacro(std::u16string_view name)
{
    auto macro = std::make_unique<macros::MacroRecord>();
    macros::SetMacroName(*macro, name);
    macro->playCount = macros::kMinPlayCount;
    macro->newFlag = 1;
    macro->id = SmallestFreeId(m_macros);
    m_macros.push_back(std::move(macro));
    m_current = static_cast<int>(m_macros.size()) - 1;
    ShowCurrent();
    MarkChanged();
}

bool MacroEditor::KeyPlaysMacro(uint16_t id) const
{
    bool plays = false;
    m_services.store.Read([&](const profiles::ProfileStore& store) {
        for (std::size_t block = 0; block < keys::kBlockCount && !plays; ++block) {
            for (std::size_t index = 0; index < keys::kRecordsPerBlock; ++index) {
                if (block == kUncheckedBlock && index == kUncheckedRecord) {
                    continue;
                }
                const keys::KeyRecord record = store.Record(block, index);
                if (record.type == keys::KEY_MACRO && record.value == id) {
                    plays = true;
                    break;
                }
            }
        }
    });
    return plays;
}

bool MacroEditor::InsertAction(uint32_t delay, uint16_t key, uint16_t direction)
{
    if (!HasCurrent() || m_rows.size() >= macros::kMaxActions) {
        return false;
    }
    if (m_recording && RecordDelays() != 1) {
        delay = kUnrecordedDelayMs;
    }
    delay = PlayableDelay(delay);
    if (direction > macros::kRelease) {
        direction = macros::kPress;
    }
    const std::size_t position =
        ValidRow(m_selectedRow) ? static_cast<std::size_t>(m_selectedRow) + 1 : m_rows.size();
    // A delay is the gap after its action: the new row takes over the gap of
    // the row before it, and that row gets the new delay.
    macros::MacroAction action{.delay = 0, .key = key, .direction = direction};
    if (position > 0) {
        action.delay = m_rows[position - 1].delay;
        m_rows[position - 1].delay = delay;
    }
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position), action);
    m_selectedRow = static_cast<int>(position);
    MarkChanged();
    return true;
}

} // namespace tarvelon::session
