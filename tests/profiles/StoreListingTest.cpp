// The readable listing of a store, as text and as JSON.
#include "profiles/StoreListing.h"

#include "SyncTestSupport.h"
#include "language/LanguageFileTexts.h"

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

// Fills one store with a case for each kind of wording the listings are checked for, so the text
// and JSON tests describe the same data. Changing a record here also changes the counts per slot
// that the text test expects.
class StoreListingTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_store.SetRecord(0, 0x1E, keys::KeyRecord{keys::KEY_REMAP, 0, 0x030, 0, 0});
        m_store.SetRecord(0, 0x3B, keys::KeyRecord{keys::KEY_FUNCTION, 0, 3, 0, 0});
        m_store.SetRecord(1, 0x10, keys::KeyRecord{keys::KEY_MEDIA, 0, 6, 0, 0});
        // For a macro key the second field is the repeat count and the third the macro's id, so
        // this reads as macro 1, 3 times. The id matches the macro added below, which supplies the
        // name.
        m_store.SetRecord(2, 0x11, keys::KeyRecord{keys::KEY_MACRO, 3, 1, 0, 0});
        m_store.SetRecord(2, 257, keys::KeyRecord{keys::KEY_DISABLED, 0x0302, 0, 0, 0});
        // 99 has no entry in the media list, so the listing has to fall back to the bare number.
        m_store.SetRecord(1, 0x12, keys::KeyRecord{keys::KEY_MEDIA, 0, 99, 0, 0});
        // The backslash, the quotes and the line break appear unchanged in the text listing but
        // must be escaped in the JSON.
        AssignProgram(m_store, 1, 0x20, u"C:\\\"quoted\"\n.exe");
        macros::MacroRecord macro;
        macros::SetMacroName(macro, u"Gr\u00fc\u00dfe");
        macro.id = 1;
        macro.playCount = 2;
        macro.actionCount = 2;
        macro.actions[0] = {50, 0x01E, macros::kPress};
        macro.actions[1] = {0, 0x01E, macros::kRelease};
        m_store.Macros().push_back(macro);
    }
    ProfileStore m_store;
};

TEST_F(StoreListingTest, TextNamesEachAssignedKeyAndWhatItDoes)
{
    const language::LanguageFileTexts texts(TARVELON_SOURCE_DIR "/resources/Lang0409.ini");
    // Fatal, because without the file the lookups would return fallbacks and every mismatch below
    // would be misleading.
    ASSERT_TRUE(texts.HasFile());
    const std::string listing = ListStoreText(m_store, texts);
    // Fragments are searched for one by one, so their order is not checked. The literals with \x9F
    // are split because the following e is a hex digit and would be read as part of the escape.
    const char* expectedLines[] = {
        "Slot 1: 2 assigned keys\n",
        "  A: sends B\n",
        "Slot 2: 3 assigned keys\n",
        "plays macro 1 \"Gr\xC3\xBC\xC3\x9F"
        "e\", 3 times\n",
        "  A2 (G key): does nothing\n",
        "media key 99 (not in the media list)\n",
        "starts the program \"C:\\\"quoted\"\n.exe\"",
        "Macros: 1\n",
        "  Macro 1 \"Gr\xC3\xBC\xC3\x9F"
        "e\", plays 2 times, 2 actions\n",
        "    press A, then wait 50 ms\n    release A\n",
    };
    for (const char* line : expectedLines) {
        EXPECT_NE(listing.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << listing;
    }
    // The fourth block holds no assignment here, and the text listing then leaves it out, unlike
    // the JSON.
    EXPECT_EQ(listing.find("Unused fourth block"), std::string::npos);
}

TEST_F(StoreListingTest, JsonEscapesTextsAndCarriesTheRawValues)
{
    const testing::FakeTexts texts = TableTexts();
    const std::string json = ListStoreJson(m_store, texts);
    EXPECT_EQ(json.front(), '{');
    // JSON shows the numbers in decimal: record 0x1E is 30, and its remap target 0x030 is 48.
    EXPECT_NE(json.find("{\"record\":30,\"key\":30,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"type\":\"remap\",\"value\":48,"), std::string::npos);
    EXPECT_NE(json.find("C:\\\\\\\"quoted\\\"\\u000a.exe"), std::string::npos)
        << "quotes, backslashes, controls";
    EXPECT_NE(json.find("\"name\":\"Gr\xC3\xBC\xC3\x9F"
                        "e\",\"playCount\":2"),
              std::string::npos);
    EXPECT_NE(json.find("{\"direction\":\"press\",\"key\":30,"), std::string::npos);
    EXPECT_NE(json.find("\"delayMs\":50"), std::string::npos);
    // Every slot appears, the fourth too, so scripts can index them.
    EXPECT_NE(json.find("{\"slot\":3,\"keys\":[]}"), std::string::npos);
}

TEST_F(StoreListingTest, WithoutALanguageFileKeysShowTheirTextKeys)
{
    // The path lies in the fresh test folder, where no such file was created. The macro prefix
    // still has a built-in text, while an unknown key comes back as itself.
    const language::LanguageFileTexts texts(FileIn("Lang0409.ini"));
    EXPECT_FALSE(texts.HasFile());
    EXPECT_EQ(texts.Text("MACRO_NEW_PREFIX"), "Macro ");
    EXPECT_EQ(texts.Text("SOMETHING_ELSE"), "SOMETHING_ELSE");
}

} // namespace
} // namespace tarvelon::profiles::test
