// A tarvelon-vkbd process and the real tarvelonctl beside it, through the
// real transport library: what the tool end-to-end tests share.
#pragma once

#include "ChildProcess.h"
#include "StoreTestSupport.h"
#include "WaitFor.h"
#include "profiles/StoreCodec.h"
#include "profiles/StoreFile.h"

#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {

namespace fs = std::filesystem;

// tarvelonctl's exit code for a file it cannot use.
inline constexpr int kExitFile = 4;

using Outcome = tarvelon::testing::RunResult;
using tarvelon::testing::ChildProcess;

inline std::string ReadText(const fs::path& file)
{
    return tarvelon::testing::ReadOutput(file);
}

// A program of the program folder with its arguments.
inline std::vector<std::string> Program(std::vector<std::string> args)
{
    args[0] = (fs::path(TARVELON_PROGRAM_DIR) / args[0]).string();
    return args;
}

// Starts a fresh keyboard daemon for each test and runs the tools against it as child processes.
// The socket and state file lie in the test's own folder, so no test sees the keyboard memory of
// another.
class ToolEndToEnd : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (!fs::exists(fs::path(TARVELON_PROGRAM_DIR) / "tarvelon-vkbd") ||
            !fs::exists(fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl")) {
            // Skipping returns before the daemon is started, but TearDown still runs, so stopping
            // an m_daemon that was never spawned has to work.
            GTEST_SKIP() << "tarvelon-vkbd and tarvelonctl are not built";
        }
        m_socket = FileIn("vkbd.sock");
        // The tests give tarvelonctl no socket argument; these variables point it to the virtual
        // keyboard. They must be set before a tool is run.
        setenv("USBBRIDGE_BACKEND", "virtual", 1);
        setenv("TARVELON_VKBD_SOCKET", m_socket.c_str(), 1);
        m_daemon = ChildProcess::Spawn(Program({"tarvelon-vkbd", "serve", "--socket", m_socket.string(),
                                                "--state", FileIn("vkbd.state").string()}),
                                       {{}, FileIn("vkbd.out"), FileIn("vkbd.err")});
        ASSERT_TRUE(m_daemon.Running());
        // The socket file is the sign that the daemon is ready, checked every 50 ms for up to 5
        // seconds. On a timeout its error output is shown.
        ASSERT_TRUE(tarvelon::testing::WaitFor([&] { return fs::exists(m_socket); }, std::chrono::seconds(5),
                                               std::chrono::milliseconds(50)))
            << ReadText(FileIn("vkbd.err"));
    }

    void TearDown() override
    {
        // The daemon goes first because its socket, state and output files are in the folder that
        // is removed next.
        m_daemon.Stop();
        TempFolderTest::TearDown();
    }

    // Checks only that the program started. The exit code is left to the caller, since many tests
    // expect a failure.
    Outcome Run(const std::vector<std::string>& args)
    {
        Outcome outcome = tarvelon::testing::RunToEnd(Program(args), Folder());
        EXPECT_TRUE(outcome.started);
        return outcome;
    }

    // Writes that reached the keyboard's memory since the last call, from its log.
    std::size_t KeyboardWrites()
    {
        // Clearing with the same command that reads the log makes each call count from the
        // previous one.
        const Outcome log = Run({"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "log", "--clear"});
        std::size_t writes = 0;
        for (const char* command : {"cmd=08", "cmd=0a"}) {
            for (std::size_t at = log.out.find(command); at != std::string::npos;
                 at = log.out.find(command, at + 1)) {
                // Each match of either command name counts as one write; the search goes on one
                // character after the last match.
                ++writes;
            }
        }
        return writes;
    }

    // One assignment in each of the three slots and one macro, which serialize to 32832 + 16512 =
    // 49344 bytes.
    std::vector<uint8_t> SampleBackup()
    {
        ProfileStore store;
        store.SetRecord(0, 0x1E, keys::KeyRecord{keys::KEY_REMAP, 0, 0x030, 0, 0});
        store.SetRecord(1, 0x10, keys::KeyRecord{keys::KEY_MEDIA, 0, 6, 0, 0});
        store.SetRecord(2, 0x11, keys::KeyRecord{keys::KEY_MACRO, 0, 1, 0, 0});
        macros::MacroRecord macro;
        macros::SetMacroName(macro, u"Hello");
        // Must equal the value of the macro key in slot 2 above, which refers to the macro by this
        // id.
        macro.id = 1;
        macro.actionCount = 2;
        macro.actions[0] = {50, 0x023, macros::kPress};
        macro.actions[1] = {0, 0x023, macros::kRelease};
        store.Macros().push_back(macro);
        return *SerializeStore(store);
    }

    // An area of the keyboard's memory ("params", "keymap 1", "macros", ...) from its hex dump.
    std::vector<uint8_t> Dump(const std::vector<std::string>& area)
    {
        std::vector<std::string> args{"tarvelon-vkbd", "ctl", "--socket", m_socket.string(), "dump"};
        args.insert(args.end(), area.begin(), area.end());
        const Outcome dump = Run(args);
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        std::vector<uint8_t> bytes;
        std::istringstream hex(dump.out);
        std::string word;
        // Words are separated by whitespace and read as base 16, so "0a" gives 10. A word that
        // does not start as a hex number makes stoul throw and fails the test.
        while (hex >> word)
            bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
        return bytes;
    }

    // Set in SetUp and shared by the daemon, the environment of tarvelonctl and the ctl calls,
    // which must all name the same socket.
    fs::path m_socket;
    ChildProcess m_daemon;
};

} // namespace tarvelon::profiles::test
