/*
 * Builds the per-user file paths from two base folders and fills the user folder when it does not
 * exist yet. The path methods only join names. StoreFilePath runs the provisioning before it
 * returns, so asking for the path can create the folder.
 */
#include "profiles/UserFolder.h"

#include "platform/Paths.h"

#include <fstream>
#include <string>
#include <system_error>

namespace tarvelon::profiles {

namespace fs = std::filesystem;

namespace {

fs::path LightFileName(const fs::path& folder, int slot)
{
    return folder / ("UserDengColor_" + std::to_string(slot) + ".userd");
}

} // namespace

UserPaths UserPaths::FromEnvironment()
{
    return Under(platform::XdgDataHome(), platform::ProgramFolder());
}

UserPaths UserPaths::Under(const fs::path& dataHome, const fs::path& programFolder)
{
    return UserPaths{dataHome / kUserFolderName, programFolder};
}

fs::path UserPaths::StoreFile() const
{
    return userFolder / kStoreFileName;
}

fs::path UserPaths::KeyColorFile() const
{
    return userFolder / kKeyColorFileName;
}

fs::path UserPaths::UserLightFile(int slot) const
{
    return LightFileName(userFolder, slot);
}

fs::path UserPaths::UserLightTemplate() const
{
    return LightFileName(programFolder / "Skins", kTemplateLightSlot);
}

void FirstRunInitialisation(const UserPaths& paths)
{
    std::error_code ec;
    // A failed look-up is treated like an existing folder, so nothing is created or overwritten
    // when its state is unknown.
    if (fs::exists(paths.userFolder, ec) || ec) {
        return;
    }
    fs::create_directories(paths.userFolder, ec);
    if (ec) {
        return;
    }
    const fs::path lightTemplate = paths.UserLightTemplate();
    const bool haveTemplate = fs::is_regular_file(lightTemplate, ec);
    for (int slot = 0; slot < 3; ++slot) {
        const fs::path target = paths.UserLightFile(slot);
        if (haveTemplate) {
            // An error lands in `ec` instead of throwing, and the loop goes on with the next slot.
            fs::copy_file(lightTemplate, target, fs::copy_options::overwrite_existing, ec);
        } else {
            std::ofstream{target, std::ios::binary}; // a missing template gives an empty copy
        }
    }
}

fs::path StoreFilePath(const UserPaths& paths, int /*slot*/)
{
    FirstRunInitialisation(paths);
    return paths.StoreFile();
}

} // namespace tarvelon::profiles
