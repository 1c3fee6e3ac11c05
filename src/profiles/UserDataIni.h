// Typed readers and writers for the per-user INI files: wskb.ini (per-key
// colour mode flag of each slot) and the UserDengColor_<slot>.userd files
// (user light modes). Every value is read and written at the moment of use;
// a missing file or key gives the default shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::profiles {

// Colours in memory: red | green << 8 | blue << 16.
constexpr uint32_t PackColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16;
}
constexpr uint8_t RedOf(uint32_t color)
{
    return color & 0xFF;
}
constexpr uint8_t GreenOf(uint32_t color)
{
    return (color >> 8) & 0xFF;
}
constexpr uint8_t BlueOf(uint32_t color)
{
    return (color >> 16) & 0xFF;
}

// "r,g,b" (three decimal numbers) to a colour; nullopt when the text is not
// three numbers 0-255 separated by commas.
std::optional<uint32_t> ParseRgb(std::string_view text);
// A colour as "r,g,b".
std::string FormatRgb(uint32_t color);

// wskb.ini, section "KEYCOLOR", key "Profile<slot>".
class KeyColorFile
{
public:
    explicit KeyColorFile(std::filesystem::path file) : m_file(std::move(file)) {}
    // The stored value as a decimal integer, 0 when missing; 1 means the slot
    // is in per-key colour mode.
    int Mode(int slot) const;
    bool InPerKeyMode(int slot) const { return Mode(slot) == 1; }
    // Writes "1" or "0". Returns false when the file cannot be written.
    bool SetPerKeyMode(int slot, bool on) const;

private:
    std::filesystem::path m_file;
};

// The colour of one key position in a user light mode, with its base-colour mark.
struct KeyLight
{
    uint32_t color = PackColor(255, 0, 0);
    bool mark = true;
    friend bool operator==(const KeyLight&, const KeyLight&) = default;
};

// One slot's .userd file.
class UserLightFile
{
public:
    explicit UserLightFile(std::filesystem::path file) : m_file(std::move(file)) {}
    const std::filesystem::path& Path() const { return m_file; }

    // "PRESENTMODE"/"mode": the user light mode in use, default 0.
    int PresentMode() const;
    bool SetPresentMode(int mode) const;
    // "MODENAME"/"0".."3": display names, default "0".
    std::string ModeName(int mode) const;
    bool SetModeName(int mode, std::string_view name) const;
    // "Mode<mode>"/"<position>": "r,g,b,mark", default "255,0,0,1". A value
    // that is not four numbers reads as the default.
    KeyLight KeyColor(int mode, int position) const;
    bool SetKeyColor(int mode, int position, const KeyLight& light) const;
    // The same for many positions, from one read of the file.
    std::vector<KeyLight> KeyColors(int mode, std::span<const int> positions) const;
    // "Mode<mode>"/"tool": the selected tool, default 0.
    int Tool(int mode) const;
    bool SetTool(int mode, int tool) const;
    // "Mode<mode>"/"jcolor" and "color": "r,g,b", default "0,0,0".
    uint32_t JColor(int mode) const;
    bool SetJColor(int mode, uint32_t color) const;
    uint32_t Color(int mode) const;
    bool SetColor(int mode, uint32_t color) const;

private:
    std::filesystem::path m_file;
};

} // namespace tarvelon::profiles
