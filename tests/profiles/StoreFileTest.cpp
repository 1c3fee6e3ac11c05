// Loading and saving store files: round trips, files that lie about their
// content, and saves that fail or are cut off at any point.
#include "profiles/StoreFile.h"

#include "ChildProcess.h"
#include "LittleEndian.h"
#include "StoreTestSupport.h"
#include "profiles/StoreCodec.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

namespace fs = std::filesystem;

class StoreFileTest : public TempFolderTest
{};

// A saved store compared with a loaded one: the save gives program and text
// records their string offsets, so compare with the store after its save.
TEST_F(StoreFileTest, RandomStoresSurviveSaveAndLoad)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 12; ++round) {
        ProfileStore original = RandomStore(random, round == 0 ? 100 : 6, round == 0 ? 5 : 2000);
        const fs::path file = FileIn("store-" + std::to_string(round));
        // The save comes before the comparison on purpose, as it changes the store in memory as
        // well as writing the file.
        ASSERT_EQ(SaveStoreFile(file, original), 1);
        ProfileStore loaded;
        ASSERT_EQ(LoadStoreFile(file, loaded), 1) << round;
        EXPECT_TRUE(loaded == original) << "round " << round;
        // And a second save of the loaded store writes the same bytes.
        const fs::path again = FileIn("again-" + std::to_string(round));
        ASSERT_EQ(SaveStoreFile(again, loaded), 1);
        // Equal bytes also cover what the comparison of stores might overlook, as a value lost
        // while loading would change the second file.
        EXPECT_EQ(ReadBytes(again), ReadBytes(file));
    }
}

TEST_F(StoreFileTest, SaveRewritesTheHeaderInMemory)
{
    ProfileStore store;
    // Four characters and a terminator make five 16-bit units, which gives the string area length
    // of 10 bytes expected below.
    AssignProgram(store, 0, 1, u"abcd");
    store.Macros().resize(2);
    // Spoils the checksum in memory, so the test fails if the save writes the old value instead of
    // computing it again.
    store.Image()->header.checksum ^= 0x5A;
    ASSERT_EQ(SaveStoreFile(FileIn("s"), store), 1);
    EXPECT_EQ(store.Image()->header.macroCount, 2);
    EXPECT_EQ(store.Image()->header.stringAreaLength, 10u);
    EXPECT_EQ(store.Image()->header.checksum, HeaderChecksum(store.Image()->header));
}

TEST_F(StoreFileTest, LongerFileLoadsAndItsTailIsIgnored)
{
    std::mt19937 random(7);
    ProfileStore original = RandomStore(random, 2);
    const fs::path file = FileIn("long");
    ASSERT_EQ(SaveStoreFile(file, original), 1);
    auto bytes = ReadBytes(file);
    // The header gives the number of macros and the length of the string area, so the reader knows
    // where the content ends without using the file size.
    bytes.insert(bytes.end(), 1000, 0xEE);
    WriteBytes(file, bytes);
    ProfileStore loaded;
    ASSERT_EQ(LoadStoreFile(file, loaded), 1);
    EXPECT_TRUE(loaded == original);
}

// Each case damages a valid file in one way that its header does not reveal
// (or that a trusting reader would follow out of bounds).
struct DamageCase
{
    const char* name;
    // Works on the file's bytes in place and may also shorten them.
    std::function<void(std::vector<uint8_t>&)> damage;
};

using testing::PutU16;
using testing::PutU32;

// The fixture file: two macros, program records at (0,10) -> offset 0 and
// (1,20) -> offset 12 ("first" and "second"), string area 26 bytes.
constexpr std::size_t kProgramA = 64 + 10 * 16;
// The file starts with a 64-byte header, followed by 16-byte records in blocks of 512. Record 20
// of block 1 is therefore record 532 and starts at 64 + 532 * 16 = 8576.
constexpr std::size_t kProgramB = 64 + (512 + 20) * 16;
// The header and four blocks of records take 64 + 4 * 512 * 16 = 32832 bytes. Each macro takes
// 16512 more, so with two macros the strings begin at 65856.
constexpr std::size_t kAreaStart = 32832 + 2 * 16512;
// "first" takes 12 bytes with its terminator and "second" takes 14, which makes 26 and a file of
// 65882 bytes.
constexpr std::size_t kFullLength = kAreaStart + 26;

