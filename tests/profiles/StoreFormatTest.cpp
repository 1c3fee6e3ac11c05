// The byte layout of store files as written by the save and the creator.
#include "StoreTestSupport.h"
#include "profiles/StoreCodec.h"
#include "profiles/StoreFile.h"

#include <cstring>
#include <string>

using namespace std::string_literals;

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

// Reads a little-endian value, low byte first, so the bytes 46 44 give 0x4446. There is no range
// check here: a test has to establish the size with a fatal assertion before it reads.
uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Joins two 16-bit halves, low half first. The cast comes before the shift because a promoted int
// would overflow for a high half of 0x8000 or more.
uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    return U16At(bytes, offset) | static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16;
}

// Records follow the 32-byte header and the 32-byte identity, 16 bytes each and 512 to a block.
// Block 2, record 300 lies at 64 + 1324 * 16 = 21248.
std::size_t RecordOffset(std::size_t block, std::size_t recordIndex)
{
    return 64 + (block * 512 + recordIndex) * 16;
}

TEST(StoreFormat, EmptyStoreIsHeaderIdentityAndRecordsOnly)
{
    ProfileStore store;
    const auto bytes = SerializeStore(store);
    ASSERT_TRUE(bytes);
    // 64 + 2048 * 16 = 32832. The assertion is fatal because the reads below rely on this size.
    ASSERT_EQ(bytes->size(), 32832u);
    EXPECT_EQ(U16At(*bytes, 0), 0x4446);
    EXPECT_EQ(U16At(*bytes, 2), 32);
    EXPECT_EQ(U16At(*bytes, 4), 3);
    EXPECT_EQ(U16At(*bytes, 6), 1);
    EXPECT_EQ(U32At(*bytes, 8), 32832u);
    EXPECT_EQ(U16At(*bytes, 12), 2048);
    EXPECT_EQ(U16At(*bytes, 14), 0);
    EXPECT_EQ(U32At(*bytes, 16), 0u);
    EXPECT_EQ((*bytes)[30], 0);
    unsigned sum = 0;
    for (int i = 0; i < 31; ++i) {
        sum += (*bytes)[i];
    }
    // The last header byte is the sum of the 31 bytes before it, cut to its low eight bits.
    EXPECT_EQ((*bytes)[31], sum & 0xFF);
    const std::vector<uint8_t> identity(bytes->begin() + 32, bytes->begin() + 64);
    EXPECT_EQ(identity, std::vector<uint8_t>(kDeviceIdentityBlock.begin(), kDeviceIdentityBlock.end()));
    // Offset 48 is 16 bytes into the identity. Literal values are needed here because the
    // comparison above would still pass if the constant itself changed.
    EXPECT_EQ(U16At(*bytes, 48), 0x0C45);
    EXPECT_EQ(U16At(*bytes, 50), 0x672E);
}

TEST(StoreFormat, EmptyStoreCarriesTheGKeyCodesOfTheFirstBlockOnly)
{
    const auto bytes = SerializeStore(ProfileStore{});
    ASSERT_TRUE(bytes);
    for (std::size_t block = 0; block < 4; ++block) {
        for (std::size_t index = 0; index < 512; ++index) {
            const std::size_t at = RecordOffset(block, index);
            uint16_t expectedExtra = 0;
            // Records 256 to 273 carry the 18 codes, record 256 taking entry 0. The same records
            // of the other three blocks must stay 0.
            if (block == 0 && index >= 256 && index < 274) {
                expectedExtra = keys::kGKeyCodes[index - 256];
            }
            ASSERT_EQ(U16At(*bytes, at + 2), expectedExtra) << block << "/" << index;
            ASSERT_EQ(U16At(*bytes, at), 0);
            ASSERT_EQ(U32At(*bytes, at + 4), 0u);
        }
    }
}

TEST(StoreFormat, CreatedEmptyFileEqualsSavedEmptyStore)
{
    const auto folder = std::filesystem::temp_directory_path();
    const auto file = folder / "profiles-empty-created";
    ASSERT_EQ(CreateEmptyStoreFile(file), 1);
    EXPECT_EQ(ReadBytes(file), *SerializeStore(ProfileStore{}));
    std::filesystem::remove(file);
}

