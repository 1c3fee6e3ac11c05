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

} // namespace
