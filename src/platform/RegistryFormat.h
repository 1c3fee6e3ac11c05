// The text layout of the registry file and its in-memory form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform::registry {

struct Value
{
    std::string name;
    bool isDword = false;
    uint32_t dword = 0;
    std::string text;
};

struct Key
{
    std::string path; // without the hive, parts joined by '\'
    std::vector<Value> values;
};

struct Hive
{
    std::vector<Key> keys;

    Key* FindKey(std::string_view path);
    const Key* FindKey(std::string_view path) const;
    Key& OpenOrCreateKey(std::string_view path);
};

const Value* FindValue(const Key& key, std::string_view name);

// The key path with separators tidied ("a\\b"); nullopt when empty, with an empty part, a line
// break or NUL.
std::optional<std::string> NormalizeKeyPath(std::string_view path);

// Reads the layout written by Format; lines it cannot understand are skipped.
Hive Parse(std::string_view text);
std::string Format(const Hive& hive);

} // namespace tarvelon::platform::registry
