// Gives the test process its own HOME and XDG folders before any test runs,
// so nothing can reach the user's own files.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct IsolatedHome
{
    IsolatedHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvelon-codecs-XXXXXX").string();
        const char* root = mkdtemp(pattern.data());
        if (root == nullptr) {
            std::abort(); // never fall back to the real home
        }
        const std::filesystem::path base(root);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path dir = base / name;
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            setenv(name, dir.c_str(), 1);
        }
    }
};

const IsolatedHome kIsolatedHome;

} // namespace
