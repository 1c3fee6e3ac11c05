// The readable profile format: stores that go out as JSON and come back byte
// for byte, and documents that are refused with the place of the fault named.
#include "profiles/ProfileJson.h"

#include "StoreTestSupport.h"
#include "keys/KeyIds.h"
#include "keys/KeyTable.h"
#include "platform/FileIo.h"
#include "profiles/StoreCodec.h"

#include <functional>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

using keys::KeyRecord;

// Slots as the keyboard's load builds them: every slot's G keys carry their codes.
ProfileStore KeyboardShapedStore()
{
    ProfileStore store;
    for (std::size_t block = 1; block < keys::kSlotCount; ++block) {
        // The second field of a KeyRecord is its extra value. A G key keeps its own code there,
        // and a macro record keeps its play count in the same field.
        for (std::size_t g = 0; g < keys::kGKeyCount; ++g)
            store.SetRecord(block, keys::kGKeyFirstRecord + g, KeyRecord{0, keys::kGKeyCodes[g], 0, 0, 0});
    }
    return store;
}

// Builds a macro whose actions differ from each other, so that a lost, repeated or swapped action
// changes the stored bytes. The largest count passed in this file is 2000, and the reader refuses
// a document with 2001.
macros::MacroRecord Macro(uint16_t id, std::u16string_view name, std::size_t actions, uint8_t playCount = 1)
{
    macros::MacroRecord macro;
    macro.id = id;
    macros::SetMacroName(macro, name);
    macro.playCount = playCount;
    macro.actionCount = static_cast<uint16_t>(actions);
    // Delays grow by 10 ms and would wrap after 40000, the longest delay the reader takes. Keys
    // run from 0x010 to 0x037, and the direction alternates between 0 and 1. Action 41, for
    // example, gets delay 410, key 0x011 and direction 1.
    for (std::size_t a = 0; a < actions; ++a)
        macro.actions[a] = {static_cast<uint32_t>((a * 10) % 40010), static_cast<uint16_t>(0x010 + a % 40),
                            static_cast<uint16_t>(a % 2)};
    return macro;
}

// One record of each type and each fallback the readable form needs.
ProfileStore EveryRecordType()
{
    ProfileStore store = KeyboardShapedStore();
    // Takes a key code, not a record position, and lets KeyToRecord find the position. The braces
    // in the calls below fill type, extra and value first, so {KEY_MACRO, 3, 2, 0, 0} plays macro
    // 2 three times.
    const auto set = [&store](std::size_t block, uint16_t key, KeyRecord record) {
        store.SetRecord(block, keys::KeyToRecord(key), record);
    };
    set(0, 0x01E, {keys::KEY_DISABLED, 0, 0, 0, 0});
    set(0, 0x030, {keys::KEY_REMAP, 0, 0x171, 0, 0});   // B sends the left mouse button
    set(0, 0x02E, {keys::KEY_REMAP, 0, 0x180, 0, 0});   // to a key without a name
    set(0, 0x020, {keys::KEY_REMAP, 0, 0x12345, 0, 0}); // a value no key has
    set(0, 0x012, {keys::KEY_MACRO, 3, 2, 0, 0});       // with a play count
    set(0, 0x021, {keys::KEY_MACRO, 0, 150, 0, 0});     // a macro position the keyboard gave
    set(0, 0x022, {keys::KEY_STOP_MACRO, 0, 0, 0, 0});
    set(0, 0x023, {keys::KEY_MEDIA, 0, 6, 0, 0});
    set(0, 0x017, {keys::KEY_MEDIA, 0, 30, 0, 0}); // outside the media list
    set(0, 0x024, {keys::KEY_FUNCTION, 0, 10, 0, 0});
    set(0, 0x025, {keys::KEY_FUNCTION, 0, 11, 0, 0});
    set(0, 0x026, {keys::KEY_DEFAULT, 0, 0, 1, 0});                 // marked in the grid
    set(0, 0x032, {keys::KEY_DISABLED, 7, 9, 2, 5});                // every field set
    set(1, 0x200, {keys::KEY_MACRO, keys::kGKeyCodes[0], 1, 0, 0}); // a G key keeps its code
    set(1, 0x201, {keys::KEY_MACRO, 200, 1, 0, 0});
    set(1, 0x202, {keys::KEY_REMAP, 0, 0x01E, 0, 0}); // lost its G-key code
    set(2, 0x03B, {12, 0, 77, 0, 0});                 // a type the program does not know
    // Quotes, a backslash, a line break and a tab all need escaping in JSON, so this command line
    // checks the writer's escapes against the reader's.
    AssignProgram(store, 2, keys::KeyToRecord(0x03C), u"/usr/bin/gimp \"x\"\\\n\t");
    set(2, 0x03D, {keys::KEY_TEXT, 0, 0, 0, 0});
    // SetString takes one index that runs through all blocks, unlike AssignProgram, which takes
    // block and record apart. The block has to be multiplied in, or the text would land on a
    // record of block 0. The last character lies outside the 16-bit range and is stored as a
    // surrogate pair.
    store.SetString(2 * keys::kRecordsPerBlock + keys::KeyToRecord(0x03D), u"Gr\u00fc\u00dfe \U0001F600");
    set(2, 0x03E, {keys::KEY_TEXT, 0, 0, 0, 0});
    // A high surrogate with no low one after it is not valid Unicode and has no proper UTF-8 form.
    // The store can still hold it, so the readable form has to carry it through unchanged.
    store.SetString(2 * keys::kRecordsPerBlock + keys::KeyToRecord(0x03E),
                    std::u16string(1, u'\xD800') + u"x");
    set(2, 0x03F, {keys::KEY_PROGRAM, 0, 0, 0, 0});   // without a string
    set(3, 0x01E, {keys::KEY_REMAP, 0, 0x030, 0, 0}); // the block no slot uses
    // Ids 1 and 100 are the two ends of the accepted range, since 0 and 101 are refused further
    // down. The second macro also has an empty name and no actions, so the empty forms of both are
    // covered.
    store.Macros().push_back(Macro(1, u"Hello", 4, 3));
    store.Macros().push_back(Macro(100, u"", 0));
    return store;
}

