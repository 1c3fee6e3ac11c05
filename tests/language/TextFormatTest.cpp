// FormatText fills exactly one placeholder of an outside text and prints the
// rest as it stands, whatever the text holds.
#include "language/TextFormat.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tarvelon::language {
namespace {

// One row of the integer table. The value is a long long whatever the conversion, so narrowing to
// the size the format asks for is left to FormatText.
struct IntegerCase
{
    std::string_view format;
    long long value;
    std::string_view expected;
};

std::ostream& operator<<(std::ostream& os, const IntegerCase& c)
{
    return os << '"' << c.format << "\" with " << c.value;
}

class FormatIntegerTest : public testing::TestWithParam<IntegerCase>
{};

// The long long value selects the integer form of FormatText; the string tests below reach the
// other form through a string_view.
TEST_P(FormatIntegerTest, FillsTheFirstIntegerConversion)
{
    EXPECT_EQ(FormatText(GetParam().format, GetParam().value), GetParam().expected);
}

// Some results worked out: %hu keeps 16 bits, so 70000 - 65536 gives 4464, and %d of the smallest
// long long keeps its low 32 bits, which are all 0. [%8.3d] with -7 first becomes -007, then gets
// four blanks. A %c with 0 adds nothing, where printf would write a zero byte. A star would need a
// second argument, and a width or precision of 99999 is refused, so those placeholders stay as
// text.
constexpr IntegerCase kIntegerCases[] = {
    // The texts the program ships.
    {"Key %04X", 0x137, "Key 0137"},
    {"Key %04X", 0x1E, "Key 001E"},
    {"At most %d macros.", 100, "At most 100 macros."},
    {"Delay above %d ms", 40000, "Delay above 40000 ms"},
    // Conversions, flags, width and precision.
    {"%d", -42, "-42"},
    {"%i", 7, "7"},
    {"%u", 40000, "40000"},
    {"%x", 255, "ff"},
    {"%X", 0xABC, "ABC"},
    {"%o", 8, "10"},
    {"%c", 'A', "A"},
    {"[%c]", 0, "[]"},
    {"[%5d]", 42, "[   42]"},
    {"[%-5d]", 42, "[42   ]"},
    {"[%05d]", -42, "[-0042]"},
    {"[%+d]", 5, "[+5]"},
    {"[% d]", 5, "[ 5]"},
    {"[%.3d]", 7, "[007]"},
    {"[%8.3d]", -7, "[    -007]"},
    {"[%08.3d]", 7, "[     007]"}, // a precision turns zero padding off
    {"[%.0d]", 0, "[]"},
    {"[%#x]", 255, "[0xff]"},
    {"[%#X]", 0, "[0]"},
    {"[%#o]", 8, "[010]"},
    {"[%#06x]", 255, "[0x00ff]"},
    // Argument width follows printf's int and length modifiers.
    {"%u", -1, "4294967295"},
    {"%x", -1, "ffffffff"},
    {"%hu", 70000, "4464"},
    {"%hhx", 0x1FF, "ff"},
    {"%lld", 5000000000LL, "5000000000"},
    {"%lx", -1, "ffffffffffffffff"},
    {"%d", -9223372036854775807LL - 1, "0"},
    {"%lld", -9223372036854775807LL - 1, "-9223372036854775808"},
    // Percent signs.
    {"100%% sure: %d", 3, "100% sure: 3"},
    {"%%d", 3, "%d"},
    {"%d%%", 50, "50%"},
    {"ends with %", 1, "ends with %"},
    {"%", 1, "%"},
    // Missing, wrong and extra placeholders: only the first fitting one is filled.
    {"no placeholder", 5, "no placeholder"},
    {"", 5, ""},
    {"%s then %d", 5, "%s then 5"},
    {"%d and %d", 1, "1 and %d"},
    {"%d %s %n %p", 9, "9 %s %n %p"},
    {"%n%d", 9, "%n9"},
    {"%p", 9, "%p"},
    {"%f %e %g", 1, "%f %e %g"},
    {"%*d", 4, "%*d"},
    {"%.*d", 4, "%.*d"},
    {"%lc %ls %d", 4, "%lc %ls 4"},
    {"%q%d", 4, "%q4"},
    {"%99999d", 4, "%99999d"},
    {"%.99999d", 4, "%.99999d"},
    {"%5", 4, "%5"},
    {"%-", 4, "%-"},
    {"%ll", 4, "%ll"},
};

INSTANTIATE_TEST_SUITE_P(Table, FormatIntegerTest, testing::ValuesIn(kIntegerCases));

// The C library is the reference for every combination of flags, width, precision and length
// on a spread of values; here the formats are the test's own, so snprintf may read them.
std::string Reference(const std::string& format, std::string_view length, char conversion, long long value)
{
    // Large enough for every format of the test: the longest number is a 64-bit octal one with 22
    // digits, plus a leading 0 from the # flag and the two angle brackets.
    char buffer[128] = {};
    const bool isSigned = conversion == 'd' || conversion == 'i';
    // Both lengths are passed as 64-bit values, which fits l only where long has 64 bits. The %lx
    // row of the table above, with its sixteen f digits, expects the same.
    if (length == "l" || length == "ll") {
        if (isSigned) {
            std::snprintf(buffer, sizeof buffer, format.c_str(), value);
        } else {
            std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<unsigned long long>(value));
        }
    } else if (isSigned) {
        // snprintf takes its arguments without converting them, so the cast must match what the
        // format reads. The h and hh lengths come here too: they expect an int and narrow it
        // themselves, so 70000 with %hd prints 4464.
        std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<int>(value));
    } else {
        std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<unsigned>(value));
    }
    return buffer;
}

