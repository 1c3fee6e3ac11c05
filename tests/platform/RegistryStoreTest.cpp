/*
 * Runs RegistryStore and AppProfile against real files in fresh folders, checking both what a read
 * returns and what lands on disk. The fixture hands each test a path whose "sub" folder does not
 * exist yet, so the first write has to create the folder as well as the file. Several tests open a
 * second RegistryStore on the same path, which shows that values come back from the file and not
 * from the first object. The AppProfile test goes one layer up: it writes through a profile and
 * then looks in the store underneath for the key the value ended up in.
 */
#include "platform/RegistryStore.h"

#include "ChildProcess.h"
#include "IsolatedHome.h"
#include "platform/FileIo.h"
#include "platform/RegistryFormat.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

constexpr std::string_view kSettingsKey = "Software\\Nivora-X1";

class RegistryStoreTest : public ::testing::Test
{
protected:
    // The order of these two members matters: m_store is initialised from m_file, so the path has
    // to be declared first.
    std::filesystem::path m_file = tarvelon::testing::FreshFolder("reg") / "sub" / "registry.reg";
    RegistryStore m_store{m_file};
};

TEST_F(RegistryStoreTest, KeepsTypesApart)
{
    ASSERT_TRUE(m_store.WriteDword(kSettingsKey, "dwLanguageId", 0x0804));
    ASSERT_TRUE(m_store.WriteString(kSettingsKey, "Flip", "1"));

    EXPECT_EQ(m_store.ReadDword(kSettingsKey, "dwLanguageId"), 0x0804u);
    EXPECT_EQ(m_store.ReadString(kSettingsKey, "Flip"), "1");
    // Missing and "not a DWORD" both read as nullopt, and neither is the other's type.
    EXPECT_EQ(m_store.ReadDword(kSettingsKey, "Flip"), std::nullopt);
    // The mismatch is checked in both directions, so neither reader may convert a value of the
    // other type.
    EXPECT_EQ(m_store.ReadString(kSettingsKey, "dwLanguageId"), std::nullopt);
    EXPECT_EQ(m_store.ReadDword(kSettingsKey, "missing"), std::nullopt);
    EXPECT_EQ(m_store.ReadDword("Software\\Other", "dwLanguageId"), std::nullopt);

    // Writing the other type replaces the value.
    ASSERT_TRUE(m_store.WriteString(kSettingsKey, "dwLanguageId", "0804"));
    EXPECT_EQ(m_store.ReadDword(kSettingsKey, "dwLanguageId"), std::nullopt);
}

TEST_F(RegistryStoreTest, NamesAndKeysIgnoreCaseAndKeepFirstSpelling)
{
    ASSERT_TRUE(m_store.WriteDword("Software\\Nivora-X1", "dwLanguageId", 1));
    // This differs from the line above in case alone, so it must overwrite the 1 and not add a
    // second value. The file then holds 2 under the spelling of the first write.
    ASSERT_TRUE(m_store.WriteDword("SOFTWARE\\nivora-x1", "DWLANGUAGEID", 2));
    EXPECT_EQ(m_store.ReadDword("software\\NIVORA-X1", "dwlanguageid"), 2u);
    const std::string text = ReadWholeFile(m_file).value_or("");
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Nivora-X1]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"dwLanguageId\"=dword:00000002"), std::string::npos) << text;
}

TEST_F(RegistryStoreTest, StringsRoundTripWhateverTheyHold)
{
    // Each non-empty entry serves as value name and as value, so escaping is tested on both sides
    // of the equals sign. The last two imitate a key header and a DWORD line, which a store
    // without proper quoting would read back as structure.
    const std::string values[] = {"",
                                  "plain",
                                  "quote \" and \\ back",
                                  "line\nbreak\r\ttab",
                                  "\xE4\xB8\xAD\xE6\x96\x87",
                                  "[HKEY_CURRENT_USER\\Forged]",
                                  "\"x\"=dword:1"};
    for (const std::string& value : values) {
        ASSERT_TRUE(m_store.WriteString(kSettingsKey, value.empty() ? "empty" : value, value)) << value;
    }
    // A separate store object has to get everything from the file, so nothing m_store may hold in
    // memory can hide a bad escape.
    RegistryStore reopened(m_file);
    for (const std::string& value : values) {
        EXPECT_EQ(reopened.ReadString(kSettingsKey, value.empty() ? "empty" : value), value);
    }
    // The header-like string must stay a value; if it had been parsed as a header, this key would
    // exist.
    EXPECT_FALSE(reopened.KeyExists("Forged"));
}

