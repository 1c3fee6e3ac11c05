// Backup and restore from the window's button menu, headless: the dialogs are
// scripted, the keyboard is the firmware model in the process. A refused file
// must leave the store, the store file and the keyboard exactly as they were.
#include "session/BackupFlow.h"

#include "SessionFixture.h"
#include "keys/KeyTable.h"
#include "profiles/StoreFormat.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;

// Drives BackupWithDialog and RestoreWithDialog against a running session, with scripted dialog
// answers and a modelled keyboard. The tests mostly follow one pattern: edit the store, back it
// up, reload the store from the keyboard so that it differs from the file, then restore. After
// that they compare the places a restore can touch: the store's records, the store file on disk
// and the keyboard's command log. The messages shown and the pending-changes flag tell a full
// restore, a refused one and one without a keyboard apart.
const int kKeyA = keys::KeyToRecord(0x01E);
const int kKeyB = keys::KeyToRecord(0x030);

// Reads the file in one go; the empty braces are the end-of-stream iterator. A file that can't be
// opened gives an empty vector, not an error.
std::vector<uint8_t> Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is closed on return, so the file is complete when
// the next step opens it.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class BackupFlowTest : public SessionFixture
{
protected:
    BackupFlowTest()
    {
        // The session must run before a test body uses it. The backups go in a folder beside the
        // user folder, so they don't mix with the store file.
        StartSession();
        folder = paths.userFolder.parent_path() / "backups";
        fs::create_directories(folder);
    }

    // Slot 0's key A and slot 2's key B remapped in the store (not applied).
    void EditSlotsZeroAndTwo()
    {
        // Each key gets the other's code: A (0x01E) sends 0x030 and B (0x030) sends 0x01E. Slot 1
        // is left alone. A failed ASSERT here ends only this helper, not the calling test.
        profiles::StoreSet stores = session->Stores();
        ASSERT_TRUE(profiles::WriteRecord(stores, 0, kKeyA, {keys::KEY_REMAP, 0, 0x030, 0, {}}));
        ASSERT_TRUE(profiles::WriteRecord(stores, 2, kKeyB, {keys::KEY_REMAP, 0, 0x01E, 0, {}}));
    }

    // A backup of the current store at `name`, through the menu's save dialog.
    fs::path BackUp(const std::string& name)
    {
        const fs::path file = folder / name;
        // The answer has to be queued before the call, since the scripted dialog takes it at once.
        // EXPECT is used because ASSERT needs a function that returns void.
        dialogs.QueueSaveAnswer(file.string());
        EXPECT_EQ(BackupWithDialog(*session, dialogs), BackupOutcome::Written);
        return file;
    }

    // Hands back the flow's own result without judging it, as some tests want a refusal.
    bool Restore(const fs::path& file)
    {
        dialogs.QueueOpenAnswer(file.string());
        return RestoreWithDialog(*session, dialogs);
    }

    // Counts single reports, not whole key maps, and everything since the log was last cleared.
    int KeyMapWrites() const { return keyboard.Count(device::CommandCode::WriteKeyMap); }

    platform::ScriptedFileDialogs dialogs;
    fs::path folder;
};

TEST_F(BackupFlowTest, MenuOffersRestoreBackupAndTheFirmwareUpdateFromTheLanguage)
{
    const std::vector<ButtonMenuItem> items = ButtonMenuItems(texts);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, ids::ID_MENU_RESTORE);
    // The fixture's texts come back as "text:" plus the key, so this checks which language key was
    // looked up, not a translation.
    EXPECT_EQ(items[0].text, "text:MENU_1");
    EXPECT_EQ(items[1].command, ids::ID_MENU_BACKUP);
    EXPECT_EQ(items[1].text, "text:MENU_2");
    EXPECT_EQ(items[2].command, ids::ID_UPDATE_DIALOG);
    EXPECT_EQ(items[2].text, "text:MENU_UPDATE");
}

TEST_F(BackupFlowTest, DialogsUseTheBackupFilterAndOnlyTheSaveAsksBeforeOverwriting)
{
    BackUp("a.fwc");
    // Restoring the file just written makes the open dialog the second one shown; the checks by
    // index below rely on this order.
    Restore(folder / "a.fwc");
    const std::vector<platform::ScriptedFileDialogs::Shown> shown = dialogs.ShownDialogs();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& dialog : shown) {
        EXPECT_EQ(dialog.options.filter, "(*.fwc)|*.fwc|(*.*)|*.*||");
        EXPECT_EQ(dialog.options.defaultExtension, "fwc");
        EXPECT_EQ(dialog.options.initialFile, "*.fwc");
    }
    EXPECT_EQ(shown[0].kind, platform::ScriptedFileDialogs::Kind::Save);
    EXPECT_TRUE(shown[0].options.askOverwrite);
    EXPECT_EQ(shown[1].kind, platform::ScriptedFileDialogs::Kind::Open);
    EXPECT_FALSE(shown[1].options.askOverwrite);
}