// Header offset 14 holds the macro count and 16 the string area length; a record's string offset
// is 4 bytes into it. A length of 0xFFFFFFF0 added to 65856 in 32 bits would wrap to 65840, inside
// the file. Offset 26 is the first one past the area. If both records use offset 12, their strings
// need 2 * 14 = 28 bytes, more than the 26 declared.
const DamageCase kDamageCases[] = {
    {"shorter than the image", [](auto& b) { b.resize(32831); }},
    {"one byte short of its header", [](auto& b) { b.resize(kFullLength - 1); }},
    {"macro records cut off", [](auto& b) { b.resize(32832 + 16512 + 100); }},
    {"claims 101 macros", [](auto& b) { PutU16(b, 14, 101); }},
    {"claims 65535 macros", [](auto& b) { PutU16(b, 14, 0xFFFF); }},
    {"string area longer than the file", [](auto& b) { PutU32(b, 16, 0xFFFFFFF0u); }},
    {"string offset past the area", [](auto& b) { PutU32(b, kProgramB + 4, 26); }},
    {"string offset far outside", [](auto& b) { PutU32(b, kProgramA + 4, 0x80000000u); }},
    {"last string lacks its terminator", [](auto& b) { PutU16(b, kFullLength - 2, u'!'); }},
    {"area shrunk below the last terminator",
     [](auto& b) {
         // The length in the header and the file shrink together by two bytes, so the sizes still
         // agree and the missing terminator is the one thing left to notice.
         PutU32(b, 16, 24);
         b.resize(kFullLength - 2);
     }},
    {"two records share the longer string", [](auto& b) { PutU32(b, kProgramA + 4, 12); }},
    {"macro claims 2001 actions", [](auto& b) { PutU16(b, 32832 + 16512 + 508, 2001); }},
};

void PrintTo(const DamageCase& row, std::ostream* out)
{
    *out << row.name;
}

// TempFolderTest is already a GoogleTest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class DamagedStoreFile : public TempFolderTest, public ::testing::WithParamInterface<DamageCase>
{};

