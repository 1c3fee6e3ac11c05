// tarvelonctl backup, restore and dump as a user runs them: the real
// transport library talking to a tarvelon-vkbd process over its socket.
#include "ChildProcess.h"
#include "StoreTestSupport.h"
#include "WaitFor.h"
#include "profiles/StoreCodec.h"
#include "profiles/StoreFile.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

namespace fs = std::filesystem;

// tarvelonctl's exit code for a file it cannot use.
constexpr int kExitFile = 4;

using Outcome = tarvelon::testing::RunResult;
using tarvelon::testing::ChildProcess;

std::string ReadText(const fs::path& file)
{
    return tarvelon::testing::ReadOutput(file);
}

// A program of the program folder with its arguments.
std::vector<std::string> Program(std::vector<std::string> args)
{
    args[0] = (fs::path(TARVELON_PROGRAM_DIR) / args[0]).string();
    return args;
}

class ToolEndToEnd : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (!fs::exists(fs::path(TARVELON_PROGRAM_DIR) / "tarvelon-vkbd") ||
            !fs::exists(fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl")) {
            GTEST_SKIP() << "tarvelon-vkbd and tarvelonctl are not built";
        }
        m_socket = FileIn("vkbd.sock");
        setenv("USBBRIDGE_BACKEND", "virtual", 1);
        setenv("TARVELON_VKBD_SOCKET", m_socket.c_str(), 1);
        m_daemon = ChildProcess::Spawn(Program({"tarvelon-vkbd", "serve", "--socket", m_socket.string(),
                                                "--state", FileIn("vkbd.state").string()}),
                                       {{}, FileIn("vkbd.out"), FileIn("vkbd.err")});
        ASSERT_TRUE(m_daemon.Running());
        ASSERT_TRUE(tarvelon::testing::WaitFor([&] { return fs::exists(m_socket); }, std::chrono::seconds(5),
                                               std::chrono::milliseconds(50)))
            << ReadText(FileIn("vkbd.err"));
    }

    void TearDown() override
    {
        m_daemon.Stop();
        TempFolderTest::TearDown();
    }

    Outcome Run(const std::vector<std::string>& args)
    {
        Outcome outcome = tarvelon::testing::RunToEnd(Program(args), Folder());
        EXPECT_TRUE(outcome.started);
        return outcome;
    }

    // Writes that reached the keyboard's memory since the last call, from its log.
    std::size_t KeyboardWrites()
    {
        const Outcome log = Run({"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "log", "--clear"});
        std::size_t writes = 0;
        for (const char* command : {"cmd=08", "cmd=0a"}) {
            for (std::size_t at = log.out.find(command); at != std::string::npos;
                 at = log.out.find(command, at + 1)) {
                ++writes;
            }
        }
        return writes;
    }

    std::vector<uint8_t> SampleBackup()
    {
        ProfileStore store;
        store.SetRecord(0, 0x1E, keys::KeyRecord{keys::KEY_REMAP, 0, 0x030, 0, 0});
        store.SetRecord(1, 0x10, keys::KeyRecord{keys::KEY_MEDIA, 0, 6, 0, 0});
        store.SetRecord(2, 0x11, keys::KeyRecord{keys::KEY_MACRO, 0, 1, 0, 0});
        macros::MacroRecord macro;
        macros::SetMacroName(macro, u"Hello");
        macro.id = 1;
        macro.actionCount = 2;
        macro.actions[0] = {50, 0x023, macros::kPress};
        macro.actions[1] = {0, 0x023, macros::kRelease};
        store.Macros().push_back(macro);
        return *SerializeStore(store);
    }

    fs::path m_socket;
    ChildProcess m_daemon;
};

TEST_F(ToolEndToEnd, RestoredBackupComesBackThroughBackupAndDump)
{
    WriteBytes(FileIn("in.fwc"), SampleBackup());
    const Outcome restored = Run({"tarvelonctl", "restore", FileIn("in.fwc").string()});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.out.find("1 macros"), std::string::npos) << restored.out;
    EXPECT_EQ(KeyboardWrites(), 3u * 9u + 1u) << "three key maps of nine reports, a 40-byte macro payload";

    const Outcome backedUp = Run({"tarvelonctl", "backup", FileIn("out.fwc").string()});
    ASSERT_EQ(backedUp.exitCode, 0) << backedUp.err;
    ProfileStore original;
    ASSERT_EQ(LoadStoreFile(FileIn("in.fwc"), original), 1);
    ProfileStore back;
    ASSERT_EQ(LoadStoreFile(FileIn("out.fwc"), back), 1);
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
    EXPECT_NE(text.out.find("press H, then wait 50 ms"), std::string::npos) << text.out;
    const Outcome json = Run({"tarvelonctl", "dump", "--json", FileIn("out.fwc").string()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"type\":\"media\",\"value\":6"), std::string::npos) << json.out;
}