TEST(StoreFormat, TwoProgramPathsMakeA24ByteStringArea)
{
    ProfileStore store;
    AssignProgram(store, 0, 10, u"a.exe");
    AssignProgram(store, 2, 300, u"b.exe");
    const auto bytes = SerializeStore(store);
    ASSERT_TRUE(bytes);
    // Each path takes five characters and a terminator of two bytes each, so 12 bytes, and two
    // paths take 24.
    ASSERT_EQ(bytes->size(), 32832u + 24u);
    EXPECT_EQ(U32At(*bytes, 8), 32832u + 24u);
    EXPECT_EQ(U32At(*bytes, 16), 24u);
    EXPECT_EQ(U32At(*bytes, RecordOffset(0, 10) + 4), 0u);
    // The value field of a string record holds a byte offset into the string area, not into the
    // file. The second path starts after the 12 bytes of the first.
    EXPECT_EQ(U32At(*bytes, RecordOffset(2, 300) + 4), 12u);
    // The s suffix keeps the embedded terminators; a bare literal would end at the first one when
    // converted to a string.
    const std::u16string expected = u"a.exe\0b.exe\0"s;
    ASSERT_EQ(expected.size() * 2, 24u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(U16At(*bytes, 32832 + 2 * i), expected[i]) << i;
    }
}

TEST(StoreFormat, MacroRecordsFollowTheImageInListOrder)
{
    ProfileStore store;
    // The ids descend so that a save sorting by id would fail the checks on the order below.
    for (uint16_t id : {7, 3}) {
        macros::MacroRecord macro;
        macro.id = id;
        macro.actionCount = 1;
        macro.actions[0] = {50, 0x01E, macros::kPress};
        store.Macros().push_back(macro);
    }
    AssignProgram(store, 1, 5, u"x");
    const auto bytes = SerializeStore(store);
    ASSERT_TRUE(bytes);
    // The macros, 16512 bytes each, lie between the records and the strings; u"x" with its
    // terminator adds the last 4 bytes.
    ASSERT_EQ(bytes->size(), 32832u + 2 * 16512u + 4u);
    EXPECT_EQ(U16At(*bytes, 14), 2);
    EXPECT_EQ(U16At(*bytes, 32832 + 506), 7);
    EXPECT_EQ(U16At(*bytes, 32832 + 16512 + 506), 3);
    EXPECT_EQ(U16At(*bytes, 32832 + 2 * 16512), u'x');
}

// A program or text record whose slot is empty still gets a terminated
// (empty) string, so every such record in a saved file points at a string.
TEST(StoreFormat, StringRecordWithoutTextGetsAnEmptyString)
{
    ProfileStore store;
    keys::KeyRecord text;
    text.type = keys::KEY_TEXT;
    text.value = 0x7777; // stale; must not reach the file
    store.SetRecord(0, 4, text);
    const auto bytes = SerializeStore(store);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(U32At(*bytes, 16), 2u);
    // The stale 0x7777 has been replaced by the offset of the empty string, which is the first one
    // and so starts at 0.
    EXPECT_EQ(U32At(*bytes, RecordOffset(0, 4) + 4), 0u);
    const auto parsed = ParseStore(*bytes);
    ASSERT_TRUE(parsed.store) << parsed.error;
    // Strings are looked up by the index over all blocks, here 0 * 512 + 4. The length counts the
    // terminator, so an empty string has 2 bytes.
    EXPECT_EQ(parsed.store->String(4).byteLength, 2u);
}

TEST(StoreFormat, StoreWithoutImageOrWithTooManyMacrosIsNotSaved)
{
    ProfileStore freed;
    freed.FreeAll();
    EXPECT_FALSE(SerializeStore(freed));
    ProfileStore crowded;
    crowded.Macros().resize(101);
    EXPECT_FALSE(SerializeStore(crowded));
}

} // namespace
} // namespace tarvelon::profiles::test
