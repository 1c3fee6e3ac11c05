// The real program on a virtual X display of its own, clicked and typed at
// with real X events (xdotool), against the virtual keyboard.
#pragma once

#include "HexBytes.h"
#include "ProgramFixture.h"

#include <cctype>
#include <chrono>
#include <string>

#include <QStandardPaths>

namespace tarvelon::testing {

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

class DisplayFixture : public ProgramFixture
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        ProgramFixture::SetUp();
        ASSERT_TRUE(StartVirtualDisplay());
    }

    // Moves the pointer to the centre of the control and clicks it; `dialog` is the
    // query range of the main window, the profile manager, the update dialog or
    // the key editor.
    void Click(QProcess* program, int control, int64_t dialog = kQueryControlCentre)
    {
        const std::optional<int64_t> centre = Query(program, dialog + control);
        ASSERT_TRUE(centre && *centre > 0) << control;
        // X events of one connection arrive in order: the click lands where the pointer went.
        XDoTool(
            {"mousemove", QString::number(*centre >> 16), QString::number(*centre & 0xFFFF), "click", "1"});
    }

    // Runs xdotool with these arguments on the test's display.
    void XDoTool(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(m_env);
        xdotool.start("xdotool", arguments);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    // The top-level window under the pointer (the root window over nothing):
    // without a window manager, the window that takes the clicks and the keys there.
    unsigned long WindowUnderPointer()
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(m_env);
        xdotool.start("xdotool", {"getmouselocation", "--shell"});
        if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
            return 0;
        for (const QByteArray& line : xdotool.readAllStandardOutput().split('\n'))
            if (line.startsWith("WINDOW="))
                return line.mid(7).toULong();
        return 0;
    }

    // Starts openbox on the test's display; whether it came to manage it. The window
    // manager announces itself on the root window once it does. On a loaded machine
    // a start can stall without a word; a fresh one is tried then.
    bool StartWindowManager()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcess* manager = Launch("openbox", {});
            if (WaitFor(
                    [&] {
                        return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                               std::string::npos;
                    },
                    std::chrono::seconds(20)))
                return true;
            manager->kill();
            manager->waitForFinished(5000);
        }
        return false;
    }

    int KeyboardSlot()
    {
        const std::vector<uint8_t> info = HexBytes(KeyboardCtl({"dump", "info"}));
        return info.size() > 10 ? info[10] : -1;
    }
    std::vector<uint8_t> KeyMap(int slot)
    {
        return HexBytes(KeyboardCtl({"dump", "keymap", QString::number(slot)}));
    }
};

} // namespace tarvelon::testing
