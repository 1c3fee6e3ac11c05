/*
 * Builds a temporary folder tree during static initialization, points HOME and the XDG variables
 * into it, and removes it when the static object is destroyed at normal exit. The public functions
 * reach that object through Home(), so an earlier call from another file's initializer builds it
 * on the spot.
 */
#include "IsolatedHome.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tarvelon::testing {
namespace {

class IsolatedHome
{
public:
    IsolatedHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvelon-test-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so pattern names the real folder only
        // after this call succeeds.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort(); // never fall back to the real home
        }
        m_root = pattern;
        const char* folders[][2] = {{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_DATA_HOME", "data"},
                                    {"XDG_RUNTIME_DIR", "runtime"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_STATE_HOME", "state"}};
        for (const auto& [variable, name] : folders) {
            const std::filesystem::path dir = m_root / name;
            std::filesystem::create_directories(dir);
            // The XDG specification wants the runtime folder open to its owner alone.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            ::setenv(variable, dir.c_str(), 1);
        }
    }
    ~IsolatedHome()
    {
        // With an error code, remove_all reports a failed deletion instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

const IsolatedHome& Home()
{
    static const IsolatedHome home;
    return home;
}

// Runs before main, so nothing can read the real user's folders first.
[[maybe_unused]] const bool kIsolated = (Home(), true);

} // namespace

const std::filesystem::path& IsolatedRoot()
{
    return Home().Root();
}

std::filesystem::path FreshFolder(const char* name)
{
    // One counter serves all names: "a" then "b" give a0 and b1.
    static std::atomic<int> counter{0};
    const auto folder = IsolatedRoot() / "work" / (std::string(name) + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace tarvelon::testing