ProfileStore UnicodeNames()
{
    ProfileStore store = KeyboardShapedStore();
    // The space after \x1f ends the hex escape; without it the c of "control" would be read as one
    // more digit. The name of kMaxNameChars accented letters takes two UTF-8 bytes per letter, so
    // a limit counted in bytes instead of characters would refuse it.
    const std::u16string names[] = {
        u"\u5b8f\u547d\u4ee4",                  // CJK
        u"\U0001F3AE play \U0001F600",          // surrogate pairs
        u"quote \" backslash \\ tab \t line\n", // escapes
        u"\x01\x1f control",                    // control characters
        std::u16string(macros::kMaxNameChars, u'\u00e9'),
        std::u16string(1, u'\xDC00') + u" lone low surrogate",
    };
    // Ids start at 1 because the reader refuses 0, and each name gets an id of its own because a
    // repeated id is refused too.
    uint16_t id = 1;
    for (const std::u16string& name : names)
        store.Macros().push_back(Macro(id++, name, 2));
    return store;
}

ProfileStore FullMacroArea()
{
    ProfileStore store = KeyboardShapedStore();
    // The upper bound is included, as ids count from 1. The letter comes from id % 26, so id 1
    // gives B, id 26 gives A and id 27 gives B again: names may repeat between macros while ids
    // may not.
    for (uint16_t id = 1; id <= macros::kMaxMacros; ++id)
        store.Macros().push_back(Macro(id, u"Macro " + std::u16string(1, char16_t(u'A' + id % 26)), 2000));
    return store;
}

ProfileStore RandomRecords()
{
    // The fixed seed starts the generator in the same state on every run, so a store that fails
    // can be built again.
    std::mt19937 random(14);
    return RandomStore(random, 20);
}

