// The notification area as the desktops without an X11 tray offer it: the
// program's icon as a StatusNotifierItem on a private session bus, and a
// hidden start where there is no notification area at all.
#include "ProgramFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace tarvelon::testing {
namespace {

class TrayE2E : public ProgramFixture
{
protected:
    // The stand-in panel: a StatusNotifierWatcher with a host, logging each item that registers.
    bool StartWatcher()
    {
        m_items = m_root / "items.log";
        QProcess* watcher =
            Launch("/usr/bin/python3",
                   {QStringLiteral(TARVELON_SOURCE_DIR "/tests/wayland/status_notifier_watcher.py"),
                    QString::fromStdString(m_items.string())});
        m_watcher = watcher;
        return WaitFor([&] {
            watcher->waitForReadyRead(100);
            return watcher->readAllStandardOutput().contains("ready");
        });
    }

    // Runs gdbus on this test's bus against the registered item; its output.
    std::string CallItem(const QStringList& method)
    {
        std::istringstream line(ReadWholeFile(m_items));
        std::string name, path;
        line >> name >> path;
        QProcess gdbus;
        gdbus.setProcessEnvironment(m_env);
        QStringList arguments{"call",          "--session",
                              "--dest",        QString::fromStdString(name),
                              "--object-path", QString::fromStdString(path),
                              "--method"};
        arguments += method;
        // A panel waits for the answer: the item answers at once, whatever the call opens.
        gdbus.start("/usr/bin/gdbus", arguments);
        EXPECT_TRUE(gdbus.waitForFinished(10000)) << "no answer: " << method.join(' ').toStdString();
        EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
        return gdbus.readAllStandardOutput().toStdString();
    }

    fs::path m_items;
    QProcess* m_watcher = nullptr;
};

TEST_F(TrayE2E, TheItemOpensTheWindowShowsItsTooltipAndMenu)
{
    ASSERT_TRUE(StartSessionBus());
    ASSERT_TRUE(StartWatcher());
    // An X display with no X11 tray on it: only the D-Bus one can show the icon.
    ASSERT_TRUE(StartVirtualDisplay());
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    ASSERT_TRUE(WaitFor([&] { return !ReadWholeFile(m_items).empty(); })) << "the item never registered";
    EXPECT_EQ(Query(program, kQueryShown), 0);

    const std::string toolTip =
        CallItem({"org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"});
    EXPECT_NE(toolTip.find("Nivora-X1"), std::string::npos) << toolTip;

    // The host's primary action (a single click in the panel) opens the window.
    CallItem({"org.kde.StatusNotifierItem.Activate", "0", "0"});
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryShown) == 1; }))
        << "Activate did not open the window";

    // The item exports no menu of its own: the host asks for it, and the program's menu opens.
    EXPECT_NE(CallItem({"org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu"})
                  .find("/NO_DBUSMENU"),
              std::string::npos);
    CallItem({"org.kde.StatusNotifierItem.ContextMenu", "0", "0"});
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryPopupOpen) == 1; })) << "the menu did not open";

    EXPECT_EQ(Finish(Start({"/kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

TEST_F(TrayE2E, AHiddenStartWithNoTraySaysSoOnceAndStaysReachable)
{
    // A session bus with no watcher on it, and an X display with no X11 tray.
    ASSERT_TRUE(StartSessionBus());
    ASSERT_TRUE(StartVirtualDisplay());
    ASSERT_TRUE(StartKeyboard());
    const fs::path errorFile = m_root / "stderr.log";
    auto* program = new QProcess;
    m_running.push_back(program);
    program->setProcessEnvironment(m_env);
    program->setStandardErrorFile(QString::fromStdString(errorFile.string()));
    program->start(QString::fromStdString((m_program / m_exeName).string()), {"/Start"});
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return Listening(program); }));
    EXPECT_EQ(Query(program, kQueryShown), 0);

    // Starting the program again opens the window of the running one.
    EXPECT_EQ(Finish(Start({})), 0);
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryShown) == 1; }));

    EXPECT_EQ(Finish(Start({"/kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
    const std::string errors = ReadWholeFile(errorFile);
    const std::string notice = "no notification area was found";
    const std::size_t first = errors.find(notice);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(notice, first + 1), std::string::npos) << errors;
}

} // namespace
} // namespace tarvelon::testing
