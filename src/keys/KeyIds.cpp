/*
 * Turns key indexes into language-free text names and back. The first call that needs a name
 * builds one shared, read-only set of tables from the key table's language keys plus the G keys;
 * later calls only look things up in it. A key without a name there is written as KEY_ and its hex
 * index, and the reverse lookup tries the table before it parses that form.
 */
#include "keys/KeyIds.h"

#include "keys/KeyRecord.h"
#include "keys/KeyTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

namespace tarvelon::keys {

namespace {

constexpr std::string_view kRowPrefix = "IDS_KEYBOARD_";
constexpr std::string_view kHexPrefix = "KEY_";

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// "IDS_KEYBOARD_F1" -> "F1"; "MEDIA_V_ADD_7" -> "MEDIA_V_ADD".
std::string NameOfLanguageKey(std::string_view languageKey)
{
    if (languageKey.starts_with(kRowPrefix))
        return Upper(languageKey.substr(kRowPrefix.size()));
    const std::size_t underscore = languageKey.rfind('_');
    // Only a tail of digits after the last underscore is dropped: MEDIA_V_ADD stays whole because
    // ADD is not a number.
    if (languageKey.starts_with("MEDIA_") && underscore != std::string_view::npos &&
        std::all_of(languageKey.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, languageKey.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; }))
        return Upper(languageKey.substr(0, underscore));
    return Upper(languageKey);
}

struct NameTables
{
    std::map<uint16_t, std::string> byKey;
    std::map<std::string, uint16_t, std::less<>> byName;
    std::vector<std::string> ordered;
};

const NameTables& Tables()
{
    static const NameTables tables = [] {
        NameTables t;
        auto add = [&t](uint16_t key, std::string name) {
            // The first row wins a name two rows share (the second Right Shift row).
            if (name.empty() || t.byName.contains(name))
                return;
            // A key whose name is already taken gets this far in none of the three containers, so
            // KeyId gives it the hex form, not a name that would read back as another key. The
            // move comes last because both maps copy the name first.
            t.byName.emplace(name, key);
            t.byKey.emplace(key, name);
            t.ordered.push_back(std::move(name));
        };
        const auto rows = KeyRows();
        for (std::size_t record = 0; record < rows.size(); ++record) {
            if (!rows[record].languageKey.empty())
                add(RecordToKey(static_cast<uint16_t>(record)), NameOfLanguageKey(rows[record].languageKey));
        }
        for (std::size_t slot = 0; slot < kGKeyCount; ++slot)
            add(static_cast<uint16_t>(kGKeyFirstIndex + slot), "G" + std::to_string(slot + 1));
        return t;
    }();
    return tables;
}

} // namespace

std::string KeyId(uint16_t key)
{
    const NameTables& tables = Tables();
    if (const auto found = tables.byKey.find(key); found != tables.byKey.end())
        return found->second;
    char text[16];
    // At least three digits: 0x36 gives KEY_036, and the longest result, KEY_FFFF, fits the
    // buffer.
    std::snprintf(text, sizeof text, "KEY_%03X", key);
    return text;
}

std::optional<uint16_t> KeyFromId(std::string_view name)
{
    const std::string upper = Upper(name);
    const NameTables& tables = Tables();
    if (const auto found = tables.byName.find(upper); found != tables.byName.end())
        return found->second;
    if (!upper.starts_with(kHexPrefix))
        return std::nullopt;
    const std::string_view digits = std::string_view(upper).substr(kHexPrefix.size());
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Four digits at most keep the value within 0xFFFF, so the cast below loses nothing. The end
    // check rejects a partly read text such as KEY_12G.
    if (digits.empty() || digits.size() > 4 || error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::vector<std::string> NamedKeyIds()
{
    return Tables().ordered;
}

} // namespace tarvelon::keys
