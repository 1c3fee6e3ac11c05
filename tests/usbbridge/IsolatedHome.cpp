// Every test program of this folder runs in its own temporary HOME and XDG
// folders, set before main() and before anything can read them.
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

struct IsolatedHome
{
    IsolatedHome()
    {
        std::string base = (std::filesystem::temp_directory_path() / "tarvelon-usbbridge-XXXXXX").string();
        if (!mkdtemp(base.data()))
            abort();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path dir = std::filesystem::path(base) / name;
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            setenv(name, dir.c_str(), 1);
        }
    }
};

const IsolatedHome g_isolatedHome;

} // namespace
