/*
 * Follows the active window on KDE Plasma by having KWin run a small script that calls back over
 * the session bus. MakeKWinFocusSource checks that KWin is on the bus, then Start exports the
 * receiver object, writes the script to a temporary file and asks KWin to load and run it. From
 * then on each activation arrives at ReportReceiver::Activated, which passes it to OnActivated;
 * that updates the current window and the list of applications seen, then notifies. Destroying the
 * source asks KWin to unload the script and withdraws the receiver.
 */
#include "platform/KWinFocusSource.h"

#include <array>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QObject>
#include <QTemporaryFile>
#include <QTextStream>

namespace tarvelon::platform {

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kReportPath = QStringLiteral("/org/tarvelon/FocusReport");
// Must equal the "D-Bus Interface" class info of ReportReceiver, or the script's calls would find
// no matching method.
const QString kReportInterface = QStringLiteral("org.tarvelon.FocusReport");
constexpr int kMaxNameLength = 255;
constexpr std::size_t kMaxWindows = 256;

// Window names come from other programs: printable characters only, and not too many.
std::string CleanName(const QString& text)
{
    // The cut comes before the filter, so the result may be shorter than the limit. Surrogate
    // halves are tested one by one and count as unprintable, which drops characters outside the
    // basic plane.
    QString name;
    for (const QChar c : text.left(kMaxNameLength))
        if (c.isPrint())
            name += c;
    return name.toStdString();
}

std::string ExecutableName(int pid)
{
    std::array<char, 4096> target{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminator, so the returned length marks the end of the path. It fails
    // when the process has gone or may not be inspected, and the name is then empty.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    // Linux adds this suffix once the running binary has been unlinked, as in an upgrade:
    // "/usr/bin/kate (deleted)" still gives "kate".
    const QString path = QString::fromLocal8Bit(target.data(), length).remove(QStringLiteral(" (deleted)"));
    return CleanName(path.section(QLatin1Char('/'), -1));
}

// Reports each activation to `service` (this program's bus name). KWin 6 calls the active
// window's signal windowActivated, KWin 5 clientActivated; both pass null for none.
QString Script(const QString& service)
{
    // The closing report call delivers the window already active at load time; without it nothing
    // would be known until the next switch.
    return QStringLiteral(R"(// Written by Tarvelon: reports the active window for automatic slot switching.
function report(window) {
    if (!window) {
        callDBus("%1", "%2", "%3", "Activated", "", "", 0);
        return;
    }
    callDBus("%1", "%2", "%3", "Activated", String(window.resourceClass), String(window.resourceName),
             window.pid || 0);
}
(workspace.windowActivated || workspace.clientActivated).connect(report);
report(workspace.activeWindow || workspace.activeClient);
)")
        .arg(service, kReportPath, kReportInterface);
}

// Receives the script's reports on the session bus.
class ReportReceiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tarvelon.FocusReport")
public:
    std::function<void(const QString&, const QString&, int)> onActivated;

public slots:
    // Name and parameter types form the D-Bus signature that the script's callDBus has to match.
    void Activated(const QString& resourceClass, const QString& resourceName, int pid)
    {
        if (onActivated)
            onActivated(resourceClass, resourceName, pid);
    }
};

class KWinFocusSource final : public FocusSource
{
public:
    explicit KWinFocusSource(QDBusConnection bus)
        : m_bus(std::move(bus)), m_ownPid(static_cast<int>(::getpid()))
    {
        m_receiver.onActivated = [this](const QString& resourceClass, const QString& resourceName, int pid) {
            OnActivated(resourceClass, resourceName, pid);
        };
    }

    ~KWinFocusSource() override
    {
        // The name is still set when loading worked but running failed, so that script is unloaded
        // too.
        if (!m_pluginName.isEmpty()) {
            QDBusMessage unload = QDBusMessage::createMethodCall(kKWinService, QStringLiteral("/Scripting"),
                                                                 QStringLiteral("org.kde.kwin.Scripting"),
                                                                 QStringLiteral("unloadScript"));
            unload << m_pluginName;
            m_bus.call(unload, QDBus::NoBlock);
        }
        m_bus.unregisterObject(kReportPath);
    }

