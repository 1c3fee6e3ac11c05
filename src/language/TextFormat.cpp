/*
 * Expands a printf-style format with one value, writing the result itself instead of passing the
 * format to printf. Both public overloads run the same scan, which copies plain text, turns %%
 * into % and parses each other conversion. The first conversion of the wanted kind goes to the
 * integer or string renderer, which ends in a shared padding step. Conversions of another kind,
 * and further ones after the first fill, are copied as written.
 */
#include "language/TextFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarvelon::language {
namespace {

// Larger widths would only let an edited file blow a label up to megabytes.
constexpr int kMaxField = 4096;

enum class Length { None, Hh, H, L, Ll, J, Z, T };
enum class Kind { Integer, String, Other };

struct Conversion
{
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
    std::size_t span = 0; // characters from the '%' to the conversion letter, inclusive
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at `pos`; nullopt when the number exceeds kMaxField.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos)
{
    // No digits at all gives 0, so a lone '.' means precision 0. Checking after each digit also
    // keeps the int from overflowing: the largest number reached is 40969.
    int number = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        number = number * 10 + (text[pos] - '0');
        if (number > kMaxField) {
            return std::nullopt;
        }
        ++pos;
    }
    return number;
}

// Moves pos past the modifier it finds and leaves it alone when there is none.
Length ReadLength(std::string_view text, std::size_t& pos)
{
    const std::string_view rest = text.substr(pos);
    struct Modifier
    {
        std::string_view letters;
        Length length;
    };
    // Longest first, so that "hh" is not read as "h".
    constexpr Modifier kModifiers[] = {{"hh", Length::Hh}, {"ll", Length::Ll}, {"h", Length::H},
                                       {"l", Length::L},   {"j", Length::J},   {"z", Length::Z},
                                       {"t", Length::T}};
    for (const auto& modifier : kModifiers) {
        if (rest.starts_with(modifier.letters)) {
            pos += modifier.letters.size();
            return modifier.length;
        }
    }
    return Length::None;
}

// Parses the conversion that starts with the '%' at `start`; nullopt when the
// characters after it do not form one.
std::optional<Conversion> ParseConversion(std::string_view text, std::size_t start)
{
    Conversion conv;
    std::size_t pos = start + 1;
    // Flags may come in any order and repeat. Leading zeros are consumed here, so %08X gives
    // zeroPad and width 8, not width 08.
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '-') {
            conv.leftAlign = true;
        } else if (c == '+') {
            conv.plusSign = true;
        } else if (c == ' ') {
            conv.spaceSign = true;
        } else if (c == '#') {
            conv.alternate = true;
        } else if (c == '0') {
            conv.zeroPad = true;
        } else {
            break;
        }
    }
    if (pos < text.size() && IsDigit(text[pos])) {
        const auto width = ReadNumber(text, pos);
        if (!width) {
            return std::nullopt;
        }
        conv.width = *width;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const auto precision = ReadNumber(text, pos);
        if (!precision) {
            return std::nullopt;
        }
        conv.precision = *precision;
    }
    conv.length = ReadLength(text, pos);
    // The text ended before a conversion letter, as in "100%" or "%5l".
    if (pos >= text.size()) {
        return std::nullopt;
    }
    // Any character is accepted as the letter; KindOf decides whether it can be filled. A '*' ends
    // up here too, so %*d is copied through and takes no width from an argument.
    conv.conversion = text[pos];
    conv.span = pos - start + 1;
    return conv;
}

Kind KindOf(const Conversion& conv)
{
    switch (conv.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return Kind::Integer;
    case 'c':
        return conv.length == Length::None ? Kind::Integer : Kind::Other;
    case 's':
        // The h and l modifiers are accepted but change nothing in how the string is rendered.
        return conv.length == Length::None || conv.length == Length::H || conv.length == Length::L
                   ? Kind::String
                   : Kind::Other;
    case 'S':
        return conv.length == Length::None ? Kind::String : Kind::Other;
    default:
        return Kind::Other;
    }
}

// bodyWidth is passed apart from the body because it counts characters: a body of 2 characters in
// 6 bytes with width 5 gets 3 spaces, where its byte size would give none.
void Pad(std::string& out, std::string_view body, std::size_t bodyWidth, const Conversion& conv)
{
    const std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
    const std::size_t fill = width > bodyWidth ? width - bodyWidth : 0;
    if (!conv.leftAlign) {
        out.append(fill, ' ');
    }
    out.append(body);
    if (conv.leftAlign) {
        out.append(fill, ' ');
    }
}

