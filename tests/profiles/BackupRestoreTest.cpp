// Backups and restores against the virtual keyboard: what a restore replaces,
// and that a refused or unreadable file replaces nothing.
#include "profiles/BackupRestore.h"

#include "SyncTestSupport.h"
#include "profiles/BackupFile.h"
#include "profiles/KeyboardSync.h"
#include "profiles/StoreCodec.h"

#include <functional>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

namespace fs = std::filesystem;

// Restores backup files over a known starting state and compares three places afterwards: the
// profile store in memory, the store file on disk and the memory of the virtual keyboard. SetUp
// builds that state with a load and a commit, then zeroes the counters the tests check.
// OtherBackup supplies a file that differs from the state, so a restore that did nothing would
// show. Refused files take the parameterised path: damage the bytes, take a snapshot, restore,
// then compare against the snapshot. Saving the store file and uploading can fail separately from
// the restore, so their results are checked separately.
class BackupRestoreTest : public KeyboardRig
{
protected:
    // The load has to come before the commit because it creates the store file, and a commit
    // without one does not count as committed.
    void SetUp() override
    {
        KeyboardRig::SetUp();
        // The user's current state: a store file, a store, the keyboard in step.
        ASSERT_EQ(LoadFromKeyboard(Services(), false), 1);
        keys::KeyRecord remap{keys::KEY_REMAP, 0, 0x030, 0, 0};
        m_profile.SetRecord(0, 0x1E, remap);
        macros::MacroRecord macro;
        macros::SetMacroName(macro, u"current");
        macro.id = 1;
        m_profile.Macros().push_back(macro);
        ASSERT_TRUE(Commit(Services()).Committed());
        // Clears what the load and the commit left behind, so later expectations such as one
        // redraw or no memory writes count the restore alone.
        m_prompt.Clear();
        m_redraws = m_applyCleared = 0;
        m_keyboard.Model().ClearLog();
        m_port.writes = 0;
    }

    // A backup with other assignments on all three slots and two macros.
    std::vector<uint8_t> OtherBackup()
    {
        ProfileStore other;
        // Records 0x10, 0x11 and 0x12 get the media assignment in slots 0, 1 and 2, so slots
        // written in the wrong order would show in the key maps.
        for (std::size_t slot = 0; slot < 3; ++slot) {
            other.SetRecord(slot, 0x10 + slot, keys::KeyRecord{keys::KEY_MEDIA, 0, 6, 0, 0});
        }
        AssignProgram(other, 1, 0x20, u"/usr/bin/true");
        for (uint16_t id : {1, 2}) {
            macros::MacroRecord macro;
            macros::SetMacroName(macro, id == 1 ? u"one" : u"two");
            macro.id = id;
            macro.actionCount = 1;
            // The fields are delay, key and direction: 20 ms, key 0x01E, pressed.
            macro.actions[0] = {20, 0x01E, macros::kPress};
            other.Macros().push_back(macro);
        }
        return *SerializeStore(other);
    }

    struct Snapshot
    {
        // A clone, because the restore under test works on m_profile itself.
        ProfileStore store;
        std::vector<uint8_t> storeFile;
        std::vector<std::vector<uint8_t>> keyMaps;
        std::vector<uint8_t> macroArea;
    };
    Snapshot Take()
    {
        return {m_profile.Clone(),
                ReadBytes(m_paths.StoreFile()),
                {KeyboardKeyMap(0), KeyboardKeyMap(1), KeyboardKeyMap(2)},
                KeyboardMacros()};
    }
    // Comparing contents would miss a write of identical bytes, so the number of keyboard writes
    // is checked too. The Apply count must still be the 0 from SetUp, since a refused restore
    // settles no edits.
    void ExpectUnchanged(const Snapshot& before)
    {
        EXPECT_TRUE(m_profile == before.store) << "the profile store";
        EXPECT_EQ(ReadBytes(m_paths.StoreFile()), before.storeFile) << "the store file";
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(KeyboardKeyMap(slot), before.keyMaps[slot]) << "key map " << slot;
        }
        EXPECT_EQ(KeyboardMacros(), before.macroArea);
        EXPECT_EQ(MemoryWrites(), 0u) << "nothing was written to the keyboard";
        EXPECT_EQ(m_applyCleared, 0);
    }
};

TEST_F(BackupRestoreTest, RestoreReplacesStoreStoreFileAndAllThreeSlots)
{
    const fs::path backup = FileIn("other.fwc");
    WriteBytes(backup, OtherBackup());
    const RestoreResult result = Restore(Services(), backup);
    EXPECT_TRUE(result.restored);
    EXPECT_TRUE(result.storeFileSaved);
    EXPECT_EQ(result.upload, UploadOutcome::Done);
    EXPECT_TRUE(m_prompt.ShownTexts().empty());
    EXPECT_EQ(m_redraws, 1);
    EXPECT_EQ(m_applyCleared, 1);

    EXPECT_EQ(ReadBytes(m_paths.StoreFile()), ReadBytes(backup));
    ASSERT_EQ(m_profile.Macros().size(), 2u);
    // Strings are indexed like records, with the slots in a row: slot 1, record 0x20 is 512 + 32 =
    // 544.
    EXPECT_TRUE(m_profile.String(512 + 0x20).text == u"/usr/bin/true");
    for (std::size_t slot = 0; slot < 3; ++slot) {
        // Encodes the restored records directly, as a yardstick for what the upload wrote. Slot 2,
        // for example, starts at record 1024. The ids passed are those of the two macros in the
        // backup.
        const auto expected = keys::EncodeKeyMap(
            std::span<const keys::KeyRecord, 512>(m_profile.Image()->records.data() + slot * 512, 512),
            m_defaultMap, std::vector<uint16_t>{1, 2});
        EXPECT_EQ(KeyboardKeyMap(static_cast<int>(slot)),
                  std::vector<uint8_t>(expected.begin(), expected.end()));
    }
    const auto area = KeyboardMacros();
    EXPECT_EQ(area[4], 2) << "two macros on the keyboard";
}

