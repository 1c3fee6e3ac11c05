// The lighting of the selected slot: reads it from the keyboard, runs every
// handler of the lighting panel (each change reaches the keyboard at once),
// keeps the user light modes of the slot's .userd file and the per-key colour
// table, and paints keys. No widget: the view draws State() and Tints().
#pragma once

#include "lighting/ColourTables.h"
#include "lighting/LightingPanel.h"
#include "lighting/ModeTable.h"
#include "profiles/UserDataIni.h"
#include "profiles/UserFolder.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarvelon::device {
class DeviceLink;
}

namespace tarvelon::lighting {

class ScreenDim;

inline constexpr std::size_t kColourTableSize = kColourPositions * 3;
// One upload write carries 18 positions.
inline constexpr int kUploadPositions = 18;

// What a click on a grid key means while the lighting panel decides.
enum class KeyClick {
    Painted,    // the key took the paint or base colour
    Ignored,    // nothing happens (not mode 5, no colour position, Fn outside per-key mode)
    OpenEditor, // the composite editor opens as usual
};

enum class PaintResult { Painted, KeyboardFailed, NotPainted };

class LightingModel
{
public:
    explicit LightingModel(profiles::UserPaths paths) : m_paths(std::move(paths)) {}

    // Null: no keyboard; every write is skipped and reads fail.
    void SetLink(device::DeviceLink* link) { m_link = link; }
    // Runs before each of the user's lighting choices below is carried out (a
    // client's colours give way to the user's own first). Refreshes and reads
    // do not call it.
    void SetBeforeChoice(std::function<void()> beforeChoice) { m_beforeChoice = std::move(beforeChoice); }
    // While the screen lock holds the keyboard dim, the panel shows the user's
    // brightness, and a brightness the user sets is the one the unlock brings
    // back (the keyboard stays dim). Null: no lock handling.
    void SetScreenDim(ScreenDim* dim) { m_dim = dim; }

    // --- reading and drawing ---
    // Reads the mode list and the records, takes slot's record into the panel
    // variables and reads the slot's per-key colour flag. -1 when the device
    // information block cannot be read (the mode list is then empty).
    int ReadLighting(int slot);
    // The panel rebuilt from the variables; ends with ApplyUserLightMode.
    void RefreshLightingPanel();
    PanelState State() const;
    const PanelVars& Vars() const { return m_vars; }
    int SelectedSlot() const { return m_slot; }

    // --- the panel's handlers ---
    void ChooseMode(int position);
    // UM_SLIDER from the brightness or speed slider; sends only a change.
    void OnSlider(int slider, int position);
    void ClickDirection(int picture);             // kDirectionOut or kDirectionIn
    void ClickReportRate(int button);             // one of kReportRateButtons
    void ChooseEffectColour(uint32_t colour);     // the shown effect colour button
    void ToggleColourful();                       // the shown multicolour picture
    void ChooseStaticColour(int index);           // list A, 0-6
    void ChooseLightColour(int group, int index); // list B of group 1-6, 0-7
    void ChooseColourChoice(int choice);          // 0 red, 1 yellow, 2 green, 3 blue
    // Default while per-key colour mode is on.
    void LightingDefaults();

    // --- per-key colour ---
    // The lighting switch. switchToActiveSlot runs the slot switch before the
    // mode is entered; false refuses it.
    void ClickLightingSwitch(const std::function<bool()>& switchToActiveSlot);
    void EnterPerKeyColourMode();
    void LeavePerKeyColourMode();
    bool PerKeyColourMode() const { return m_vars.perKeyMode; }
    KeyClick ClickKey(int button);
    bool PaintKey(int button);
    // Paints button with colour in user light mode `bank` (0-3) of the
    // selected slot, as PaintKey does with the paint colour: the keyboard's
    // bank (skipped without a link), the colour table when the bank is in use
    // and the slot's .userd entry with the mark cleared. For callers without a
    // panel (the command line), so the mode list's selection is not asked.
    // NotPainted, with nothing written, when the keyboard lists no mode 5,
    // the button has no colour position or the bank is outside 0-3;
    // KeyboardFailed when the keyboard did not take the colour (the file and
    // the table have it all the same, as after a click).
    PaintResult PaintKeyInMode(int button, int bank, uint32_t colour);
    void UploadKeyColours();
    void MarkBaseColourKeys();
    void ClearKeyTints() { m_tints.clear(); }
    // Grid buttons drawn as a frame in a colour (painted since the last clear).
    const std::map<int, uint32_t>& Tints() const { return m_tints; }
    // The slot's colour of a position (0 for one outside the table).
    uint32_t TableColour(int slot, int position) const;
    bool BaseColourMark(int slot, int button) const;

    // --- user light modes (only while the keyboard lists mode 5) ---
    bool HasUserLightModes() const { return ListsCode(m_vars.modes, kUserLightModeCode); }
    void FillUserLightModeNames();
    const std::vector<std::string>& UserLightModeNames() const { return m_userModeNames; }
    void LoadUserLightMode();
    void ApplyUserLightMode(int index);
    // The user picks a user light mode in the panel's menu.
    void ChooseUserLightMode(int index);
    void SaveKeyEntry(int bank, int position, uint32_t colour, bool mark);
    // Replaces the slot's file by the template and loads it again. False
    // (the file kept) when the template cannot be read.
    bool ResetUserLightModes();
    // Editing the user light mode in use from the panel.
    void RenameUserLightMode(int index, const std::string& name);
    void SetTool(int tool);
    void SetPaintColour(uint32_t colour);
    void SetBaseColour(uint32_t colour);
    int Tool() const { return m_tool; }
    uint32_t PaintColour() const { return m_paintColour; }
    uint32_t BaseColour() const { return m_baseColour; }

private:
    profiles::UserLightFile LightFile() const
    {
        return profiles::UserLightFile(m_paths.UserLightFile(m_slot));
    }
    void WriteByte(uint16_t offset, uint8_t value);
    // The link's result of the colour write (LINK_OK without a link).
    int Paint(int button, int position, int bank, uint32_t colour, bool mark);
    void ChooseCode(int code, int position);
    void BeforeChoice() const
    {
        if (m_beforeChoice)
            m_beforeChoice();
    }

    profiles::UserPaths m_paths;
    device::DeviceLink* m_link = nullptr;
    std::function<void()> m_beforeChoice;
    ScreenDim* m_dim = nullptr;
    int m_slot = 0;
    PanelVars m_vars;
    // What the controls show: the code and list position of the last choice or refresh.
    int m_shownCode = 0;
    int m_listPosition = -1;
    ShowReason m_reason = ShowReason::Refresh;

    std::vector<std::string> m_userModeNames;
    int m_tool = 0;
    uint32_t m_paintColour = 0;
    uint32_t m_baseColour = 0;
    std::array<std::array<uint8_t, kColourTableSize>, kSlotCount> m_table{};
    std::map<int, std::array<bool, kSlotCount>> m_marks;
    std::map<int, uint32_t> m_tints;
};

} // namespace tarvelon::lighting
