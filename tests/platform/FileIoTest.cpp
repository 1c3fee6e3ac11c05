/*
 * Checks whole-file reading and writing against a real folder, then the text conversions between
 * UTF-8 and UTF-16LE. The write tests look at the content, the mode bits or the folder listing
 * afterwards, so that a leftover file shows as well as a wrong result. The read tests plant
 * something unreadable at a path and compare errno. The conversion tests use raw byte strings, in
 * which malformed input has a defined result instead of an error.
 */
#include "platform/FileIo.h"

#include "CaseName.h"
#include "IsolatedHome.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

using namespace std::string_literals;

// Sorted because a directory iterator gives entries in no fixed order, and callers compare the
// whole list.
std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomically, KeepsTheModeOfAnExistingFile)
{
    const auto folder = tarvelon::testing::FreshFolder("io");
    const auto file = folder / "wskb.ini";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(file, "new"));
    EXPECT_EQ(ReadWholeFile(file), "new");
    struct stat st
    {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"wskb.ini"});
}

TEST(WriteFileAtomically, ReplacesTheTargetOfASymbolicLink)
{
    const auto folder = tarvelon::testing::FreshFolder("io");
    std::ofstream(folder / "real.ini") << "old";
    std::filesystem::create_symlink(folder / "real.ini", folder / "link.ini");
    ASSERT_TRUE(WriteFileAtomically(folder / "link.ini", "new"));
    // Renaming a new file over the link's own path would turn the link into a regular file; the
    // write has to go to what the link points at.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ini"));
    EXPECT_EQ(ReadWholeFile(folder / "real.ini"), "new");
}

TEST(WriteFileAtomically, RefusesFoldersAndMissingParentsLeavingNothingBehind)
{
    const auto folder = tarvelon::testing::FreshFolder("io");
    std::filesystem::create_directory(folder / "dir");
    EXPECT_FALSE(WriteFileAtomically(folder / "dir", "x"));
    EXPECT_FALSE(WriteFileAtomically(folder / "none" / "f", "x"));
    // Neither refusal may leave a temporary file, beside the folder or inside it.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"dir"});
    EXPECT_TRUE(std::filesystem::is_empty(folder / "dir"));
    EXPECT_EQ(ReadWholeFile(folder / "dir"), std::nullopt);
    EXPECT_EQ(ReadWholeFile(folder / "missing"), std::nullopt);
}

TEST(WriteFileAtomically, SaysWhyItFailed)
{
    const auto folder = tarvelon::testing::FreshFolder("io");
    const FileResult missingFolder = WriteFileAtomically(folder / "none" / "f", "x");
    EXPECT_NE(missingFolder.message.find("No such file or directory"), std::string::npos)
        << missingFolder.message;
    std::filesystem::create_directory(folder / "dir");
    const FileResult overFolder = WriteFileAtomically(folder / "dir", "x");
    EXPECT_NE(overFolder.message.find("not a regular file"), std::string::npos) << overFolder.message;
}

struct UnreadableCase
{
    const char* name;
    void (*make)(const std::filesystem::path& file);
    int error;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
    // bytes.
    friend void PrintTo(const UnreadableCase& row, std::ostream* os) { *os << row.name; }
};

class UnreadableFile : public ::testing::TestWithParam<UnreadableCase>
{};