struct RefusedCase
{
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage; // null: no file at all
    // True where a message naming the file comes before the general import prompt; the other rows
    // expect that prompt alone.
    bool formatMessage;
};

// The offsets follow the store layout: a 64-byte header, then 16-byte records. The string row
// changes byte 64 + 544 * 16 + 4 = 8772, inside the record where OtherBackup assigned a program
// (slot 1, record 0x20).
const RefusedCase kRefusedCases[] = {
    {"missing file", nullptr, false},
    {"shorter than a store", [](auto& b) { b.resize(1000); }, false},
    {"checksum off by one", [](auto& b) { b[31] = static_cast<uint8_t>(b[31] + 1); }, true},
    {"claims 101 macros", [](auto& b) { b[14] = 101; }, true},
    // The header passes, but the file holds less than it promises.
    {"cut inside the macros", [](auto& b) { b.resize(32832 + 16512 + 3); }, false},
    // The header passes, but a program record points past the string area.
    {"string outside its area", [](auto& b) { b[64 + (512 + 0x20) * 16 + 4] = 0xF0; }, false},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails,
// instead of its raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedRestore : public BackupRestoreTest, public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(RefusedRestore, ChangesNothing)
{
    const fs::path backup = FileIn("refused.fwc");
    // An empty std::function tests false, so the missing-file row writes nothing and the path
    // stays absent.
    if (GetParam().damage) {
        auto bytes = OtherBackup();
        GetParam().damage(bytes);
        WriteBytes(backup, bytes);
    }
    const Snapshot before = Take();

    const RestoreResult result = Restore(Services(), backup);
    EXPECT_FALSE(result.restored);
    // The lists are compared whole, so an extra message or a different order fails the case.
    std::vector<std::string> expected;
    if (GetParam().formatMessage) {
        expected.push_back("Not a profile file: " + backup.string());
    }
    expected.push_back("MAIN_PROMPT_INPORT");
    EXPECT_EQ(m_prompt.ShownTexts(), expected);
    ExpectUnchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRestore, ::testing::ValuesIn(kRefusedCases), CaseName<RefusedCase>);

TEST_F(BackupRestoreTest, RestoreWithTheKeyboardUnpluggedStillReplacesStoreAndStoreFile)
{
    const fs::path backup = FileIn("other.fwc");
    WriteBytes(backup, OtherBackup());
    m_keyboard.Cable().Unplug();
    m_link.ForgetActiveProfile();

    const RestoreResult result = Restore(Services(), backup);
    EXPECT_TRUE(result.restored);
    EXPECT_TRUE(result.storeFileSaved);
    // The failed upload is reported here and does not undo the restore of the store and its file.
    EXPECT_EQ(result.upload, UploadOutcome::NotReached);
    EXPECT_EQ(ReadBytes(m_paths.StoreFile()), ReadBytes(backup));
    EXPECT_EQ(m_profile.Macros().size(), 2u);
    EXPECT_EQ(m_applyCleared, 1) << "no unapplied edits are left after a restore";
}

TEST_F(BackupRestoreTest, RestoreBeforeAnyStoreFileExistsCreatesNone)
{
    // Without a store file the restore still replaces the store in memory and uploads it, but
    // reports the file as not saved.
    fs::remove(m_paths.StoreFile());
    const fs::path backup = FileIn("other.fwc");
    WriteBytes(backup, OtherBackup());
    const RestoreResult result = Restore(Services(), backup);
    EXPECT_TRUE(result.restored);
    EXPECT_FALSE(result.storeFileSaved);
    EXPECT_FALSE(fs::exists(m_paths.StoreFile()));
    EXPECT_EQ(result.upload, UploadOutcome::Done);
}

TEST_F(BackupRestoreTest, BackupWritesTheStoreAndRestoresItUnchanged)
{
    const fs::path backup = FileIn("mine.fwc");
    ASSERT_EQ(Backup(Services(), backup), 1);
    EXPECT_EQ(ReadBytes(backup), *SerializeStore(m_profile));
    EXPECT_EQ(CheckBackupFile(backup).result, BACKUP_VALID);
    // The folder does not exist, and the backup reports that with 0 instead of creating it.
    EXPECT_EQ(Backup(Services(), FileIn("no/such/folder/x.fwc")), 0);

    const ProfileStore before = m_profile.Clone();
    // Emptied first, so the equality below can come only from the file.
    m_profile.CreateEmpty();
    EXPECT_TRUE(Restore(Services(), backup).restored);
    EXPECT_TRUE(m_profile == before);
}

TEST_F(BackupRestoreTest, EmptyBackupIs32832BytesAndRestoresWithoutComplaint)
{
    m_profile.CreateEmpty();
    const fs::path backup = FileIn("empty.fwc");
    ASSERT_EQ(Backup(Services(), backup), 1);
    // 32832 bytes are the 64-byte header and 2048 records of 16 bytes, with no macros behind them.
    EXPECT_EQ(fs::file_size(backup), 32832u);
    EXPECT_TRUE(Restore(Services(), backup).restored);
    EXPECT_TRUE(m_prompt.ShownTexts().empty());
}

} // namespace
} // namespace tarvelon::profiles::test
