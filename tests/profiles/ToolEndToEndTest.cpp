// tarvelonctl backup, restore and dump as a user runs them: the real
// transport library talking to a tarvelon-vkbd process over its socket.
#include "ToolRig.h"

namespace tarvelon::profiles::test {
namespace {

TEST_F(ToolEndToEnd, RestoredBackupComesBackThroughBackupAndDump)
{
    // The sample goes from a file into the keyboard and back into a second file, so both tool
    // directions are compared through the keyboard's own memory.
    WriteBytes(FileIn("in.fwc"), SampleBackup());
    const Outcome restored = Run({"tarvelonctl", "restore", FileIn("in.fwc").string()});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.out.find("1 macros"), std::string::npos) << restored.out;
    // 3 * 9 + 1 = 28 writes. This is the first call in the test, so it covers everything since the
    // daemon started, and it also clears the log.
    EXPECT_EQ(KeyboardWrites(), 3u * 9u + 1u) << "three key maps of nine reports, a 40-byte macro payload";

    const Outcome backedUp = Run({"tarvelonctl", "backup", FileIn("out.fwc").string()});
    ASSERT_EQ(backedUp.exitCode, 0) << backedUp.err;
    ProfileStore original;
    // Both files are loaded into stores because the comparison is by record, not by byte.
    ASSERT_EQ(LoadStoreFile(FileIn("in.fwc"), original), 1);
    ProfileStore back;
    ASSERT_EQ(LoadStoreFile(FileIn("out.fwc"), back), 1);
    // Three slots only, matching the three key maps that the restore writes. Type and value are
    // compared; the other record fields are not.
    for (std::size_t slot = 0; slot < 3; ++slot) {
        for (std::size_t index = 0; index < 512; ++index) {
            EXPECT_EQ(back.Record(slot, index).type, original.Record(slot, index).type)
                << slot << "/" << index;
            EXPECT_EQ(back.Record(slot, index).value, original.Record(slot, index).value)
                << slot << "/" << index;
        }
    }
    ASSERT_EQ(back.Macros().size(), 1u);
    EXPECT_TRUE(macros::MacroName(back.Macros()[0]) == u"Hello");

    const Outcome text = Run({"tarvelonctl", "dump", FileIn("out.fwc").string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("  A: sends B\n"), std::string::npos) << text.out;
    // The macro's key 0x023 is listed as H, and its first action carries the 50 ms delay.
    EXPECT_NE(text.out.find("press H, then wait 50 ms"), std::string::npos) << text.out;
    const Outcome json = Run({"tarvelonctl", "dump", "--json", FileIn("out.fwc").string()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"type\":\"media\",\"value\":6"), std::string::npos) << json.out;
}

TEST_F(ToolEndToEnd, RefusedFilesWriteNothingToTheKeyboard)
{
    // The count is dropped on purpose: the call empties the log, so the zero expected below covers
    // only the restores of this test.
    KeyboardWrites();
    auto bytes = SampleBackup();
    // Adding 1 modulo 256 always gives a different byte, so the stored checksum can no longer
    // match the header.
    bytes[31] = static_cast<uint8_t>(bytes[31] + 1);
    WriteBytes(FileIn("bad-checksum.fwc"), bytes);
    auto cut = SampleBackup();
    // The full sample is 32832 + 16512 = 49344 bytes. This cut keeps the whole record image and
    // 100 bytes of the macro, while the header still states the full size.
    cut.resize(32832 + 100);
    WriteBytes(FileIn("cut.fwc"), cut);

    for (const char* name : {"bad-checksum.fwc", "cut.fwc", "missing.fwc"}) {
        const Outcome outcome = Run({"tarvelonctl", "restore", FileIn(name).string()});
        EXPECT_EQ(outcome.exitCode, kExitFile) << name;
        EXPECT_NE(outcome.err.find(FileIn(name).string()), std::string::npos) << outcome.err;
        // The message has to name the file and also tell the user that the keyboard is unchanged.
        EXPECT_NE(outcome.err.find("nothing was written"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(KeyboardWrites(), 0u);
    // Here the reason itself is checked: the length in the header is larger than the file.
    const Outcome dump = Run({"tarvelonctl", "dump", FileIn("cut.fwc").string()});
    EXPECT_EQ(dump.exitCode, kExitFile);
    EXPECT_NE(dump.err.find("shorter than its header says"), std::string::npos) << dump.err;
}

// A file that cannot be read is the file's fault, not a missing keyboard: its
// own exit code, and a message with the path and the system's reason.
TEST_F(ToolEndToEnd, UnreadableFilesAreNamedWithTheReason)
{
    // A folder under the file's name exists but cannot be read as a file, which gives a different
    // system error from a missing path.
    fs::create_directory(FileIn("folder.fwc"));
    struct Case
    {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {{"missing.fwc", "No such file or directory"}, {"folder.fwc", "Is a directory"}};
    KeyboardWrites();
    for (const Case& row : cases) {
        // Both commands run on both paths, four runs in all, so restore and dump must report an
        // unreadable file in the same words.
        for (const char* command : {"restore", "dump"}) {
            const Outcome outcome = Run({"tarvelonctl", command, FileIn(row.name).string()});
            EXPECT_EQ(outcome.exitCode, kExitFile) << command << " " << row.name;
            EXPECT_NE(outcome.err.find("cannot read " + FileIn(row.name).string() + ": " + row.reason),
                      std::string::npos)
                << outcome.err;
        }
    }
    EXPECT_EQ(KeyboardWrites(), 0u);

    // The parent folder none does not exist, so the output file cannot be created. This covers the
    // writing side of the same exit code.
    const Outcome backup = Run({"tarvelonctl", "backup", FileIn("none/out.fwc").string()});
    EXPECT_EQ(backup.exitCode, kExitFile);
    EXPECT_NE(
        backup.err.find("cannot write " + FileIn("none/out.fwc").string() + ": No such file or directory"),
        std::string::npos)
        << backup.err;

    const Outcome help = Run({"tarvelonctl", "--help"});
    // Ties the help text to kExitFile: changing the number in one place makes a test fail.
    EXPECT_NE(help.out.find("  4  the named file cannot be read or written"), std::string::npos) << help.out;
}

TEST_F(ToolEndToEnd, BackupWithoutAKeyboardWritesNoFile)
{
    // Only the modelled keyboard is unplugged; the daemon keeps running, so the tool meets a
    // missing device and not a missing socket.
    ASSERT_EQ(Run({"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "unplug"}).exitCode, 0);
    const Outcome outcome = Run({"tarvelonctl", "backup", FileIn("none.fwc").string()});
    // 2 differs from kExitFile, which keeps a missing keyboard apart from a file problem.
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    // Not even an empty file may remain, as it could be mistaken for a backup.
    EXPECT_FALSE(fs::exists(FileIn("none.fwc")));
}

} // namespace
} // namespace tarvelon::profiles::test
