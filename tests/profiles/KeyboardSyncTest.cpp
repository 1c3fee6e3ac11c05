// The keyboard round trip: uploads read back through the load from keyboard,
// the macro capacity rules, and what a keyboard that cannot be read leaves.
#include "profiles/KeyboardSync.h"

#include "SyncTestSupport.h"
#include "keys/KeyTable.h"
#include "macros/MacroCodec.h"
#include "profiles/StoreCodec.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

namespace fs = std::filesystem;

// Sends stores to the virtual keyboard and rebuilds a store from its memory, so that loss or
// change on the way shows as a difference. CarriableStore makes random stores limited to what
// survives that trip, using AssignableRecords and TravellingKeys to choose places and keys.
// ReadBack goes through the port and a file and does not look at m_profile, which keeps the two
// sides independent. Failures are made by unplugging the cable or by naming a port step in
// m_port.failing. The tests then check which of the store, the store file and the Apply state may
// change.
class KeyboardSyncTest : public KeyboardRig
{
protected:
    // Record indices the default key map gives a matrix position, with the key there.
    std::vector<std::pair<uint16_t, uint16_t>> AssignableRecords() const
    {
        std::vector<std::pair<uint16_t, uint16_t>> records;
        for (std::size_t p = 0; p < keys::kKeyMapEntries; ++p) {
            const uint16_t key = keys::EntryKey(keys::EntryAt(m_defaultMap, p));
            const uint16_t record = key != 0 ? keys::KeyToRecord(key) : 0;
            // Record 0 stands for no record here. Where two positions lead to the same record, the
            // first key is kept, so a record is assigned once per slot.
            if (record != 0 && std::find_if(records.begin(), records.end(),
                                            [&](auto& r) { return r.first == record; }) == records.end()) {
                records.push_back({record, key});
            }
        }
        return records;
    }

    // Keys that travel in a key map or a macro action and come back as themselves.
    std::vector<uint16_t> TravellingKeys() const
    {
        std::vector<uint16_t> result;
        for (const auto& [record, key] : AssignableRecords()) {
            // Two conditions: the key belongs to the keyboard usage class, and encoding it as a
            // remap entry and decoding it again gives the same key. A key that came back as
            // another would fail the round trip without an upload error.
            if (keys::KeyUsage(key).usageClass == keys::kUsageKeyboard &&
                keys::EntryKey(keys::RemapEntry(key)) == key) {
                result.push_back(key);
            }
        }
        return result;
    }

    // A store of assignments the keyboard can carry, with `macroCount` macros.
    ProfileStore CarriableStore(std::mt19937& random, std::size_t macroCount)
    {
        // Both ends are included, so pick(0, 7) has eight outcomes.
        auto pick = [&](uint32_t low, uint32_t high) {
            return std::uniform_int_distribution<uint32_t>(low, high)(random);
        };
        const auto records = AssignableRecords();
        const auto travelling = TravellingKeys();
        ProfileStore store;
        for (std::size_t slot = 0; slot < 3; ++slot) {
            for (const auto& [record, key] : records) {
                keys::KeyRecord r;
                // Outcomes 0 to 5 make an assignment, while 6 and 7 leave the key alone. A
                // continue inside the switch goes on to the next record and skips SetRecord below.
                switch (pick(0, 7)) {
                case 0:
                    r.type = keys::KEY_DISABLED;
                    break;
                case 1:
                    r.type = keys::KEY_REMAP;
                    r.value = travelling[pick(0, static_cast<uint32_t>(travelling.size() - 1))];
                    // The key map cannot tell this from an unassigned key, so it would come back
                    // without a remap record and the comparison would fail.
                    if (r.value == key) {
                        continue; // a key remapped to itself is its default
                    }
                    break;
                case 2:
                    // Without macros there is no id to refer to, and pick(1, 0) would be an
                    // invalid range.
                    if (macroCount == 0) {
                        continue;
                    }
                    r.type = keys::KEY_MACRO;
                    r.value = pick(1, static_cast<uint32_t>(macroCount));
                    break;
                case 3:
                    r.type = keys::KEY_STOP_MACRO;
                    break;
                case 4:
                    r.type = keys::KEY_MEDIA;
                    r.value = pick(0, 17);
                    break;
                case 5:
                    r.type = keys::KEY_FUNCTION;
                    r.value = pick(0, 10);
                    break;
                default:
                    continue; // left at its factory function
                }
                store.SetRecord(slot, record, r);
            }
        }
        for (std::size_t m = 0; m < macroCount; ++m) {
            macros::MacroRecord macro;
            // Names run from a upwards after an accented letter, so the trip also covers a
            // character outside ASCII.
            macros::SetMacroName(macro, u"Macro \x00e9" + std::u16string(1, static_cast<char16_t>(u'a' + m)));
            macro.playCount = static_cast<uint8_t>(pick(1, 255));
            // Ids follow the position, starting at 1, because that is how the load from keyboard
            // numbers them.
            macro.id = static_cast<uint16_t>(m + 1);
            macro.actionCount = static_cast<uint16_t>(pick(1, 30));
            for (std::size_t a = 0; a < macro.actionCount; ++a) {
                // Delay up to 40000 ms, then a key that survives the trip, then direction 0 or 1.
                macro.actions[a] = {pick(0, 40000),
                                    travelling[pick(0, static_cast<uint32_t>(travelling.size() - 1))],
                                    static_cast<uint16_t>(pick(0, 1))};
            }
            store.Macros().push_back(macro);
        }
        return store;
    }