// Tries 6600 formats on 12 values each, 79200 comparisons in all.
TEST(FormatIntegerAgainstCLibraryTest, AgreesOnEveryCombination)
{
    // Includes pairs where one flag cancels the other: minus overrides 0, and plus overrides the
    // blank.
    constexpr std::string_view kFlags[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", " -", "+ "};
    constexpr std::string_view kWidths[] = {"", "1", "5", "12"};
    constexpr std::string_view kPrecisions[] = {"", ".", ".0", ".3", ".10"};
    constexpr std::string_view kLengths[] = {"", "h", "hh", "l", "ll"};
    constexpr char kConversions[] = {'d', 'i', 'u', 'x', 'X', 'o'};
    // The smallest value is written as a subtraction because its digits without the sign do not
    // fit a long long literal.
    constexpr long long kValues[] = {0,
                                     1,
                                     -1,
                                     42,
                                     -42,
                                     255,
                                     65535,
                                     70000,
                                     2147483647,
                                     -2147483648LL,
                                     9223372036854775807LL,
                                     -9223372036854775807LL - 1};
    int mismatches = 0;
    for (const auto flags : kFlags) {
        for (const auto width : kWidths) {
            for (const auto precision : kPrecisions) {
                for (const auto length : kLengths) {
                    for (const char conversion : kConversions) {
                        // The angle brackets make padding visible at both ends. Flags -0, width 5,
                        // precision .3, length hh and X give <%-05.3hhX>, which prints 255 as <0FF
                        // >.
                        const std::string format = "<%" + std::string(flags) + std::string(width) +
                                                   std::string(precision) + std::string(length) + conversion +
                                                   ">";
                        for (const long long value : kValues) {
                            const std::string expected = Reference(format, length, conversion, value);
                            const std::string actual = FormatText(format, value);
                            // The counter rises only when the texts differ, as && skips it
                            // otherwise. The first ten mismatches are printed and later ones only
                            // counted, so one broken rule does not flood the log; the check after
                            // the loops reports the total.
                            if (actual != expected && ++mismatches <= 10) {
                                ADD_FAILURE() << format << " with " << value << ": \"" << actual
                                              << "\", expected \"" << expected << '"';
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// One row of the string table. All three are views, so the rows must use text that lives as long
// as the program, as literals do.
struct StringCase
{
    std::string_view format;
    std::string_view value;
    std::string_view expected;
};

std::ostream& operator<<(std::ostream& os, const StringCase& c)
{
    return os << '"' << c.format << "\" with \"" << c.value << '"';
}

class FormatStringTest : public testing::TestWithParam<StringCase>
{};

TEST_P(FormatStringTest, FillsTheFirstStringConversion)
{
    EXPECT_EQ(FormatText(GetParam().format, GetParam().value), GetParam().expected);
}

// The precision cuts before the width pads: [%6.2s] turns abcdef into ab and adds four blanks.
// Both count characters, so %.2s keeps two Chinese characters, six bytes, and %4s adds two blanks
// to a text of two characters although it already has six bytes. Integer placeholders do not fit a
// string and are passed over, so in "%d then %s" the second is filled. The inserted value is not
// scanned again, which keeps its own percent signs as they are.
constexpr StringCase kStringCases[] = {
    {"The file %s is not a profile.", "/tmp/a b.fwc", "The file /tmp/a b.fwc is not a profile."},
    {"%S", "wide", "wide"},
    {"%ls", "wide", "wide"},
    {"%hs", "narrow", "narrow"},
    {"[%6s]", "ab", "[    ab]"},
    {"[%-6s]", "ab", "[ab    ]"},
    {"[%.2s]", "abcdef", "[ab]"},
    {"[%6.2s]", "abcdef", "[    ab]"},
    // Width and precision count characters, and a cut never splits one.
    {"[%.2s]", "配置文件", "[配置]"},
    {"[%4s]", "键盘", "[  键盘]"},
    {"[%s]", "", "[]"},
    // A value is never read as a format itself.
    {"%s", "%d %n %s", "%d %n %s"},
    {"%s %s", "x", "x %s"},
    {"%d then %s", "x", "%d then x"},
    {"%n %p %s", "x", "%n %p x"},
    {"%%s %s", "x", "%s x"},
    {"no placeholder", "x", "no placeholder"},
    {"%lls", "x", "%lls"},
    {"%", "x", "%"},
};

INSTANTIATE_TEST_SUITE_P(Table, FormatStringTest, testing::ValuesIn(kStringCases));

} // namespace
} // namespace tarvelon::language
