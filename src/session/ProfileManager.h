// The profile manager's behaviour without a widget: its list of profile
// entries (one tick at most), add, load, delete, Apply, OK and Cancel, the
// registry values Apply writes, and what the slot switch reads of it (open
// counter, Apply flag, following a slot switch made elsewhere).
#pragma once

#include "platform/Prompts.h"
#include "profiles/UserFolder.h"
#include "session/SwitchBlock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelon::platform {
class AppProfile;
}
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

class KeyboardSession;

inline constexpr const char* kProfilesSection = "PROFILES";

struct ProfileRow
{
    std::string name;   // file name without folder and extension
    std::string folder; // folder with its trailing separator
    bool ticked = false;
};

class ProfileManagerModel final : private SwitchBlocker
{
public:
    struct Services
    {
        KeyboardSession& session;
        platform::FileDialogs& dialogs;
        platform::AppProfile& registry;
        profiles::UserPaths userPaths;
        const language::TextLookup& texts;
    };

    explicit ProfileManagerModel(Services services);

    // The dialog opens: the open counter goes up, the list is rebuilt from the
    // three slots with the active one ticked, Apply goes off.
    void Open();
    // OK (Apply first) or Cancel: Apply off, the open counter goes down.
    // OK stays open (false) when its Apply did not go ahead.
    bool Ok();
    void Cancel();

    // The user ticks or unticks a row; ticking clears every other tick.
    void SetTicked(int row, bool ticked);
    // Save dialog at the user folder; a new empty store file and its row.
    // False when cancelled.
    bool Add();
    // Open dialog; a row for the chosen file (not read). False when cancelled.
    bool Load();
    // Removes row `selected` (-1: nothing). Returns the row to select next, or -1.
    int Delete(int selected);
    // Settles the session's unapplied edits (the unsaved-edits question),
    // then writes the list to the registry, moves the keyboard to the ticked
    // slot, reloads the store from the keyboard and rebuilds the profile menu.
    // False, with nothing done, when the edits could not be settled.
    bool Apply();

    // A slot switch made elsewhere: tick that row, Apply off.
    void FollowSlot(int slot) override;

    const std::vector<ProfileRow>& Rows() const { return m_rows; }
    int TickedRow() const; // -1 when none
    bool ApplyEnabled() const { return m_applyEnabled; }
    bool IsOpen() const { return m_openCount > 0; }
    int OpenCount() const { return m_openCount; }

    // Told after every change of the rows or of Apply.
    std::function<void()> changed;

private:
    // While open it holds automatic switches back; a switch asks about its edits first.
    bool RefusesSwitch() const override { return false; }
    bool HasUnappliedEdits() const override { return IsOpen() && m_applyEnabled; }
    void AppendRow(const std::string& path);
    void SetApplyEnabled(bool enabled);
    void Changed();

    Services m_services;
    std::vector<ProfileRow> m_rows;
    bool m_applyEnabled = false;
    int m_openCount = 0;
    std::optional<SwitchBlock> m_switchBlock;
};

} // namespace tarvelon::session
