#include "uikit/TrayIcon.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace tarvelon::uikit {

CTrayIcon::CTrayIcon(QObject* parent, TrayProbe probe)
    : QObject(parent), m_probe(probe ? std::move(probe) : TrayProbe(&QSystemTrayIcon::isSystemTrayAvailable))
{
    m_trayAvailable = m_probe();
    // Trays come and go with the desktop session; looking now and then costs little.
    m_probeTimer = new QTimer(this);
    m_probeTimer->setInterval(kProbeIntervalMs);
    connect(m_probeTimer, &QTimer::timeout, this, &CTrayIcon::CheckTray);
    m_probeTimer->start();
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
    }
}

void CTrayIcon::AddToTray()
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(static_cast<int>(reason)); });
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
