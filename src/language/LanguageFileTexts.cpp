/*
 * Answers text lookups from one INI file parsed at construction, so a later edit of the file does
 * not show. The three public lookups differ only in the section they hand to one shared routine,
 * which tries the file first, then the built-in table, then a last-resort text.
 */
#include "language/LanguageFileTexts.h"

#include <array>
#include <utility>

namespace tarvelon::language {

namespace {

struct Fallback
{
    std::string_view key;
    std::string_view text;
};

constexpr std::array kFallbacks{
    Fallback{"MACRO_NEW_PREFIX", "Macro "},
    Fallback{"MAIN_PROMPT_INPORT", "The profile file could not be imported."},
    Fallback{"PROFILE_FORMAT_ERROR", "%s is not a valid profile file."},
    Fallback{"EXTRA_MACRO_TOO_LONG", "The macros are too long for the keyboard's macro memory."},
    Fallback{"EXTRA_PROFILE_SPACE_TIGHT",
             "The macro memory is nearly full: the macros were saved on the keyboard without their names."},
};

constexpr std::string_view kMissing = "#Error";

} // namespace

LanguageFileTexts::LanguageFileTexts(const std::filesystem::path& languageFile)
    : m_document(platform::IniDocument::Load(languageFile))
{}

std::string LanguageFileTexts::Lookup(std::string_view section, std::string_view key) const
{
    // Whatever value the file yields wins, even an empty one; only a key not found goes on to the
    // fallbacks.
    if (m_document) {
        if (const auto value = m_document->Find(section, key)) {
            return std::string(*value);
        }
    }
    // Section and key must match here in exact case. Format marks stay in the returned text:
    // PROFILE_FORMAT_ERROR still holds its %s for the caller to fill.
    if (section == "TEXT") {
        for (const Fallback& fallback : kFallbacks) {
            if (fallback.key == key) {
                return std::string(fallback.text);
            }
        }
    }
    // Without any language file the key itself says more than "#Error".
    return m_document ? std::string(kMissing) : std::string(key);
}

std::string LanguageFileTexts::Text(std::string_view key) const
{
    return Lookup("TEXT", key);
}

std::string LanguageFileTexts::Light(std::string_view key) const
{
    return Lookup("LIGHT", key);
}

std::string LanguageFileTexts::Mode(std::string_view key) const
{
    return Lookup("MODE", key);
}

} // namespace tarvelon::language
