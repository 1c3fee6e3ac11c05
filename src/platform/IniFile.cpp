/*
 * Looks up and changes single values in INI text held as UTF-8. Decode turns the raw bytes into
 * text, ScanLines splits that into lines, and ClassifyLine marks each as a section, an entry or
 * neither, recording positions as offsets into the whole text. Parse gathers those offsets into a
 * document that the lookups walk in file order, ignoring ASCII case. WriteProfileString uses the
 * same scan but splices its change into the text, so comments, order and spacing elsewhere
 * survive, then encodes it again and replaces the file. Reader and writer must agree on which
 * duplicate counts: the first one.
 */
#include "platform/IniFile.h"

#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextTrim.h"

#include <cstdint>
#include <mutex>

namespace tarvelon::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Other covers blank lines, ';' comments, lines without '=' and lines with nothing before the '='.
enum class LineKind { Other, Section, Entry };

// One physical line of the text and what it holds; offsets index the whole text.
struct Line
{
    std::size_t start = 0;
    std::size_t end = 0;       // before the line break
    // Equals end only when the text stops without a line break; WriteProfileString relies on this.
    std::size_t nextStart = 0; // after the line break
    LineKind kind = LineKind::Other;
    std::size_t nameStart = 0; // section name or key
    std::size_t nameEnd = 0;
    std::size_t valueStart = 0; // entries only: first byte after '=' and its blanks
    std::size_t valueEnd = 0;
};

// Narrows [begin, end) of `text` to leave out the blanks at either end.
void TrimRange(std::string_view text, std::size_t& begin, std::size_t& end)
{
    // The new offsets come from pointer differences, so Trim must return a view into its argument
    // even when nothing is left.
    const std::string_view kept = Trim(text.substr(begin, end - begin), " \t\r\v\f");
    begin = static_cast<std::size_t>(kept.data() - text.data());
    end = begin + kept.size();
}

// The checks run in order: blank or comment, section, entry. A '[' line without a closing bracket
// falls through to the entry check, so "[a=b" is an entry with the key "[a".
Line ClassifyLine(std::string_view text, std::size_t start, std::size_t end, std::size_t nextStart)
{
    Line line{start, end, nextStart};
    std::size_t begin = start;
    std::size_t stop = end;
    TrimRange(text, begin, stop);
    if (begin == stop || text[begin] == ';') {
        return line;
    }
    if (text[begin] == '[') {
        // The last ']' closes the name: "[a]b]" names "a]b", and "[a] x" names "a". The search
        // runs back to the start of the text to keep offsets whole, so close > begin turns away a
        // bracket from an earlier line.
        const std::size_t close = text.substr(0, stop).rfind(']');
        if (close != std::string_view::npos && close > begin) {
            line.kind = LineKind::Section;
            line.nameStart = begin + 1;
            line.nameEnd = close;
            TrimRange(text, line.nameStart, line.nameEnd);
            return line;
        }
    }
    // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
    const std::size_t equals = text.substr(0, stop).find('=', begin);
    if (equals == std::string_view::npos) {
        return line;
    }
    line.nameStart = begin;
    line.nameEnd = equals;
    TrimRange(text, line.nameStart, line.nameEnd);
    if (line.nameStart == line.nameEnd) {
        return line;
    }
    line.kind = LineKind::Entry;
    // A ';' after the '=' belongs to the value. For an empty value both offsets end up right after
    // the '=', which is where a write then inserts.
    line.valueStart = equals + 1;
    line.valueEnd = stop;
    TrimRange(text, line.valueStart, line.valueEnd);
    return line;
}

// Splits text (after the BOM at `from`) into classified lines; "\n", "\r\n" and a lone "\r" end a line.
std::vector<Line> ScanLines(std::string_view text, std::size_t from)
{
    std::vector<Line> lines;
    std::size_t pos = from;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        std::size_t next = end;
        if (next < text.size()) {
            // "\r\n" must count as one break, or each such line would be followed by an empty one.
            // In "a\r\nb" the first line has end 1 and nextStart 3.
            next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        }
        lines.push_back(ClassifyLine(text, pos, end, next));
        pos = next;
    }
    return lines;
}

std::string_view Slice(std::string_view text, std::size_t begin, std::size_t end)
{
    return text.substr(begin, end - begin);
}

