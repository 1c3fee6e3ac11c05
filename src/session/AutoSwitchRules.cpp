/*
 * Turns the stored switching settings into structures and back, and picks the slot for an
 * application from them. Reading is lenient: a bad line is skipped and a bad default becomes -1.
 * Writing is strict: names and slots are checked before they reach the store. Nothing is cached,
 * so adding or removing a single rule reads the current list, changes it and writes the whole list
 * back. Name comparison and the limits on names and slots sit in shared helpers, so parsing,
 * lookup and editing agree on them.
 */
#include "session/AutoSwitchRules.h"

#include "platform/RegistryStore.h"

#include <algorithm>
#include <charconv>

namespace tarvelon::session {

namespace {

constexpr const char* kEnabledValue = "Enabled";
constexpr const char* kDefaultValue = "DefaultSlot";
// One rule a line: the slot digit, a tab, the application name.
constexpr const char* kRulesValue = "Rules";
// The store holds unsigned values, so "no default" is written as all bits set; Read casts it back
// to -1.
constexpr uint32_t kNoDefault = 0xFFFFFFFF;

// Only A-Z is folded, so "Game.EXE" equals "game.exe" while bytes beyond ASCII must match exactly.
// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxRuleNameLength)
        return false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as control characters. Refusing tab and newline also keeps a name from breaking the
    // line format of the stored list.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool ValidSlot(int slot)
{
    return slot >= 0 && slot <= 2;
}

// Reads the list line by line: "1\tgame.exe\n" gives slot 1 for game.exe. A malformed line costs
// only itself, and the lines after it are still read.
std::vector<AutoSwitchRule> ParseRules(std::string_view text)
{
    std::vector<AutoSwitchRule> rules;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still taken; the text then becomes empty and ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The shortest usable line is a digit, a tab and one character of name.
        if (line.size() < 3 || line[1] != '\t')
            continue;
        int slot = -1;
        // Only the first character is parsed. If it is not a digit, slot stays -1 and the line is
        // skipped below.
        std::from_chars(line.data(), line.data() + 1, slot);
        const std::string_view name = line.substr(2);
        if (!ValidSlot(slot) || !ValidName(name))
            continue;
        // When names repeat, in any case, the first line wins.
        const bool known = std::any_of(rules.begin(), rules.end(), [&](const AutoSwitchRule& r) {
            return SameName(r.application, name);
        });
        if (!known)
            rules.push_back({std::string(name), slot});
    }
    return rules;
}

std::string FormatRules(const std::vector<AutoSwitchRule>& rules)
{
    std::string text;
    for (const AutoSwitchRule& rule : rules) {
        // Works because slots are single digits: slot 2 becomes '2'. Callers pass only rules whose
        // slots were checked.
        text += static_cast<char>('0' + rule.slot);
        text += '\t';
        text += rule.application;
        text += '\n';
    }
    return text;
}

const AutoSwitchRule* FindRule(const std::vector<AutoSwitchRule>& rules, std::string_view name)
{
    // An identity field that could not be read is empty and must match no rule.
    if (name.empty())
        return nullptr;
    const auto it = std::find_if(rules.begin(), rules.end(),
                                 [&](const AutoSwitchRule& r) { return SameName(r.application, name); });
    // Points into the caller's vector, so it holds only while that vector is unchanged.
    return it == rules.end() ? nullptr : &*it;
}

} // namespace

bool SameApplicationName(std::string_view a, std::string_view b)
{
    return SameName(a, b);
}

bool ValidRuleName(std::string_view application)
{
    return ValidName(application);
}

std::optional<int> SlotFor(const AutoSwitchSettings& settings, const ApplicationIdentity& app)
{
    // The three names are tried in turn over the whole list, so the kind of name decides and not
    // the order of the rules: an executable rule in the last row still beats a class rule in the
    // first.
    const AutoSwitchRule* rule = FindRule(settings.rules, app.executable);
    if (!rule)
        rule = FindRule(settings.rules, app.windowInstance);
    if (!rule)
        rule = FindRule(settings.rules, app.windowClass);
    if (rule)
        return rule->slot;
    if (ValidSlot(settings.defaultSlot))
        return settings.defaultSlot;
    return std::nullopt;
}

