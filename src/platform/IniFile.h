// INI files with the semantics of the Windows private-profile functions: section and key names
// compared without regard to ASCII case, the first match wins, "key = value" trimmed around '=',
// lines starting with ';' ignored, a value enclosed in matching quotes read without them.
// UTF-8 files (with or without BOM) and UTF-16LE files with a BOM are read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform {

class IniDocument
{
public:
    // Never fails: lines that are neither a section header nor "key=value" are ignored.
    static IniDocument Parse(std::string_view bytes);
    // nullopt when the file is missing or unreadable.
    static std::optional<IniDocument> Load(const std::filesystem::path& file);

    // The value of key in the first section named section; nullopt when either is missing.
    // The view lives as long as the document.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // The keys of the first section named section, in file order, first spelling of each.
    std::vector<std::string> Keys(std::string_view section) const;
    // The section names in file order, first spelling of each.
    std::vector<std::string> Sections() const;

private:
    struct Span
    {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    struct Entry
    {
        Span key;
        Span value;
    };
    struct Section
    {
        Span name;
        std::vector<Entry> entries;
    };

    std::string_view View(Span span) const
    {
        return std::string_view(m_text).substr(span.offset, span.length);
    }
    const Section* FindSection(std::string_view name) const;

    std::string m_text; // UTF-8
    std::vector<Section> m_sections;
};

// GetPrivateProfileString: the value, or defaultValue (trailing blanks removed) when the file,
// section or key is missing. The result is cut to capacity - 1 code points, never splitting a
// UTF-8 sequence; capacity counts the terminator, so capacity 0 gives "".
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t capacity = 260);

// The same lookup in a document read already; a null document stands for a missing file.
std::string ProfileStringFrom(const IniDocument* document, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t capacity = 260);

// GetPrivateProfileInt: the leading decimal digits (with an optional sign) of the value, taken
// modulo 2^32 as Windows does; defaultValue when the value is missing or starts with no digit.
int ReadProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                   int defaultValue);

// WritePrivateProfileString: sets key in the first section named section, appending the section
// or the key when missing. Every other line of the file keeps its bytes; a new file is created
// (the folder is not). UTF-8 files stay UTF-8 and new files are UTF-8; a UTF-16LE file keeps its
// encoding. Section and key must be non-empty and none of the three may hold a line break or
// NUL; key may not hold '=' and section may not hold ']'. True on success.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);

} // namespace tarvelon::platform
