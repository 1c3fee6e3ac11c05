// Reading the shipped skin folder the way the program does: INI sections and
// keys, rectangles, pictures.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <QImage>
#include <QString>

namespace tarvelon::skinart {

struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

// Sections of an INI file, each a map of key to value. Comment lines (";")
// and blank lines are skipped; keys and values are trimmed.
using IniFile = std::map<std::string, std::map<std::string, std::string>>;

QString SkinDir();
std::optional<IniFile> ReadIni(const QString& path);
std::optional<std::string> Value(const IniFile& ini, const std::string& section, const std::string& key);
// Four comma-separated decimal integers, nothing else.
std::optional<Rect> ParseRect(const std::string& value);
QImage LoadPicture(const QString& name);

} // namespace tarvelon::skinart
