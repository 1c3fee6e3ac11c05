// Where the program finds its own files and the user's: always relative to the
// executable's folder, never the current directory.
#pragma once

#include <filesystem>
#include <string>

namespace tarvelon::app {

struct InstallPaths
{
    std::string ownFileName;                   // file name of the executable, for the single-instance lookup
    std::filesystem::path programFolder;       // folder of the executable
    std::filesystem::path helpFolder;          // program folder + "Help"
    std::filesystem::path mainSkinFile;        // program folder + "Skins/Main.ini"
    std::filesystem::path skinFolder;          // folder of the main skin file
    std::filesystem::path userLightTemplate;   // program folder + "Skins/UserDengColor_3.userd"
    std::filesystem::path profileSkinFile;     // program folder + "Skins/Profile.ini"
    std::filesystem::path updateSkinFile;      // program folder + "Skins/UpdateDlg.ini"
    std::filesystem::path compositeSkinFile;   // program folder + "Skins/Composite.ini"
    std::filesystem::path packageFolder;       // program folder + "Package"
    std::filesystem::path companionExecutable; // program folder + "KeyWarden"
};

// Splits the path of the running executable into the install paths.
InstallPaths ResolveInstallPaths(const std::filesystem::path& executable);

} // namespace tarvelon::app
