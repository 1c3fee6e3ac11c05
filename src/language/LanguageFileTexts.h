// Texts from one language file, for tools that run without the program's
// language choice (tarvelonctl). Keys the file lacks fall back to built-in
// English for the few texts the profile code shows, then to "#Error" (or,
// when there is no language file at all, to the key itself).
#pragma once

#include "language/TextLookup.h"
#include "platform/IniFile.h"

#include <filesystem>
#include <optional>

namespace tarvelon::language {

class LanguageFileTexts : public language::TextLookup
{
public:
    // Reads the file once; a missing file leaves only the fallbacks.
    explicit LanguageFileTexts(const std::filesystem::path& languageFile);
    std::string Text(std::string_view key) const override;
    std::string Light(std::string_view key) const override;
    std::string Mode(std::string_view key) const override;
    bool HasFile() const { return m_document.has_value(); }

private:
    std::string Lookup(std::string_view section, std::string_view key) const;
    std::optional<platform::IniDocument> m_document;
};

} // namespace tarvelon::language
