#include "uikit/TrayIcon.h"

#include <iostream>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace tarvelon::uikit {

namespace {

// Qt shows the icon through StatusNotifierItem when a watcher with a host registered is on the
// session bus, whatever the platform; otherwise through the X11 tray.
CTrayIcon::Host DetectHost()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(watcher))
        return CTrayIcon::Host::Embedded;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    const QVariant host = properties.property("IsStatusNotifierHostRegistered");
    return host.toBool() ? CTrayIcon::Host::StatusNotifier : CTrayIcon::Host::Embedded;
}

} // namespace

CTrayIcon::CTrayIcon(QObject* parent, TrayProbe probe, Host host)
    : QObject(parent), m_probe(probe ? std::move(probe) : TrayProbe(&QSystemTrayIcon::isSystemTrayAvailable))
{
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    m_host = host != Host::Detect ? host : headless ? Host::Embedded : DetectHost();
    m_trayAvailable = m_probe();
    // Trays come and go with the desktop session, but asking on a timer would wake an idle
    // program for nothing. X11 reports each change of the tray manager's window: follow that
    // notice (its sender's type is private to Qt, but it is a QObject first and only, as Qt's own
    // tray code relies on). Elsewhere Qt decides once per process whether a StatusNotifierItem
    // host is there, so a tray that appears later can never take the icon: nothing to ask.
    if (platform == QLatin1String("xcb")) {
        if (auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface())) {
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(OnTrayWindowChanged()));
        }
    }
}

void CTrayIcon::OnTrayWindowChanged()
{
    CheckTray();
}

CTrayIcon::~CTrayIcon()
{
    if (m_icon) {
        m_icon->hide();
    }
}

void CTrayIcon::Create(int iconId, const QIcon& icon, const QString& toolTip)
{
    m_iconId = iconId;
    m_picture = icon;
    m_toolTip = toolTip;
    m_created = true;
    m_removed = false;
    if (m_trayAvailable) {
        AddToTray();
        return;
    }
    // Without a tray a hidden program has no icon to be opened from; the user learns once
    // why, and starting the program again still opens its window.
    static bool told = false;
    const QString platform = QGuiApplication::platformName();
    if (!told && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        told = true;
        std::cerr << "Tarvelon: no notification area was found; start the program again to open its window\n";
    }
}

void CTrayIcon::AddToTray()
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // Queued: a StatusNotifierItem host's call (ContextMenu, Activate) gets its answer only
        // once the handler returns, and the menu's own event loop would keep the panel waiting.
        connect(
            m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(static_cast<int>(reason)); },
            Qt::QueuedConnection);
    }
    m_icon->setIcon(m_picture);
    m_icon->setToolTip(m_toolTip);
    m_icon->show();
    ++m_addCount;
}

bool CTrayIcon::SetIcon(int iconId, const QIcon& icon)
{
    if (m_iconId == iconId) {
        return false;
    }
    m_iconId = iconId;
    m_picture = icon;
    if (m_icon) {
        m_icon->setIcon(icon);
    }
    return true;
}

void CTrayIcon::SetToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    if (m_icon) {
        m_icon->setToolTip(toolTip);
    }
}

void CTrayIcon::Remove()
{
    m_removed = true;
    if (m_icon) {
        m_icon->hide();
    }
}

bool CTrayIcon::IsInTray() const
{
    return m_icon && m_icon->isVisible() && m_trayAvailable;
}

void CTrayIcon::CheckTray()
{
    const bool available = m_probe();
    const bool cameBack = available && !m_trayAvailable;
    m_trayAvailable = available;
    if (cameBack && IsShown()) {
        // A new tray knows nothing of icons shown in the old one.
        if (m_icon) {
            m_icon->hide();
        }
        AddToTray();
    }
}

void CTrayIcon::OnActivated(int reason)
{
    switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
    case QSystemTrayIcon::Context:
        if (m_onMenu) {
            m_onMenu();
        }
        break;
    case QSystemTrayIcon::Trigger:
        // An X11 tray's single click does nothing; a StatusNotifierItem host's activation is
        // the only way it has to open the window.
        if (m_host == Host::StatusNotifier && m_onDoubleClick) {
            m_onDoubleClick();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        if (m_onDoubleClick) {
            m_onDoubleClick();
        }
        break;
    default:
        break;
    }
}

} // namespace tarvelon::uikit