std::string Digits(std::uint64_t magnitude, char conversion)
{
    const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char* alphabet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string reversed;
    // The body runs once even for 0, which gives "0" and not an empty string.
    do {
        reversed.push_back(alphabet[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    return {reversed.rbegin(), reversed.rend()};
}

void RenderInteger(std::string& out, const Conversion& conv, long long value)
{
    if (conv.conversion == 'c') {
        // printf takes an int and prints it as an unsigned char.
        const char ch = static_cast<char>(static_cast<unsigned char>(value));
        // A zero byte is dropped so that no terminator lands inside the text; the width still
        // pads.
        const std::string body = ch == '\0' ? std::string() : std::string(1, ch);
        Pad(out, body, body.size(), conv);
        return;
    }

    const bool isSigned = conv.conversion == 'd' || conv.conversion == 'i';
    std::uint64_t magnitude = 0;
    bool negative = false;
    if (isSigned) {
        std::int64_t v = value;
        // The value is cut to the size the length modifier names, as printf would read it:
        // 4294967295 under %d becomes -1. The longer modifiers keep all 64 bits.
        switch (conv.length) {
        case Length::None:
            v = static_cast<std::int32_t>(value);
            break;
        case Length::H:
            v = static_cast<std::int16_t>(value);
            break;
        case Length::Hh:
            v = static_cast<std::int8_t>(value);
            break;
        default:
            break;
        }
        negative = v < 0;
        // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose magnitude
        // does not fit the signed type.
        magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    } else {
        const auto u = static_cast<std::uint64_t>(value);
        // The same cut without a sign: 300 under %hhu gives 44, and -1 under %X gives FFFFFFFF.
        switch (conv.length) {
        case Length::None:
            magnitude = static_cast<std::uint32_t>(u);
            break;
        case Length::H:
            magnitude = static_cast<std::uint16_t>(u);
            break;
        case Length::Hh:
            magnitude = static_cast<std::uint8_t>(u);
            break;
        default:
            magnitude = u;
            break;
        }
    }

    std::string digits;
    if (!(conv.precision == 0 && magnitude == 0)) {
        digits = Digits(magnitude, conv.conversion);
    }
    if (conv.precision > 0 && digits.size() < static_cast<std::size_t>(conv.precision)) {
        digits.insert(0, static_cast<std::size_t>(conv.precision) - digits.size(), '0');
    }

    std::string_view prefix;
    if (isSigned) {
        if (negative) {
            prefix = "-";
        } else if (conv.plusSign) {
            prefix = "+";
        } else if (conv.spaceSign) {
            prefix = " ";
        }
    } else if (conv.alternate) {
        // This runs after the precision zeros, so a zero is added only when none leads yet: 8
        // gives "010" under both %#o and %#.3o, and 0 under %#.0o still gives "0".
        if (conv.conversion == 'o' && (digits.empty() || digits.front() != '0')) {
            digits.insert(0, 1, '0');
        } else if ((conv.conversion == 'x' || conv.conversion == 'X') && magnitude != 0) {
            prefix = conv.conversion == 'x' ? "0x" : "0X";
        }
    }

    const std::size_t bodySize = prefix.size() + digits.size();
    // Zeros go between prefix and digits: 255 under %#06x has a body of 4 and becomes "0x00ff",
    // and -42 under %05d becomes "-0042". Left alignment or a precision turns this off, leaving
    // Pad to fill with spaces.
    if (conv.zeroPad && !conv.leftAlign && conv.precision < 0 && conv.width > 0 &&
        static_cast<std::size_t>(conv.width) > bodySize) {
        digits.insert(0, static_cast<std::size_t>(conv.width) - bodySize, '0');
    }
    std::string body(prefix);
    body += digits;
    Pad(out, body, body.size(), conv);
}

// In UTF-8 the bytes after a character's first have the form 10xxxxxx.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void RenderString(std::string& out, const Conversion& conv, std::string_view value)
{
    // Width and precision count characters, not bytes, and a cut never splits one.
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < value.size()) {
        if (conv.precision >= 0 && characters == static_cast<std::size_t>(conv.precision)) {
            break;
        }
        // The first byte is taken unchecked, so the loop moves on even when the value starts with
        // a stray continuation byte. With precision 2, three two-byte characters are cut to 4
        // bytes and counted as 2.
        ++end;
        while (end < value.size() && IsContinuationByte(value[end])) {
            ++end;
        }
        ++characters;
    }
    Pad(out, value.substr(0, end), characters, conv);
}

template <typename Filler>
std::string Format(std::string_view format, Kind wanted, Filler fill)
{
    std::string out;
    out.reserve(format.size() + 16);
    bool filled = false;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        if (c != '%') {
            out.push_back(c);
            ++pos;
            continue;
        }
        if (pos + 1 < format.size() && format[pos + 1] == '%') {
            out.push_back('%');
            pos += 2;
            continue;
        }
        const auto conv = ParseConversion(format, pos);
        if (!conv) {
            // Only the '%' is written and the scan resumes right after it, so the rest comes out
            // as plain text: "%5000d" exceeds kMaxField and appears unchanged.
            out.push_back('%');
            ++pos;
            continue;
        }
        // With the integer 7, "%s %d %d" becomes "%s 7 %d".
        if (!filled && KindOf(*conv) == wanted) {
            fill(out, *conv);
            filled = true;
        } else {
            out.append(format.substr(pos, conv->span));
        }
        pos += conv->span;
    }
    return out;
}

} // namespace

std::string FormatText(std::string_view format, long long value)
{
    return Format(format, Kind::Integer,
                  [value](std::string& out, const Conversion& conv) { RenderInteger(out, conv, value); });
}

std::string FormatText(std::string_view format, std::string_view value)
{
    return Format(format, Kind::String,
                  [value](std::string& out, const Conversion& conv) { RenderString(out, conv, value); });
}

} // namespace tarvelon::language
