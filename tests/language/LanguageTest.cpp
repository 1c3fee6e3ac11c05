// Choosing the language once, and looking texts up in the file of a language.
#include "LanguageFixture.h"

#include <atomic>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tarvelon::language::testing {
namespace {

// Each file says which one it is, so a lookup shows which file was read.
constexpr std::string_view kEnglish = "[TEXT]\nWHO=english\n[LIGHT]\nSpeed=Speed\n[MODE]\n5=Custom\n";
// Same sections and keys as the English text, so only the values can tell the two files apart. The
// UTF-8 values take several bytes a character.
constexpr std::string_view kChinese = "[TEXT]\nWHO=chinese\n[LIGHT]\nSpeed=速度\n[MODE]\n5=自定义\n";

// Starts with both language files in place, so a wrong choice reads the other file's WHO instead
// of ending in "#Error". Tests that need a file to be absent derive from LanguageFixture directly.
class LanguageTest : public LanguageFixture
{
protected:
    void SetUp() override
    {
        // Must come first: it creates m_folder, which WriteLanguageFile writes into.
        LanguageFixture::SetUp();
        WriteLanguageFile("Lang0409.ini", kEnglish);
        WriteLanguageFile("Lang0804.ini", kChinese);
    }
};

// One row: the id the system reports, then what must follow from it. storedId is checked both as
// the current id and as the registry value, and index is the position that FileFor takes.
struct FirstStartCase
{
    uint16_t systemId;
    uint16_t storedId;
    int index;
    std::string_view who;
};

// GoogleTest prints a parameter through this operator when a row fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const FirstStartCase& c)
{
    return os << std::hex << "system 0x" << c.systemId;
}

class FirstStartTest : public LanguageTest, public ::testing::WithParamInterface<FirstStartCase>
{};

// Each test gets a new folder, so the registry holds no value here. CurrentLanguageId is called
// before the registry is read because the first query makes the choice and stores it. For system
// id 0x0C04 the stored id is 0x0804, the index 1 and the file Lang0804.ini, so WHO gives
// "chinese".
TEST_P(FirstStartTest, StoresTheChoiceAndReadsItsFile)
{
    const FirstStartCase& c = GetParam();
    Language& language = MakeLanguage(c.systemId);

    EXPECT_EQ(language.CurrentLanguageId(), c.storedId);
    EXPECT_EQ(StoredDword(), c.storedId);
    EXPECT_EQ(language.CurrentLanguageIndex(), c.index);
    EXPECT_EQ(language.Text("WHO"), c.who);
}

// The rows cover ids that fold to a supported one (0x0C04 to 0x0804, 0x0809 to 0x0409), ids that
// are supported as they stand, and ids that end in English because nothing matches. 0x0404 belongs
// to the last group: FoldSystemLanguage leaves it unchanged, and it still stores 0x0409.
INSTANTIATE_TEST_SUITE_P(Table, FirstStartTest,
                         ::testing::Values(FirstStartCase{0x0C04, 0x0804, 1, "chinese"},
                                           FirstStartCase{0x0804, 0x0804, 1, "chinese"},
                                           FirstStartCase{0x0409, 0x0409, 0, "english"},
                                           FirstStartCase{0x0809, 0x0409, 0, "english"},
                                           FirstStartCase{0x2C09, 0x0409, 0, "english"},
                                           FirstStartCase{0x0407, 0x0409, 0, "english"},
                                           FirstStartCase{0x0404, 0x0409, 0, "english"},
                                           // 0 is an empty slot of the table, never a choice.
                                           FirstStartCase{0x0000, 0x0409, 0, "english"}));

TEST_F(LanguageTest, TheChoiceIsMadeOnce)
{
    Language& language = MakeLanguage(0x0C04);
    ASSERT_EQ(language.CurrentLanguageId(), 0x0804);

    // The callback given to the Language reads this member at each call, so asking the system
    // again would now yield English. The id stays 0x0804 because the stored choice decides from
    // here on.
    m_systemId = 0x0409;
    EXPECT_EQ(language.CurrentLanguageId(), 0x0804);
    EXPECT_EQ(language.Text("WHO"), "chinese");
}

// One row: what the registry holds before the Language is built, and the id, index and file that
// must come of it. The name also becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct StoredCase
{
    const char* name;
    bool asString;
    uint32_t value;
    uint16_t expectedId;
    int expectedIndex;
    std::string_view who;
};

std::ostream& operator<<(std::ostream& os, const StoredCase& c)
{
    return os << c.name;
}

class StoredValueTest : public LanguageTest, public ::testing::WithParamInterface<StoredCase>
{};

// The stored value is checked again after the query, since it may stay or be replaced. A stored
// 0x0407 stays although English is read, while a 0 is overwritten with 0x0804.
TEST_P(StoredValueTest, DecidesTheLanguage)
{
    const StoredCase& c = GetParam();
    // The value is written before the Language exists, so its first query already finds it.
    if (c.asString) {
        // The number goes in as decimal text: 0x0409 becomes "1033". Its type is what the row
        // tests, as a string is treated like no value at all.
        ASSERT_TRUE(
            m_registry->WriteString(kLanguageRegistryKey, kLanguageRegistryValue, std::to_string(c.value)));
    } else {
        ASSERT_TRUE(m_registry->WriteDword(kLanguageRegistryKey, kLanguageRegistryValue, c.value));
    }
    Language& language = MakeLanguage(0x0C04); // the system would choose Chinese

    EXPECT_EQ(language.CurrentLanguageId(), c.expectedId);
    EXPECT_EQ(StoredDword(), c.expectedId);
    EXPECT_EQ(language.CurrentLanguageIndex(), c.expectedIndex);
    EXPECT_EQ(language.Text("WHO"), c.who);
}

// The system id in this test leads to Chinese, so the rows that read English prove that the stored
// value was used. The last two rows end in Chinese because 0 and a string both cause a new choice.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredValueTest,
    ::testing::Values(StoredCase{"UnsupportedStaysAndReadsEnglish", false, 0x0407, 0x0407, 0, "english"},
                      StoredCase{"Chinese", false, 0x0804, 0x0804, 1, "chinese"},
                      StoredCase{"English", false, 0x0409, 0x0409, 0, "english"},
                      StoredCase{"ZeroChoosesAgain", false, 0, 0x0804, 1, "chinese"},
                      StoredCase{"StringCountsAsMissing", true, 0x0409, 0x0804, 1, "chinese"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LanguageTest, AMissingValueIsCreatedBeforeTheChoice)
{
    Language& language = MakeLanguage(0x0407);
    // Building the Language stores nothing; the value appears with the first query below. That is
    // why this check has to stand before CurrentLanguageId.
    EXPECT_FALSE(StoredDword().has_value());
    EXPECT_EQ(language.CurrentLanguageId(), 0x0409);
    EXPECT_TRUE(m_registry->KeyExists(kLanguageRegistryKey));
    EXPECT_EQ(StoredDword(), 0x0409u);
}

TEST_F(LanguageTest, AChangedRegistryValueShows)
{
    Language& language = MakeLanguage(0x0409);
    // This lookup makes and stores the English choice first, so the write below changes a value
    // already in use.
    ASSERT_EQ(language.Text("WHO"), "english");

    // Another program (or the user) changes the value; a second store stands for it.
    platform::RegistryStore other(m_registry->File());
    ASSERT_TRUE(other.WriteDword(kLanguageRegistryKey, kLanguageRegistryValue, 0x0804));
    // The new value may take a moment to be noticed, so the text is awaited. The id is compared
    // only afterwards, when the change is known to have arrived.
    EXPECT_EQ(AfterEdit([&] { return language.Text("WHO"); }, "chinese"), "chinese");
    EXPECT_EQ(language.CurrentLanguageId(), 0x0804);
}

// The table has four slots. Slots 2 and 3 are empty and hold id 0, which gives Lang0000.ini, while
// an index outside 0 to 3 falls back to slot 0 and so to Lang0409.ini.
TEST_F(LanguageTest, FileNamesFollowTheTable)
{
    Language& language = MakeLanguage();
    EXPECT_EQ(language.FileFor(0), m_folder / "Lang0409.ini");
    EXPECT_EQ(language.FileFor(1), m_folder / "Lang0804.ini");
    EXPECT_EQ(language.FileFor(2), m_folder / "Lang0000.ini");
    EXPECT_EQ(language.FileFor(3), m_folder / "Lang0000.ini");
    EXPECT_EQ(language.FileFor(4), m_folder / "Lang0409.ini");
    EXPECT_EQ(language.FileFor(-1), m_folder / "Lang0409.ini");
}

// Folding goes by a fixed list, not by a pattern in the bits: 0x2C09 becomes 0x0409, but 0x3009,
// which ends in the same 09, stays as it is. Likewise 0x0C04 folds and 0x0404 does not.
TEST(FoldSystemLanguageTest, FoldsTheElevenVariants)
{
    struct Row
    {
        uint16_t from;
        uint16_t to;
    };
    constexpr Row kRows[] = {{0x0C04, 0x0804},
                             {0x0809, 0x0409},
                             {0x0C09, 0x0409},
                             {0x1009, 0x0409},
                             {0x1409, 0x0409},
                             {0x1809, 0x0409},
                             {0x1C09, 0x0409},
                             {0x2009, 0x0409},
                             {0x2409, 0x0409},
                             {0x2809, 0x0409},
                             {0x2C09, 0x0409},
                             // no row: unchanged
                             {0x0804, 0x0804},
                             {0x0409, 0x0409},
                             {0x0404, 0x0404},
                             {0x3009, 0x3009},
                             {0x0000, 0x0000}};
    for (const Row& row : kRows) {
        EXPECT_EQ(FoldSystemLanguage(row.from), row.to) << std::hex << row.from;
    }
}

// --- lookups ---

struct LookupCase
{
    const char* name;
    // Only a view, so the text behind it must outlive the test run: a literal or a string at
    // namespace scope.
    std::string_view file; // written as Lang0409.ini
    std::string_view section;
    std::string_view key;
    int index;
    // An owning string, unlike the other fields, because some rows pass the temporary that Repeat
    // returns.
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const LookupCase& c)
{
    return os << c.name;
}

// Appends the piece whole each time, so a character of several bytes is never split. A count of 0
// gives an empty string.
std::string Repeat(std::string_view piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// 300 characters in all. The expected text keeps the first 259, so the last 41, with the Z at the
// end, must be gone.
const std::string kLongAscii = "[TEXT]\nLONG=" + Repeat("a", 299) + "Z\n";
// 300 characters of three bytes each, 900 bytes. The cut must leave 259 characters, which is 777
// bytes; a cut at 259 bytes would fall inside a character.
const std::string kLongChinese = "[TEXT]\nLONG=" + Repeat("键", 300) + "\n";

class LookupTest : public LanguageFixture, public ::testing::WithParamInterface<LookupCase>
{};

// Derives from LanguageFixture, so Lang0409.ini is the only language file in the folder. The
// section picks the method under test, and any name other than TEXT or LIGHT goes to Mode.
TEST_P(LookupTest, FollowsTheLookupRules)
{
    const LookupCase& c = GetParam();
    WriteLanguageFile("Lang0409.ini", c.file);
    Language& language = MakeLanguage();
    if (c.section == "TEXT") {
        EXPECT_EQ(language.Text(c.key, c.index), c.expected);
    } else if (c.section == "LIGHT") {
        EXPECT_EQ(language.Light(c.key, c.index), c.expected);
    } else {
        EXPECT_EQ(language.Mode(c.key, c.index), c.expected);
    }
}

// Index -1 and 4 read Lang0409.ini, as FileFor maps them there. Index 2 asks for Lang0000.ini and
// index 1 for Lang0804.ini; neither exists here, so both give "#Error".
INSTANTIATE_TEST_SUITE_P(
    Table, LookupTest,
    ::testing::Values(LookupCase{"Found", "[TEXT]\nA=Apply\n", "TEXT", "A", 0, "Apply"},
                      LookupCase{"NamesIgnoreCase", "[text]\nmain_caption=Hi\n", "TEXT", "MAIN_CAPTION", 0,
                                 "Hi"},
                      LookupCase{"EmptyValueIsEmpty", "[TEXT]\nA=\n", "TEXT", "A", 0, ""},
                      LookupCase{"MissingKey", "[TEXT]\nA=x\n", "TEXT", "B", 0, "#Error"},
                      LookupCase{"MissingSection", "[LIGHT]\nA=x\n", "TEXT", "A", 0, "#Error"},
                      LookupCase{"KeyOfAnotherSection", "[TEXT]\nSpeed=x\n", "LIGHT", "Speed", 0, "#Error"},
                      LookupCase{"Light", "[LIGHT]\nSpeed=Speed\n", "LIGHT", "Speed", 0, "Speed"},
                      LookupCase{"Mode", "[MODE]\n32=Aurora\n", "MODE", "32", 0, "Aurora"},
                      LookupCase{"QuotesKeepBlanks", "[TEXT]\nP=\" (key: \"\n", "TEXT", "P", 0, " (key: "},
                      LookupCase{"LongTextIsCut", kLongAscii, "TEXT", "LONG", 0, Repeat("a", 259)},
                      LookupCase{"CutCountsCharacters", kLongChinese, "TEXT", "LONG", 0, Repeat("键", 259)},
                      LookupCase{"IndexBelowRangeReadsEnglish", "[TEXT]\nA=x\n", "TEXT", "A", -1, "x"},
                      LookupCase{"IndexAboveRangeReadsEnglish", "[TEXT]\nA=x\n", "TEXT", "A", 4, "x"},
                      LookupCase{"EmptySlotHasNoFile", "[TEXT]\nA=x\n", "TEXT", "A", 2, "#Error"},
                      LookupCase{"MissingFile", "", "TEXT", "A", 1, "#Error"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Edits show whether the language follows its files by change notices or, reached through
// a symbolic link, checks them at every lookup.
class EditTest : public LanguageFixture, public ::testing::WithParamInterface<bool>
{
protected:
    Language& Make() { return MakeLanguage(0x0409, GetParam()); }
    // Asks for index 0 outright, so the answer depends on Lang0409.ini alone and not on the stored
    // language.
    std::string ShownAfterEdit(Language& language, std::string_view expected) const
    {
        return AfterEdit([&] { return language.Text("A", 0); }, expected);
    }
};

INSTANTIATE_TEST_SUITE_P(Watch, EditTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "ThroughLink" : "Followed"; });

// A missing file must not be remembered as missing for good, and a kept copy must not outlive the
// file's removal.
TEST_P(EditTest, AFileThatAppearsLaterIsRead)
{
    Language& language = Make();
    EXPECT_EQ(language.Text("A", 0), "#Error");
    WriteLanguageFile("Lang0409.ini", "[TEXT]\nA=now\n");
    EXPECT_EQ(ShownAfterEdit(language, "now"), "now");
    std::filesystem::remove(m_folder / "Lang0409.ini");
    EXPECT_EQ(ShownAfterEdit(language, "#Error"), "#Error");
}

TEST_P(EditTest, AnEditOfEqualSizeRightAfterALookupShows)
{
    Language& language = Make();
    // Rewrites within one tick of the file clock keep size, inode and (often) both times.
    for (int round = 0; round < 20; ++round) {
        // Both words have five letters, so the file size never changes between rounds.
        const std::string value = round % 2 == 0 ? "first" : "other";
        WriteLanguageFile("Lang0409.ini", "[TEXT]\nA=" + value + "\n");
        ASSERT_EQ(ShownAfterEdit(language, value), value) << "round " << round;
    }
}

// The second write keeps the size and the inode, and the modification time is then set back. What
// still differs is the change time, which the system sets itself and utimensat cannot put back.
TEST_P(EditTest, AnEditThatPutsTheModificationTimeBackShows)
{
    const std::filesystem::path file = m_folder / "Lang0409.ini";
    WriteLanguageFile("Lang0409.ini", "[TEXT]\nA=first\n");
    // An old file, so the kept copy counts as settled.
    const timespec old[2] = {{1'600'000'000, 123456789}, {1'600'000'000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    Language& language = Make();
    ASSERT_EQ(language.Text("A", 0), "first");

    WriteLanguageFile("Lang0409.ini", "[TEXT]\nA=other\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    EXPECT_EQ(ShownAfterEdit(language, "other"), "other");
}

// The rename puts another inode under the name, with the same size as before. Following only the
// old inode would miss this edit.
TEST_P(EditTest, AFileReplacedByRenameShows)
{
    const std::filesystem::path file = m_folder / "Lang0409.ini";
    WriteLanguageFile("Lang0409.ini", "[TEXT]\nA=first\n");
    Language& language = Make();
    ASSERT_EQ(language.Text("A", 0), "first");

    WriteLanguageFile("Lang0409.ini.new", "[TEXT]\nA=other\n");
    std::filesystem::rename(m_folder / "Lang0409.ini.new", file);
    EXPECT_EQ(ShownAfterEdit(language, "other"), "other");
}

TEST_F(LanguageFixture, LookupsOnSeveralThreadsSeeWholeFiles)
{
    const std::string first = "[TEXT]\nA=first\n";
    const std::string second = "[TEXT]\nA=a longer second text\n";
    WriteLanguageFile("Lang0409.ini", first);
    // With the id stored beforehand, the readers need no first choice and compete only over the
    // language file.
    ASSERT_TRUE(m_registry->WriteDword(kLanguageRegistryKey, kLanguageRegistryValue, 0x0409));
    Language& language = MakeLanguage();

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        // The lambda captures locals by reference, so the threads must be joined before the test
        // returns. For the same reason no ASSERT may stand between here and the joins: an early
        // return would destroy running threads and end the program.
        readers.emplace_back([&] {
            while (!stop) {
                const std::string text = language.Text("A");
                // Files are replaced by rename, so every lookup sees one whole file or the other.
                if (text != "first" && text != "a longer second text") {
                    ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const std::filesystem::path next = m_folder / ("next" + std::to_string(i));
        // The file is written completely under a name of its own before the rename puts it in
        // place. Writing Lang0409.ini directly would let a reader see it empty or half written.
        WriteInPlace(next, i % 2 == 0 ? second : first);
        std::filesystem::rename(next, m_folder / "Lang0409.ini");
    }
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong, 0);
    // The last round is 199, an odd number, so the file left in place is the first one.
    EXPECT_EQ(AfterEdit([&] { return language.Text("A"); }, "first"), "first");
}

} // namespace
} // namespace tarvelon::language::testing
