// Several programs on one keyboard at once: tarvelonctl processes side by side,
// and beside the running program, against a virtual keyboard that hands every
// reply to every connected program as hidraw does.
#include "ProgramFixture.h"

#include <cctype>

namespace {

using namespace tarvelon::testing;

class SharedKeyboardE2E : public ProgramFixture
{
protected:
    fs::path Tool() const { return fs::path(TARVELON_PROGRAM_DIR) / "tarvelonctl"; }

    // Starts tarvelonctl with arguments; it runs beside whatever else runs.
    QProcess* StartTool(const QStringList& arguments)
    {
        QProcess* tool = Launch(Tool(), arguments);
        tool->setProcessChannelMode(QProcess::SeparateChannels);
        return tool;
    }

    struct ToolRun
    {
        int exit = -1000;
        std::string out;
        std::string err;
    };
    // Waits for a tool started by StartTool; a generous limit only catches a hang.
    static ToolRun Wait(QProcess* tool)
    {
        ToolRun run;
        run.exit = Finish(tool, 60000);
        run.out = tool->readAllStandardOutput().toStdString();
        run.err = tool->readAllStandardError().toStdString();
        return run;
    }
    ToolRun RunTool(const QStringList& arguments) { return Wait(StartTool(arguments)); }

    // The keyboard's memory area as hex digits only.
    std::string Area(const QStringList& area)
    {
        std::string hex;
        for (char c : KeyboardCtl(QStringList{"dump"} + area))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex += c;
        return hex;
    }

    int KeyboardSlot()
    {
        const std::string info = Area({"info"});
        return info.size() >= 22 ? std::stoi(info.substr(20, 2), nullptr, 16) : -1;
    }

    QString Path(const std::string& name) const { return QString::fromStdString((m_root / name).string()); }

    std::string KeyMaps() { return Area({"keymap", "0"}) + Area({"keymap", "1"}) + Area({"keymap", "2"}); }

    // The program, hidden, once it has taken the keyboard in.
    QProcess* StartProgram()
    {
        QProcess* program = Start({"/Start"});
        EXPECT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryCachedSlot) == 0; }));
        return program;
    }

    // Two profile files whose key maps differ: the factory one, and one with
    // two keys of slot 1 swapped.
    void MakeTwoProfiles(const fs::path& factory, const fs::path& swapped)
    {
        ASSERT_EQ(RunTool({"backup", Path(factory.filename().string())}).exit, 0);
        std::string map = Area({"keymap", "1"});
        ASSERT_GE(map.size(), 60u);
        // Entries are three bytes: the ones at bytes 24 and 27 are two plain keys.
        std::swap_ranges(map.begin() + 48, map.begin() + 54, map.begin() + 54);
        std::ofstream(m_root / "swapped.hex") << map;
        KeyboardCtl({"load", "keymap", "1", Path("swapped.hex")});
        ASSERT_EQ(RunTool({"backup", Path(swapped.filename().string())}).exit, 0);
        KeyboardCtl({"reset"});
    }
};

TEST_F(SharedKeyboardE2E, BackupsRunAtOnceEachMatchTheKeyboard)
{
    ASSERT_TRUE(StartKeyboard());
    // The reference, taken while nobody else talks to the keyboard.
    const ToolRun alone = RunTool({"backup", Path("alone.fwc")});
    ASSERT_EQ(alone.exit, 0) << alone.err;
    const std::string reference = ReadWholeFile(m_root / "alone.fwc");
    ASSERT_FALSE(reference.empty());

    constexpr int kRounds = 10;
    constexpr int kTools = 3;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<QProcess*> tools;
        for (int i = 0; i < kTools; ++i)
            tools.push_back(StartTool({"backup", Path("b" + std::to_string(i) + ".fwc")}));
        for (int i = 0; i < kTools; ++i) {
            const ToolRun run = Wait(tools[static_cast<std::size_t>(i)]);
            ASSERT_EQ(run.exit, 0) << "round " << round << ": " << run.err;
            ASSERT_TRUE(ReadWholeFile(m_root / ("b" + std::to_string(i) + ".fwc")) == reference)
                << "round " << round << ", backup " << i << " differs from the keyboard";
        }
    }
}

TEST_F(SharedKeyboardE2E, ToolsBesideTheProgramEachGetTheirOwnReplies)
{
    ASSERT_TRUE(StartKeyboard());
    const fs::path files[2] = {m_root / "factory.fwc", m_root / "swapped.fwc"};
    ASSERT_NO_FATAL_FAILURE(MakeTwoProfiles(files[0], files[1]));
    // What each file leaves on the keyboard, and each slot's lighting, with nobody else about.
    std::string written[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(RunTool({"restore", QString::fromStdString(files[i].string())}).exit, 0);
        written[i] = KeyMaps();
    }
    ASSERT_NE(written[0], written[1]);
    std::string lighting[3];
    for (int slot = 0; slot < 3; ++slot) {
        const ToolRun read = RunTool({"lighting", "--json", "--slot", QString::number(slot)});
        ASSERT_EQ(read.exit, 0) << read.err;
        lighting[slot] = read.out;
    }

    // The program re-reads the keyboard after every restore it is told of,
    // while the next restore and read are already under way.
    QProcess* program = StartProgram();
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        const int file = round % 2;
        const int slot = round % 3;
        QProcess* writer = StartTool({"restore", QString::fromStdString(files[file].string())});
        QProcess* reader = StartTool({"lighting", "--json", "--slot", QString::number(slot)});
        const ToolRun wrote = Wait(writer);
        const ToolRun read = Wait(reader);
        ASSERT_EQ(wrote.exit, 0) << "round " << round << ": " << wrote.err;
        ASSERT_EQ(read.exit, 0) << "round " << round << ": " << read.err;
        ASSERT_EQ(read.out, lighting[slot]) << "round " << round << ": the reader took another's reply";
        ASSERT_TRUE(KeyMaps() == written[file]) << "round " << round << ": the key maps are not as written";
    }
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryCachedSlot) == 0; }))
        << "the program stopped answering";
    EXPECT_EQ(Query(program, kQueryApplyEnabled), 0);
    EXPECT_TRUE(Prompts().empty()) << Prompts();
}

TEST_F(SharedKeyboardE2E, WindowFollowsASlotSetByTheTool)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = StartProgram();
    ASSERT_EQ(Query(program, kQuerySelectedSlot), 0);
    for (const int slot : {2, 1, 0}) {
        const ToolRun set = RunTool({"slot", QString::number(slot)});
        ASSERT_EQ(set.exit, 0) << set.err;
        const auto changed = std::chrono::steady_clock::now();
        // Nothing else would make the program look: it is told, or stays on the old slot.
        ASSERT_TRUE(WaitFor([&] {
            return Query(program, kQuerySelectedSlot) == slot && Query(program, kQueryCachedSlot) == slot;
        })) << "the window still shows slot "
            << Query(program, kQuerySelectedSlot).value_or(-1);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - changed);
        RecordProperty("slot" + std::to_string(slot) + "Ms", static_cast<int>(took.count()));
        EXPECT_EQ(KeyboardSlot(), slot);
    }
}

} // namespace