// Private-profile reads drop one pair of matching quotes around a value.
std::string_view StripQuotes(std::string_view value)
{
    // The size check keeps a lone quote as it is; without it, one character would count as its own
    // matching pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

struct DecodedFile
{
    std::string text; // UTF-8, with a UTF-8 BOM kept when the file had one
    // Skips a kept UTF-8 BOM, which would otherwise become part of the first line and hide a
    // section header there.
    std::size_t bodyStart = 0;
    bool utf16 = false;
};

DecodedFile Decode(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LeBom)) {
        return {Utf16LeToUtf8(bytes.substr(kUtf16LeBom.size())), 0, true};
    }
    return {std::string(bytes), bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0, false};
}

bool HasLineBreakOrNul(std::string_view s)
{
    // The explicit length is needed: without it the view would stop before the NUL and not search
    // for it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniDocument doc;
    DecodedFile decoded = Decode(bytes);
    doc.m_text = std::move(decoded.text);
    // Taken after the move, so the pointer arithmetic below is against the document's own text.
    // Storing offsets rather than views keeps the entries right when the document itself is moved.
    const std::string_view text = doc.m_text;
    Section* current = nullptr;
    for (const Line& line : ScanLines(text, decoded.bodyStart)) {
        if (line.kind == LineKind::Section) {
            // Growing the list may move its sections, so current is set again right after. A
            // repeated header starts a separate section, and entries before the first header are
            // dropped.
            doc.m_sections.push_back({{line.nameStart, line.nameEnd - line.nameStart}, {}});
            current = &doc.m_sections.back();
        } else if (line.kind == LineKind::Entry && current != nullptr) {
            const std::string_view value = StripQuotes(Slice(text, line.valueStart, line.valueEnd));
            // Stripping quotes moves the start: for k="ab" at offset 0 the value begins at 3 with
            // size 2.
            const auto valueOffset = static_cast<std::size_t>(value.data() - text.data());
            current->entries.push_back(
                {{line.nameStart, line.nameEnd - line.nameStart}, {valueOffset, value.size()}});
        }
    }
    return doc;
}

std::optional<IniDocument> IniDocument::Load(const std::filesystem::path& file)
{
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
        return std::nullopt;
    }
    return Parse(*bytes);
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    for (const Section& section : m_sections) {
        if (EqualsIgnoreAsciiCase(View(section.name), name)) {
            return &section;
        }
    }
    return nullptr;
}

// Searches just the first section of that name, even if a later one of the same name has the key.
// A key with an empty value is found and gives an empty view, not nullopt.
std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const
{
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    for (const Entry& entry : found->entries) {
        if (EqualsIgnoreAsciiCase(View(entry.key), key)) {
            return View(entry.value);
        }
    }
    return std::nullopt;
}

// Lists keys in file order in their first spelling, leaving out repeats that Find would never
// reach.
std::vector<std::string> IniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return keys;
    }
    for (const Entry& entry : found->entries) {
        const std::string_view key = View(entry.key);
        bool seen = false;
        for (const std::string& known : keys) {
            seen = seen || EqualsIgnoreAsciiCase(known, key);
        }
        if (!seen) {
            keys.emplace_back(key);
        }
    }
    return keys;
}

