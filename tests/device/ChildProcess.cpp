/*
 * Starts child programs with posix_spawn and gathers what they print. RunProcess and
 * BackgroundProcess both build an environment and pass it to Spawn, which gives the child an empty
 * stdin and sends its stdout and stderr to files. RunProcess then waits for the exit and reads the
 * files back, while BackgroundProcess keeps the pid until Stop() signals and reaps the child.
 * Because output goes to files and not pipes, a talkative child cannot block on a full pipe while
 * the parent sits in waitpid.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdlib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarvelon::device::test {

namespace {

// Inherited entries with an overridden name are left out before the overrides are appended. With
// HOME=/a inherited and HOME=/b as override, the child gets just HOME=/b.
std::vector<std::string> Environment(const EnvOverrides& overrides)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : overrides)
            replaced = replaced || key == name;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [key, value] : overrides)
        env.push_back(key + "=" + value);
    return env;
}

// The pointers refer into `strings`, which must outlive them and stay unchanged. The closing
// nullptr is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes its vectors by value because Pointers needs writable strings. args[0] is used as a path,
// without a search through PATH; a failed start gives -1.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& outPath,
            const std::string& errPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    auto args = Pointers(argv);
    auto envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

std::filesystem::path MakeTempDir(const std::string& stem)
{
    const char* home = getenv("HOME");
    std::string pattern = (std::filesystem::path(home ? home : "/tmp") / (stem + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real folder name.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

bool WaitForPath(const std::filesystem::path& path, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The path is checked before the clock, so one that already exists succeeds even with a
    // timeout of 0.
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const EnvOverrides& env)
{
    ProcessResult result;
    const auto dir = MakeTempDir("run");
    const auto outPath = dir / "out";
    const auto errPath = dir / "err";
    const pid_t pid = Spawn(argv, Environment(env), outPath, errPath);
    if (pid <= 0)
        return result;
    int status = 0;
    // A signal arriving in the test process can interrupt the wait; without the retry the child
    // would be left unreaped and `status` unset.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal keeps exitCode at -1, but its output is still read.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    m_pid = Spawn(argv, Environment({}), log, log.string() + ".err");
}

void BackgroundProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Makes a second Stop() do nothing. The destructor calls it again, and by then the system may
    // have given the reaped pid to another process.
    m_pid = -1;
}

} // namespace tarvelon::device::test
