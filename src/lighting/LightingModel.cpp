#include "lighting/LightingModel.h"

#include "device/DeviceLink.h"
#include "ids/MainWindowIds.h"
#include "lighting/ColourTables.h"
#include "lighting/ModeTable.h"
#include "lighting/ScreenDim.h"
#include "platform/FileIo.h"

#include <algorithm>

namespace tarvelon::lighting {

namespace {

constexpr std::array<int, 4> kNoKeyGButtons{ids::ID_G6, ids::ID_G7, ids::ID_G8, ids::ID_G9};

// The lighting defaults: mode 2, brightness 4, speed 2, direction 0, bytes
// 4-9 = 7 (multicolour), report rate 0, user light mode 0.
constexpr std::array<uint8_t, 35> kDefaultRecord{2, 4, 2, 0, 7, 7, 7, 7, 7, 7};

} // namespace

// --- reading and drawing ---

int LightingModel::ReadLighting(int slot)
{
    m_slot = std::clamp(slot, 0, kSlotCount - 1);
    m_vars.modes.fill(0);
    LightingRead read;
    if (m_link == nullptr || !ReadLightingRecords(*m_link, read))
        return -1;
    m_vars.modes = read.modes;
    LoadRecord(m_vars, read.records[static_cast<std::size_t>(m_slot)]);
    // The dim of the screen lock is never shown as the user's brightness.
    if (m_dim != nullptr) {
        if (const std::optional<uint8_t> user = m_dim->UserBrightness(m_slot))
            m_vars.brightness = *user;
    }
    // Only an explicit "1" turns the mode on; leaving it is the slot switch's business.
    if (profiles::KeyColorFile(m_paths.KeyColorFile()).InPerKeyMode(m_slot))
        m_vars.perKeyMode = true;
    return 0;
}

void LightingModel::RefreshLightingPanel()
{
    m_shownCode = m_vars.modeCode;
    m_listPosition = PositionOfCode(m_vars.modes, ListedCodeOf(m_vars.modeCode, m_vars.direction));
    m_reason = ShowReason::Refresh;
    if (HasUserLightModes())
        ApplyUserLightMode(m_vars.userModeIndex);
}

PanelState LightingModel::State() const
{
    return ComputePanel(m_vars, m_shownCode, m_listPosition, m_reason);
}

void LightingModel::WriteByte(uint16_t offset, uint8_t value)
{
    if (m_link != nullptr)
        WriteLightingByte(*m_link, m_slot, offset, value);
}

// --- the panel's handlers ---

void LightingModel::ChooseMode(int position)
{
    BeforeChoice();
    ChooseCode(CodeAtPosition(m_vars.modes, position), position);
}

void LightingModel::ChooseCode(int code, int position)
{
    ClearKeyTints();
    m_shownCode = code;
    m_listPosition = position;
    m_reason = ShowReason::ModeChoice;
    const std::optional<ModeSpec> mode = FindMode(code);
    if (!mode)
        return;
    const std::array<uint8_t, 1> byte0{mode->byte0};
    if (mode->byte3 == kNotWritten) {
        if (m_link != nullptr)
            WriteLightingField(*m_link, m_slot, kMode, byte0);
    } else {
        const std::array<uint8_t, 1> byte3{static_cast<uint8_t>(mode->byte3)};
        if (m_link != nullptr)
            WriteLightingFields(*m_link, m_slot, {{kMode, byte0}, {kDirection, byte3}});
        // The keyboard now holds this direction; the pictures of mode 18 follow it.
        m_vars.direction = mode->byte3;
    }
    m_vars.modeCode = mode->byte0;
}

void LightingModel::OnSlider(int slider, int position)
{
    const int p = ClampSlider(position);
    if (slider == kBrightnessSlider) {
        if (p == m_vars.brightness)
            return;
        BeforeChoice();
        m_vars.brightness = p;
        WriteByte(kBrightness, static_cast<uint8_t>(p));
        if (m_dim != nullptr)
            m_dim->UserSetBrightness(m_slot, static_cast<uint8_t>(p));
    } else if (slider == kSpeedSlider) {
        const int speed = kSliderMax - p;
        if (speed == m_vars.speed)
            return;
        BeforeChoice();
        m_vars.speed = speed;
        WriteByte(kSpeed, static_cast<uint8_t>(speed));
    }
}

void LightingModel::ClickDirection(int picture)
{
    BeforeChoice();
    if (picture != kDirectionOut && picture != kDirectionIn)
        return;
    m_vars.direction = picture == kDirectionOut ? 255 : 0;
    WriteByte(kDirection, static_cast<uint8_t>(m_vars.direction));
}

void LightingModel::ClickReportRate(int button)
{
    const auto* found = std::find(kReportRateButtons.begin(), kReportRateButtons.end(), button);
    if (found == kReportRateButtons.end())
        return;
    m_vars.reportRate = static_cast<int>(found - kReportRateButtons.begin());
    WriteByte(kReportRate, static_cast<uint8_t>(m_vars.reportRate));
}

void LightingModel::ChooseEffectColour(uint32_t colour)
{
    BeforeChoice();
    m_vars.colourful = false;
    m_vars.effectColour = colour & 0xFFFFFF;
    const std::array<uint8_t, 1> off{0};
    const std::array<uint8_t, 3> rgb{profiles::RedOf(colour), profiles::GreenOf(colour),
                                     profiles::BlueOf(colour)};
    if (m_link != nullptr)
        WriteLightingFields(*m_link, m_slot, {{kColourful, off}, {kEffectColour, rgb}});
    m_vars.colourIndexes[0] = 0;
}

void LightingModel::ToggleColourful()
{
    BeforeChoice();
    m_vars.colourful = !m_vars.colourful;
    m_vars.colourIndexes[0] = m_vars.colourful ? 1 : 0;
    WriteByte(kColourful, m_vars.colourIndexes[0]);
}

void LightingModel::ChooseStaticColour(int index)
{
    BeforeChoice();
    if (index < 0 || index >= static_cast<int>(kColourListA.size()))
        return;
    m_vars.colourIndexes[6] = static_cast<uint8_t>(index);
    WriteByte(kStaticColourIndex, static_cast<uint8_t>(index));
}

void LightingModel::ChooseLightColour(int group, int index)
{
    BeforeChoice();
    if (group < 1 || group > 6 || index < 0 || index >= static_cast<int>(kColourListB.size()))
        return;
    m_vars.colourIndexes[static_cast<std::size_t>(group - 1)] = static_cast<uint8_t>(index);
    WriteByte(static_cast<uint16_t>(kColourful + group - 1), static_cast<uint8_t>(index));
}

void LightingModel::ChooseColourChoice(int choice)
{
    BeforeChoice();
    if (choice < 0 || choice > 3)
        return;
    m_vars.colourChoice = choice;
    WriteByte(kColourChoice, static_cast<uint8_t>(choice));
}

void LightingModel::LightingDefaults()
{
    BeforeChoice();
    ChooseCode(2, PositionOfCode(m_vars.modes, 2));
    if (HasUserLightModes())
        ResetUserLightModes();
    if (m_link != nullptr)
        WriteLightingField(*m_link, m_slot, kMode, kDefaultRecord);
    Record record{};
    std::copy(kDefaultRecord.begin(), kDefaultRecord.end(), record.begin());
    LoadRecord(m_vars, record);
    if (m_dim != nullptr)
        m_dim->UserSetBrightness(m_slot, record[kBrightness]);
    // The buttons show white multicolour; the keyboard's bytes say multicolour too.
    m_vars.effectColour = kWhite;
    m_vars.colourful = true;
}

// --- per-key colour ---

void LightingModel::ClickLightingSwitch(const std::function<bool()>& switchToActiveSlot)
{
    BeforeChoice();
    if (m_vars.perKeyMode) {
        LeavePerKeyColourMode();
        return;
    }
    if (switchToActiveSlot && !switchToActiveSlot())
        return;
    EnterPerKeyColourMode();
}

void LightingModel::EnterPerKeyColourMode()
{
    m_vars.perKeyMode = true;
    profiles::KeyColorFile(m_paths.KeyColorFile()).SetPerKeyMode(m_slot, true);
    ClearKeyTints();
    m_shownCode = CodeAtPosition(m_vars.modes, m_listPosition);
    m_reason = ShowReason::SwitchOn;
}

void LightingModel::LeavePerKeyColourMode()
{
    m_vars.perKeyMode = false;
    profiles::KeyColorFile(m_paths.KeyColorFile()).SetPerKeyMode(m_slot, false);
    ClearKeyTints();
}

KeyClick LightingModel::ClickKey(int button)
{
    if (std::find(kNoKeyGButtons.begin(), kNoKeyGButtons.end(), button) != kNoKeyGButtons.end())
        return KeyClick::OpenEditor;
    if (!m_vars.perKeyMode)
        return button == ids::ID_FN ? KeyClick::Ignored : KeyClick::OpenEditor;
    return PaintKey(button) ? KeyClick::Painted : KeyClick::Ignored;
}

bool LightingModel::PaintKey(int button)
{
    BeforeChoice();
    const int userPosition = PositionOfCode(m_vars.modes, kUserLightModeCode);
    if (userPosition < 0 || m_listPosition != userPosition)
        return false;
    const int position = ColourPositionOf(button);
    if (position >= kColourPositions)
        return false;
    if (m_tool != 0 && m_tool != 1)
        return false;
    const uint32_t colour = m_tool == 0 ? m_paintColour : m_baseColour;
    m_tints[button] = colour;
    Paint(button, position, m_vars.userModeIndex, colour, m_tool == 1);
    return true;
}

PaintResult LightingModel::PaintKeyInMode(int button, int bank, uint32_t colour)
{
    const int position = ColourPositionOf(button);
    if (!HasUserLightModes() || position >= kColourPositions || bank < 0 || bank >= kUserLightModes)
        return PaintResult::NotPainted;
    return Paint(button, position, bank, colour & 0xFFFFFF, false) == device::LINK_OK
               ? PaintResult::Painted
               : PaintResult::KeyboardFailed;
}

int LightingModel::Paint(int button, int position, int bank, uint32_t colour, bool mark)
{
    const std::array<uint8_t, 3> rgb{profiles::RedOf(colour), profiles::GreenOf(colour),
                                     profiles::BlueOf(colour)};
    int written = device::LINK_OK;
    if (m_link != nullptr) {
        // A group the keyboard refused to begin (held by another program) is
        // a colour it never took; the end's own failure changes nothing taken.
        written = m_link->CmdBeginWrite();
        if (written == device::LINK_OK)
            written = m_link->CmdWriteKeyColors(bank, position, rgb);
        device::Unexamined(m_link->CmdEndWrite());
    }
    // The table and the marks hold the bank in use only.
    if (bank == m_vars.userModeIndex) {
        m_marks[button][static_cast<std::size_t>(m_slot)] = mark;
        std::copy(rgb.begin(), rgb.end(), m_table[static_cast<std::size_t>(m_slot)].begin() + position * 3);
    }
    SaveKeyEntry(bank, position, colour, mark);
    return written;
}

void LightingModel::UploadKeyColours()
{
    if (m_link == nullptr)
        return;
    // Nobody looks at the results: the upload goes out behind the caller, from a copy of the table.
    m_link->SendBehind([table = m_table[static_cast<std::size_t>(m_slot)],
                        bank = m_vars.userModeIndex](device::DeviceLink& link) {
        device::Unexamined(link.CmdBeginWrite());
        for (int first = 0; first < kColourPositions; first += kUploadPositions) {
            // The last write reaches past the table: positions 160 and 161 get black.
            std::array<uint8_t, kUploadPositions * 3> payload{};
            const auto start = static_cast<std::size_t>(first) * 3;
            const std::size_t count = std::min(payload.size(), table.size() - start);
            std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(start), count, payload.begin());
            device::Unexamined(link.CmdWriteKeyColors(bank, first, payload));
        }
        device::Unexamined(link.CmdEndWrite());
    });
}

