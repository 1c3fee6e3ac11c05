// The notification-area icon. It keeps its state (icon id, tooltip, shown,
// menu) whether or not a tray exists, adds the icon when a tray appears and
// adds it again when the tray comes back (X11 tells of both; elsewhere Qt
// settles on a StatusNotifierItem host or none once per process).
#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace tarvelon::uikit {

class CTrayIcon : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    // Whether a tray exists now; replaced in tests.
    using TrayProbe = std::function<bool()>;
    // What kind of notification area shows the icon. An X11 tray embeds the icon and reports
    // single and double clicks; a StatusNotifierItem host (the D-Bus tray of KDE, of GNOME's
    // AppIndicator extension and of most Wayland panels) asks the item for its one primary
    // action and never reports a double-click.
    enum class Host { Detect, Embedded, StatusNotifier };

    explicit CTrayIcon(QObject* parent = nullptr, TrayProbe probe = {}, Host host = Host::Detect);
    ~CTrayIcon() override;

    // Creates the icon with its id, picture and tooltip and shows it.
    void Create(int iconId, const QIcon& icon, const QString& toolTip);
    // Shows picture `icon` under `iconId`; nothing happens when that id is shown already.
    // Returns whether the picture changed.
    bool SetIcon(int iconId, const QIcon& icon);
    void SetToolTip(const QString& toolTip);
    // Removes the icon from the tray; the state says it is no longer shown.
    void Remove();

    int IconId() const { return m_iconId; }
    QString ToolTip() const { return m_toolTip; }
    bool IsCreated() const { return m_created; }
    bool IsShown() const { return m_created && !m_removed; }
    // Whether the icon is in a tray at the moment.
    bool IsInTray() const;
    bool TrayAvailable() const { return m_trayAvailable; }
    Host TrayHost() const { return m_host; }

    // Right-button release over the icon (the menu), and a double-click (or the primary action
    // of a StatusNotifierItem host).
    void SetMenuCallback(Callback callback) { m_onMenu = std::move(callback); }
    void SetDoubleClickCallback(Callback callback) { m_onDoubleClick = std::move(callback); }

    // Looks for the tray again (X11's tray notices do this on their own); when it has come back
    // the icon is added again.
    void CheckTray();
    // How often the icon was put into a tray (first time and after each return).
    int AddCount() const { return m_addCount; }

    // What the tray tells the icon; public so that tests can act as the tray.
    void OnActivated(int reason);

private slots:
    void OnTrayWindowChanged();

private:
    void AddToTray();

    TrayProbe m_probe;
    Host m_host = Host::Embedded;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    int m_iconId = 0;
    QIcon m_picture;
    QString m_toolTip;
    bool m_created = false;
    bool m_removed = false;
    bool m_trayAvailable = false;
    int m_addCount = 0;
    Callback m_onMenu;
    Callback m_onDoubleClick;
};

} // namespace tarvelon::uikit