    // The store the keyboard holds now, through the load from keyboard.
    ProfileStore ReadBack()
    {
        const auto file = FileIn("from-keyboard");
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // cannot be used in a function that returns a store.
        EXPECT_EQ(BuildStoreFileFromKeyboard(m_port, m_defaultMap, m_texts, file), 1);
        ProfileStore store;
        EXPECT_EQ(LoadStoreFile(file, store), 1);
        return store;
    }
};

TEST_F(KeyboardSyncTest, UploadedSlotsAndMacrosComeBackFromTheKeyboard)
{
    // A fixed seed repeats the same sequence of picks, so a failure can be reproduced.
    std::mt19937 random(424242);
    // Covers no macros, a single one and several. The generator runs on between rounds, so the
    // assignments differ as well.
    for (std::size_t macroCount : {0u, 1u, 6u}) {
        m_profile = CarriableStore(random, macroCount);
        ASSERT_EQ(Upload(Services(), UploadScope::AllSlots), UploadOutcome::Done);
        EXPECT_TRUE(m_prompt.ShownTexts().empty());
        const ProfileStore back = ReadBack();

        for (std::size_t slot = 0; slot < 3; ++slot) {
            for (std::size_t index = 0; index < 512; ++index) {
                const keys::KeyRecord sent = m_profile.Record(slot, index);
                const keys::KeyRecord got = back.Record(slot, index);
                // Type and value are compared for the full 512 records, so a record that appears
                // where none was sent fails too.
                ASSERT_EQ(got.type, sent.type) << "slot " << slot << " record " << index;
                ASSERT_EQ(got.value, sent.value) << "slot " << slot << " record " << index;
            }
        }
        ASSERT_EQ(back.Macros().size(), macroCount);
        for (std::size_t m = 0; m < macroCount; ++m) {
            const macros::MacroRecord& sent = m_profile.Macros()[m];
            const macros::MacroRecord& got = back.Macros()[m];
            EXPECT_TRUE(macros::MacroName(got) == macros::MacroName(sent));
            EXPECT_EQ(got.playCount, sent.playCount);
            EXPECT_EQ(got.id, m + 1);
            ASSERT_EQ(got.actionCount, sent.actionCount);
            for (std::size_t a = 0; a < sent.actionCount; ++a) {
                // Integer division cuts down to a multiple of 10 and does not round to the
                // nearest: 12345 becomes 1234 * 10 = 12340.
                EXPECT_EQ(got.actions[a].delay, sent.actions[a].delay / 10 * 10) << "rounded to 10 ms";
                EXPECT_EQ(got.actions[a].key, sent.actions[a].key);
                EXPECT_EQ(got.actions[a].direction, sent.actions[a].direction);
            }
        }
        // The applied store is what was sent.
        EXPECT_TRUE(m_applied.Macros() == m_profile.Macros());
    }
}