// The row holds a function and not a store, so the store is built when its test runs. Registering
// the suite then does not have to build or copy a hundred full macros.
struct RoundTripCase
{
    const char* name;
    std::function<ProfileStore()> build;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would print the row as raw bytes.
void PrintTo(const RoundTripCase& row, std::ostream* out)
{
    *out << row.name;
}

class ProfileJsonRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

// Goes from store to text and back, then compares the two stores in their binary file form, which
// is stricter than comparing chosen fields. The second export checks that the text itself is
// stable too.
TEST_P(ProfileJsonRoundTrip, ImportOfTheExportIsByteIdentical)
{
    const ProfileStore original = GetParam().build();
    const std::string json = ExportProfileJson(original);
    const ProfileJsonImport imported = ImportProfileJson(json);
    ASSERT_TRUE(imported.store) << imported.error;
    const std::optional<std::vector<uint8_t>> before = SerializeStore(original);
    const std::optional<std::vector<uint8_t>> after = SerializeStore(*imported.store);
    ASSERT_TRUE(before && after);
    // The comparison is wrapped in EXPECT_TRUE so that a failure does not print both vectors. With
    // 100 macros they hold 32832 + 100 * 16512 = 1684032 bytes each.
    EXPECT_TRUE(*before == *after) << "the store file bytes differ";
    EXPECT_EQ(ExportProfileJson(*imported.store), json);
}

// CaseName serves as GoogleTest's name generator, and such names must be unique within the suite.
// Give a new row a name that differs from the others.
INSTANTIATE_TEST_SUITE_P(Stores, ProfileJsonRoundTrip,
                         ::testing::Values(RoundTripCase{"empty store", [] { return ProfileStore(); }},
                                           RoundTripCase{"keyboard shaped", KeyboardShapedStore},
                                           RoundTripCase{"every record type", EveryRecordType},
                                           RoundTripCase{"unicode names", UnicodeNames},
                                           RoundTripCase{"100 macros of 2000 actions", FullMacroArea},
                                           RoundTripCase{"random records", RandomRecords}),
                         CaseName<RoundTripCase>);

TEST(ProfileJson, AFileHoldsOnlyWhatWasChanged)
{
    ProfileStore store = KeyboardShapedStore();
    store.SetRecord(1, keys::KeyToRecord(0x01E), KeyRecord{keys::KEY_REMAP, 0, 0x030, 0, 0});
    // The record carries G1's own code in its extra field, yet the expected text has no field for
    // it. The untouched G keys of the last slot do not appear either, although their codes are
    // set.
    store.SetRecord(0, keys::KeyToRecord(0x200), KeyRecord{keys::KEY_MEDIA, keys::kGKeyCodes[0], 7, 0, 0});
    const std::string json = ExportProfileJson(store);
    // The whole text is compared, so indentation, field order, the one-line key entries, the empty
    // "keys" object and the final line break are all part of the format. Changing any of them also
    // breaks the fuzz seeds tested below.
    EXPECT_EQ(json, R"({
  "format": "tarvelon-profile",
  "version": 1,
  "slots": [
    {
      "keys": {
        "G1": {"action": "media", "media": "MEDIA_MUTE"}
      }
    },
    {
      "keys": {
        "A": {"action": "remap", "key": "B"}
      }
    },
    {
      "keys": {}
    }
  ],
  "macros": []
}
)");
}

TEST(ProfileJson, ReadsWhatAPersonWrites)
{
    // Uses the freedom the reader allows but the writer does not use: key names in lower case, a
    // slot without "keys", several fields on a line, and a macro without a play count.
    const ProfileJsonImport imported = ImportProfileJson(R"({
        "format": "tarvelon-profile", "version": 1,
        "slots": [{"keys": {"caps": {"action": "macro", "macro": 2, "playCount": 5}}}, {}, {"keys": {}}],
        "macros": [{"id": 2, "name": "Hi", "actions": [{"key": "h", "direction": "press", "delay": 40},
                                                       {"key": "H", "direction": "release"}]}]})");
    ASSERT_TRUE(imported.store) << imported.error;
    const KeyRecord caps = imported.store->Record(0, keys::KeyToRecord(*keys::KeyFromId("CAPS")));
    // The play count 5 goes to the extra field and the macro to the value. The value is the id 2
    // from the document, not a list position, as the list has a single entry.
    EXPECT_EQ(caps, (KeyRecord{keys::KEY_MACRO, 5, 2, 0, 0}));
    ASSERT_EQ(imported.store->Macros().size(), 1u);
    const macros::MacroRecord& macro = imported.store->Macros()[0];
    EXPECT_TRUE(macros::MacroName(macro) == u"Hi");
    // The document gives no play count for the macro, so this is the default of one.
    EXPECT_EQ(macro.playCount, 1);
    ASSERT_EQ(macro.actionCount, 2);
    EXPECT_EQ(macro.actions[0], (macros::MacroAction{40, 0x023, macros::kPress}));
    // The second action has no delay and gets 0. Both "h" and "H" end up as key 0x023.
    EXPECT_EQ(macro.actions[1], (macros::MacroAction{0, 0x023, macros::kRelease}));
    // Slots left out of a document start as the keyboard builds them.
    EXPECT_EQ(imported.store->Record(2, keys::kGKeyFirstRecord).extra, keys::kGKeyCodes[0]);
}

