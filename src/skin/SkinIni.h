// One dialog's skin INI: background and shape pictures, control rectangles.
#pragma once

#include "skin/ProfileStringReader.h"
#include "skin/SkinRect.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelon::skin {

inline constexpr std::string_view kScreenSection = "SCREEN";
inline constexpr std::string_view kButtonSection = "BUTTONINFO";
inline constexpr std::string_view kFrameSection = "BUTTONINFO2";
// Picture names in "SCREEN" are read with this capacity (2047 characters).
inline constexpr int kScreenValueCapacity = 2048;
// The "Link" address is read with this capacity (259 characters).
inline constexpr int kLinkCapacity = 260;

class SkinIni
{
public:
    explicit SkinIni(std::string path, ProfileStringReader reader = DefaultProfileStringReader());

    const std::string& Path() const { return m_path; }
    // The INI's own folder with a trailing '/': the base for the picture names it holds.
    const std::string& Folder() const { return m_folder; }

    // "SCREEN" "Main" as a full path; nullopt when missing or empty.
    std::optional<std::string> BackgroundPath() const;
    // "SCREEN" "Mask" as a full path; the background's path when missing or empty.
    std::optional<std::string> MaskPath() const;
    // "SCREEN" "Link"; `fallback` when missing.
    std::string Link(std::string_view fallback) const;
    // The rectangle under `key` of `section`; the 1,1,1,1 rectangle when missing.
    SkinRect Rect(std::string_view section, std::string_view key) const;
    // The raw value under `key` of `section`, cut to capacity - 1 characters; empty when missing.
    std::string Value(std::string_view section, std::string_view key, int capacity) const;

private:
    std::optional<std::string> ScreenPicture(std::string_view key) const;

    std::string m_path;
    std::string m_folder;
    ProfileStringReader m_reader;
};

} // namespace tarvelon::skin
