// The models of every dialog, built by the application beside the keyboard
// session and living as long as it: the key grid and its mark mode, the key
// editor with its macro page, the profile manager, the firmware update with
// backup and restore, and automatic switching. The session owns the lighting.
// Views are handed a model; none builds one.
#pragma once

#include "lighting/ScreenDim.h"
#include "platform/Clock.h"
#include "session/AutoSwitch.h"
#include "session/AutoSwitchRules.h"
#include "session/CompositeEditor.h"
#include "session/FirmwareUpdate.h"
#include "session/KeyGrid.h"
#include "session/MacroEditor.h"
#include "session/ProfileManager.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tarvelon::platform {
class AppProfile;
class FileDialogs;
class FocusSource;
class Prompt;
class RegistryStore;
class Shell;
} // namespace tarvelon::platform
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

class KeyboardSession;

// The on-screen keyboard of the main window: what each key shows, mark mode,
// the key the editor is open for, and the key-group flip setting.
class KeyGridModel
{
public:
    KeyGridModel(KeyboardSession& session, platform::AppProfile& settings, const language::TextLookup& texts);

    // Every grid button's look, tooltip and caption as it is drawn now.
    std::vector<GridButtonState> Buttons();
    // The look a button shows now, with mark mode and the edited key.
    GridLook LookOf(const GridButtonState& button) const;

    bool MarkMode() const { return m_markMode; }
    void ToggleMarkMode() { m_markMode = !m_markMode; }
    // The key the editor is open for; 0 when none.
    int EditedButton() const { return m_editedButton; }
    void SetEditedButton(int id) { m_editedButton = id; }
    // The flip row is offered instead of the four keys it replaces.
    bool Flipped() const;
    void ToggleFlip();

    // A click on a grid key the lighting panel left alone: in mark mode a
    // markable key changes its mark (nullopt); otherwise the key the editor
    // opens for, if any.
    std::optional<GridTarget> Click(int buttonId);

private:
    KeyboardSession& m_session;
    platform::AppProfile& m_settings;
    const language::TextLookup& m_texts;
    bool m_markMode = false;
    int m_editedButton = 0;
};

class SessionModels
{
public:
    struct Services
    {
        KeyboardSession& session;
        const language::TextLookup& texts;
        platform::Prompt& prompt;
        platform::Shell& shell;
        platform::FileDialogs& dialogs;
        platform::AppProfile& appProfile;
        platform::RegistryStore& registry; // the automatic switching rules, the screen lock's lighting
        std::filesystem::path packageFolder;
        // Null: the desktop cannot tell the window in front; switching stays off.
        platform::FocusSource* focus = nullptr;
    };

    explicit SessionModels(Services services);
    ~SessionModels();
    SessionModels(const SessionModels&) = delete;
    SessionModels& operator=(const SessionModels&) = delete;

    KeyGridModel& Grid() { return m_grid; }
    CompositeEditor& KeyEditor() { return m_keyEditor; }
    MacroEditor& Macros() { return m_macros; }
    // The key editor's recording clock, advanced by the key events' times.
    platform::ManualClock& InputClock() { return m_inputClock; }
    ProfileManagerModel& ProfileManager() { return m_profileManager; }
    UpdateModel& Update() { return m_update; }
    AutoSwitch& Switching() { return *m_autoSwitch; }
    bool SwitchingAvailable() const { return m_autoSwitch->Available(); }

    // What the screen lock does to the lighting: stored for the user and followed at once.
    lighting::LockLighting LockLightingSetting() const;
    // False when the setting could not be stored (the running session follows it all the same).
    bool SetLockLighting(lighting::LockLighting setting);

    // The button menu's restore and backup (the window's backup reports nothing).
    void Restore();
    void Backup();

private:
    Services m_services;
    KeyGridModel m_grid;
    platform::ManualClock m_inputClock;
    MacroEditor m_macros;
    CompositeEditor m_keyEditor;
    ProfileManagerModel m_profileManager;
    UpdateModel m_update;
    AutoSwitchRules m_switchRules;
    std::unique_ptr<SettleTimer> m_settleTimer;
    std::unique_ptr<SlotPort> m_slotPort;
    std::unique_ptr<AutoSwitch> m_autoSwitch;
};

} // namespace tarvelon::session