TEST_F(BackupFlowTest, CancelledDialogsDoNothing)
{
    // No answer is queued, which the scripted dialogs report as the user cancelling.
    EXPECT_EQ(BackupWithDialog(*session, dialogs), BackupOutcome::Cancelled);
    EXPECT_FALSE(RestoreWithDialog(*session, dialogs));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(Shown().empty());
    // The log wasn't cleared in this test, so starting the session must leave it empty as well.
    EXPECT_EQ(keyboard.model.Log().size(), 0u);
}

TEST_F(BackupFlowTest, BackupIntoAFolderThatCannotBeWrittenFails)
{
    // The folder "missing" is never made, and a backup doesn't create it.
    dialogs.QueueSaveAnswer((folder / "missing" / "a.fwc").string());
    EXPECT_EQ(BackupWithDialog(*session, dialogs), BackupOutcome::Failed);
    EXPECT_TRUE(Shown().empty()); // the main window's backup reports nothing
}

TEST_F(BackupFlowTest, PlainBackupIsTheBareImageAndRestoresEverySlotOntoTheKeyboard)
{
    const fs::path plain = BackUp("plain.fwc");
    // Without macros nothing follows the fixed image, so the file is exactly that long.
    EXPECT_EQ(fs::file_size(plain), profiles::kStoreImageBytes);

    EditSlotsZeroAndTwo();
    const fs::path edited = BackUp("edited.fwc");
    // Back to the keyboard's own assignments, then the edited file comes back.
    ASSERT_EQ(session->LoadFromKeyboard(false), 1);
    ASSERT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
    // Set by hand so that the restore has something to clear; the log is emptied next so that only
    // the restore's own writes are counted.
    session->SetChangesPending(true);
    keyboard.model.ClearLog();
    const int redraws = view.gridRedraws;

    ASSERT_TRUE(Restore(edited));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
    EXPECT_EQ(Record(2, kKeyB).type, keys::KEY_REMAP);
    // Only slots 0 and 2 differ, yet the key maps of all three slots are written.
    EXPECT_EQ(KeyMapWrites(), 3 * kReportsPerKeyMap);
    EXPECT_GT(view.gridRedraws, redraws);
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_FALSE(view.applyEnabled);
    // The store file holds the restored data as well.
    EXPECT_EQ(Bytes(profiles::StoreFilePath(paths)), Bytes(edited));
    // What the keyboard holds now is what a fresh read gives back.
    ASSERT_EQ(session->LoadFromKeyboard(false), 1);
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
    EXPECT_EQ(Record(2, kKeyB).type, keys::KEY_REMAP);

    // A restore replaces and doesn't merge: the plain file takes the remap away again.
    ASSERT_TRUE(Restore(plain));
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
}

// One way to spoil a good backup. The damage is done in place on the bytes of a valid file, so
// each case differs from an accepted one only by its own change.
struct BadFile
{
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool headerMessage; // "PROFILE_FORMAT_ERROR" before "MAIN_PROMPT_INPORT"
};

class RefusedBackupTest : public BackupFlowTest, public ::testing::WithParamInterface<BadFile>
{};

// Changes header fields inside the raw bytes, which must be at least one header long. The header
// is copied out and back because a byte buffer promises no alignment for it. With fixChecksum the
// checksum is worked out after the patch, so the file is refused for the patched field and not for
// a stale checksum.
void PatchHeader(std::vector<uint8_t>& bytes, const std::function<void(profiles::StoreHeader&)>& patch,
                 bool fixChecksum)
{
    profiles::StoreHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    patch(header);
    if (fixChecksum)
        header.checksum = profiles::HeaderChecksum(header);
    std::memcpy(bytes.data(), &header, sizeof header);
}

