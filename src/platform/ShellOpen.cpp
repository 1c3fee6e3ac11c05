/*
 * Turns one request to open something into a detached process start or a result code.
 * DesktopShell::Open sorts the request by its shape, first web address, then on-screen keyboard,
 * then path on disk, and each branch that launches ends in Start. The program lookup and the
 * process start are two functions handed in, so the decisions can run without PATH or real
 * processes; MakeDesktopShell without arguments supplies the Qt ones. RecordingShell decides
 * nothing: it keeps the calls and returns a preset result, both under one mutex.
 */
#include "platform/ShellOpen.h"

#include "platform/TextCodec.h"

#include <filesystem>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tarvelon::platform {
namespace {

namespace fs = std::filesystem;

// Schemes a web link may use; others could hand a crafted address to arbitrary handlers.
constexpr std::string_view kWebSchemes[] = {"http", "https", "ftp", "mailto"};

constexpr std::string_view kOnScreenKeyboards[] = {"onboard", "florence"};

// The scheme of a "scheme:rest" address; empty when text is not one (paths and "C:" drives).
std::string_view SchemeOf(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // A colon at index 1, as in "C:\x", leaves one letter in front, which is read as a drive and
    // not a scheme. A path like "/tmp/a:b" gets past this test but fails in the loop, because '/'
    // is not a scheme character.
    if (colon == std::string_view::npos || colon < 2) {
        return {};
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) {
            return {};
        }
    }
    return text.substr(0, colon);
}

bool HasExtension(const fs::path& path, std::string_view extension)
{
    return EqualsIgnoreAsciiCase(path.extension().string(), extension);
}

std::vector<std::string> SplitParameters(const std::string& parameters)
{
    std::vector<std::string> out;
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(parameters))) {
        out.push_back(word.toStdString());
    }
    return out;
}

class DesktopShell : public Shell
{
public:
    DesktopShell(std::function<std::string(std::string_view)> findProgram,
                 std::function<bool(const ShellLaunch&)> start)
        : m_findProgram(std::move(findProgram)), m_start(std::move(start))
    {}

    int Open(const std::string& file, const std::string& parameters, const std::string& workingFolder,
             bool /*show: no portable way to ask for a hidden window*/) override
    {
        if (file.empty()) {
            return kShellFileNotFound;
        }
        std::error_code ec;
        // The overload with an error code keeps is_directory from throwing; a folder that cannot
        // be examined counts as not found.
        if (!workingFolder.empty() && !fs::is_directory(workingFolder, ec)) {
            return kShellPathNotFound;
        }
        if (const std::string_view scheme = SchemeOf(file); !scheme.empty()) {
            return OpenAddress(file, scheme);
        }
        const fs::path given(file);
        // Windows spellings of the on-screen keyboard may carry a folder with either separator.
        if (EqualsIgnoreAsciiCase(std::string_view(file).substr(file.find_last_of("/\\") + 1), "osk.exe")) {
            return OpenOnScreenKeyboard(workingFolder);
        }
        fs::path path = given;
        if (path.is_relative()) {
            path = (workingFolder.empty() ? fs::current_path(ec) : fs::path(workingFolder)) / path;
        }
        if (!fs::exists(path, ec)) {
            return kShellFileNotFound;
        }
        // A folder without read permission is let through and left to the desktop's opener.
        if (::access(path.c_str(), R_OK) != 0 && !fs::is_directory(path, ec)) {
            return kShellAccessDenied;
        }
        // Must come before the execute-bit test below: an ".exe" with that bit set would otherwise
        // be started directly instead of through wine.
        if (fs::is_regular_file(path, ec) && HasExtension(path, ".exe")) {
            const std::string wine = m_findProgram("wine");
            if (wine.empty()) {
                return kShellNoAssociation;
            }
            // The path is one argument of its own, so blanks in it do not split it; only the
            // parameters are split.
            std::vector<std::string> arguments{path.string()};
            for (auto& word : SplitParameters(parameters)) {
                arguments.push_back(std::move(word));
            }
            return Start({wine, std::move(arguments), workingFolder});
        }
        // The regular-file test matters because folders normally carry the execute bit too and
        // must reach the desktop's opener.
        if (fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0) {
            return Start({path.string(), SplitParameters(parameters), workingFolder});
        }
        // A document or a folder: whatever the desktop opens it with. The absolute path cannot be
        // mistaken for an option of xdg-open.
        return OpenWithDesktop(path.string(), workingFolder);
    }

private:
    int OpenAddress(const std::string& address, std::string_view scheme)
    {
        // The list is checked before any program is looked up, so an address with another scheme
        // starts nothing.
        for (const std::string_view allowed : kWebSchemes) {
            if (EqualsIgnoreAsciiCase(scheme, allowed)) {
                return OpenWithDesktop(address, {});
            }
        }
        return kShellNoAssociation;
    }

    int OpenOnScreenKeyboard(const std::string& workingFolder)
    {
        // Array order is the preference. The first one installed decides: if it fails to start,
        // the next is not tried.
        for (const std::string_view name : kOnScreenKeyboards) {
            if (const std::string program = m_findProgram(name); !program.empty()) {
                return Start({program, {}, workingFolder});
            }
        }
        return kShellFileNotFound;
    }

    int OpenWithDesktop(const std::string& target, const std::string& workingFolder)
    {
        const std::string opener = m_findProgram("xdg-open");
        if (opener.empty()) {
            return kShellNoAssociation;
        }
        return Start({opener, {target}, workingFolder});
    }

    int Start(const ShellLaunch& launch) { return m_start(launch) ? kShellOk : kShellCouldNotStart; }

    std::function<std::string(std::string_view)> m_findProgram;
    std::function<bool(const ShellLaunch&)> m_start;
};

std::string FindOnPath(std::string_view name)
{
    // A string_view need not end in a zero byte, so the length is passed along. Qt returns an
    // empty string for a missing program, which is what the callers test for.
    return QStandardPaths::findExecutable(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
        .toStdString();
}

bool StartDetached(const ShellLaunch& launch)
{
    QStringList arguments;
    for (const std::string& word : launch.arguments) {
        arguments << QString::fromStdString(word);
    }
    return QProcess::startDetached(QString::fromStdString(launch.program), arguments,
                                   QString::fromStdString(launch.workingFolder));
}

} // namespace

std::unique_ptr<Shell> MakeDesktopShell()
{
    return MakeDesktopShell(FindOnPath, StartDetached);
}

std::unique_ptr<Shell> MakeDesktopShell(std::function<std::string(std::string_view)> findProgram,
                                        std::function<bool(const ShellLaunch&)> start)
{
    return std::make_unique<DesktopShell>(std::move(findProgram), std::move(start));
}

int RecordingShell::Open(const std::string& file, const std::string& parameters,
                         const std::string& workingFolder, bool show)
{
    // One lock covers both the recording and the read of the result, so SetResult cannot fall
    // between them.
    std::lock_guard guard(m_mutex);
    m_calls.push_back({file, parameters, workingFolder, show});
    return m_result;
}

void RecordingShell::SetResult(int result)
{
    std::lock_guard guard(m_mutex);
    m_result = result;
}

std::vector<RecordingShell::Call> RecordingShell::Calls() const
{
    // The copy is made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::lock_guard guard(m_mutex);
    return m_calls;
}

} // namespace tarvelon::platform
