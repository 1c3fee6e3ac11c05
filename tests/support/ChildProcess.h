// Child processes for tests: the program's executables started from an argv
// (never through a shell), or a forked copy of the test running a function.
// Each is waited for with a limit, its exit status read, and killed and reaped
// when the test lets go of it, so no test leaves a process behind.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace tarvelon::testing {

// Variables set (or replaced) in the child's copy of the test's environment.
using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

struct SpawnOptions
{
    EnvOverrides env;
    std::filesystem::path out; // the child's standard output; empty: the test's own
    std::filesystem::path err; // the child's standard error; empty: the test's own
};

// How a child ended.
struct ExitStatus
{
    int code = -1;         // its exit code; -1 when it did not exit by itself
    int signal = 0;        // the signal that ended it; 0 when none did
    bool timedOut = false; // it outlived the wait and was killed
};

class ChildProcess
{
public:
    ChildProcess() = default;

    // Starts argv[0], a path, with argv; standard input is /dev/null.
    static ChildProcess Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {})
    {
        std::vector<std::string> args = argv;
        std::vector<std::string> env = Environment(options.env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (!options.out.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.out.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (!options.err.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.err.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        auto argp = Pointers(args);
        auto envp = Pointers(env);
        pid_t pid = -1;
        if (args.empty() || posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return ChildProcess(pid);
    }

    // Runs body in a forked copy of this process; the child exits with what
    // body returns (or as body ends it).
    static ChildProcess Fork(const std::function<int()>& body)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(body()); // never back into the test runner
        }
        return ChildProcess(pid);
    }

    ChildProcess(ChildProcess&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept
    {
        Kill();
        m_pid = std::exchange(other.m_pid, -1);
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Waits up to limit for the child to end; one that is still running then
    // is killed with SIGKILL and reported as timed out.
    ExitStatus Wait(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        ExitStatus result;
        if (m_pid <= 0) {
            return result;
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                break;
            }
            if (done < 0 && errno != EINTR) {
                m_pid = -1;
                return result;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                Reap(status);
                result.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
        if (WIFEXITED(status)) {
            result.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
        return result;
    }

    // Sends signal and waits, as above, for the child to end.
    ExitStatus Stop(int signal = SIGTERM, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        if (m_pid > 0) {
            ::kill(m_pid, signal);
        }
        return Wait(limit);
    }

    // Ends the child at once (SIGKILL) and reaps it.
    void Kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            Reap(status);
            m_pid = -1;
        }
    }

private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}

    void Reap(int& status) const
    {
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    static std::vector<std::string> Environment(const EnvOverrides& overrides)
    {
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const auto& [key, value] : overrides) {
                replaced = replaced || key == name;
            }
            if (!replaced) {
                env.push_back(text);
            }
        }
        for (const auto& [key, value] : overrides) {
            env.push_back(key + "=" + value);
        }
        return env;
    }

    static std::vector<char*> Pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (std::string& text : strings) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = -1;
};

// The whole content of a file a child wrote; empty when there is none.
inline std::string ReadOutput(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RunResult
{
    bool started = false;
    int exitCode = -1; // -1 when it did not start, was ended by a signal or ran out of time
    std::string out;
    std::string err;
};

// Runs argv to its end, for at most limit, with its output captured through
// the files run.out and run.err in folder.
inline RunResult RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                          const EnvOverrides& env = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const SpawnOptions options{env, folder / "run.out", folder / "run.err"};
    RunResult result;
    ChildProcess child = ChildProcess::Spawn(argv, options);
    result.started = child.Running();
    result.exitCode = child.Wait(limit).code;
    result.out = ReadOutput(options.out);
    result.err = ReadOutput(options.err);
    return result;
}

} // namespace tarvelon::testing