// A document with `macros` macros of `actions` actions each, one action's delay set.
std::string MacroDocument(std::size_t macros, std::size_t actions, uint32_t delay = 0)
{
    std::string text = R"({"format": "tarvelon-profile", "version": 1, "slots": [{}, {}, {}], "macros": [)";
    for (std::size_t m = 0; m < macros; ++m) {
        // Ids wrap after 100, so the 101st macro gets id 1 again. Every id therefore stays in
        // range, and the refusal can come from the number of macros.
        text +=
            (m ? ", " : "") + std::string(R"({"id": )") + std::to_string(m % 100 + 1) + R"(, "actions": [)";
        // The delay goes to action 1, not 0, so the message has to name the right index. With
        // fewer than two actions the delay argument has no effect.
        for (std::size_t a = 0; a < actions; ++a)
            text += std::string(a ? ", " : "") + R"({"key": "A", "direction": "press", "delay": )" +
                    std::to_string(a == 1 ? delay : 0) + "}";
        text += "]}";
    }
    return text + "]}";
}

// The argument is JSON text pasted between the brackets as it is, so the caller writes the commas
// between macros and can also pass broken entries.
std::string MacroList(const std::string& macros)
{
    return R"({"format": "tarvelon-profile", "version": 1, "slots": [{}, {}, {}], "macros": [)" + macros +
           "]}";
}

// The keys go into the second of the three slots, which is why the expected places begin with
// slots[1]. The version is pasted as text, so it can be something other than 1.
std::string SlotDocument(const std::string& slot1Keys, const std::string& version = "1")
{
    return R"({"format": "tarvelon-profile", "version": )" + version + R"(, "slots": [{}, {"keys": {)" +
           slot1Keys + R"(}}, {}]})";
}

struct InvalidCase
{
    const char* name;
    std::string document;
    std::string error; // the start of the message: the place and what is wrong
};

void PrintTo(const InvalidCase& row, std::ostream* out)
{
    *out << row.name;
}

class ProfileJsonRefused : public ::testing::TestWithParam<InvalidCase>
{};

TEST_P(ProfileJsonRefused, NamesThePlace)
{
    const ProfileJsonImport imported = ImportProfileJson(GetParam().document);
    EXPECT_FALSE(imported.store);
    // Only the start of the message is compared, which leaves its wording free to change after the
    // place and the fault. An empty expected text would match every message, so each row needs
    // one.
    EXPECT_EQ(imported.error.substr(0, GetParam().error.size()), GetParam().error) << imported.error;
}

