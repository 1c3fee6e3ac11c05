/*
 * Checks how single values are read from and written to INI files, including case, quotes, cutting
 * and defaults. A table row supplies the file's content, the function runs on it, and the result
 * is compared; after a write the raw bytes are compared too, so a change outside the value shows.
 * Separate tests cover refused input, writers on several threads, a pipe in place of the file, and
 * IniDocument, which parses a text and lists its sections and keys.
 */
#include "platform/IniFile.h"

#include "CaseName.h"
#include "IsolatedHome.h"
#include "platform/FileIo.h"

#include <fstream>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

using namespace std::string_literals;

std::filesystem::path WriteBytes(const char* name, std::string_view bytes)
{
    const auto file = tarvelon::testing::FreshFolder("ini") / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string Bytes(const std::filesystem::path& file)
{
    // The placeholder keeps a file that cannot be read from passing for an empty one.
    return ReadWholeFile(file).value_or("<missing>");
}

// A UTF-16LE file with BOM holding ASCII text.
std::string Utf16(std::string_view ascii)
{
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        // A zero high byte after the low one turns ASCII into UTF-16LE: '[' becomes 5B 00.
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

struct ReadCase
{
    friend void PrintTo(const ReadCase& row, std::ostream* os) { *os << row.name; }
    const char* name;
    std::string content; // ignored when `missing`: then there is no file at all
    bool missing;
    const char* section;
    const char* key;
    const char* defaultValue;
    // Counts the terminator of a caller's buffer in the Windows manner, so 260 allows 259
    // characters and 0 gives an empty string.
    std::size_t capacity;
    std::string expected;
};

// Shared by many rows, with a trap for each: a repeated key in other letters, a quote without its
// partner, a line without an equals sign, a second Text section and a value that contains an
// equals sign.
const std::string kBasic = "; comment line\r\n"
                           "[Text]\r\n"
                           "MAIN_CAPTION=Nivora-X1 Settings\r\n"
                           "  spaced   =   value with spaces  \r\n"
                           "EMPTY=\r\n"
                           "dup=first\r\n"
                           "DUP=second\r\n"
                           "quoted=\"  keep inner spaces \"\r\n"
                           "half=\"unbalanced\r\n"
                           "; ignored=yes\r\n"
                           "novalue\r\n"
                           "[TEXT]\r\n"
                           "only_in_second=x\r\n"
                           "[ Light ]\r\n"
                           "Usb=USB & more=still value\r\n";

class ReadProfileStringTest : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(ReadProfileStringTest, ReadsLikeThePrivateProfileFunction)
{
    const ReadCase& c = GetParam();
    const auto file =
        c.missing ? tarvelon::testing::FreshFolder("ini") / "absent.ini" : WriteBytes("case.ini", c.content);
    EXPECT_EQ(ReadProfileString(file, c.section, c.key, c.defaultValue, c.capacity), c.expected);
}

// Capacity 3 keeps two Chinese characters, which are six bytes in UTF-8, so the limit is not in
// bytes. The default goes through the same cut: abcdef with capacity 4 gives abc. A default also
// loses its trailing blanks, while a key found with an empty value gives the empty string and not
// the default. A key before the first section cannot be reached, even with an empty section name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadProfileStringTest,
    ::testing::Values(
        ReadCase{"Plain", kBasic, false, "Text", "MAIN_CAPTION", "#Error", 260, "Nivora-X1 Settings"},
        ReadCase{"SectionAndKeyInAnyCase", kBasic, false, "tExT", "main_caption", "#Error", 260,
                 "Nivora-X1 Settings"},
        ReadCase{"SpacesAroundEqualsTrimmed", kBasic, false, "Text", "SPACED", "#Error", 260,
                 "value with spaces"},
        ReadCase{"EmptyValueIsNotTheDefault", kBasic, false, "Text", "EMPTY", "#Error", 260, ""},
        ReadCase{"DuplicateKeyFirstWins", kBasic, false, "Text", "dup", "#Error", 260, "first"},
        ReadCase{"DuplicateSectionOnlyFirstSearched", kBasic, false, "Text", "only_in_second", "#Error", 260,
                 "#Error"},
        ReadCase{"QuotesAroundValueDropped", kBasic, false, "Text", "quoted", "#Error", 260,
                 "  keep inner spaces "},
        ReadCase{"UnbalancedQuoteKept", kBasic, false, "Text", "half", "#Error", 260, "\"unbalanced"},
        ReadCase{"CommentedKeyIgnored", kBasic, false, "Text", "; ignored", "#Error", 260, "#Error"},
        ReadCase{"LineWithoutEqualsIsNoKey", kBasic, false, "Text", "novalue", "#Error", 260, "#Error"},
        ReadCase{"SectionNameTrimmedInsideBrackets", kBasic, false, "LIGHT", "usb", "#Error", 260,
                 "USB & more=still value"},
        ReadCase{"MissingKey", kBasic, false, "Text", "NOPE", "#Error", 260, "#Error"},
        ReadCase{"MissingSection", kBasic, false, "MODE", "5", "#Error", 260, "#Error"},
        ReadCase{"MissingFile", "", true, "Text", "MAIN_CAPTION", "#Error", 260, "#Error"},
        ReadCase{"DefaultLosesTrailingBlanks", "", true, "Text", "x", "dflt  \t", 260, "dflt"},
        ReadCase{"CutToCapacityLessOne", "[S]\nk=" + std::string(300, 'a') + "\n", false, "S", "k", "", 260,
                 std::string(259, 'a')},
        ReadCase{"CutNeverSplitsUtf8", "[S]\nk=\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\n", false, "S", "k", "",
                 3, "\xE4\xB8\xAD\xE6\x96\x87"},
        ReadCase{"DefaultIsCutToo", "", true, "S", "k", "abcdef", 4, "abc"},
        ReadCase{"CapacityZeroGivesNothing", "[S]\nk=v\n", false, "S", "k", "d", 0, ""},
        ReadCase{"Utf8BomSkipped", "\xEF\xBB\xBF[S]\nk=v\n", false, "s", "K", "", 260, "v"},
        ReadCase{"Utf16LeWithBom", Utf16("[TEXT]\r\nMAIN_CAPTION = Wide caption\r\n"), false, "text",
                 "main_caption", "#Error", 260, "Wide caption"},
        ReadCase{"Utf16LeNonAscii", "\xFF\xFE[\0S\0]\0\n\0k\0=\0\x2D\x4E\x87\x65\n\0"s, false, "S", "k", "",
                 260, "\xE4\xB8\xAD\xE6\x96\x87"},
        ReadCase{"KeyBeforeAnySectionUnreachable", "k=v\n[S]\n", false, "", "k", "d", 260, "d"},
        ReadCase{"LoneCarriageReturnEndsLine", "[S]\rk=v\rj=w", false, "S", "j", "", 260, "w"}),
    test::CaseName());

struct IntCase
{
    friend void PrintTo(const IntCase& row, std::ostream* os) { *os << row.name; }
    const char* name;
    const char* value; // nullptr: key missing
    int defaultValue;
    int expected;
};

class ReadProfileIntTest : public ::testing::TestWithParam<IntCase>
{};

TEST_P(ReadProfileIntTest, TakesLeadingDigits)
{
    const IntCase& c = GetParam();
    // A null value leaves the section without the key, while an empty one still writes k= with
    // nothing after it; both rows expect the default.
    const std::string content = c.value ? std::string("[S]\nk=") + c.value + "\n" : "[S]\n";
    EXPECT_EQ(ReadProfileInt(WriteBytes("int.ini", content), "S", "k", c.defaultValue), c.expected);
}

// The default 7 is not the right answer in any row that has digits, so a fallback cannot pass for
// a parse. The wrapping row is 2 to the 32nd plus 1, of which the low 32 bits are 1.
INSTANTIATE_TEST_SUITE_P(Cases, ReadProfileIntTest,
                         ::testing::Values(IntCase{"Plain", "42", 7, 42}, IntCase{"Negative", "-12", 7, -12},
                                           IntCase{"Plus", "+5", 7, 5},
                                           IntCase{"TrailingText", "15px", 7, 15},
                                           IntCase{"Spaced", "  8  ", 7, 8}, IntCase{"NoDigits", "abc", 7, 7},
                                           IntCase{"SignOnly", "-", 7, 7}, IntCase{"Empty", "", 7, 7},
                                           IntCase{"Missing", nullptr, 7, 7},
                                           IntCase{"WrapsLikeWindows", "4294967297", 7, 1},
                                           IntCase{"Quoted", "\"9\"", 7, 9}),
                         test::CaseName());

struct WriteCase
{
    friend void PrintTo(const WriteCase& row, std::ostream* os) { *os << row.name; }
    const char* name;
    std::string before; // "<none>": no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class WriteProfileStringTest : public ::testing::TestWithParam<WriteCase>
{};

TEST_P(WriteProfileStringTest, ChangesOnlyWhatItMust)
{
    const WriteCase& c = GetParam();
    const auto file = c.before == "<none>" ? tarvelon::testing::FreshFolder("ini") / "new.ini"
                                           : WriteBytes("w.ini", c.before);
    ASSERT_TRUE(WriteProfileString(file, c.section, c.key, c.value));
    EXPECT_EQ(Bytes(file), c.after);
    EXPECT_EQ(ReadProfileString(file, c.section, c.key, "#Error"), c.value);
}

// A replaced value leaves the rest of its line alone, so mode1 = 0 becomes mode1 = 1 with its
// spelling and spaces. Of two equal keys the first changes, the one a read finds. A new key goes
// after the section's last entry and before the blank line that follows. Where the last line has
// no break, one is added first, in the style the file already uses: CR LF in the row for section
// B.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteProfileStringTest,
    ::testing::Values(
        WriteCase{"CreatesFile", "<none>", "Flags", "Mode1", "1", "[Flags]\nMode1=1\n"},
        WriteCase{"ReplacesValueKeepsSpellingAndSpacing", "; top\r\n[flags]\r\nmode1 = 0\r\nother=x\r\n",
                  "Flags", "MODE1", "1", "; top\r\n[flags]\r\nmode1 = 1\r\nother=x\r\n"},
        WriteCase{"ReplacesEmptyValue", "[S]\nk=\nz=1\n", "S", "k", "v", "[S]\nk=v\nz=1\n"},
        WriteCase{"ReplacesOnlyFirstDuplicate", "[S]\nk=a\nk=b\n", "S", "k", "c", "[S]\nk=c\nk=b\n"},
        WriteCase{"AddsKeyAfterSectionContent", "[A]\na=1\n\n[B]\nb=2\n", "A", "n", "v",
                  "[A]\na=1\nn=v\n\n[B]\nb=2\n"},
        WriteCase{"AddsKeyAtEndWithoutFinalBreak", "[A]\na=1", "A", "n", "v", "[A]\na=1\nn=v\n"},
        WriteCase{"AddsSectionKeepingCrLf", "[A]\r\na=1", "B", "k", "v", "[A]\r\na=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"KeepsUtf8Bom", "\xEF\xBB\xBF[A]\na=1\n", "A", "a", "2", "\xEF\xBB\xBF[A]\na=2\n"},
        WriteCase{"KeepsUtf16Encoding", Utf16("[A]\r\na=1\r\n"), "a", "A", "22", Utf16("[A]\r\na=22\r\n")},
        WriteCase{"WritesUtf8Text", "[A]\n", "A", "name", "\xE4\xB8\xAD", "[A]\nname=\xE4\xB8\xAD\n"}),
    test::CaseName());

// A line break in a part would start a new line, a closing bracket would end the section name
// early, and key a=b with value v would read back as key a with value b=v. Empty names and a zero
// byte are refused as well.
TEST(WriteProfileStringSafety, RefusesPartsThatWouldForgeLines)
{
    const auto file = WriteBytes("safe.ini", "[S]\nk=v\n");
    const struct
    {
        const char* section;
        const char* key;
        std::string value;
    } refused[] = {{"S", "k", "v\n[Evil]\nx=1"},
                   {"S", "k\nx", "v"},
                   {"S]\n[T", "k", "v"},
                   {"S", "a=b", "v"},
                   {"", "k", "v"},
                   {"S", "", "v"},
                   {"S", "k", std::string("a\0b", 3)}};
    for (const auto& r : refused) {
        EXPECT_FALSE(WriteProfileString(file, r.section, r.key, r.value)) << r.key;
    }
    // A refused call leaves the file alone: after all seven the bytes are unchanged.
    EXPECT_EQ(Bytes(file), "[S]\nk=v\n");
}

TEST(WriteProfileStringSafety, FailsWithoutFolderAndCreatesNothingElse)
{
    const auto folder = tarvelon::testing::FreshFolder("ini");
    EXPECT_FALSE(WriteProfileString(folder / "missing" / "x.ini", "S", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    ASSERT_TRUE(WriteProfileString(folder / "x.ini", "S", "k", "v"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The listing shows no temporary or lock file left next to the result.
    EXPECT_EQ(names, std::vector<std::string>{"x.ini"});
}

TEST(WriteProfileStringSafety, ConcurrentWritersKeepEveryKey)
{
    const auto file = tarvelon::testing::FreshFolder("ini") / "shared.ini";
    std::vector<std::thread> writers;
    // Four threads add 25 keys each, k0_0 to k3_24, so 100 must remain. Adding a key means putting
    // back content that was read before; two writers that overlapped without exclusion would start
    // from the same old content, and the later one would drop the other's key.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&file, t] {
            for (int i = 0; i < 25; ++i) {
                WriteProfileString(file, "S", "k" + std::to_string(t) + "_" + std::to_string(i), "v");
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(IniDocument::Load(file)->Keys("S").size(), 100u);
}

TEST(ReadProfileString, AFifoInPlaceOfTheFileGivesTheDefaultWithoutHanging)
{
    const auto fifo = tarvelon::testing::FreshFolder("ini") / "planted.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading without O_NONBLOCK waits for a writer, and here none comes.
    EXPECT_EQ(ReadProfileString(fifo, "S", "k", "#Error"), "#Error");
    EXPECT_FALSE(WriteProfileString(fifo, "S", "k", "v"));
}

TEST(IniDocument, KeysAndSectionsInFileOrderFirstSpelling)
{
    const auto doc = IniDocument::Parse("[Modes]\nb=1\nA=2\nB=3\n[modes]\nc=4\n[Other]\n");
    // B repeats b and is left out; c stands in the second modes section, which is not merged into
    // the first.
    EXPECT_EQ(doc.Keys("MODES"), (std::vector<std::string>{"b", "A"}));
    // A section name is listed once, in its first spelling, and Other is listed though it has no
    // keys.
    EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"Modes", "Other"}));
    EXPECT_TRUE(doc.Keys("none").empty());
}

TEST(IniDocument, FindSurvivesMovingTheDocument)
{
    // A text this short may sit inside the string object itself, so moving the document can change
    // its address. Positions kept as pointers into the old object would be stale after the move.
    auto doc = IniDocument::Parse("[S]\nk=v\n");
    std::vector<IniDocument> holder;
    holder.push_back(std::move(doc));
    EXPECT_EQ(holder.front().Find("s", "K"), std::optional<std::string_view>("v"));
    EXPECT_FALSE(IniDocument::Load(tarvelon::testing::FreshFolder("ini") / "none.ini").has_value());
}

} // namespace
} // namespace tarvelon::platform
