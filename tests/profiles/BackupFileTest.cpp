// The backup check: each file below fails exactly one check (or none).
#include "profiles/BackupFile.h"

#include "SyncTestSupport.h"
#include "profiles/StoreCodec.h"

#include <cstring>
#include <functional>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

namespace fs = std::filesystem;

// Stores the low byte first, whatever the host's byte order: 0x4644 becomes 44 46. The caller
// makes sure that both bytes exist.
void SetU16(std::vector<uint8_t>& bytes, std::size_t at, uint16_t value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = value >> 8;
}

// The low half goes first as well, so the four bytes are little-endian as a whole.
void SetU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    SetU16(bytes, at, value & 0xFFFF);
    SetU16(bytes, at + 2, value >> 16);
}

// Byte 31 holds the low eight bits of the sum of bytes 0 to 30. Without a new checksum, an edited
// header could be refused for its checksum and not for the field under test. Needs at least 32
// bytes.
void Reseal(std::vector<uint8_t>& bytes)
{
    unsigned sum = 0;
    for (int i = 0; i < 31; ++i) {
        sum += bytes[i];
    }
    bytes[31] = sum & 0xFF;
}

struct CheckCase
{
    const char* name;
    // Changes a valid 32832-byte file (and reseals its checksum afterwards
    // unless `keepChecksum`); or makes the path something else when `special`.
    std::function<void(std::vector<uint8_t>&)> edit;
    // The result that CheckBackupFile and ValidateBackupFile must both give; headerMessage is true
    // when the header is what fails, which is also when the user sees a message box.
    int expected;
    bool headerMessage;
    bool keepChecksum = false;
};

const CheckCase kCheckCases[] = {
    {"valid", [](auto&) {}, BACKUP_VALID, false},
    {"flag one is accepted", [](auto& b) { b[30] = 1; }, BACKUP_VALID, false},
    {"longer than the header says", [](auto& b) { b.resize(b.size() + 999, 0x11); }, BACKUP_VALID, false},
    {"one byte too short", [](auto& b) { b.resize(32831); }, BACKUP_INVALID, false},
    {"empty", [](auto& b) { b.clear(); }, BACKUP_INVALID, false},
    {"wrong magic", [](auto& b) { SetU16(b, 0, 0x4644); }, BACKUP_INVALID, true},
    {"header length 31", [](auto& b) { SetU16(b, 2, 31); }, BACKUP_INVALID, true},
    {"major version 2", [](auto& b) { SetU16(b, 4, 2); }, BACKUP_INVALID, true},
    {"minor version 0", [](auto& b) { SetU16(b, 6, 0); }, BACKUP_INVALID, true},
    {"total below 32832",
     [](auto& b) {
         // Consistent modulo 2^32, so only the lower bound catches it.
         SetU32(b, 8, 100);
         // The unsigned subtraction wraps to 4294934564, and adding 32832 to that wraps back to
         // the 100 stored as the total.
         SetU32(b, 16, 100u - 32832u);
     },
     BACKUP_INVALID, true},
    {"2047 records", [](auto& b) { SetU16(b, 12, 2047); }, BACKUP_INVALID, true},
    {"101 macros",
     [](auto& b) {
         // The total is set to 32832 + 101 * 16512 = 1700544, which agrees with the count, so the
         // limit on the count has to refuse the file and not a wrong sum.
         SetU16(b, 14, 101);
         SetU32(b, 8, 32832 + 101 * 16512);
     },
     BACKUP_INVALID, true},
    {"flag 2", [](auto& b) { b[30] = 2; }, BACKUP_INVALID, true},
    {"total length inconsistent", [](auto& b) { SetU32(b, 8, 32834); }, BACKUP_INVALID, true},
    {"checksum off by one", [](auto& b) { b[31] = static_cast<uint8_t>(b[31] + 1); }, BACKUP_INVALID, true,
     true},
};

void PrintTo(const CheckCase& row, std::ostream* out)
{
    *out << row.name;
}

class BackupCheckTest : public TempFolderTest, public ::testing::WithParamInterface<CheckCase>
{};

// Starts from the serialized default store, applies the row's edit, renews the checksum and writes
// the file. The same file then goes through the silent check and through the one that talks to the
// user, and both must agree.
TEST_P(BackupCheckTest, GivesTheResultOfTheFirstFailingCheck)
{
    auto bytes = *SerializeStore(ProfileStore{});
    GetParam().edit(bytes);
    // The empty row has no byte 31 to write, hence the size test; keepChecksum protects the row
    // whose fault is the checksum itself.
    if (bytes.size() >= 32 && !GetParam().keepChecksum) {
        Reseal(bytes);
    }
    const fs::path file = FileIn("backup.fwc");
    WriteBytes(file, bytes);

    const BackupCheck check = CheckBackupFile(file);
    EXPECT_EQ(check.result, GetParam().expected);
    EXPECT_EQ(check.headerFailed, GetParam().headerMessage);

    platform::ScriptedPrompt prompt;
    const testing::FakeTexts texts = TableTexts();
    EXPECT_EQ(ValidateBackupFile(file, prompt, texts), GetParam().expected);
    // Only a bad header brings up a box, exactly one and with the path in it. A file that is too
    // short is refused without a word.
    if (GetParam().headerMessage) {
        ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
        EXPECT_EQ(prompt.ShownBoxes()[0].text, "Not a profile file: " + file.string());
    } else {
        EXPECT_TRUE(prompt.ShownTexts().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupCheckTest, ::testing::ValuesIn(kCheckCases), CaseName<CheckCase>);

class BackupPathTest : public TempFolderTest
{};

TEST_F(BackupPathTest, PathsThatAreNoReadableFileOfTheRightSize)
{
    EXPECT_EQ(CheckBackupFile(FileIn("missing.fwc")).result, BACKUP_INVALID);
    EXPECT_EQ(CheckBackupFile(Folder()).result, BACKUP_INVALID) << "a folder";

    // A file of 4 GiB (sparse) is refused by its size, before its header.
    const fs::path huge = FileIn("huge.fwc");
    {
        auto bytes = *SerializeStore(ProfileStore{});
        WriteBytes(huge, bytes);
    }
    // Growing the file this way keeps its valid header and adds a hole. Where the file system
    // cannot hold such a size, truncate fails and this part is passed over.
    if (::truncate(huge.c_str(), static_cast<off_t>(kBackupSizeLimit)) == 0) {
        const BackupCheck check = CheckBackupFile(huge);
        EXPECT_EQ(check.result, BACKUP_INVALID);
        EXPECT_FALSE(check.headerFailed);
        // One byte less brings the size under the limit. The header is still the valid one, and
        // bytes beyond the length it states are accepted, so the file passes.
        ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kBackupSizeLimit - 1)), 0);
        EXPECT_EQ(CheckBackupFile(huge).result, BACKUP_VALID) << "just below 4 GiB the header decides";
    }
    fs::remove(huge);

    const fs::path locked = FileIn("locked.fwc");
    WriteBytes(locked, *SerializeStore(ProfileStore{}));
    // A file that exists but cannot be opened must give its own result, not BACKUP_INVALID.
    fs::permissions(locked, fs::perms::none);
    if (::access(locked.c_str(), R_OK) != 0) { // root reads anything
        EXPECT_EQ(CheckBackupFile(locked).result, BACKUP_CANNOT_OPEN);
    }
    fs::permissions(locked, fs::perms::owner_read);
    EXPECT_EQ(CheckBackupFile(locked).result, BACKUP_VALID) << "read access is enough";
}

} // namespace
} // namespace tarvelon::profiles::test
