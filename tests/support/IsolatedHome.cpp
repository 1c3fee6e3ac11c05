// Gives each test process its own HOME and XDG folders before anything reads
// them, so no test can reach the user's own files; removed again at exit.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class IsolatedHome
{
public:
    IsolatedHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvelon-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort(); // never fall back to the real home
        }
        m_root = pattern;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path dir = m_root / name;
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            ::setenv(name, dir.c_str(), 1);
        }
    }
    ~IsolatedHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

private:
    std::filesystem::path m_root;
};

const IsolatedHome kIsolatedHome;

} // namespace
