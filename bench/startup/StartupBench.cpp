// Start-up benchmark: time from process start to the window shown, and peak
// memory, of Tarvelon against a bare Qt Widgets program that shows one empty
// dialog, measured the same way in the same run.
//
//   startup_bench [--runs N]
//
// Both programs print "shown" once their window's first paint is done (Tarvelon
// in test builds with TARVELON_ANNOUNCE_SHOWN set); the peak resident set (VmHWM)
// is read from /proc just before the process is ended.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct Sample
{
    double shownMs = 0;
    long peakKiB = 0;
};

long PeakKiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

std::optional<Sample> RunOnce(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    QByteArray output;
    while (!output.contains("shown")) {
        if (!process.waitForReadyRead(20000))
            return std::nullopt;
        output += process.readAllStandardOutput();
    }
    Sample s;
    s.shownMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    s.peakKiB = PeakKiB(process.processId());
    process.kill();
    process.waitForFinished(5000);
    return s;
}

Sample Median(std::vector<Sample> samples)
{
    auto mid = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(mid), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.shownMs < b.shownMs; });
    const double ms = samples[mid].shownMs;
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(mid), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.peakKiB < b.peakKiB; });
    return {ms, samples[mid].peakKiB};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));

    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir root;
    const QString base = root.path();
    for (const char* dir : {"home", "config", "data", "runtime"})
        QDir(base).mkpath(QString::fromUtf8(dir));
    QFile::setPermissions(base + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", base + "/home");
    env.insert("XDG_CONFIG_HOME", base + "/config");
    env.insert("XDG_DATA_HOME", base + "/data");
    env.insert("XDG_RUNTIME_DIR", base + "/runtime");
    env.insert("USBBRIDGE_BACKEND", "virtual");
    env.insert("TARVELON_VKBD_SOCKET", base + "/runtime/vkbd.sock");
    env.insert("TARVELON_ANNOUNCE_SHOWN", "1");
    env.insert("TARVELON_PROMPT_LOG", base + "/prompts.log");
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");

    // The keyboard stays attached for the whole run, so every start shows the window by itself.
    QProcess keyboard;
    keyboard.setProcessEnvironment(env);
    keyboard.start(bin + "/tarvelon-vkbd", {"serve", "--socket", base + "/runtime/vkbd.sock"});
    keyboard.waitForStarted(5000);
    for (int i = 0; i < 200 && !QFile::exists(base + "/runtime/vkbd.sock"); ++i)
        QThread::msleep(10);

    std::vector<Sample> bare, tarvelon;
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that both see the same machine load.
        if (auto s = RunOnce(bin + "/bare_dialog", {}, env))
            bare.push_back(*s);
        if (auto s = RunOnce(bin + "/Tarvelon", {}, env))
            tarvelon.push_back(*s);
    }
    keyboard.terminate();
    keyboard.waitForFinished(5000);
    if (bare.empty() || tarvelon.empty()) {
        std::fprintf(stderr, "startup_bench: a program never showed its window\n");
        return 1;
    }
    const Sample b = Median(bare);
    const Sample t = Median(tarvelon);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("bare dialog: shown after %.1f ms, peak %ld KiB\n", b.shownMs, b.peakKiB);
    std::printf("Tarvelon:    shown after %.1f ms, peak %ld KiB\n", t.shownMs, t.peakKiB);
    std::printf("ratio: time %.2fx, memory %.2fx (goal: within 1.5x on both)\n", t.shownMs / b.shownMs,
                static_cast<double>(t.peakKiB) / static_cast<double>(b.peakKiB));
    return 0;
}
