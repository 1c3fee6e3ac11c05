// Where the per-user profile files live, and the first-run provisioning of
// that folder.
#pragma once

#include <filesystem>

namespace tarvelon::profiles {

inline constexpr const char* kUserFolderName = "Nivora-X1";
inline constexpr const char* kStoreFileName = "$Profile0"; // one file holds every slot
inline constexpr const char* kKeyColorFileName = "wskb.ini";
inline constexpr int kTemplateLightSlot = 3; // Skins/UserDengColor_3.userd

struct UserPaths
{
    std::filesystem::path userFolder;    // $XDG_DATA_HOME/Nivora-X1
    std::filesystem::path programFolder; // holds Skins/

    // $XDG_DATA_HOME (or ~/.local/share) and the running program's folder.
    static UserPaths FromEnvironment();
    // userFolder = dataHome/Nivora-X1.
    static UserPaths Under(const std::filesystem::path& dataHome, const std::filesystem::path& programFolder);

    std::filesystem::path StoreFile() const;
    std::filesystem::path KeyColorFile() const;
    // UserDengColor_<slot>.userd in the user folder.
    std::filesystem::path UserLightFile(int slot) const;
    // Skins/UserDengColor_3.userd in the program folder.
    std::filesystem::path UserLightTemplate() const;
};

// When the user folder does not exist: creates it and copies the template
// byte for byte to the .userd files of slots 0-2 (empty files when the
// template is missing). An existing folder is never refilled. Failures are
// silent: the program runs on without the files.
void FirstRunInitialisation(const UserPaths& paths);

// The store file's path, after the first-run provisioning. The slot is not
// part of the name.
std::filesystem::path StoreFilePath(const UserPaths& paths, int slot = 0);

} // namespace tarvelon::profiles
