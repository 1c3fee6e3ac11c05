// The language of the texts and the lookup of a text by key in the language file.
#pragma once

#include "language/TextLookup.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tarvelon::platform {
class RegistryStore;
} // namespace tarvelon::platform

namespace tarvelon::language {

// Language ids by language index; 0 marks an empty slot.
inline constexpr std::array<uint16_t, 4> kSupportedLanguages{0x0409, 0x0804, 0, 0};

inline constexpr std::string_view kLanguageRegistryKey = "Software\\Nivora-X1";
inline constexpr std::string_view kLanguageRegistryValue = "dwLanguageId";
// What a lookup gives for a missing file or key.
inline constexpr std::string_view kMissingText = "#Error";
// Texts are cut to this many characters, as a 260-character buffer holds.
inline constexpr std::size_t kMaxTextLength = 259;

// Maps a system language id onto the id the program uses for it before any choice is stored:
// the English and Chinese variants without a file of their own fold onto ones that have one.
// Returns the id unchanged when no row matches.
uint16_t FoldSystemLanguage(uint16_t systemId);

// Chooses the language once and looks texts up in "Lang%04X.ini" of the program folder.
// The parsed file is kept and parsed again only when the file changed. While the system reports
// changes to the file, a lookup of an unchanged file makes no system call and an edit shows as
// soon as its notice arrives (microseconds after the save); for a file it cannot follow, every
// lookup checks the file's stamp. Safe to use from several threads.
class Language : public TextLookup
{
public:
    // programFolder holds the language files; registry holds the chosen language under
    // kLanguageRegistryKey / kLanguageRegistryValue; systemLanguage gives the system's language id.
    Language(std::filesystem::path programFolder, platform::RegistryStore& registry,
             std::function<uint16_t()> systemLanguage);
    ~Language() override;

    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // The stored language id. When none is stored (missing, not a DWORD, or 0) it chooses one from
    // the system language, stores it and returns it; a stored id that has no file is returned as
    // it is. When the registry cannot be written the choice is returned without being stored.
    uint16_t CurrentLanguageId();
    // The position of the current id in kSupportedLanguages; 0 when it is not there.
    int CurrentLanguageIndex();

    // The text of key in section "TEXT", "LIGHT" or "MODE" of the file of languageIndex (an index
    // outside 0-3 means 0): "" for a key with an empty value, kMissingText when the file or the
    // key is missing; cut to kMaxTextLength characters.
    std::string Text(std::string_view key, int languageIndex) const;
    std::string Light(std::string_view key, int languageIndex) const;
    std::string Mode(std::string_view key, int languageIndex) const;

    // The same for the current language.
    std::string Text(std::string_view key) const override;
    std::string Light(std::string_view key) const override;
    std::string Mode(std::string_view key) const override;

    // The language file of languageIndex (outside 0-3 means 0): program folder + "Lang%04X.ini".
    std::filesystem::path FileFor(int languageIndex) const;

private:
    class Index;
    struct Cache;

    uint16_t CurrentId() const;
    uint16_t ChooseAndStore() const;
    std::string Lookup(std::string_view section, std::string_view key, int languageIndex) const;
    std::shared_ptr<const Index> Document(int languageIndex) const;

    std::filesystem::path m_programFolder;
    platform::RegistryStore& m_registry;
    std::function<uint16_t()> m_systemLanguage;
    mutable std::mutex m_mutex;
    std::unique_ptr<Cache> m_cache; // guarded by m_mutex
};

} // namespace tarvelon::language