std::string_view RuleEditMessage(RuleEdit result)
{
    switch (result) {
    case RuleEdit::Done:
        return "done";
    case RuleEdit::BadName:
        return "an application name must be 1-255 characters without control characters";
    case RuleEdit::BadSlot:
        return "a slot must be 0, 1 or 2";
    case RuleEdit::NotFound:
        return "no rule names that application";
    case RuleEdit::WriteFailed:
        return "the settings file could not be written";
    }
    return "unknown result";
}

AutoSwitchSettings AutoSwitchRules::Read() const
{
    AutoSwitchSettings settings;
    settings.enabled = m_store.ReadDword(kAutoSwitchKey, kEnabledValue).value_or(0) != 0;
    const uint32_t slot = m_store.ReadDword(kAutoSwitchKey, kDefaultValue).value_or(kNoDefault);
    // Any out-of-range number, 7 as well as the stored "no default", reads as -1.
    settings.defaultSlot = ValidSlot(static_cast<int>(slot)) ? static_cast<int>(slot) : -1;
    settings.rules = ParseRules(m_store.ReadString(kAutoSwitchKey, kRulesValue).value_or(""));
    return settings;
}

RuleEdit AutoSwitchRules::WriteRules(const std::vector<AutoSwitchRule>& rules)
{
    return m_store.WriteString(kAutoSwitchKey, kRulesValue, FormatRules(rules)) ? RuleEdit::Done
                                                                                : RuleEdit::WriteFailed;
}

RuleEdit AutoSwitchRules::Add(std::string_view application, int slot)
{
    if (!ValidName(application))
        return RuleEdit::BadName;
    if (!ValidSlot(slot))
        return RuleEdit::BadSlot;
    // Starting from a fresh read keeps rules another process has written since. Lines that the
    // parser skipped are gone from the list once it is written back.
    std::vector<AutoSwitchRule> rules = Read().rules;
    const auto existing = std::find_if(rules.begin(), rules.end(), [&](const AutoSwitchRule& r) {
        return SameName(r.application, application);
    });
    if (existing != rules.end())
        existing->slot = slot;
    else
        rules.push_back({std::string(application), slot});
    return WriteRules(rules);
}

RuleEdit AutoSwitchRules::Remove(std::string_view application)
{
    std::vector<AutoSwitchRule> rules = Read().rules;
    const auto removed = std::remove_if(rules.begin(), rules.end(), [&](const AutoSwitchRule& r) {
        return SameName(r.application, application);
    });
    // Nothing matched, so the store is not written at all.
    if (removed == rules.end())
        return RuleEdit::NotFound;
    rules.erase(removed, rules.end());
    return WriteRules(rules);
}

RuleEdit AutoSwitchRules::SetDefault(int slot)
{
    if (slot != -1 && !ValidSlot(slot))
        return RuleEdit::BadSlot;
    const uint32_t value = slot < 0 ? kNoDefault : static_cast<uint32_t>(slot);
    return m_store.WriteDword(kAutoSwitchKey, kDefaultValue, value) ? RuleEdit::Done : RuleEdit::WriteFailed;
}

RuleEdit AutoSwitchRules::SetEnabled(bool enabled)
{
    return m_store.WriteDword(kAutoSwitchKey, kEnabledValue, enabled ? 1 : 0) ? RuleEdit::Done
                                                                              : RuleEdit::WriteFailed;
}

RuleEdit AutoSwitchRules::Write(const AutoSwitchSettings& settings)
{
    // All checks come before the first write, so a bad name or slot leaves the store untouched.
    for (const AutoSwitchRule& rule : settings.rules) {
        if (!ValidName(rule.application))
            return RuleEdit::BadName;
        if (!ValidSlot(rule.slot))
            return RuleEdit::BadSlot;
    }
    if (settings.defaultSlot != -1 && !ValidSlot(settings.defaultSlot))
        return RuleEdit::BadSlot;
    // The enabled flag goes last: switching is turned on only after the rules and the default have
    // been stored.
    if (const RuleEdit result = WriteRules(settings.rules); result != RuleEdit::Done)
        return result;
    if (const RuleEdit result = SetDefault(settings.defaultSlot); result != RuleEdit::Done)
        return result;
    return SetEnabled(settings.enabled);
}

} // namespace tarvelon::session
