// The system default language as a Windows language id (LANGID), from the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvelon::platform {

// The LANGID of the user's message locale: LC_ALL, then LC_MESSAGES, then LANG, then
// QLocale::system(); 0x0409 when none names a known language.
uint16_t SystemDefaultLanguageId();

// The LANGID of a locale name such as "zh_CN", "zh-HK", "de_DE.UTF-8@euro" or "fr". A known
// language with an unknown territory gives the language's primary id; unknown names, "C" and
// "POSIX" give 0x0409.
uint16_t LanguageIdFromLocaleName(std::string_view name);

} // namespace tarvelon::platform
