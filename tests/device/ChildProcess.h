// Running the program's executables from tests: argv only, never a shell.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarvelon::device::test {

using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

struct ProcessResult
{
    int exitCode = -1; // -1 when it did not start or did not exit normally
    std::string out;
    std::string err;
};

// Runs argv to its end with the test's environment plus overrides.
ProcessResult RunProcess(const std::vector<std::string>& argv, const EnvOverrides& env = {});

// A process left running until Stop() or destruction (SIGTERM, then reaped).
class BackgroundProcess
{
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
    ~BackgroundProcess() { Stop(); }
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    bool Running() const { return m_pid > 0; }
    void Stop();

private:
    pid_t m_pid = -1;
};

// A fresh private folder under the test's temporary HOME.
std::filesystem::path MakeTempDir(const std::string& stem);
// Waits up to timeoutMs for the path to exist.
bool WaitForPath(const std::filesystem::path& path, int timeoutMs);

} // namespace tarvelon::device::test