TEST_P(DamagedStoreFile, LoadsAsZeroAndLeavesAnEmptyStore)
{
    // This store has to match the offsets worked out above: "first" is assigned before "second" so
    // that they get string offsets 0 and 12.
    ProfileStore source;
    AssignProgram(source, 0, 10, u"first");
    AssignProgram(source, 1, 20, u"second");
    source.Macros().resize(2);
    source.Macros()[0].id = 1;
    source.Macros()[1].id = 2;
    const fs::path file = FileIn("damaged");
    ASSERT_EQ(SaveStoreFile(file, source), 1);
    auto bytes = ReadBytes(file);
    // Guards the constants. If the layout changes, the test stops here instead of damaging the
    // wrong bytes and passing for another reason.
    ASSERT_EQ(bytes.size(), kFullLength);
    GetParam().damage(bytes);
    WriteBytes(file, bytes);

    std::mt19937 random(99);
    // The target is filled beforehand, so that anything a failed load leaves behind shows up in
    // the comparison with an empty store.
    ProfileStore target = RandomStore(random, 3);
    EXPECT_EQ(LoadStoreFile(file, target), 0);
    EXPECT_TRUE(target == ProfileStore{}) << "the store must be empty, not half loaded";
    EXPECT_EQ(target.StringTotal(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreFile, ::testing::ValuesIn(kDamageCases), CaseName<DamageCase>);

TEST_F(StoreFileTest, MissingFileLoadsAsZero)
{
    ProfileStore store;
    // Gives the store some content first, because a failed load has to clear it and not just leave
    // it alone.
    AssignProgram(store, 0, 0, u"kept?");
    EXPECT_EQ(LoadStoreFile(FileIn("nothing-here"), store), 0);
    EXPECT_TRUE(store == ProfileStore{});
}

// Fails one step of the write; everything else goes to the real calls.
class FailingIo : public platform::FileIo
{
public:
    enum class Step { Write, Sync, Rename };
    // The byte budget matters for Step::Write alone; the other steps pass every write on to the
    // real call.
    FailingIo(Step step, std::size_t bytesBeforeFailure, int error)
        : m_step(step), m_budget(bytesBeforeFailure), m_error(error)
    {}
    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        // A write that just fits the budget still succeeds, and the failure comes with the next
        // one. With a budget of 17, a larger first write stores 17 bytes and returns 17, so the
        // save must handle a short write by trying the rest, which then fails with the chosen
        // error.
        if (m_step == Step::Write && size > m_budget) {
            if (m_budget > 0) {
                const ssize_t n = platform::FileIo::Write(fd, data, m_budget);
                m_budget = 0;
                return n; // a short write; the next call fails
            }
            errno = m_error;
            return -1;
        }
        // Cannot drop below zero: for Step::Write a size above the budget has already returned,
        // and for the other steps nothing is taken off.
        m_budget -= m_step == Step::Write ? size : 0;
        return platform::FileIo::Write(fd, data, size);
    }
    int Sync(int fd) override
    {
        if (m_step == Step::Sync) {
            errno = m_error;
            return -1;
        }
        return platform::FileIo::Sync(fd);
    }
    int Rename(const fs::path& from, const fs::path& to) override
    {
        // Fails after the data has been written and flushed, so the save is left with a complete
        // temporary file that it must remove itself.
        if (m_step == Step::Rename) {
            errno = m_error;
            return -1;
        }
        return platform::FileIo::Rename(from, to);
    }

private:
    Step m_step;
    std::size_t m_budget;
    int m_error;
};

struct FailureCase
{
    const char* name;
    FailingIo::Step step;
    std::size_t bytesBeforeFailure;
    int error;
};

// The new store has three macros, so byte 17 lies in the header and byte 40000 in the first macro,
// which covers 32832 to 49343. The fourth limit, 82379, is 11 bytes into the strings. EXDEV is
// what rename reports when source and target are on different file systems.
const FailureCase kFailureCases[] = {
    {"disk full at once", FailingIo::Step::Write, 0, ENOSPC},
    {"disk full inside the header", FailingIo::Step::Write, 17, ENOSPC},
    {"disk full inside the macros", FailingIo::Step::Write, 40000, ENOSPC},
    {"io error at the last byte", FailingIo::Step::Write, 32832 + 16512 * 3 + 11, EIO},
    {"flush fails", FailingIo::Step::Sync, 0, EIO},
    {"rename fails", FailingIo::Step::Rename, 0, EXDEV},
};

void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class FailingSave : public TempFolderTest, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(FailingSave, KeepsTheOldFileAndTheStore)
{
    std::mt19937 random(5);
    ProfileStore oldStore = RandomStore(random, 2);
    const fs::path file = FileIn("$Profile0");
    ASSERT_EQ(SaveStoreFile(file, oldStore), 1);
    const auto oldBytes = ReadBytes(file);

    // The new store differs from the old one in its macros and strings, so a file that was partly
    // replaced could not pass for the old one.
    ProfileStore newStore = RandomStore(random, 0);
    newStore.Macros().resize(3);
    AssignProgram(newStore, 3, 0, u"twelve chars");
    // The copy is taken before the save, because a save that works updates the header and string
    // offsets in memory. A failed one has to leave them as they were.
    const ProfileStore before = newStore.Clone();
    FailingIo io(GetParam().step, GetParam().bytesBeforeFailure, GetParam().error);
    EXPECT_EQ(SaveStoreFile(file, newStore, io), 0);
    EXPECT_EQ(ReadBytes(file), oldBytes);
    EXPECT_TRUE(newStore == before) << "a failed save changes nothing in memory";
    std::size_t entries = 0;
    // Counts what is in the folder, where the store file should be alone. The loop variable is
    // needed just to step through the entries, hence the attribute.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingSave, ::testing::ValuesIn(kFailureCases), CaseName<FailureCase>);

// Stops the whole process, as a crash or a pulled plug would, once `limit`
// bytes are written, or at the flush, or just before or after the rename.
class DyingIo : public platform::FileIo
{
public:
    enum class Moment { AfterBytes, AtSync, BeforeRename, AfterRename };
    DyingIo(Moment moment, std::size_t limit) : m_moment(moment), m_left(limit) {}
    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        // Reaching the limit exactly is enough to die, unlike in FailingIo. With a limit of 0 the
        // first write stores nothing and the process ends at once.
        if (m_moment == Moment::AfterBytes && size >= m_left) {
            platform::FileIo::Write(fd, data, m_left);
            // SIGKILL cannot be caught, so no destructor or error path runs and the save gets no
            // chance to tidy up.
            raise(SIGKILL);
        }
        // The size is smaller than what is left at this point, or the process would be gone, so
        // the subtraction cannot wrap.
        m_left -= m_moment == Moment::AfterBytes ? size : 0;
        return platform::FileIo::Write(fd, data, size);
    }
    int Sync(int fd) override
    {
        if (m_moment == Moment::AtSync) {
            raise(SIGKILL);
        }
        return platform::FileIo::Sync(fd);
    }
    int Rename(const fs::path& from, const fs::path& to) override
    {
        if (m_moment == Moment::BeforeRename) {
            raise(SIGKILL);
        }
        // The result is kept so that the process can be killed after the real rename, when the new
        // file is already in place.
        const int rc = platform::FileIo::Rename(from, to);
        if (m_moment == Moment::AfterRename) {
            raise(SIGKILL);
        }
        return rc;
    }

private:
    Moment m_moment;
    std::size_t m_left;
};

TEST_F(StoreFileTest, SaveKilledAtAnyPointLeavesTheOldOrTheNewFile)
{
    std::mt19937 random(11);
    ProfileStore oldStore = RandomStore(random, 1);
    ProfileStore newStore = RandomStore(random, 0);
    newStore.Macros().resize(4);
    AssignProgram(newStore, 0, 3, u"new program");
    const fs::path file = FileIn("$Profile0");
    ASSERT_EQ(SaveStoreFile(file, oldStore), 1);
    const auto oldBytes = ReadBytes(file);
    // Serialised in advance as the expected content for the one case in which the rename has
    // happened.
    const auto newBytes = *SerializeStore(newStore);

    struct Kill
    {
        DyingIo::Moment moment;
        std::size_t limit;
        // True only for the kill after the rename, as the rename is the step that makes the new
        // content visible under the file's name.
        bool expectNew;
    };
    const Kill kills[] = {
        {DyingIo::Moment::AfterBytes, 0, false},
        {DyingIo::Moment::AfterBytes, 1, false},
        {DyingIo::Moment::AfterBytes, 32, false},
        {DyingIo::Moment::AfterBytes, 32832, false},
        {DyingIo::Moment::AfterBytes, 50000, false},
        {DyingIo::Moment::AfterBytes, newBytes.size() - 1, false},
        {DyingIo::Moment::AtSync, 0, false},
        {DyingIo::Moment::BeforeRename, 0, false},
        {DyingIo::Moment::AfterRename, 0, true},
    };
    for (const Kill& kill : kills) {
        // Puts the old file back before each kill. This save must also work in a folder where an
        // earlier killed save may have left its temporary file.
        ASSERT_EQ(SaveStoreFile(file, oldStore), 1);
        // The save runs in a forked child because the kill ends the whole process. The parent then
        // looks at the file the child left behind.
        tarvelon::testing::ChildProcess child = tarvelon::testing::ChildProcess::Fork([&] {
            DyingIo io(kill.moment, kill.limit);
            ProfileStore copy = newStore.Clone();
            SaveStoreFile(file, copy, io);
            return 0; // not reached: the writer kills the process
        });
        ASSERT_TRUE(child.Running());
        // Shows that the child died at the planned moment. If the save had run to its end, the
        // child would have returned 0 without a signal and the check of the file would prove
        // little.
        ASSERT_EQ(child.Wait().signal, SIGKILL);
        const auto bytes = ReadBytes(file);
        EXPECT_EQ(bytes, kill.expectNew ? newBytes : oldBytes)
            << "moment " << static_cast<int>(kill.moment) << " limit " << kill.limit;
        // Besides matching byte for byte, the file that is left has to be accepted by the reader.
        ProfileStore loaded;
        EXPECT_EQ(LoadStoreFile(file, loaded), 1);
    }
}

TEST_F(StoreFileTest, SaveThroughASymlinkReplacesTheFileItNames)
{
    const fs::path real = FileIn("real");
    const fs::path link = FileIn("link");
    ASSERT_EQ(CreateEmptyStoreFile(real), 1);
    fs::create_symlink(real, link);
    ProfileStore store;
    AssignProgram(store, 0, 0, u"via link");
    // Renaming a temporary file onto the link's own path would replace the link with a plain file,
    // so the save has to find the file behind it first.
    ASSERT_EQ(SaveStoreFile(link, store), 1);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    // The eight characters of "via link" and a terminator take 18 bytes after the 32832 of a store
    // without macros.
    EXPECT_EQ(ReadBytes(real).size(), 32832u + 18u);
}

TEST_F(StoreFileTest, SaveKeepsThePermissionsOfTheFileItReplaces)
{
    const fs::path file = FileIn("private");
    ASSERT_EQ(CreateEmptyStoreFile(file), 1);
    // Sets permissions narrower than a new file usually gets, so a save that swaps in a new file
    // without copying them would be noticed.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ProfileStore store;
    ASSERT_EQ(SaveStoreFile(file, store), 1);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StoreFileTest, SaveIntoAMissingFolderFails)
{
    ProfileStore store;
    // Neither call may create the missing folders; both report failure with 0.
    EXPECT_EQ(SaveStoreFile(FileIn("no/such/folder/file"), store), 0);
    EXPECT_EQ(CreateEmptyStoreFile(FileIn("no/such/folder/file")), 0);
}

class SharedStoresTest : public TempFolderTest
{
protected:
    ProfileStore m_profile;
    ProfileStore m_applied;
    std::recursive_mutex m_working;
    std::recursive_mutex m_appliedLock;
    // Declared last because members are initialised in order and this one is built from the four
    // above. The tests change m_profile directly and expect the functions that take m_stores to
    // see it.
    StoreSet m_stores{m_profile, m_applied, m_working, m_appliedLock};
};

TEST_F(SharedStoresTest, SaveToStoreFileWritesOnlyAnExistingFile)
{
    const UserPaths paths = UserPaths::Under(Folder(), Folder() / "program");
    // The first call finds no store file and must not create one, though the user folder exists
    // afterwards.
    EXPECT_EQ(SaveToStoreFile(m_stores, paths, true), 0);
    EXPECT_FALSE(fs::exists(paths.StoreFile()));
    EXPECT_TRUE(fs::is_directory(paths.userFolder)) << "the store file path provisions the folder";

    ASSERT_EQ(CreateEmptyStoreFile(paths.StoreFile()), 1);
    AssignProgram(m_profile, 0, 0, u"x");
    EXPECT_EQ(SaveToStoreFile(m_stores, paths, true), 1);
    // One character and its terminator add 4 bytes to the 32832 of the image.
    EXPECT_EQ(ReadBytes(paths.StoreFile()).size(), 32832u + 4u);
}

TEST_F(SharedStoresTest, RecordsAreReadAndWrittenInsideTheTableOnly)
{
    keys::KeyRecord record;
    record.type = keys::KEY_REMAP;
    // The value is not zero, so the record differs from an empty one. Otherwise a read outside the
    // table that returned an empty record would look equal to it.
    record.value = 0x1E;
    struct Position
    {
        int slot;
        int index;
        bool inside;
    };
    // The table has four blocks of 512 records, so 3/511 is the last position inside. The refused
    // positions lie one step past each end of both indexes.
    const Position positions[] = {{0, 0, true},    {3, 511, true}, {2, 259, true}, {4, 0, false},
                                  {0, 512, false}, {-1, 0, false}, {0, -1, false}};
    for (const Position& at : positions) {
        EXPECT_EQ(WriteRecord(m_stores, at.slot, at.index, record), at.inside) << at.slot << "/" << at.index;
        EXPECT_EQ(ReadRecord(m_stores, at.slot, at.index) == record, at.inside);
    }
    // Looks into the store itself, so a write and a read that used the same wrong position could
    // not hide each other.
    EXPECT_EQ(m_profile.Record(2, 259), record);
}

TEST_F(SharedStoresTest, DiscardingEditsReloadsTheStoreFile)
{
    const UserPaths paths = UserPaths::Under(Folder(), Folder() / "program");
    EXPECT_EQ(ReloadStoreFile(m_stores, paths), 0) << "no store file yet";
    EXPECT_TRUE(m_profile == ProfileStore{});

    std::mt19937 random(17);
    ProfileStore saved = RandomStore(random, 3);
    ASSERT_EQ(SaveStoreFile(paths.StoreFile(), saved), 1);
    m_profile = saved.Clone();
    m_profile.SetRecord(0, 1, keys::KeyRecord{keys::KEY_DISABLED, 0, 0, 0, 0});
    // One record is changed and the macros are dropped, so the reload has to bring back both kinds
    // of content from the file.
    m_profile.Macros().clear();
    EXPECT_EQ(ReloadStoreFile(m_stores, paths), 1);
    EXPECT_TRUE(m_profile == saved);
}

TEST_F(StoreFileTest, FirstRunCopiesTheTemplateIntoANewFolderOnly)
{
    const fs::path program = FileIn("program");
    fs::create_directories(program / "Skins");
    // Has both kinds of line ending and bytes above 0x7F, so a copy that treated the file as text
    // and converted it would be noticed.
    const std::vector<uint8_t> lightTemplate = {'[', 'M',  'O',  'D', 'E', 'N',  'A',  'M',  'E',
                                                ']', '\r', '\n', '0', '=', 0xE2, 0x98, 0x85, '\n'};
    WriteBytes(program / "Skins" / "UserDengColor_3.userd", lightTemplate);
    // The data folder does not exist yet, and that is what makes the next call a first run.
    const UserPaths paths = UserPaths::Under(FileIn("data"), program);

    FirstRunInitialisation(paths);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(ReadBytes(paths.UserLightFile(slot)), lightTemplate) << slot;
    }
    EXPECT_FALSE(fs::exists(paths.UserLightFile(3)));

    // An existing folder is never refilled, even with files missing.
    fs::remove(paths.UserLightFile(1));
    WriteBytes(paths.UserLightFile(0), {'x'});
    // The folder exists by now, so this call must neither bring back the removed file nor
    // overwrite the changed one.
    FirstRunInitialisation(paths);
    EXPECT_FALSE(fs::exists(paths.UserLightFile(1)));
    EXPECT_EQ(ReadBytes(paths.UserLightFile(0)), std::vector<uint8_t>{'x'});
}

TEST_F(StoreFileTest, FirstRunWithoutTemplateLeavesEmptyFiles)
{
    // The program folder does not exist, so there is no template to copy. The three light files
    // still have to be created, with no content.
    const UserPaths paths = UserPaths::Under(FileIn("data"), FileIn("no-program"));
    FirstRunInitialisation(paths);
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_TRUE(fs::exists(paths.UserLightFile(slot)));
        EXPECT_EQ(fs::file_size(paths.UserLightFile(slot)), 0u);
    }
}

} // namespace
} // namespace tarvelon::profiles::test
