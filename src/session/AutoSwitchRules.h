// The rules of automatic slot switching: which application puts the keyboard
// on which slot, the slot for every other application, and whether switching
// is on. Kept in the registry store under kAutoSwitchKey, so the program, its
// dialog and tarvelonctl share them; every read sees the latest write of any
// process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform {
class RegistryStore;
}

namespace tarvelon::session {

inline constexpr const char* kAutoSwitchKey = "Software\\Nivora-X1\\AutoSwitch";
// Longest application name a rule may hold (an executable's file name or a window class).
inline constexpr std::size_t kMaxRuleNameLength = 255;

struct AutoSwitchRule
{
    std::string application; // executable file name or window class
    int slot = 0;            // 0-2
    bool operator==(const AutoSwitchRule&) const = default;
};

// What the focused window is known by. Either may be empty.
struct ApplicationIdentity
{
    std::string executable;     // file name of the process's executable, when it can be read
    std::string windowInstance; // the two parts of WM_CLASS
    std::string windowClass;
};

struct AutoSwitchSettings
{
    bool enabled = false;
    int defaultSlot = -1; // -1: other applications leave the slot as it is
    std::vector<AutoSwitchRule> rules;
};

// Application names compare without regard to ASCII case.
bool SameApplicationName(std::string_view a, std::string_view b);

// A name a rule can hold: 1-255 characters, no control characters.
bool ValidRuleName(std::string_view application);

// Where the rules settle for one application: its slot, or nullopt when
// nothing asks for a slot. Rules match names without regard to ASCII case;
// a rule for the executable wins over one for the window class, which is only
// consulted when no rule names the executable.
std::optional<int> SlotFor(const AutoSwitchSettings& settings, const ApplicationIdentity& app);

// Results of a change; the registry file is left as it was on any failure.
enum class RuleEdit {
    Done,
    BadName,     // empty, too long, or with a control character
    BadSlot,     // not 0-2
    NotFound,    // remove: no rule of that name
    WriteFailed, // the settings file could not be written
};

// A one-line English reason for tools and logs.
std::string_view RuleEditMessage(RuleEdit result);

class AutoSwitchRules
{
public:
    explicit AutoSwitchRules(platform::RegistryStore& store) : m_store(store) {}

    // Everything, read anew from the store; unreadable lines of the rule list are skipped.
    AutoSwitchSettings Read() const;

    // Adds a rule, or gives an existing rule of the same name (any case) the new slot.
    RuleEdit Add(std::string_view application, int slot);
    RuleEdit Remove(std::string_view application);
    // slot -1 clears the default: other applications keep the slot they find.
    RuleEdit SetDefault(int slot);
    RuleEdit SetEnabled(bool enabled);
    // Replaces the whole list (the dialog's OK).
    RuleEdit Write(const AutoSwitchSettings& settings);

private:
    RuleEdit WriteRules(const std::vector<AutoSwitchRule>& rules);

    platform::RegistryStore& m_store;
};

} // namespace tarvelon::session
