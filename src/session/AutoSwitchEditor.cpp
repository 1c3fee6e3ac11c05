/*
 * Edits a private copy of the rules, taken from the store when the object is built. Adding,
 * removing and setting touch that copy alone, so dropping the object discards the edits. Save
 * writes the copy whole and only then tells the switcher to judge by the new rules.
 */
#include "session/AutoSwitchEditor.h"

#include "platform/TextTrim.h"

#include <algorithm>

namespace tarvelon::session {

AutoSwitchEditor::AutoSwitchEditor(AutoSwitch& autoSwitch)
    : m_autoSwitch(autoSwitch), m_settings(autoSwitch.Rules().Read())
{}

std::string_view AutoSwitchEditor::StateTextKey() const
{
    if (!Available())
        return "AUTOSWITCH_UNAVAILABLE";
    if (m_autoSwitch.SeesX11ProgramsOnly())
        return m_settings.enabled ? "AUTOSWITCH_STATE_ON_X11_ONLY" : "AUTOSWITCH_STATE_OFF_X11_ONLY";
    return m_settings.enabled ? "AUTOSWITCH_STATE_ON" : "AUTOSWITCH_STATE_OFF";
}

std::vector<std::string> AutoSwitchEditor::Suggestions() const
{
    std::vector<std::string> names = m_autoSwitch.OpenApplications();
    // The working copy is compared, not the store, so a rule added a moment ago already hides its
    // name.
    std::erase_if(names, [&](const std::string& name) {
        return std::any_of(m_settings.rules.begin(), m_settings.rules.end(), [&](const AutoSwitchRule& rule) {
            return SameApplicationName(rule.application, name);
        });
    });
    return names;
}

std::string_view AutoSwitchEditor::Add(std::string_view name, int slot)
{
    // Trimming comes first, so the check and the stored rule both see the trimmed name.
    name = platform::Trim(name);
    if (!ValidRuleName(name) || slot < 0 || slot > 2)
        return "AUTOSWITCH_ERR_NAME";
    const auto same =
        std::find_if(m_settings.rules.begin(), m_settings.rules.end(),
                     [&](const AutoSwitchRule& rule) { return SameApplicationName(rule.application, name); });
    if (same != m_settings.rules.end())
        same->slot = slot;
    else
        m_settings.rules.push_back({std::string(name), slot});
    return {};
}

std::string_view AutoSwitchEditor::Remove(int row)
{
    if (row < 0 || row >= static_cast<int>(m_settings.rules.size()))
        return "AUTOSWITCH_ERR_SELECT";
    // Later rows move up by one: after removing row 1, the former row 2 is row 1.
    m_settings.rules.erase(m_settings.rules.begin() + row);
    return {};
}

void AutoSwitchEditor::SetDefault(int slot)
{
    // Anything outside 0-2, 3 for instance, counts as no default.
    m_settings.defaultSlot = slot >= 0 && slot <= 2 ? slot : -1;
}

void AutoSwitchEditor::SetEnabled(bool enabled)
{
    m_settings.enabled = enabled;
}

std::string_view AutoSwitchEditor::Save()
{
    // On failure the working copy stays as it is and the switcher is not told.
    if (m_autoSwitch.Rules().Write(m_settings) != RuleEdit::Done)
        return "AUTOSWITCH_ERR_SAVE";
    m_autoSwitch.OnRulesChanged();
    return {};
}

} // namespace tarvelon::session