uint32_t LightingModel::TableColour(int slot, int position) const
{
    if (slot < 0 || slot >= kSlotCount || position < 0 || position >= kColourPositions)
        return 0;
    const auto& table = m_table[static_cast<std::size_t>(slot)];
    const auto at = static_cast<std::size_t>(position) * 3;
    return PackColor(table[at], table[at + 1], table[at + 2]);
}

bool LightingModel::BaseColourMark(int slot, int button) const
{
    const auto found = m_marks.find(button);
    return found != m_marks.end() && found->second[static_cast<std::size_t>(slot)];
}

void LightingModel::MarkBaseColourKeys()
{
    for (const KeyColourPosition& key : kKeyColourPositions) {
        if (key.position >= kColourPositions)
            continue;
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_marks[key.button][static_cast<std::size_t>(slot)] =
                TableColour(slot, key.position) == m_baseColour;
    }
}

// --- user light modes ---

void LightingModel::FillUserLightModeNames()
{
    m_userModeNames.clear();
    if (!HasUserLightModes())
        return;
    const profiles::UserLightFile file = LightFile();
    for (int mode = 0; mode < kUserLightModes; ++mode)
        m_userModeNames.push_back(file.ModeName(mode));
}

void LightingModel::LoadUserLightMode()
{
    if (!HasUserLightModes())
        return;
    const profiles::UserLightFile file = LightFile();
    // A mode outside 0-3 would address past the keyboard's four banks.
    int index = file.PresentMode();
    if (index < 0 || index >= kUserLightModes)
        index = 0;
    m_vars.userModeIndex = index;
    m_tool = file.Tool(index);
    m_baseColour = file.JColor(index);
    m_paintColour = file.Color(index);
    std::vector<int> positions;
    std::vector<int> buttons;
    for (const KeyColourPosition& key : kKeyColourPositions) {
        if (key.position < kColourPositions) {
            positions.push_back(key.position);
            buttons.push_back(key.button);
        }
    }
    const std::vector<profiles::KeyLight> lights = file.KeyColors(index, positions);
    auto& table = m_table[static_cast<std::size_t>(m_slot)];
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const profiles::KeyLight& light = lights[i];
        const KeyColourPosition key{buttons[i], positions[i]};
        const auto at = static_cast<std::size_t>(key.position) * 3;
        table[at] = profiles::RedOf(light.color);
        table[at + 1] = profiles::GreenOf(light.color);
        table[at + 2] = profiles::BlueOf(light.color);
        m_marks[key.button][static_cast<std::size_t>(m_slot)] = light.mark;
    }
    UploadKeyColours();
}

