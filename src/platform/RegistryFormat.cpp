/*
 * Turns registry values held in memory into a line-based text and back. Parse cuts the text into
 * lines, lets a bracketed line choose the current key and files the value lines that follow under
 * it; Format writes the same layout, with names and strings quoted so that they read back
 * unchanged. Lookups are linear and ignore ASCII case, so keys and values keep their order and the
 * first spelling. Comments and lines Parse skips are not kept in the Hive, so they are gone once
 * it is formatted again.
 */
#include "platform/RegistryFormat.h"

#include "platform/TextCodec.h"
#include "platform/TextTrim.h"

#include <cstdio>

namespace tarvelon::platform::registry {
namespace {

constexpr std::string_view kHive = "HKEY_CURRENT_USER\\";
constexpr std::string_view kHeader =
    "; Tarvelon per-user settings: the program's registry values. Written by the program.\n";

// Escaping line breaks keeps a value on one line, which matters because Parse splits at raw line
// feeds before it looks at quotes. The text a"b becomes "a\"b".
std::string Quote(std::string_view s)
{
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted string at text[pos] (which must be '"'); advances pos past the closing quote.
std::optional<std::string> Unquote(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size() || text[pos] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the string counts as
            // unterminated.
            if (++pos >= text.size()) {
                return std::nullopt;
            }
            c = text[pos];
            // Any other escaped character stands for itself, which is how an escaped backslash or
            // quote comes back.
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseHex32(std::string_view digits)
{
    // Eight digits fill 32 bits exactly, so the multiplication below cannot overflow. For "1f" it
    // gives 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<Value> ParseValueLine(std::string_view line)
{
    Value value;
    std::size_t pos = 0;
    // An @ leaves the name empty, matching what Format writes for a value without a name.
    if (line.starts_with("@")) {
        pos = 1;
    } else {
        auto name = Unquote(line, pos);
        if (!name) {
            return std::nullopt;
        }
        value.name = std::move(*name);
    }
    if (pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    ++pos;
    const std::string_view rest = line.substr(pos);
    if (rest.starts_with("dword:")) {
        const auto dword = ParseHex32(rest.substr(6));
        if (!dword) {
            return std::nullopt;
        }
        value.isDword = true;
        value.dword = *dword;
        return value;
    }
    auto text = Unquote(line, pos);
    // Anything after the closing quote makes the whole line invalid; trailing blanks were trimmed
    // by the caller.
    if (!text || pos != line.size()) {
        return std::nullopt;
    }
    value.text = std::move(*text);
    return value;
}

// A line without its blanks and, from a file written with CR LF, its CR.
std::string_view TrimLine(std::string_view line)
{
    return TrimStart(TrimEnd(line, " \t\r"));
}

} // namespace

// The pointer leads into the keys vector, so adding a key may invalidate it.
Key* Hive::FindKey(std::string_view path)
{
    for (Key& key : keys) {
        if (EqualsIgnoreAsciiCase(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

const Key* Hive::FindKey(std::string_view path) const
{
    // The cast is harmless because the other overload only searches and changes nothing.
    return const_cast<Hive*>(this)->FindKey(path);
}

Key& Hive::OpenOrCreateKey(std::string_view path)
{
    if (Key* key = FindKey(path)) {
        return *key;
    }
    // Growing the vector may move the keys, so pointers and references handed out earlier must not
    // be used after this. The path is stored as given; callers normalize it first.
    keys.push_back({std::string(path), {}});
    return keys.back();
}

const Value* FindValue(const Key& key, std::string_view name)
{
    for (const Value& value : key.values) {
        if (EqualsIgnoreAsciiCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<std::string> NormalizeKeyPath(std::string_view path)
{
    // The length is spelled out because the set itself contains a NUL, at which a plain literal
    // would end.
    if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string out;
    std::size_t start = 0;
    // The <= lets an empty path or a trailing separator produce one last empty part, which is
    // refused. For "a\" the second round starts at 2, the size, and finds nothing.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) {
            return std::nullopt;
        }
        if (!out.empty()) {
            out += '\\';
        }
        out += part;
        start = end + 1;
    }
    return out;
}

Hive Parse(std::string_view text)
{
    Hive hive;
    Key* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = TrimLine(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        // One character cannot be both brackets, so the line has at least two and size() - 2
        // cannot wrap around.
        if (line.front() == '[' && line.back() == ']') {
            std::string_view path = line.substr(1, line.size() - 2);
            // The hive prefix is optional on reading and may be in any case; Format writes it for
            // every key.
            if (path.size() >= kHive.size() && EqualsIgnoreAsciiCase(path.substr(0, kHive.size()), kHive)) {
                path.remove_prefix(kHive.size());
            }
            const auto normal = NormalizeKeyPath(path);
            // A repeated header continues the existing key. A malformed one clears current, so its
            // values are dropped instead of landing in the key before it.
            current = normal ? &hive.OpenOrCreateKey(*normal) : nullptr;
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        auto value = ParseValueLine(line);
        // Of several values with the same name, the first in the file wins.
        if (value && FindValue(*current, value->name) == nullptr) {
            current->values.push_back(std::move(*value));
        }
    }
    return hive;
}

std::string Format(const Hive& hive)
{
    std::string out(kHeader);
    for (const Key& key : hive.keys) {
        out += "\n[";
        out += kHive;
        out += key.path + "]\n";
        for (const Value& value : key.values) {
            out += value.name.empty() ? "@" : Quote(value.name);
            out += '=';
            if (value.isDword) {
                // The prefix takes 6 characters, the digits 8 and the terminator 1, so 15 of the
                // 16 bytes are used. The number 31 is written as dword:0000001f.
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(value.dword));
                out += digits;
            } else {
                out += Quote(value.text);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace tarvelon::platform::registry