// Some documents have more than one fault, and their rows fix which check comes first. "wrong
// format" also lacks its slots but must be refused for the format, and "101 macros" repeats id 1
// but must be refused for the count.
INSTANTIATE_TEST_SUITE_P(
    Documents, ProfileJsonRefused,
    ::testing::Values(
        InvalidCase{"syntax error", "{\n  \"format\": \"tarvelon-profile\",\n  \"version\": 1,,\n}",
                    "line 3, column"},
        InvalidCase{"not an object", "[1, 2]", "document: must be a JSON object"},
        InvalidCase{"wrong format", R"({"format": "other", "version": 1})", "format: must be"},
        InvalidCase{"wrong version", SlotDocument("", "2"), "version: version 2 is not supported"},
        InvalidCase{"missing version", R"({"format": "tarvelon-profile"})", "version: a missing version"},
        InvalidCase{"unknown key name", SlotDocument(R"("F13": {"action": "disabled"})"),
                    "slots[1].keys.F13: unknown key"},
        InvalidCase{"unknown remap target", SlotDocument(R"("A": {"action": "remap", "key": "Nope"})"),
                    "slots[1].keys.A.key: unknown key"},
        InvalidCase{"unknown field", SlotDocument(R"("A": {"action": "disabled", "colour": 1})"),
                    "slots[1].keys.A.colour: unknown field"},
        InvalidCase{"field of another action", SlotDocument(R"("A": {"action": "disabled", "key": "B"})"),
                    "slots[1].keys.A.key: unknown field"},
        InvalidCase{"unknown top-level field",
                    R"({"format": "tarvelon-profile", "version": 1, "slots": [{}, {}, {}], "lighting": {}})",
                    "lighting: unknown field"},
        InvalidCase{"unknown action", SlotDocument(R"("A": {"action": "explode"})"),
                    "slots[1].keys.A.action: unknown action"},
        InvalidCase{"key macro id out of range", SlotDocument(R"("A": {"action": "macro", "macro": 101})"),
                    "slots[1].keys.A.macro: macro id out of range"},
        InvalidCase{"macro id out of range", MacroList(R"({"id": 0})"),
                    "macros[0].id: macro id out of range"},
        InvalidCase{"macro id twice", MacroList(R"({"id": 1}, {"id": 1})"),
                    "macros[1].id: another macro has id 1"},
        InvalidCase{"101 macros", MacroDocument(101, 0), "macros: 101 macros"},
        InvalidCase{"2001 actions", MacroDocument(1, 2001), "macros[0].actions: 2001 actions"},
        InvalidCase{"delay over 40000 ms", MacroDocument(1, 3, 40001), "macros[0].actions[1].delay:"},
        InvalidCase{"fractional delay",
                    MacroList(R"({"id": 1, "actions": [{"key": "A", "direction": "press", "delay": 0.5}]})"),
                    "macros[0].actions[0].delay:"},
        InvalidCase{"unknown action key",
                    MacroList(R"({"id": 1, "actions": [{"key": "F13", "direction": "press"}]})"),
                    "macros[0].actions[0].key: unknown key"},
        InvalidCase{"name too long", MacroList(R"({"id": 1, "name": ")" + std::string(250, 'x') + R"("})"),
                    "macros[0].name: is longer than 249 characters"},
        InvalidCase{"two slots", R"({"format": "tarvelon-profile", "version": 1, "slots": [{}, {}]})",
                    "slots: must be an array of three slots"}),
    CaseName<InvalidCase>);

TEST(ProfileJson, EveryNamedKeyHasOneNameThatComesBack)
{
    // Going from name to code and back finds two names that share a code: KeyId returns one name
    // for a code, so the other name would fail here.
    for (const std::string& name : keys::NamedKeyIds()) {
        const std::optional<uint16_t> key = keys::KeyFromId(name);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(keys::KeyId(*key), name);
        EXPECT_EQ(name.find("IDS_"), std::string::npos) << name;
    }
    EXPECT_EQ(keys::KeyId(0x036), "RSHIFT");
    EXPECT_EQ(keys::KeyId(0x136), "KEY_136") << "the second Right Shift row keeps a name of its own";
    // G1 is 0x200, so the eighteenth G key is 0x200 + 17 = 0x211.
    EXPECT_EQ(keys::KeyId(0x211), "G18");
}

// The fuzz target's seeds are exported files: each must come back as it is.
TEST(ProfileJson, FuzzSeedsAreExportedFiles)
{
    // TARVELON_SOURCE_DIR has to be defined by the build as a string, because the seeds are read
    // from the source tree and not from the build folder.
    const std::filesystem::path seeds =
        std::filesystem::path(TARVELON_SOURCE_DIR) / "fuzz/profiles/corpus/json";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        const std::optional<std::string> text = platform::ReadWholeFile(entry.path());
        ASSERT_TRUE(text) << entry.path();
        const ProfileJsonImport imported = ImportProfileJson(*text);
        ASSERT_TRUE(imported.store) << entry.path() << ": " << imported.error;
        // The text must match exactly, so a change to the writer's layout means that the seeds
        // have to be exported again.
        EXPECT_EQ(ExportProfileJson(*imported.store), *text) << entry.path();
        ++count;
    }
    // Without this count an empty seed folder would pass, as the loop would check nothing.
    EXPECT_GE(count, 3);
}

} // namespace
} // namespace tarvelon::profiles::test
