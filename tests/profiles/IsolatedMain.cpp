// Runs the profile tests in a throw-away HOME and XDG folders, set before any
// test reads them, so nothing touches the real user's files.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::string root = (std::filesystem::temp_directory_path() / "tarvelon-profiles-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path base(root);
    for (const char* name : {"home", "config", "data", "runtime"}) {
        std::filesystem::create_directories(base / name);
    }
    std::filesystem::permissions(base / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (base / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return result;
}