TEST_P(RefusedBackupTest, ShowsItsMessagesAndChangesNothing)
{
    EditSlotsZeroAndTwo();
    std::vector<uint8_t> bytes = Bytes(BackUp("source.fwc"));
    GetParam().damage(bytes);
    const fs::path bad = folder / "bad.fwc";
    WriteBytes(bad, bytes);

    // The store holds something else than the file; the store file a third thing.
    ASSERT_EQ(session->LoadFromKeyboard(false), 1);
    // Taken after the load and before the restore, as the exact bytes the store file must still
    // have afterwards.
    const std::vector<uint8_t> storeFile = Bytes(profiles::StoreFilePath(paths));
    session->SetChangesPending(true);
    keyboard.model.ClearLog();
    // Drops earlier messages, so that the list compared below holds only what the restore showed.
    prompt.Clear();

    EXPECT_FALSE(Restore(bad));
    // A bad header shows two messages, the format error first; other failures show only the import
    // message.
    std::vector<std::string> expected;
    if (GetParam().headerMessage)
        expected.push_back("text:PROFILE_FORMAT_ERROR");
    expected.push_back("text:MAIN_PROMPT_INPORT");
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
    EXPECT_EQ(Bytes(profiles::StoreFilePath(paths)), storeFile);
    // An empty log means that nothing was sent at all, so the file is judged before the keyboard
    // is addressed.
    EXPECT_EQ(keyboard.model.Log().size(), 0u);
    // A refused restore must not clear the mark, or the user's unapplied edits would look applied.
    EXPECT_TRUE(session->ChangesPending());
}

// The first two cases fail in the header check and show both messages. The last two have a header
// that passes and fail on the file's size, so they show one.
INSTANTIATE_TEST_SUITE_P(Files, RefusedBackupTest,
                         ::testing::Values(BadFile{"ChecksumOffByOne", [](auto& b) { ++b[31]; }, true},
                                           BadFile{"HundredAndOneMacros",
                                                   [](auto& b) {
                                                       PatchHeader(
                                                           b,
                                                           [](profiles::StoreHeader& h) {
                                                               h.macroCount = 101;
                                                               // The length is raised to match 101 macros and the
                                                               // checksum is renewed, so the count itself is the
                                                               // only thing wrong in the header.
                                                               h.totalLength = static_cast<uint32_t>(
                                                                   profiles::StoreFileLength(101, 0));
                                                           },
                                                           true);
                                                   },
                                                   true},
                                           BadFile{"ShorterThanTheImage",
                                                   [](auto& b) { b.resize(profiles::kStoreImageBytes - 1); },
                                                   false},
                                           // The header passes, but the macro it promises is not in the file.
                                           BadFile{"ShorterThanItsHeaderSays",
                                                   [](auto& b) {
                                                       PatchHeader(
                                                           b,
                                                           [](profiles::StoreHeader& h) {
                                                               h.macroCount = 1;
                                                               // The header now promises an image plus one macro,
                                                               // while the file keeps the length of the bare image.
                                                               h.totalLength = static_cast<uint32_t>(
                                                                   profiles::StoreFileLength(1, 0));
                                                           },
                                                           true);
                                                   },
                                                   false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BackupFlowTest, LongerFileRestoresAndItsTailIsIgnored)
{
    EditSlotsZeroAndTwo();
    std::vector<uint8_t> bytes = Bytes(BackUp("source.fwc"));
    // The header isn't patched, so its total length still ends before these 1000 bytes.
    bytes.insert(bytes.end(), 1000, 0xA5);
    const fs::path longer = folder / "longer.fwc";
    WriteBytes(longer, bytes);
    // Puts the store back to the keyboard's assignments, so the remap found below can only come
    // from the file.
    ASSERT_EQ(session->LoadFromKeyboard(false), 1);

    EXPECT_TRUE(Restore(longer));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Record(2, kKeyB).type, keys::KEY_REMAP);
    // The store file is written without the tail, at the size of the bare image.
    EXPECT_EQ(fs::file_size(profiles::StoreFilePath(paths)), profiles::kStoreImageBytes);
}

// The restore stays the user's: it is said, Apply stays on, and the next
// attach gives it to the keyboard (a test of its own follows that part).
TEST_F(BackupFlowTest, RestoreWithTheKeyboardUnpluggedReplacesStoreAndStoreFileAndStaysPending)
{
    EditSlotsZeroAndTwo();
    const fs::path edited = BackUp("edited.fwc");
    ASSERT_EQ(session->LoadFromKeyboard(false), 1);
    keyboard.Unplug();
    // The removal is noticed only while events are processed. Without this wait the session could
    // still count the keyboard as present when the restore begins.
    ASSERT_TRUE(testing::PumpUntil([&] { return session->DeviceCount() == 0; }));
    session->SetChangesPending(true);

    // Counts as a success although nothing reached a keyboard: the store and its file were
    // replaced, and the message tells the user about the rest.
    EXPECT_TRUE(Restore(edited));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:MAIN_PROMPT_APPLY_NOT_REACHED"}));
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
    EXPECT_EQ(Bytes(profiles::StoreFilePath(paths)), Bytes(edited));
    // Unlike a restore with the keyboard attached, which clears this flag, the changes stay
    // pending and the upload is remembered as owed.
    EXPECT_TRUE(session->ChangesPending());
    EXPECT_TRUE(session->UploadOwed());
}

} // namespace
} // namespace tarvelon::session
