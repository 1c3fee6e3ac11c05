// Start-up benchmark: time from process start to its window mapped on an X
// server, and peak memory, of Tarvelon against a bare Qt dialog and the
// closest open-source peer (ckb-next), all measured the same way in one run.
//
//   startup_bench [--runs N] [--also PATH]
//
// --also runs another build's Tarvelon (PATH, in its own program folder) at 1x
// with the keyboard in the same rounds, to compare two builds under one load.
//
// The time is taken from the X server itself, so that any program can be
// measured alike: the bench listens on the root window for MapNotify and
// stops the clock at the first top-level (not override-redirect) window whose
// _NET_WM_PID is the started process. Event-driven, no polling. Without
// DISPLAY the bench starts its own Xvfb; under a reparenting window manager
// the frame's children are looked at too.
//
// Peak memory is the peak resident set (VmHWM) half a second after the
// window maps: the start and the first paints.
//
// Programs run in turn within each round, so that all see the same load.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kMapTimeout = std::chrono::seconds(30);
constexpr auto kSettle = std::chrono::milliseconds(500);

struct Sample
{
    double mappedMs = 0;
    long peakKiB = 0;
};

using Environment = std::map<std::string, std::string>;

std::vector<std::string> EnvironmentLines(const Environment& env)
{
    std::vector<std::string> lines;
    for (const auto& [name, value] : env)
        lines.push_back(name + "=" + value);
    return lines;
}

std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

long PeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void EndProcess(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// An X server of the bench's own, told apart from any other by -displayfd.
class OwnXServer
{
public:
    bool Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            // Large enough for the program's window at twice the size.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "3840x2400x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return false;
        m_display = ":" + number;
        return true;
    }
    ~OwnXServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Sees top-level windows map, and tells whose they are.
class MapWatch
{
public:
    bool Connect(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        m_pidAtom = atom->atom;
        std::free(atom);
        return true;
    }
    ~MapWatch()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Events of windows from earlier runs are dropped before a start.
    void Drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // When the first top-level window of pid maps; nothing if the process ends first or never maps one.
    std::optional<Clock::time_point> WaitForMap(pid_t pid)
    {
        const auto deadline = Clock::now() + kMapTimeout;
        pollfd watched{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto at = Clock::now();
                bool ours = false;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    ours = !map->override_redirect && OwnedBy(map->window, pid);
                }
                std::free(event);
                if (ours)
                    return at;
            }
            if (xcb_connection_has_error(m_connection))
                return std::nullopt;
            // The wait ends on the X connection at once; the time-out only checks the process.
            ::poll(&watched, 1, 100);
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    std::optional<uint32_t> WindowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::optional<uint32_t> pid;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return pid;
    }

    bool OwnedBy(xcb_window_t window, pid_t pid)
    {
        if (auto owner = WindowPid(window))
            return *owner == static_cast<uint32_t>(pid);
        // A window manager's frame: the client window is one of its children.
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        bool owned = false;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !owned; ++i)
                owned = WindowPid(children[i]) == static_cast<uint32_t>(pid);
            std::free(tree);
        }
        return owned;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
};

struct Program
{
    std::string label;
    std::string path;
    Environment extraEnv;
    std::vector<std::string> unsetEnv;
    uid_t uid = static_cast<uid_t>(-1);
    std::vector<Sample> samples;
    int failures = 0;
};