void LightingModel::ApplyUserLightMode(int index)
{
    if (m_userModeNames.empty() || index < 0 || index >= kUserLightModes)
        return;
    m_vars.userModeIndex = index;
    WriteByte(kUserModeIndex, static_cast<uint8_t>(index));
    // Every refresh applies the mode in use: rewriting the same value would only cost a file replace.
    const profiles::UserLightFile file = LightFile();
    if (file.PresentMode() != index)
        file.SetPresentMode(index);
    LoadUserLightMode();
}

void LightingModel::ChooseUserLightMode(int index)
{
    BeforeChoice();
    ApplyUserLightMode(index);
}

void LightingModel::SaveKeyEntry(int bank, int position, uint32_t colour, bool mark)
{
    LightFile().SetKeyColor(bank, position, profiles::KeyLight{colour, mark});
}

bool LightingModel::ResetUserLightModes()
{
    BeforeChoice();
    const std::optional<std::string> bytes = platform::ReadWholeFile(m_paths.UserLightTemplate());
    // Without a template the user's own modes are worth more than an empty file.
    if (!bytes || !platform::WriteFileAtomically(m_paths.UserLightFile(m_slot), *bytes))
        return false;
    FillUserLightModeNames();
    LoadUserLightMode();
    return true;
}

void LightingModel::RenameUserLightMode(int index, const std::string& name)
{
    if (!HasUserLightModes() || index < 0 || index >= kUserLightModes)
        return;
    LightFile().SetModeName(index, name);
    FillUserLightModeNames();
}

void LightingModel::SetTool(int tool)
{
    if (!HasUserLightModes() || (tool != 0 && tool != 1))
        return;
    m_tool = tool;
    LightFile().SetTool(m_vars.userModeIndex, tool);
}

void LightingModel::SetPaintColour(uint32_t colour)
{
    if (!HasUserLightModes())
        return;
    m_paintColour = colour & 0xFFFFFF;
    LightFile().SetColor(m_vars.userModeIndex, m_paintColour);
}

void LightingModel::SetBaseColour(uint32_t colour)
{
    if (!HasUserLightModes())
        return;
    m_baseColour = colour & 0xFFFFFF;
    LightFile().SetJColor(m_vars.userModeIndex, m_baseColour);
}

} // namespace tarvelon::lighting
