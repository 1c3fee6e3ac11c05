/*
 * Maps light and colour settings to keys in INI files and back. Each method names its section and
 * key and goes to the file again, so no value is cached between calls. Colours pass through
 * ParseRgb and FormatRgb, and both rest on the red-lowest packing of PackColor. Text that does not
 * parse falls back to a default instead of reporting an error.
 */
#include "profiles/UserDataIni.h"

#include "platform/IniFile.h"
#include "platform/TextTrim.h"

#include <array>
#include <charconv>

namespace tarvelon::profiles {

namespace {

constexpr std::string_view kKeyColorSection = "KEYCOLOR";
constexpr std::string_view kPresentModeSection = "PRESENTMODE";
constexpr std::string_view kModeNameSection = "MODENAME";

std::string ModeSection(int mode)
{
    return "Mode" + std::to_string(mode);
}

// Exactly N comma-separated decimal numbers, each 0-255 (blanks allowed
// around them); nullopt otherwise.
template <std::size_t N>
std::optional<std::array<uint8_t, N>> ParseBytes(std::string_view text)
{
    std::array<uint8_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        // The last field takes all the text that is left. With N = 3, "1,2,3,4" leaves "3,4" for
        // it; the number ends at the comma, before the field does, and the whole text is refused.
        const std::size_t comma = i + 1 < N ? text.find(',') : std::string_view::npos;
        if (i + 1 < N && comma == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view field = platform::Trim(text.substr(0, comma));
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        // The end check refuses trailing characters, as in "12x", and a sign is refused because
        // from_chars reads an unsigned number without one. The limit of 255 must be tested before
        // the cast below, which would turn 256 into 0.
        if (ec != std::errc{} || end != field.data() + field.size() || field.empty() || value > 255) {
            return std::nullopt;
        }
        values[i] = static_cast<uint8_t>(value);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return values;
}

} // namespace

std::optional<uint32_t> ParseRgb(std::string_view text)
{
    const auto bytes = ParseBytes<3>(text);
    if (!bytes) {
        return std::nullopt;
    }
    return PackColor((*bytes)[0], (*bytes)[1], (*bytes)[2]);
}

// Bits 24-31 of the colour are dropped. 0x0080FF gives "255,128,0", which ParseRgb turns back into
// the same value.
std::string FormatRgb(uint32_t color)
{
    return std::to_string(RedOf(color)) + "," + std::to_string(GreenOf(color)) + "," +
           std::to_string(BlueOf(color));
}

int KeyColorFile::Mode(int slot) const
{
    return platform::ReadProfileInt(m_file, kKeyColorSection, "Profile" + std::to_string(slot), 0);
}

bool KeyColorFile::SetPerKeyMode(int slot, bool on) const
{
    return platform::WriteProfileString(m_file, kKeyColorSection, "Profile" + std::to_string(slot),
                                        on ? "1" : "0");
}

int UserLightFile::PresentMode() const
{
    return platform::ReadProfileInt(m_file, kPresentModeSection, "mode", 0);
}

bool UserLightFile::SetPresentMode(int mode) const
{
    return platform::WriteProfileString(m_file, kPresentModeSection, "mode", std::to_string(mode));
}

std::string UserLightFile::ModeName(int mode) const
{
    return platform::ReadProfileString(m_file, kModeNameSection, std::to_string(mode), "0");
}

bool UserLightFile::SetModeName(int mode, std::string_view name) const
{
    return platform::WriteProfileString(m_file, kModeNameSection, std::to_string(mode), name);
}

namespace {

// A null `document` stands for a file that could not be loaded. The default text here and the
// default KeyLight describe the same light, marked red, so a missing entry and a malformed one
// read alike; keep the two in step.
KeyLight KeyLightFrom(const platform::IniDocument* document, const std::string& section, int position)
{
    const std::string text =
        platform::ProfileStringFrom(document, section, std::to_string(position), "255,0,0,1");
    const auto bytes = ParseBytes<4>(text);
    if (!bytes) {
        return KeyLight{};
    }
    // Any mark from 1 to 255 counts as set, though SetKeyColor writes only 0 or 1.
    return KeyLight{PackColor((*bytes)[0], (*bytes)[1], (*bytes)[2]), (*bytes)[3] != 0};
}

} // namespace

KeyLight UserLightFile::KeyColor(int mode, int position) const
{
    const auto document = platform::IniDocument::Load(m_file);
    return KeyLightFrom(document ? &*document : nullptr, ModeSection(mode), position);
}

// The result has one light per entry of `positions`, in the same order, repeated positions
// included.
std::vector<KeyLight> UserLightFile::KeyColors(int mode, std::span<const int> positions) const
{
    const auto document = platform::IniDocument::Load(m_file);
    const std::string section = ModeSection(mode);
    std::vector<KeyLight> lights;
    lights.reserve(positions.size());
    for (int position : positions) {
        lights.push_back(KeyLightFrom(document ? &*document : nullptr, section, position));
    }
    return lights;
}

bool UserLightFile::SetKeyColor(int mode, int position, const KeyLight& light) const
{
    return platform::WriteProfileString(m_file, ModeSection(mode), std::to_string(position),
                                        FormatRgb(light.color) + (light.mark ? ",1" : ",0"));
}

// The tool and the two colours below share the mode's section with the key positions. Those keys
// are plain numbers, so the names cannot clash.
int UserLightFile::Tool(int mode) const
{
    return platform::ReadProfileInt(m_file, ModeSection(mode), "tool", 0);
}

bool UserLightFile::SetTool(int mode, int tool) const
{
    return platform::WriteProfileString(m_file, ModeSection(mode), "tool", std::to_string(tool));
}

uint32_t UserLightFile::JColor(int mode) const
{
    // Malformed text gives 0, which is black, the same as the "0,0,0" used for a missing key.
    return ParseRgb(platform::ReadProfileString(m_file, ModeSection(mode), "jcolor", "0,0,0")).value_or(0);
}

bool UserLightFile::SetJColor(int mode, uint32_t color) const
{
    return platform::WriteProfileString(m_file, ModeSection(mode), "jcolor", FormatRgb(color));
}

uint32_t UserLightFile::Color(int mode) const
{
    return ParseRgb(platform::ReadProfileString(m_file, ModeSection(mode), "color", "0,0,0")).value_or(0);
}

bool UserLightFile::SetColor(int mode, uint32_t color) const
{
    return platform::WriteProfileString(m_file, ModeSection(mode), "color", FormatRgb(color));
}

} // namespace tarvelon::profiles