// Both readers refuse what is no readable regular file, say why in errno and
// never block on a pipe that has no writer.
TEST_P(UnreadableFile, ReadersSayWhy)
{
    const auto file = tarvelon::testing::FreshFolder("io") / "target";
    GetParam().make(file);
    errno = 0;
    EXPECT_EQ(ReadWholeFile(file), std::nullopt);
    EXPECT_EQ(errno, GetParam().error);
    // Cleared again, or the value left by the first reader could satisfy the check on the second.
    errno = 0;
    EXPECT_EQ(ReadFilePrefix(file, 32), std::nullopt);
    EXPECT_EQ(errno, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFile,
    ::testing::Values(
        UnreadableCase{"Missing", [](const std::filesystem::path&) {}, ENOENT},
        UnreadableCase{"Folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
                       EISDIR},
        UnreadableCase{"Pipe", [](const std::filesystem::path& f) { ::mkfifo(f.c_str(), 0600); }, EINVAL}),
    test::CaseName());

TEST(ReadFilePrefix, StopsAtTheLimitOrTheEnd)
{
    const auto file = tarvelon::testing::FreshFolder("io") / "bytes";
    std::ofstream(file) << "abcdef";
    // The limit counts bytes: 4 of the 6 are returned, while a limit of 100 gives the 6 there are
    // and no padding.
    EXPECT_EQ(ReadFilePrefix(file, 4), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(ReadFilePrefix(file, 100), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(WriteFileAtomically, NewFileModeIsApplied)
{
    const auto file = tarvelon::testing::FreshFolder("io") / "registry.reg";
    // Nothing exists at the path, so there is no old mode to keep and the last argument decides.
    ASSERT_TRUE(WriteFileAtomically(file, "x", SystemFileIo(), 0600u));
    struct stat st
    {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct Utf16Case
{
    const char* name;
    // Raw bytes, low byte of each unit first. The rows use the s suffix because a plain literal
    // would end at the first zero byte.
    std::string utf16le;
    std::string utf8;
    // False where the input was malformed: its replacement or dropped byte cannot be turned back.
    bool roundTrips;
    friend void PrintTo(const Utf16Case& row, std::ostream* os) { *os << row.name; }
};

class Utf16Test : public ::testing::TestWithParam<Utf16Case>
{};

TEST_P(Utf16Test, ConvertsBothWays)
{
    const Utf16Case& c = GetParam();
    EXPECT_EQ(Utf16LeToUtf8(c.utf16le), c.utf8);
    if (c.roundTrips) {
        EXPECT_EQ(Utf8ToUtf16Le(c.utf8), c.utf16le);
    }
}

// The surrogate pair row holds the units D83D and DE00: 0x3D shifted left by 10 is 0xF400, plus
// 0x200 and 0x10000 gives U+1F600, which is F0 9F 98 80 in UTF-8. A surrogate without its partner
// becomes U+FFFD, or EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Test,
    ::testing::Values(Utf16Case{"Ascii", "A\0b\0"s, "Ab", true},
                      Utf16Case{"Chinese", "\x2D\x4E\x87\x65"s, "\xE4\xB8\xAD\xE6\x96\x87", true},
                      Utf16Case{"SurrogatePair", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80", true},
                      Utf16Case{"LoneHighSurrogate",
                                "\x3D\xD8"
                                "A\0"s,
                                "\xEF\xBF\xBD"
                                "A",
                                false},
                      Utf16Case{"LoneLowSurrogate", "\x00\xDE"s, "\xEF\xBF\xBD", false},
                      Utf16Case{"OddTrailingByteDropped", "A\0B"s, "A", false}),
    test::CaseName());

TEST(Utf8ToUtf16Le, MalformedInputBecomesReplacementCharacters)
{
    // FD FF is U+FFFD, low byte first. These inputs give one replacement for each bad byte, so
    // three bytes that encode a surrogate give three.
    EXPECT_EQ(Utf8ToUtf16Le("\xC3"), "\xFD\xFF"s);                         // cut sequence
    EXPECT_EQ(Utf8ToUtf16Le("\xC0\xAF"), "\xFD\xFF\xFD\xFF"s);             // overlong '/'
    EXPECT_EQ(Utf8ToUtf16Le("\xED\xA0\x80"), "\xFD\xFF\xFD\xFF\xFD\xFF"s); // encoded surrogate
}

struct PrefixCase
{
    const char* name;
    std::string text;
    // Counts code points, not bytes: with 1, a three-byte character comes back whole.
    std::size_t maxCodePoints;
    std::string expected;
    friend void PrintTo(const PrefixCase& row, std::ostream* os) { *os << row.name; }
};

class Utf8PrefixTest : public ::testing::TestWithParam<PrefixCase>
{};

TEST_P(Utf8PrefixTest, NeverSplitsASequence)
{
    EXPECT_EQ(Utf8Prefix(GetParam().text, GetParam().maxCodePoints), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8PrefixTest,
    ::testing::Values(PrefixCase{"Shorter", "abc", 5, "abc"}, PrefixCase{"Exact", "abc", 3, "abc"},
                      PrefixCase{"Cut", "abcdef", 2, "ab"}, PrefixCase{"Zero", "abc", 0, ""},
                      PrefixCase{"ThreeByteChars", "\xE4\xB8\xAD\xE6\x96\x87", 1, "\xE4\xB8\xAD"},
                      PrefixCase{"FourByteChar", "\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"}),
    test::CaseName());

} // namespace
} // namespace tarvelon::platform
