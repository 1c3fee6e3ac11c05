// What the automatic switching dialog shows and changes, without a widget: a
// working copy of the rules that OK writes back in one go. Errors come back as
// the language keys of their texts.
#pragma once

#include "session/AutoSwitch.h"
#include "session/AutoSwitchRules.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::session {

class AutoSwitchEditor
{
public:
    explicit AutoSwitchEditor(AutoSwitch& autoSwitch);

    const AutoSwitchSettings& Settings() const { return m_settings; }
    bool Available() const { return m_autoSwitch.Available(); }
    // The language key of the state line: not available here, on or off (each saying so where
    // only X11 programs can be followed).
    std::string_view StateTextKey() const;
    // Applications with windows now that have no rule yet, for the name box.
    std::vector<std::string> Suggestions() const;

    // Each returns "" when done, else the language key of why not.
    // Adds a rule (or gives the rule of that name a new slot); the name is trimmed.
    std::string_view Add(std::string_view name, int slot);
    std::string_view Remove(int row);
    void SetDefault(int slot); // -1: other applications keep their slot
    void SetEnabled(bool enabled);
    // Writes the working copy; the switcher judges the next application by it.
    std::string_view Save();

private:
    AutoSwitch& m_autoSwitch;
    AutoSwitchSettings m_settings;
};

} // namespace tarvelon::session
