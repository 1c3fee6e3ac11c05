// The shell's "open" verb: documents and web addresses go to the desktop (xdg-open), programs
// are started detached. Results keep the Win32 convention: above 32 is success, otherwise
// 2 (file not found), 3 (folder not found), 5 (access denied), 31 (nothing to open it with) or
// 0 (could not start). Nothing ever goes through a shell, so no part of a path or parameter can
// become a command.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform {

constexpr int kShellOk = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellPathNotFound = 3;
constexpr int kShellAccessDenied = 5;
constexpr int kShellNoAssociation = 31;
constexpr int kShellCouldNotStart = 0;

class Shell
{
public:
    virtual ~Shell() = default;
    // Opens file: a web address (http, https, ftp, mailto), a document or folder, a program, a
    // ".exe" package (through wine when installed) or "osk.exe" (the desktop's on-screen keyboard:
    // onboard or florence). A relative file is taken from workingFolder when one is given.
    // parameters are split like a command line (quotes group words) and passed to programs only.
    // `show` = false cannot hide a window on Linux: no portable request exists, so it is ignored.
    virtual int Open(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                     bool show) = 0;
};

// One process start as the desktop shell asks for it.
struct ShellLaunch
{
    std::string program;
    std::vector<std::string> arguments;
    std::string workingFolder; // empty: the current folder
};

// The real shell: programs found on PATH, started detached through QProcess.
std::unique_ptr<Shell> MakeDesktopShell();

// The same decisions with the program lookup and the start replaced (tests).
// findProgram returns the full path of an installed program or "" when missing.
std::unique_ptr<Shell> MakeDesktopShell(std::function<std::string(std::string_view)> findProgram,
                                        std::function<bool(const ShellLaunch&)> start);

// Records every call and answers with a scripted result; safe from any thread.
class RecordingShell : public Shell
{
public:
    struct Call
    {
        std::string file;
        std::string parameters;
        std::string workingFolder;
        bool show;
    };

    explicit RecordingShell(int result = kShellOk) : m_result(result) {}
    int Open(const std::string& file, const std::string& parameters, const std::string& workingFolder,
             bool show) override;
    void SetResult(int result);
    std::vector<Call> Calls() const;

private:
    mutable std::mutex m_mutex;
    int m_result;
    std::vector<Call> m_calls;
};

} // namespace tarvelon::platform
