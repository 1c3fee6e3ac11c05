/*
 * Gives each test a folder of its own and builds the stores and files that the tests work on.
 * SetUp creates the folder and TearDown deletes it with its contents, so files written under it
 * need no cleanup of their own. The byte helpers move whole files unchanged, and the store
 * builders keep records and their strings in step, as a save expects them.
 */
#include "StoreTestSupport.h"

#include <fstream>
#include <iterator>

namespace tarvelon::profiles::test {

namespace fs = std::filesystem;

void TempFolderTest::SetUp()
{
    // mkdtemp replaces the six X characters in place, so the string must be writable and is only
    // copied to m_folder after the call.
    std::string pattern = (fs::temp_directory_path() / "profiles-case-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
}

void TempFolderTest::TearDown()
{
    std::error_code ec;
    // A test may have taken away permissions on the folder, which would stop its deletion. Errors
    // go to ec, so cleanup never throws.
    fs::permissions(m_folder, fs::perms::owner_all, ec);
    fs::remove_all(m_folder, ec);
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads through the stream buffer, which does not skip whitespace bytes. A file that cannot be
// opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AssignProgram(ProfileStore& store, std::size_t block, std::size_t recordIndex, std::u16string path)
{
    keys::KeyRecord record;
    record.type = keys::KEY_PROGRAM;
    store.SetRecord(block, recordIndex, record);
    // SetRecord takes block and record, SetString the index over all blocks: block 2, record 300
    // becomes 2 * 512 + 300 = 1324.
    store.SetString(block * keys::kRecordsPerBlock + recordIndex, path);
}

ProfileStore RandomStore(std::mt19937& random, std::size_t maxMacros, std::size_t maxActions)
{
    auto pick = [&](uint32_t low, uint32_t high) {
        return std::uniform_int_distribution<uint32_t>(low, high)(random);
    };
    ProfileStore store;
    for (std::size_t i = 0; i < kStoreRecordCount; ++i) {
        // About one record in ten is filled, some 205 of 2048; the rest keep their defaults.
        if (pick(0, 9) != 0) {
            continue;
        }
        keys::KeyRecord record;
        record.type = static_cast<uint16_t>(pick(0, 8));
        record.extra = static_cast<uint16_t>(pick(0, 0xFFFF));
        record.value = pick(0, 0x1FF);
        record.mark = pick(0, 1);
        store.SetRecord(i / keys::kRecordsPerBlock, i % keys::kRecordsPerBlock, record);
        if (CarriesString(record.type)) {
            std::u16string text;
            const uint32_t length = pick(0, 40);
            for (uint32_t c = 0; c < length; ++c) {
                // Starts at 1 because a zero character would end the terminated string early in a
                // file.
                text.push_back(static_cast<char16_t>(pick(1, 0xFFFF)));
            }
            store.SetString(i, text);
        }
    }
    const std::size_t macroCount = pick(0, static_cast<uint32_t>(maxMacros));
    for (std::size_t m = 0; m < macroCount; ++m) {
        macros::MacroRecord macro;
        std::u16string name = u"Macro ";
        // Letters repeat after 26 macros, so only the ids, which count from 1, tell macros apart.
        name += static_cast<char16_t>(u'A' + m % 26);
        macros::SetMacroName(macro, name);
        macro.playCount = static_cast<uint8_t>(pick(1, 255));
        macro.id = static_cast<uint16_t>(m + 1);
        macro.actionCount = static_cast<uint16_t>(pick(0, static_cast<uint32_t>(maxActions)));
        for (std::size_t a = 0; a < macro.actionCount; ++a) {
            // Delays are multiples of 10 up to 40000. Braced values are evaluated left to right,
            // which fixes the order of the random draws.
            macro.actions[a] = {pick(0, 4000) * 10, static_cast<uint16_t>(pick(1, 0x1FF)),
                                static_cast<uint16_t>(pick(0, 1))};
        }
        store.Macros().push_back(macro);
    }
    return store;
}

} // namespace tarvelon::profiles::test
