/*
 * Gives a test program a throwaway directory tree and points HOME and three XDG variables into it.
 * A static initializer triggers the creation and registers a test environment that deletes the
 * tree after the tests. Work folders are handed out below the same root.
 */
#include "IsolatedEnvironment.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace tarvelon::platform::test {
namespace {

std::filesystem::path MakeRoot()
{
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvelon-platform-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    const std::filesystem::path root = pattern;
    const char* folders[][2] = {{"HOME", "home"},
                                {"XDG_CONFIG_HOME", "config"},
                                {"XDG_DATA_HOME", "data"},
                                {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [variable, name] : folders) {
        std::filesystem::create_directories(root / name);
        std::filesystem::permissions(root / name, std::filesystem::perms::owner_all);
        ::setenv(variable, (root / name).c_str(), 1);
    }
    return root;
}

// Removes the root when the test program ends; children made by fork() keep it.
class RootCleanup : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(IsolatedRoot(), ec);
    }
};

// Runs before main, so nothing can read the real user's folders first.
[[maybe_unused]] const bool kInstalled = [] {
    IsolatedRoot();
    ::testing::AddGlobalTestEnvironment(new RootCleanup);
    return true;
}();

} // namespace

const std::filesystem::path& IsolatedRoot()
{
    // Built on the first call, so static initializers in other sources may call this in any order.
    static const std::filesystem::path root = MakeRoot();
    return root;
}

std::filesystem::path FreshFolder(const char* name)
{
    // One counter serves all names: "paths" then "proc" gives paths0 and proc1.
    static std::atomic<int> counter{0};
    const auto folder = IsolatedRoot() / "work" / (std::string(name) + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace tarvelon::platform::test
