/*
 * Exercises CTrayIcon without a real system tray. Each icon gets a probe that reads a flag of the
 * fixture, so a test decides when a tray exists, and CheckTray makes the icon notice a change.
 * Identity, tooltip and shown state are kept while no tray is there, and AddCount tells how often
 * the icon was really added. Clicks are simulated by calling OnActivated with the reason.
 */
#include "uikit/TrayIcon.h"

#include "SkinTestSupport.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace tarvelon::uikit {
namespace {

QIcon Dot(QColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class TrayWithoutTray : public ::testing::Test
{
protected:
    void SetUp() override { tarvelon::testing::TestApp(); }
    // The probes read this through the fixture pointer, so a new value counts from the next check.
    bool m_available = false;
};

TEST_F(TrayWithoutTray, KeepsItsStateWithNoTray)
{
    CTrayIcon tray(nullptr, [this] { return m_available; });
    tray.Create(140, Dot(Qt::red), QStringLiteral("Keyboard"));
    EXPECT_TRUE(tray.IsCreated());
    EXPECT_TRUE(tray.IsShown());
    EXPECT_FALSE(tray.IsInTray());
    EXPECT_EQ(tray.IconId(), 140);
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("Keyboard"));
    EXPECT_EQ(tray.AddCount(), 0);

    EXPECT_TRUE(tray.SetIcon(141, Dot(Qt::green)));
    // The id decides: 141 is already set, so the blue picture is not taken as a change.
    EXPECT_FALSE(tray.SetIcon(141, Dot(Qt::blue)));
    EXPECT_EQ(tray.IconId(), 141);
    tray.SetToolTip(QStringLiteral("Connected"));
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("Connected"));
    tray.Remove();
    EXPECT_FALSE(tray.IsShown());
    // Remove hides the icon but does not undo Create.
    EXPECT_TRUE(tray.IsCreated());
}

TEST_F(TrayWithoutTray, AddsTheIconWhenTheTrayComesBack)
{
    CTrayIcon tray(nullptr, [this] { return m_available; });
    tray.Create(140, Dot(Qt::red), QStringLiteral("Keyboard"));
    tray.CheckTray();
    EXPECT_EQ(tray.AddCount(), 0);
    m_available = true;
    tray.CheckTray();
    EXPECT_EQ(tray.AddCount(), 1);
    tray.CheckTray(); // still there: nothing to do
    EXPECT_EQ(tray.AddCount(), 1);
    m_available = false;
    // The loss must be noticed here; otherwise the returning tray would look like one that never
    // left, and nothing would be added.
    tray.CheckTray();
    m_available = true;
    tray.CheckTray();
    EXPECT_EQ(tray.AddCount(), 2);
    // A removed icon stays away when a tray appears.
    tray.Remove();
    m_available = false;
    tray.CheckTray();
    m_available = true;
    tray.CheckTray();
    EXPECT_EQ(tray.AddCount(), 2);
}

TEST_F(TrayWithoutTray, ActivationsReachTheirCallbacks)
{
    // An X11 tray's single click (Trigger) does nothing; a StatusNotifierItem host's activation
    // (also Trigger) is its only way to open the window.
    const struct
    {
        CTrayIcon::Host host;
        int doubleClicks;
    } cases[] = {{CTrayIcon::Host::Embedded, 2}, {CTrayIcon::Host::StatusNotifier, 3}};
    for (const auto& c : cases) {
        CTrayIcon tray(
            nullptr, [this] { return m_available; }, c.host);
        EXPECT_EQ(tray.TrayHost(), c.host);
        int menus = 0;
        int doubleClicks = 0;
        tray.SetMenuCallback([&] { ++menus; });
        tray.SetDoubleClickCallback([&] { ++doubleClicks; });
        // Two double clicks count for both hosts. The single Trigger adds one for StatusNotifier,
        // giving 3, and the middle click adds nothing.
        for (const auto reason :
             {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Trigger,
              QSystemTrayIcon::MiddleClick, QSystemTrayIcon::DoubleClick}) {
            tray.OnActivated(static_cast<int>(reason));
        }
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(doubleClicks, c.doubleClicks);
    }
}

} // namespace
} // namespace tarvelon::uikit