    bool Start()
    {
        // Exported before the script runs, because the script reports as soon as it starts.
        if (!m_bus.registerObject(kReportPath, &m_receiver, QDBusConnection::ExportAllSlots))
            return false;
        m_script.setFileTemplate(QDir::tempPath() + QStringLiteral("/tarvelon-kwin-XXXXXX.js"));
        if (!m_script.open())
            return false;
        QTextStream(&m_script) << Script(m_bus.baseService());
        // KWin reads the file from another process, so the text has to leave this process's
        // buffers before the load call.
        m_script.flush();
        m_pluginName = QStringLiteral("tarvelon-focus-%1").arg(m_ownPid);
        QDBusMessage load = QDBusMessage::createMethodCall(kKWinService, QStringLiteral("/Scripting"),
                                                           QStringLiteral("org.kde.kwin.Scripting"),
                                                           QStringLiteral("loadScript"));
        load << m_script.fileName() << m_pluginName;
        const QDBusReply<int> id = m_bus.call(load);
        if (!id.isValid() || id.value() < 0) {
            // Nothing was loaded, so the destructor must have no name to unload.
            m_pluginName.clear();
            return false;
        }
        // Plasma 5.2x and 6 keep a loaded script at /Scripting/Script<id>, older KWin at /<id>.
        for (const QString& path :
             {QStringLiteral("/Scripting/Script%1").arg(id.value()), QStringLiteral("/%1").arg(id.value())}) {
            const QDBusMessage run = QDBusMessage::createMethodCall(
                kKWinService, path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
            // A path that doesn't exist answers with an error message, which moves on to the next:
            // for id 3, /Scripting/Script3 and then /3.
            if (m_bus.call(run).type() == QDBusMessage::ReplyMessage)
                return true;
        }
        return false;
    }

    FocusedWindow Current() override { return m_current; }

    std::vector<FocusedWindow> OpenWindows() override { return m_seen; }

private:
    void OnActivated(const QString& resourceClass, const QString& resourceName, int pid)
    {
        FocusedWindow window;
        // Two empty names and pid 0 are the script's report for no active window, which leaves a
        // default FocusedWindow.
        if (!resourceClass.isEmpty() || !resourceName.isEmpty() || pid > 0) {
            window.kind = FocusedWindow::Kind::Application;
            window.windowClass = CleanName(resourceClass);
            window.windowInstance = CleanName(resourceName);
            if (pid > 0 && pid <= 0x3FFFFFFF)
                window.pid = pid;
            // Our own window becomes current but, not being of kind Application, stays out of
            // m_seen.
            if (window.pid == m_ownPid)
                window.kind = FocusedWindow::Kind::Own;
            else if (window.pid > 0)
                window.executable = ExecutableName(window.pid);
        }
        m_current = window;
        if (window.kind == FocusedWindow::Kind::Application) {
            // Class and pid together identify an entry. Removing the old one before appending
            // keeps the list in order of last activation, so the 257th entry pushes out the one
            // unused longest.
            std::erase_if(m_seen, [&](const FocusedWindow& w) {
                return w.windowClass == window.windowClass && w.pid == window.pid;
            });
            m_seen.push_back(window);
            if (m_seen.size() > kMaxWindows)
                m_seen.erase(m_seen.begin());
        }
        // Comes last, so that a listener asking for Current or OpenWindows already gets the new
        // state.
        NotifyChanged();
    }

    QDBusConnection m_bus;
    int m_ownPid;
    ReportReceiver m_receiver;
    QTemporaryFile m_script;
    QString m_pluginName;
    FocusedWindow m_current;
    std::vector<FocusedWindow> m_seen; // the applications seen in front, for picking one by name
};

} // namespace

std::unique_ptr<FocusSource> MakeKWinFocusSource()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(kKWinService))
        return nullptr;
    auto source = std::make_unique<KWinFocusSource>(bus);
    // Dropping the source here runs its destructor, which undoes the steps Start had completed.
    if (!source->Start())
        return nullptr;
    return source;
}

} // namespace tarvelon::platform

#include "KWinFocusSource.moc"