TEST_F(ToolEndToEnd, RefusedFilesWriteNothingToTheKeyboard)
{
    KeyboardWrites();
    auto bytes = SampleBackup();
    bytes[31] = static_cast<uint8_t>(bytes[31] + 1);
    WriteBytes(FileIn("bad-checksum.fwc"), bytes);
    auto cut = SampleBackup();
    cut.resize(32832 + 100);
    WriteBytes(FileIn("cut.fwc"), cut);

    for (const char* name : {"bad-checksum.fwc", "cut.fwc", "missing.fwc"}) {
        const Outcome outcome = Run({"tarvelonctl", "restore", FileIn(name).string()});
        EXPECT_EQ(outcome.exitCode, kExitFile) << name;
        EXPECT_NE(outcome.err.find(FileIn(name).string()), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("nothing was written"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(KeyboardWrites(), 0u);
    const Outcome dump = Run({"tarvelonctl", "dump", FileIn("cut.fwc").string()});
    EXPECT_EQ(dump.exitCode, kExitFile);
    EXPECT_NE(dump.err.find("shorter than its header says"), std::string::npos) << dump.err;
}

// A file that cannot be read is the file's fault, not a missing keyboard: its
// own exit code, and a message with the path and the system's reason.
TEST_F(ToolEndToEnd, UnreadableFilesAreNamedWithTheReason)
{
    fs::create_directory(FileIn("folder.fwc"));
    struct Case
    {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {{"missing.fwc", "No such file or directory"}, {"folder.fwc", "Is a directory"}};
    KeyboardWrites();
    for (const Case& row : cases) {
        for (const char* command : {"restore", "dump"}) {
            const Outcome outcome = Run({"tarvelonctl", command, FileIn(row.name).string()});
            EXPECT_EQ(outcome.exitCode, kExitFile) << command << " " << row.name;
            EXPECT_NE(outcome.err.find("cannot read " + FileIn(row.name).string() + ": " + row.reason),
                      std::string::npos)
                << outcome.err;
        }
    }
    EXPECT_EQ(KeyboardWrites(), 0u);

    const Outcome backup = Run({"tarvelonctl", "backup", FileIn("none/out.fwc").string()});
    EXPECT_EQ(backup.exitCode, kExitFile);
    EXPECT_NE(
        backup.err.find("cannot write " + FileIn("none/out.fwc").string() + ": No such file or directory"),
        std::string::npos)
        << backup.err;

    const Outcome help = Run({"tarvelonctl", "--help"});
    EXPECT_NE(help.out.find("  4  the named file cannot be read or written"), std::string::npos) << help.out;
}

TEST_F(ToolEndToEnd, BackupWithoutAKeyboardWritesNoFile)
{
    ASSERT_EQ(Run({"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "unplug"}).exitCode, 0);
    const Outcome outcome = Run({"tarvelonctl", "backup", FileIn("none.fwc").string()});
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_FALSE(fs::exists(FileIn("none.fwc")));
}

} // namespace
} // namespace tarvelon::profiles::test
