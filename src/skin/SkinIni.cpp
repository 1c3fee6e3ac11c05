/*
 * Answers questions about one dialog's INI by handing its path with a section and key to the
 * reader given at construction. No value is kept here, so every call goes through that reader
 * again. Picture names are joined to the INI's folder; other values come back as read or parsed
 * into a rectangle.
 */
#include "skin/SkinIni.h"

#include <utility>

namespace tarvelon::skin {

namespace {

std::string FolderOf(const std::string& path)
{
    // "skins/main.ini" gives "skins/", and a bare "main.ini" gives "./".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

// m_folder is computed from m_path, not from the moved-from argument, which relies on m_path being
// declared first in the class.
SkinIni::SkinIni(std::string path, ProfileStringReader reader)
    : m_path(std::move(path)), m_folder(FolderOf(m_path)), m_reader(std::move(reader))
{}

std::optional<std::string> SkinIni::ScreenPicture(std::string_view key) const
{
    std::string name = m_reader(m_path, kScreenSection, key, "", kScreenValueCapacity);
    if (name.empty()) {
        return std::nullopt;
    }
    // Skins written on Windows may use backslashes between folder names.
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return m_folder + name;
}

std::optional<std::string> SkinIni::BackgroundPath() const
{
    return ScreenPicture("Main");
}

std::optional<std::string> SkinIni::MaskPath() const
{
    if (auto mask = ScreenPicture("Mask")) {
        return mask;
    }
    return BackgroundPath();
}

std::string SkinIni::Link(std::string_view fallback) const
{
    return m_reader(m_path, kScreenSection, "Link", fallback, kLinkCapacity);
}

SkinRect SkinIni::Rect(std::string_view section, std::string_view key) const
{
    return ParseSkinRect(m_reader(m_path, section, key, kDefaultSkinRect, kSkinRectCapacity));
}

std::string SkinIni::Value(std::string_view section, std::string_view key, int capacity) const
{
    return m_reader(m_path, section, key, "", capacity);
}

} // namespace tarvelon::skin