std::vector<std::string> IniDocument::Sections() const
{
    std::vector<std::string> names;
    for (const Section& section : m_sections) {
        const std::string_view name = View(section.name);
        bool seen = false;
        for (const std::string& known : names) {
            seen = seen || EqualsIgnoreAsciiCase(known, name);
        }
        if (!seen) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string ProfileStringFrom(const IniDocument* document, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t capacity)
{
    // Must come first: capacity - 1 below would wrap around to a huge limit.
    if (capacity == 0) {
        return {};
    }
    std::optional<std::string_view> value;
    if (document) {
        value = document->Find(section, key);
    }
    if (!value) {
        while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t')) {
            defaultValue.remove_suffix(1);
        }
        value = defaultValue;
    }
    // One byte of capacity is held back, as for the NUL in a C buffer: a capacity of 8 gives a
    // limit of 7.
    return std::string(Utf8Prefix(*value, capacity - 1));
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue, std::size_t capacity)
{
    if (capacity == 0) {
        return {};
    }
    const auto doc = IniDocument::Load(file);
    return ProfileStringFrom(doc ? &*doc : nullptr, section, key, defaultValue, capacity);
}

// Reads an optional sign and the leading digits: "12abc" gives 12 and "-7" gives -7. A missing
// key, an empty value or one like "abc" gives the default.
int ReadProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                   int defaultValue)
{
    const auto doc = IniDocument::Load(file);
    const auto value = doc ? doc->Find(section, key) : std::nullopt;
    if (!value) {
        return defaultValue;
    }
    std::string_view digits = *value;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return defaultValue;
    }
    uint32_t result = 0; // unsigned so that overflow wraps instead of being undefined
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            break;
        }
        result = result * 10u + static_cast<uint32_t>(c - '0');
    }
    if (negative) {
        // For 7 this gives 4294967289, which the cast turns into -7.
        result = 0u - result;
    }
    return static_cast<int>(result);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value)
{
    // A line break in any part would forge extra lines in the file, so such writes are refused.
    if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value) || key.find('=') != std::string_view::npos ||
        section.find(']') != std::string_view::npos) {
        // An '=' in the key would move the split: "a=b" set to 1 would read back as key "a" with
        // value "b=1".
        return false;
    }
    // Read-modify-write: two threads writing the same file must not lose each other's change.
    static std::mutex writeMutex;
    // One lock serves all files and is held from the read through the replacement.
    std::lock_guard guard(writeMutex);
    std::string bytes;
    if (std::error_code ec; std::filesystem::exists(file, ec)) {
        auto existing = ReadWholeFile(file);
        if (!existing) {
            return false; // never replace a file we could not read
        }
        bytes = std::move(*existing);
    }
    DecodedFile decoded = Decode(bytes);
    std::string& text = decoded.text;
    const std::vector<Line> lines = ScanLines(text, decoded.bodyStart);
    // Used for added lines only; a single "\r\n" anywhere selects it.
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";

    const Line* sectionLine = nullptr;
    const Line* keyLine = nullptr;
    const Line* lastContent = nullptr; // last non-blank line of the found section
    for (const Line& line : lines) {
        if (line.kind == LineKind::Section) {
            // The next header of any name ends the search, so the section edited is the one Find
            // reads.
            if (sectionLine != nullptr) {
                break;
            }
            if (EqualsIgnoreAsciiCase(Slice(text, line.nameStart, line.nameEnd), section)) {
                sectionLine = &line;
                // Starting at the header lets a section without content take the new key directly
                // below it.
                lastContent = &line;
            }
            continue;
        }
        if (sectionLine == nullptr) {
            continue;
        }
        if (line.kind == LineKind::Entry &&
            EqualsIgnoreAsciiCase(Slice(text, line.nameStart, line.nameEnd), key)) {
            keyLine = &line;
            break;
        }
        // Comments count as content, blank lines do not. In "[a]\nx=1\n\n[b]" a new key goes in at
        // offset 8, before the blank line that separates the sections.
        std::size_t b = line.start;
        std::size_t e = line.end;
        TrimRange(text, b, e);
        if (b != e) {
            lastContent = &line;
        }
    }

    // The range being replaced includes any quotes, so k="a" set to b becomes k=b.
    if (keyLine != nullptr) {
        // Keep the key's spelling and the spacing around '='; replace only the value.
        text.replace(keyLine->valueStart, keyLine->valueEnd - keyLine->valueStart, value);
    } else if (sectionLine != nullptr) {
        std::string insert = std::string(key) + "=" + std::string(value) + eol;
        std::size_t at = lastContent->nextStart;
        // For a file holding just "[a]" both are 3, and the result is "[a]", a break, then the new
        // entry.
        if (lastContent->nextStart == lastContent->end) {
            insert = eol + insert; // the section ends the file without a final line break
        }
        text.insert(at, insert);
    } else {
        std::string append;
        // The size comparison keeps a new or BOM-only file from starting with an empty line, and
        // guards back() against empty text.
        if (text.size() > decoded.bodyStart && text.back() != '\n' && text.back() != '\r') {
            append += eol;
        }
        append += "[" + std::string(section) + "]" + eol + std::string(key) + "=" + std::string(value) + eol;
        text += append;
    }

    // Decode removed the UTF-16 BOM, so it is put back here; a UTF-8 BOM is still in text.
    const std::string out = decoded.utf16 ? std::string(kUtf16LeBom) + Utf8ToUtf16Le(text) : text;
    return WriteFileAtomically(file, out).ok;
}

} // namespace tarvelon::platform