TEST_F(KeyboardSyncTest, ActiveSlotUploadWritesOnlyThatSlot)
{
    // Slot 1 lies between the two others, so a neighbour overwritten on either side would be seen.
    ASSERT_EQ(m_link.SetActiveProfile(1), device::LINK_OK);
    std::mt19937 random(3);
    m_profile = CarriableStore(random, 0);
    const auto slot0 = KeyboardKeyMap(0);
    const auto slot2 = KeyboardKeyMap(2);
    ASSERT_EQ(Upload(Services(), UploadScope::ActiveSlot), UploadOutcome::Done);
    EXPECT_EQ(KeyboardKeyMap(0), slot0);
    EXPECT_EQ(KeyboardKeyMap(2), slot2);
    // Slot 1 starts at record 512. The macro id list is empty because the store was made with no
    // macros.
    const auto expected = keys::EncodeKeyMap(
        std::span<const keys::KeyRecord, 512>(m_profile.Image()->records.data() + 512, 512), m_defaultMap,
        {});
    EXPECT_EQ(KeyboardKeyMap(1), std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST_F(KeyboardSyncTest, UploadWithoutAKeyboardSendsNothingAndFails)
{
    m_keyboard.Cable().Unplug();
    // Also makes the link drop its active profile, so that a slot known from before cannot stand
    // in for the missing keyboard.
    m_link.ForgetActiveProfile();
    EXPECT_EQ(Upload(Services(), UploadScope::AllSlots), UploadOutcome::NotReached);
    EXPECT_EQ(Upload(Services(), UploadScope::ActiveSlot), UploadOutcome::NotReached);
    EXPECT_EQ(m_port.writes, 0);
    EXPECT_TRUE(m_prompt.ShownTexts().empty()) << "an absent keyboard is not a full one";
}

// One write of an upload refused: the upload as a whole did not happen.
struct RefusedWrite
{
    // Name of the port step that refuses; it also becomes part of the test name.
    const char* failing;
    UploadScope scope;
};

class UploadWithARefusedWrite : public KeyboardSyncTest, public ::testing::WithParamInterface<RefusedWrite>
{};

TEST_P(UploadWithARefusedWrite, IsNotReachedAndLeavesTheEditsOwed)
{
    ASSERT_EQ(m_link.SetActiveProfile(0), device::LINK_OK);
    // Creates the store file, so a commit that fails below fails because of the refused write and
    // not for want of a file. Passing true keeps the Apply count at 0.
    ASSERT_EQ(LoadFromKeyboard(Services(), true), 1);
    std::mt19937 random(7);
    m_profile = CarriableStore(random, 2);
    // Set after the load, which needs a working port.
    m_port.failing.insert(GetParam().failing);
    EXPECT_EQ(Upload(Services(), GetParam().scope), UploadOutcome::NotReached);
    if (GetParam().scope == UploadScope::ActiveSlot) {
        EXPECT_FALSE(Commit(Services()).Committed());
        EXPECT_EQ(m_applyCleared, 0) << "the edits are still to be applied";
    }
}

// writeKeyMap1 goes with AllSlots: slot 0 is active in this test, so an upload of the active slot
// would not reach that step.
INSTANTIATE_TEST_SUITE_P(Writes, UploadWithARefusedWrite,
                         ::testing::Values(RefusedWrite{"beginWrite", UploadScope::AllSlots},
                                           RefusedWrite{"writeMacros", UploadScope::AllSlots},
                                           RefusedWrite{"writeMacros", UploadScope::ActiveSlot},
                                           RefusedWrite{"writeKeyMap0", UploadScope::AllSlots},
                                           RefusedWrite{"writeKeyMap1", UploadScope::AllSlots},
                                           RefusedWrite{"endWrite", UploadScope::ActiveSlot}),
                         [](const auto& param) {
                             // GoogleTest needs unique names of letters, digits and underscores.
                             // The scope is added because writeMacros occurs with both.
                             return std::string(param.param.failing) +
                                    (param.param.scope == UploadScope::AllSlots ? "_AllSlots"
                                                                                : "_ActiveSlot");
                         });

// A keyboard with a 128-byte macro area.
class SmallKeyboardTest : public KeyboardRig
{
protected:
    SmallKeyboardTest() : KeyboardRig(1) {}

    // Makes a macro with exactly the given number of actions, so a test can work out its size on
    // the keyboard: 4 bytes for an action. The directions alternate between 0 and 1.
    macros::MacroRecord MacroWith(std::size_t actions, std::u16string name)
    {
        macros::MacroRecord macro;
        macros::SetMacroName(macro, name);
        macro.id = 1;
        macro.actionCount = static_cast<uint16_t>(actions);
        for (std::size_t a = 0; a < actions; ++a) {
            macro.actions[a] = {10, 0x01E, static_cast<uint16_t>(a % 2)};
        }
        return macro;
    }
};

TEST_F(SmallKeyboardTest, MacrosTooLongEvenWithoutNamesStopTheUploadBeforeAnyWrite)
{
    const auto keyMapBefore = KeyboardKeyMap(0);
    const auto macrosBefore = KeyboardMacros();
    // 16 + 2 + 4 + 4 * 28 = 134 bytes without the name: more than 128.
    m_profile.Macros().push_back(MacroWith(28, u"x"));
    keys::KeyRecord disabled{keys::KEY_DISABLED, 0, 0, 0, 0};
    // Adds a key change that would fit by itself, to show that the macros hold back the key maps
    // as well.
    m_profile.SetRecord(0, 0x1E, disabled);

    const UploadOutcome outcome = Upload(Services(), UploadScope::AllSlots);
    EXPECT_EQ(outcome, UploadOutcome::TooLong);
    // The upload shows nothing itself: its caller does, once the store locks are free.
    EXPECT_TRUE(m_prompt.ShownTexts().empty());
    // Showing the outcome is a separate call, so the box must appear now and not during the
    // upload.
    ShowUploadOutcome(Services(), outcome);
    ASSERT_EQ(m_prompt.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_prompt.ShownBoxes()[0].text, "EXTRA_MACRO_TOO_LONG");
    EXPECT_TRUE(m_prompt.ShownBoxes()[0].topMost);
    // No write may have started, since key maps sent without their macros would leave the keyboard
    // half updated.
    EXPECT_EQ(m_port.writes, 0);
    EXPECT_EQ(MemoryWrites(), 0u);
    EXPECT_EQ(KeyboardKeyMap(0), keyMapBefore);
    EXPECT_EQ(KeyboardMacros(), macrosBefore);
}

TEST_F(SmallKeyboardTest, MacrosThatFitOnlyWithoutNamesAreSentWithoutThem)
{
    // 16 + 2 + 4 + 4 * 26 = 126 bytes without the name, 146 with it.
    m_profile.Macros().push_back(MacroWith(26, u"ten chars!"));
    const UploadOutcome outcome = Upload(Services(), UploadScope::AllSlots);
    EXPECT_EQ(outcome, UploadOutcome::SpaceTight);
    // Sent without names still counts as reached, so a caller can tell it apart from TooLong,
    // where nothing was sent.
    EXPECT_TRUE(Reached(outcome));
    EXPECT_TRUE(m_prompt.ShownTexts().empty());
    ShowUploadOutcome(Services(), outcome);
    ASSERT_EQ(m_prompt.ShownBoxes().size(), 1u);
    EXPECT_EQ(m_prompt.ShownBoxes()[0].text, "EXTRA_PROFILE_SPACE_TIGHT");
    EXPECT_TRUE(m_prompt.ShownBoxes()[0].topMost);
    EXPECT_EQ(m_port.writes, 6) << "begin, macros, three key maps, end";

    const auto area = KeyboardMacros();
    // The length is stored low byte first: 126 is 0x7E followed by 0x00.
    EXPECT_EQ(area[2] | area[3] << 8, 126) << "the length without names";
    EXPECT_EQ(area[6] | area[7] << 8, 0) << "names flag";
    const auto file = FileIn("back");
    ASSERT_EQ(BuildStoreFileFromKeyboard(m_port, m_defaultMap, m_texts, file), 1);
    ProfileStore back;
    ASSERT_EQ(LoadStoreFile(file, back), 1);
    ASSERT_EQ(back.Macros().size(), 1u);
    // The name was not sent, so the load makes one up from the macro's number; the 26 actions came
    // through.
    EXPECT_TRUE(macros::MacroName(back.Macros()[0]) == u"Macro 1");
    EXPECT_EQ(back.Macros()[0].actionCount, 26);
}

TEST_F(SmallKeyboardTest, AStatedLengthBeyondTheCapacityIsReadOnlyUpToIt)
{
    // An area whose stated length is far larger than the memory behind it; byte 4 claims one
    // macro.
    std::vector<uint8_t> lying(128, 0);
    lying[0] = 0xAA;
    lying[1] = 0x55;
    lying[2] = 0xFF; // 65535 bytes, in a 128-byte area
    lying[3] = 0xFF;
    lying[4] = 1;
    // Loaded straight into the model, since an upload would write a correct length.
    ASSERT_TRUE(m_keyboard.Model().Load(vkbd::Area{vkbd::AreaKind::Macros}, lying));
    m_keyboard.Model().ClearLog();
    const auto file = FileIn("bounded");
    EXPECT_EQ(BuildStoreFileFromKeyboard(m_port, m_defaultMap, m_texts, file), 1);
    for (const vkbd::LogEntry& entry : m_keyboard.Model().Log()) {
        if (entry.command == 0x09) {
            // The last read may run over the end of the area, but by less than 56 bytes. Reads of
            // 56 would end at 56, 112 and 168, below the limit of 184; following the stated 65535
            // would go far beyond.
            EXPECT_LT(entry.address + entry.length, 128 + 56) << "reads stay in the macro area";
            EXPECT_EQ(entry.status, vkbd::kStatusOk);
        }
    }
    ProfileStore back;
    // The claimed macro has no contents, yet the result must still be a store file that loads.
    EXPECT_EQ(LoadStoreFile(file, back), 1);
}

struct ReadFailure
{
    const char* name;
    // The port step that refuses, as its name is entered in m_port.failing.
    const char* failing;
};

const ReadFailure kReadFailures[] = {
    {"active slot", "activeSlot"},
    {"key map", "readKeyMap"},
    {"macro area", "readMacros"},
};

// Makes GoogleTest print the row's name when a case fails.
void PrintTo(const ReadFailure& row, std::ostream* out)
{
    *out << row.name;
}

class UnreadableKeyboard : public KeyboardSyncTest, public ::testing::WithParamInterface<ReadFailure>
{};

TEST_P(UnreadableKeyboard, BuildFailsAndLeavesTheStoreFileAlone)
{
    const auto file = FileIn("$Profile0");
    std::mt19937 random(1);
    ProfileStore previous = RandomStore(random, 2);
    ASSERT_EQ(SaveStoreFile(file, previous), 1);
    // Kept as raw bytes, so that rewriting the file with an equal store in another form would
    // count as a change.
    const auto before = ReadBytes(file);
    m_port.failing = {GetParam().failing};
    // A failed build must not touch its target, whichever of the three reads fails, or the user's
    // last good file would be lost.
    EXPECT_EQ(BuildStoreFileFromKeyboard(m_port, m_defaultMap, m_texts, file), 0);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_P(UnreadableKeyboard, LoadFromKeyboardFallsBackToAnEmptyStore)
{
    // The folder has to be there before the store file can be saved, as this test has not loaded
    // from the keyboard yet.
    fs::create_directories(m_paths.userFolder);
    std::mt19937 random(2);
    ProfileStore previous = RandomStore(random, 1);
    ASSERT_EQ(SaveStoreFile(m_paths.StoreFile(), previous), 1);
    const auto before = ReadBytes(m_paths.StoreFile());
    // Starts from a store with contents, so that the empty store expected below is a real change.
    m_profile = previous.Clone();
    m_port.failing = {GetParam().failing};

    EXPECT_EQ(LoadFromKeyboard(Services(), false), 0);
    // Memory and disk part ways here: the store in use becomes empty, while the store file keeps
    // its former contents.
    EXPECT_TRUE(m_profile == ProfileStore{});
    EXPECT_EQ(ReadBytes(m_paths.StoreFile()), before);
    EXPECT_EQ(m_redraws, 1);
    // The flag was false, so the Apply state is cleared even though the load failed.
    EXPECT_EQ(m_applyCleared, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableKeyboard, ::testing::ValuesIn(kReadFailures),
                         CaseName<ReadFailure>);

TEST_F(KeyboardSyncTest, LoadFromKeyboardProvisionsTheFolderAndLoadsWhatTheKeyboardHolds)
{
    std::mt19937 random(8);
    m_profile = CarriableStore(random, 2);
    ASSERT_EQ(Upload(Services(), UploadScope::AllSlots), UploadOutcome::Done);
    const ProfileStore uploaded = m_profile.Clone();
    // Emptied, so that what the load brings must come from the keyboard.
    m_profile.CreateEmpty();

    EXPECT_EQ(LoadFromKeyboard(Services(), true), 1);
    // The light files of the user's folder are set up by the same call, with slot 2 taken as the
    // sample.
    EXPECT_TRUE(fs::exists(m_paths.UserLightFile(2)));
    EXPECT_TRUE(fs::exists(m_paths.StoreFile()));
    EXPECT_EQ(m_profile.Macros().size(), 2u);
    EXPECT_EQ(m_profile.Record(1, 0x1E).type, uploaded.Record(1, 0x1E).type);
    EXPECT_EQ(m_redraws, 1);
    EXPECT_EQ(m_applyCleared, 0) << "asked to keep the Apply state";
}

TEST_F(KeyboardSyncTest, CommitNeedsTheStoreFileAndClearsApplyOnlyWhenAllWorked)
{
    keys::KeyRecord disabled{keys::KEY_DISABLED, 0, 0, 0, 0};
    m_profile.SetRecord(0, 0x1E, disabled);
    // A commit has two halves, saving and uploading, and counts as committed when both work. Here
    // the upload runs but there is no file to save to.
    EXPECT_FALSE(Commit(Services()).Committed()) << "no store file before the first load from keyboard";
    EXPECT_FALSE(fs::exists(m_paths.StoreFile()));
    EXPECT_GT(m_port.writes, 0) << "the upload still runs";
    EXPECT_EQ(m_applyCleared, 0);

    ASSERT_EQ(LoadFromKeyboard(Services(), true), 1);
    // Set again because the load has just replaced the store with what the keyboard holds.
    m_profile.SetRecord(0, 0x1E, disabled);
    EXPECT_TRUE(Commit(Services()).Committed());
    EXPECT_EQ(m_applyCleared, 1);
    ProfileStore onDisk;
    // Read from disk and not from m_profile, to prove that the commit saved the edit.
    ASSERT_EQ(LoadStoreFile(m_paths.StoreFile(), onDisk), 1);
    EXPECT_EQ(onDisk.Record(0, 0x1E).type, keys::KEY_DISABLED);

    m_keyboard.Cable().Unplug();
    m_link.ForgetActiveProfile();
    const CommitResult unreached = Commit(Services());
    // The halves are reported separately: the file is saved although the keyboard is gone, and the
    // Apply count stays at the 1 from the commit before.
    EXPECT_TRUE(unreached.saved);
    EXPECT_EQ(unreached.upload, UploadOutcome::NotReached);
    EXPECT_EQ(m_applyCleared, 1) << "an upload that failed leaves the edits unapplied";
}

} // namespace
} // namespace tarvelon::profiles::test