TEST_F(RegistryStoreTest, OpenOrCreateKeyCreatesFileAndRefusesBadPaths)
{
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_FALSE(m_store.KeyExists(kSettingsKey));
    ASSERT_TRUE(m_store.OpenOrCreateKey(kSettingsKey));
    EXPECT_TRUE(m_store.KeyExists("software\\nivora-x1"));
    struct stat st
    {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The cases are an empty path, an empty component in the middle, at the front and at the end,
    // and a control character inside a component.
    for (const std::string_view bad : {"", "Software\\\\X", "\\Software", "Soft\nware", "Software\\"}) {
        EXPECT_FALSE(m_store.OpenOrCreateKey(bad)) << bad;
        EXPECT_FALSE(m_store.WriteDword(bad, "v", 1)) << bad;
    }
    // The explicit length of 3 keeps the NUL; built from the literal alone, the string would stop
    // at "a" and be storable.
    EXPECT_FALSE(m_store.WriteString(kSettingsKey, "v", std::string("a\0b", 3)));
}

TEST_F(RegistryStoreTest, FailsCleanlyWhenTheFolderCannotBeMade)
{
    // A regular file stands where a folder is needed. Unlike a folder without write permission,
    // this also stops a run as root.
    const auto blocker = tarvelon::testing::FreshFolder("reg") / "file";
    std::ofstream(blocker) << "x";
    RegistryStore store(blocker / "registry.reg");
    EXPECT_FALSE(store.OpenOrCreateKey(kSettingsKey));
    EXPECT_FALSE(store.WriteDword(kSettingsKey, "v", 1));
    EXPECT_EQ(store.ReadDword(kSettingsKey, "v"), std::nullopt);
}

TEST_F(RegistryStoreTest, WritesAtomicallyAndLeavesNoTemporaries)
{
    ASSERT_TRUE(m_store.WriteDword(kSettingsKey, "a", 1));
    // Holds the permission bits, which a replacement file must carry over; the inode numbers are
    // compared through `before` and `after`.
    const auto inodeBefore = std::filesystem::status(m_file).permissions();
    struct stat before
    {};
    ::stat(m_file.c_str(), &before);
    ASSERT_TRUE(m_store.WriteDword(kSettingsKey, "b", 2));
    struct stat after
    {};
    ::stat(m_file.c_str(), &after);
    // A new inode: the file was replaced by rename, never rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(std::filesystem::status(m_file).permissions(), inodeBefore);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_file.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // Comparing the whole listing catches a leftover temporary file whatever its name is.
    EXPECT_EQ(names, std::vector<std::string>{"registry.reg"});
}

TEST_F(RegistryStoreTest, ConcurrentWritersInTwoProcessesLoseNothing)
{
    constexpr int kPerProcess = 40;
    // Opens its own store, so the two processes share nothing but the file.
    const auto writeAll = [this](const std::string& prefix) {
        RegistryStore store(m_file);
        bool ok = true;
        for (int i = 0; i < kPerProcess; ++i) {
            // The write stands before `&& ok`, so the loop goes on writing after a failure and
            // still reports it.
            ok = store.WriteDword(kSettingsKey, prefix + std::to_string(i), static_cast<uint32_t>(i)) && ok;
        }
        return ok;
    };
    // Both processes add values to the same key at once. A writer that read the file, added its
    // value and wrote it back without excluding the other would drop values. The child reports
    // through its exit code, because its memory is separate from the parent's.
    tarvelon::testing::ChildProcess child =
        tarvelon::testing::ChildProcess::Fork([&] { return writeAll("child") ? 0 : 1; });
    ASSERT_TRUE(child.Running());
    const bool ok = writeAll("parent");
    // The child must have ended before the values are counted, or its late writes would look lost.
    ASSERT_EQ(child.Wait().code, 0);
    ASSERT_TRUE(ok);
    RegistryStore store(m_file);
    for (int i = 0; i < kPerProcess; ++i) {
        EXPECT_EQ(store.ReadDword(kSettingsKey, "child" + std::to_string(i)), static_cast<uint32_t>(i));
        EXPECT_EQ(store.ReadDword(kSettingsKey, "parent" + std::to_string(i)), static_cast<uint32_t>(i));
    }
}

TEST_F(RegistryStoreTest, HandEditedFileIsRead)
{
    // Nothing has been written through the store yet, so the folder has to be made by hand here.
    std::filesystem::create_directories(m_file.parent_path());
    // The file mixes CRLF line ends, a comment, a DWORD that is no hex number and a line of no
    // known form. The good lines before and after the bad DWORD must still be read.
    std::ofstream(m_file) << "; edited by hand\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Nivora-X1]\r\n"
                             "\"dwLanguageId\"=dword:00000407\r\n"
                             "\"bad\"=dword:xyz\r\n"
                             "\"text\"=\"v\"\r\n"
                             "garbage line\r\n";
    EXPECT_EQ(m_store.ReadDword(kSettingsKey, "dwLanguageId"), 0x0407u);
    EXPECT_EQ(m_store.ReadString(kSettingsKey, "text"), "v");
    EXPECT_EQ(m_store.ReadDword(kSettingsKey, "bad"), std::nullopt);
}

TEST_F(RegistryStoreTest, DefaultFileFollowsXdgConfigHome)
{
    EXPECT_EQ(RegistryStore::DefaultFile(),
              tarvelon::testing::IsolatedRoot() / "config" / "tarvelon" / "registry.reg");
}

TEST(AppProfile, UsesTheApplicationsOwnKey)
{
    RegistryStore store(tarvelon::testing::FreshFolder("reg") / "registry.reg");
    AppProfile profile(store, "Tarvelon_Morvane", "Tarvelon");
    EXPECT_EQ(profile.GetString("PROFILES", "Flip", "0"), "0");
    ASSERT_TRUE(profile.WriteString("PROFILES", "Flip", "1"));
    // Reading through the store shows the layout: Software, then the two names given to the
    // profile, then the section as the last key component.
    EXPECT_EQ(store.ReadString("Software\\Tarvelon_Morvane\\Tarvelon\\PROFILES", "Flip"), "1");
    EXPECT_EQ(profile.GetString("profiles", "flip", "0"), "1");
    // Another application title starts from empty settings.
    EXPECT_EQ(AppProfile(store, "Tarvelon_Morvane", "Other").GetString("PROFILES", "Flip", "0"), "0");

    EXPECT_EQ(profile.GetInt("PROFILES", "Flip", 9), 9); // a string is not an int
    ASSERT_TRUE(profile.WriteInt("PROFILES", "Count", -3));
    // A negative number must keep its sign on the way through the store.
    EXPECT_EQ(profile.GetInt("PROFILES", "Count", 9), -3);
}

} // namespace
} // namespace tarvelon::platform
