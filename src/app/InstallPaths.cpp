/*
 * Derives the install paths from the executable's path by joining names alone; the disk is not
 * consulted, so a path may name a missing file.
 */
#include "app/InstallPaths.h"

namespace tarvelon::app {

InstallPaths ResolveInstallPaths(const std::filesystem::path& executable)
{
    InstallPaths p;
    p.ownFileName = executable.filename().string();
    // The executable path needs its folder: a bare file name has an empty parent, which leaves the
    // paths below relative.
    p.programFolder = executable.parent_path();
    p.helpFolder = p.programFolder / "Help";
    p.mainSkinFile = p.programFolder / "Skins" / "Main.ini";
    p.skinFolder = p.mainSkinFile.parent_path();
    p.userLightTemplate = p.programFolder / "Skins" / "UserDengColor_3.userd";
    p.profileSkinFile = p.programFolder / "Skins" / "Profile.ini";
    p.updateSkinFile = p.programFolder / "Skins" / "UpdateDlg.ini";
    p.compositeSkinFile = p.programFolder / "Skins" / "Composite.ini";
    p.packageFolder = p.programFolder / "Package";
    p.companionExecutable = p.programFolder / "KeyWarden";
    return p;
}

} // namespace tarvelon::app
