// Writing the shipped skin to a folder, checking a folder's INI files, and
// rendering previews.
#pragma once

#include <string>

#include <QString>

namespace tarvelon::skingen {

struct WriteResult
{
    bool ok = true;
    std::string message; // what failed, or for a check which files differ
};

// Writes every skin INI file, picture, bitmap and icon into dir (created when
// missing). Fails on the first file that cannot be written.
WriteResult WriteSkin(const QString& dir);

// Writes the INI files only.
WriteResult WriteSkinIniFiles(const QString& dir);

// Regenerates the INI files in a temporary folder and compares them byte for
// byte with those in dir; not ok when one is missing or differs.
WriteResult CheckSkinIniFiles(const QString& dir);

// The application icon for the desktop's icon theme, named name:
// hicolor/<n>x<n>/apps/name.png for each size the desktop asks for, and
// hicolor/scalable/apps/name.svg, under dir.
WriteResult WriteThemeIcons(const QString& dir, const QString& name);

// PNG previews of the four dialogs as they look with their pictures in place.
WriteResult WritePreviews(const QString& dir);

} // namespace tarvelon::skingen