// Starts the program with stdout and stderr silenced; as user uid when that is not -1.
pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments, const Environment& env,
            uid_t uid)
{
    std::vector<std::string> envLines = EnvironmentLines(env);
    std::vector<char*> envp = CStrings(envLines);
    std::vector<std::string> argLines{path};
    argLines.insert(argLines.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = CStrings(argLines);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        if (uid != static_cast<uid_t>(-1) &&
            (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

std::optional<Sample> RunOnce(MapWatch& watch, const Program& program, const Environment& baseEnv)
{
    Environment env = baseEnv;
    for (const auto& [name, value] : program.extraEnv)
        env[name] = value;
    for (const std::string& name : program.unsetEnv)
        env.erase(name);

    watch.Drain();
    const auto started = Clock::now();
    const pid_t pid = Spawn(program.path, {}, env, program.uid);
    if (pid < 0)
        return std::nullopt;
    const std::optional<Clock::time_point> mapped = watch.WaitForMap(pid);
    if (!mapped) {
        EndProcess(pid);
        return std::nullopt;
    }
    std::this_thread::sleep_for(kSettle);
    Sample s;
    s.mappedMs = std::chrono::duration<double, std::milli>(*mapped - started).count();
    s.peakKiB = PeakKiB(pid);
    EndProcess(pid);
    return s;
}

Sample Median(std::vector<Sample> samples)
{
    auto mid = samples.begin() + static_cast<long>(samples.size() / 2);
    std::nth_element(samples.begin(), mid, samples.end(),
                     [](const Sample& a, const Sample& b) { return a.mappedMs < b.mappedMs; });
    const double ms = mid->mappedMs;
    std::nth_element(samples.begin(), mid, samples.end(),
                     [](const Sample& a, const Sample& b) { return a.peakKiB < b.peakKiB; });
    return {ms, mid->peakKiB};
}

std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

void Ratio(const char* what, double value, const char* goal)
{
    std::printf("%-36s %5.2fx  (goal: %s)\n", what, value, goal);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    std::string also;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--also")
            also = argv[i + 1];
    }

    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    char rootTemplate[] = "/tmp/startup_bench.XXXXXX";
    if (!::mkdtemp(rootTemplate)) {
        std::perror("startup_bench: mkdtemp");
        return 1;
    }
    const fs::path base = rootTemplate;
    for (const char* dir : {"home", "config", "data", "runtime"})
        fs::create_directories(base / dir);
    fs::permissions(base / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    Environment env;
    for (char** e = environ; *e; ++e) {
        const std::string line = *e;
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    OwnXServer xserver;
    if (!env.count("DISPLAY")) {
        if (!xserver.Start()) {
            std::fprintf(stderr, "startup_bench: no DISPLAY and Xvfb did not start\n");
            return 1;
        }
        env["DISPLAY"] = xserver.Display();
    }
    // Every program draws on the X server the bench watches.
    env["QT_QPA_PLATFORM"] = "xcb";
    env.erase("WAYLAND_DISPLAY");
    env.erase("QT_SCALE_FACTOR");
    env["HOME"] = base / "home";
    env["XDG_CONFIG_HOME"] = base / "config";
    env["XDG_DATA_HOME"] = base / "data";
    env["XDG_RUNTIME_DIR"] = base / "runtime";
    env["USBBRIDGE_BACKEND"] = "virtual";
    env["TARVELON_PROMPT_LOG"] = base / "prompts.log";

    MapWatch watch;
    if (!watch.Connect(env["DISPLAY"])) {
        std::fprintf(stderr, "startup_bench: cannot watch the X server at %s\n", env["DISPLAY"].c_str());
        return 1;
    }

    // The keyboard stays attached for the whole run; the runs without it look
    // for it at a socket nobody serves, and open the window as the tray would.
    const std::string socket = base / "runtime/vkbd.sock";
    const std::string noSocket = base / "runtime/absent.sock";
    const pid_t keyboard = Spawn(bin / "tarvelon-vkbd", {"serve", "--socket", socket}, env, -1);
    if (keyboard < 0) {
        std::fprintf(stderr, "startup_bench: cannot start tarvelon-vkbd\n");
        return 1;
    }
    for (int i = 0; i < 500 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const std::string tarvelon = bin / "Tarvelon";
    const Environment withKeyboard{{"TARVELON_VKBD_SOCKET", socket}};
    // Without a keyboard the program opens no main window: the tray's Open shows
    // the message box that says so, the first window such a start puts up.
    const Environment withoutKeyboard{{"TARVELON_VKBD_SOCKET", noSocket}, {"TARVELON_OPEN_AT_START", "1"}};
    const std::vector<std::string> realBoxes{"TARVELON_PROMPT_LOG"};
    auto scaled = [](Environment e) {
        e["QT_SCALE_FACTOR"] = "2";
        return e;
    };
    auto makeProgram = [](std::string label, std::string path, Environment extra,
                          std::vector<std::string> unset = {}) {
        Program p;
        p.label = std::move(label);
        p.path = std::move(path);
        p.extraEnv = std::move(extra);
        p.unsetEnv = std::move(unset);
        return p;
    };
    std::vector<Program> programs{
        makeProgram("bare dialog 1x", bin / "bare_dialog", {}),
        makeProgram("bare dialog 2x", bin / "bare_dialog", scaled({})),
        makeProgram("Tarvelon 1x, keyboard", tarvelon, withKeyboard),
        makeProgram("Tarvelon 2x, keyboard", tarvelon, scaled(withKeyboard)),
        makeProgram("Tarvelon 1x, no keyboard", tarvelon, withoutKeyboard, realBoxes),
        makeProgram("Tarvelon 2x, no keyboard", tarvelon, scaled(withoutKeyboard), realBoxes),
    };
    if (!also.empty())
        programs.push_back(makeProgram("other build 1x, keyboard", also, withKeyboard));
    // The peer runs without its daemon, as right after an install: its window
    // comes up and says the daemon is missing. It refuses to run as root, so a
    // root bench starts it as nobody, with folders of its own.
    const std::string peer = FindInPath("ckb-next");
    if (!peer.empty()) {
        Program p = makeProgram("ckb-next 1x (peer)", peer, {});
        if (::getuid() == 0) {
            p.uid = 65534;
            for (const char* dir : {"peer", "peer/home", "peer/runtime"}) {
                fs::create_directories(base / dir);
                if (::chown((base / dir).c_str(), p.uid, p.uid) != 0)
                    std::perror("startup_bench: chown");
            }
            fs::permissions(base, fs::perms::others_exec, fs::perm_options::add);
            fs::permissions(base / "peer/runtime", fs::perms::owner_all, fs::perm_options::replace);
            p.extraEnv = {{"HOME", base / "peer/home"},
                          {"XDG_CONFIG_HOME", base / "peer/home/.config"},
                          {"XDG_DATA_HOME", base / "peer/home/.local/share"},
                          {"XDG_RUNTIME_DIR", base / "peer/runtime"}};
        }
        programs.push_back(std::move(p));
    }

    for (int i = 0; i < runs; ++i)
        for (Program& program : programs) {
            if (auto s = RunOnce(watch, program, env))
                program.samples.push_back(*s);
            else
                ++program.failures;
        }
    ::kill(keyboard, SIGTERM);
    ::waitpid(keyboard, nullptr, 0);
    fs::remove_all(base);

    std::printf("runs: %d, medians; time from process start to window mapped on %s\n", runs,
                env["DISPLAY"].c_str());
    std::map<std::string, Sample> medians;
    for (const Program& program : programs) {
        if (program.samples.empty()) {
            std::printf("%-28s never mapped a window\n", program.label.c_str());
            continue;
        }
        const Sample m = Median(program.samples);
        medians[program.label] = m;
        std::printf("%-28s mapped after %7.1f ms, peak %7ld KiB", program.label.c_str(), m.mappedMs,
                    m.peakKiB);
        if (program.failures)
            std::printf("  (%d of %d runs never mapped)", program.failures, runs);
        std::printf("\n");
    }
    if (peer.empty())
        std::printf("ckb-next: not installed, the peer is skipped (apt-get install ckb-next)\n");

    auto time = [&](const char* label) { return medians.count(label) ? medians[label].mappedMs : 0.0; };
    auto peak = [&](const char* label) {
        return medians.count(label) ? static_cast<double>(medians[label].peakKiB) : 0.0;
    };
    const double bare = time("bare dialog 1x");
    const double t1 = time("Tarvelon 1x, keyboard");
    const double t2 = time("Tarvelon 2x, keyboard");
    if (bare > 0 && t1 > 0) {
        Ratio("time, Tarvelon 1x / bare 1x:", t1 / bare, "within 2.5x");
        if (const double p = time("ckb-next 1x (peer)"); p > 0)
            Ratio("time, Tarvelon 1x / ckb-next:", t1 / p, "below 1x");
        if (t2 > 0)
            Ratio("time, Tarvelon 2x / Tarvelon 1x:", t2 / t1, "within 1.3x");
        if (const double n1 = time("Tarvelon 1x, no keyboard"), n2 = time("Tarvelon 2x, no keyboard");
            n1 > 0 && n2 > 0)
            Ratio("time, no keyboard, 2x / 1x:", n2 / n1, "within 1.3x");
        if (const double o = time("other build 1x, keyboard"); o > 0)
            Ratio("time, Tarvelon 1x / other build 1x:", t1 / o, "below 1x is faster");
        Ratio("peak memory, Tarvelon 1x / bare 1x:", peak("Tarvelon 1x, keyboard") / peak("bare dialog 1x"),
              "within 2x");
    }
    for (const Program& program : programs)
        if (program.samples.empty())
            return 1;
    return 0;
}
