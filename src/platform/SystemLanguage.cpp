/*
 * Maps a locale name to a Windows language id through a fixed table. SystemDefaultLanguageId picks
 * the name, from the environment or else from Qt, and LanguageIdFromLocaleName normalises it,
 * tries the full name, then the language alone, then falls back to US English. An id therefore
 * always comes back, and callers cannot tell the fallback from a real match.
 */
#include "platform/SystemLanguage.h"

#include "platform/TextCodec.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <QLocale>

namespace tarvelon::platform {
namespace {

constexpr uint16_t kEnglishUs = 0x0409;

struct LocaleId
{
    std::string_view locale; // language, or language_TERRITORY
    uint16_t langId;
};

// Exact language_territory rows first; a bare language row is the fallback for that language.
constexpr LocaleId kLocaleIds[] = {
    {"ar_SA", 0x0401}, {"bg_BG", 0x0402}, {"ca_ES", 0x0403}, {"zh_TW", 0x0404}, {"cs_CZ", 0x0405},
    {"da_DK", 0x0406}, {"de_DE", 0x0407}, {"el_GR", 0x0408}, {"en_US", 0x0409}, {"es_ES", 0x0C0A},
    {"fi_FI", 0x040B}, {"fr_FR", 0x040C}, {"he_IL", 0x040D}, {"hu_HU", 0x040E}, {"is_IS", 0x040F},
    {"it_IT", 0x0410}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"nl_NL", 0x0413}, {"nb_NO", 0x0414},
    {"pl_PL", 0x0415}, {"pt_BR", 0x0416}, {"ro_RO", 0x0418}, {"ru_RU", 0x0419}, {"hr_HR", 0x041A},
    {"sk_SK", 0x041B}, {"sv_SE", 0x041D}, {"th_TH", 0x041E}, {"tr_TR", 0x041F}, {"id_ID", 0x0421},
    {"uk_UA", 0x0422}, {"sl_SI", 0x0424}, {"et_EE", 0x0425}, {"lv_LV", 0x0426}, {"lt_LT", 0x0427},
    {"vi_VN", 0x042A}, {"hi_IN", 0x0439}, {"ms_MY", 0x043E}, {"zh_CN", 0x0804}, {"de_CH", 0x0807},
    {"en_GB", 0x0809}, {"es_MX", 0x080A}, {"fr_BE", 0x080C}, {"it_CH", 0x0810}, {"nl_BE", 0x0813},
    {"nn_NO", 0x0814}, {"pt_PT", 0x0816}, {"sv_FI", 0x081D}, {"zh_HK", 0x0C04}, {"de_AT", 0x0C07},
    {"en_AU", 0x0C09}, {"fr_CA", 0x0C0C}, {"zh_SG", 0x1004}, {"de_LU", 0x1007}, {"en_CA", 0x1009},
    {"fr_CH", 0x100C}, {"zh_MO", 0x1404}, {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09},
    {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09}, {"en_PH", 0x3409}, {"en_IN", 0x4009},
    {"en_SG", 0x4809}, {"ar", 0x0401},    {"bg", 0x0402},    {"ca", 0x0403},    {"cs", 0x0405},
    {"da", 0x0406},    {"de", 0x0407},    {"el", 0x0408},    {"en", 0x0409},    {"es", 0x0C0A},
    {"fi", 0x040B},    {"fr", 0x040C},    {"he", 0x040D},    {"hu", 0x040E},    {"is", 0x040F},
    {"it", 0x0410},    {"ja", 0x0411},    {"ko", 0x0412},    {"nl", 0x0413},    {"nb", 0x0414},
    {"no", 0x0414},    {"pl", 0x0415},    {"pt", 0x0416},    {"ro", 0x0418},    {"ru", 0x0419},
    {"hr", 0x041A},    {"sk", 0x041B},    {"sv", 0x041D},    {"th", 0x041E},    {"tr", 0x041F},
    {"id", 0x0421},    {"uk", 0x0422},    {"sl", 0x0424},    {"et", 0x0425},    {"lv", 0x0426},
    {"lt", 0x0427},    {"vi", 0x042A},    {"hi", 0x0439},    {"ms", 0x043E},    {"zh", 0x0804},
    {"nn", 0x0814},
};

// Compares the whole key, so "de" matches the bare row and not "de_DE". The first matching row
// wins.
std::optional<uint16_t> Lookup(std::string_view key)
{
    for (const LocaleId& row : kLocaleIds) {
        if (EqualsIgnoreAsciiCase(row.locale, key)) {
            return row.langId;
        }
    }
    return std::nullopt;
}

// A variable set to nothing counts as unset, so an empty LC_ALL lets the next variable decide.
const char* NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

} // namespace

uint16_t LanguageIdFromLocaleName(std::string_view name)
{
    // Drop ".codeset" and "@modifier"; accept '-' as the separator too.
    name = name.substr(0, name.find_first_of(".@"));
    // A copy, because the separators are rewritten and a view cannot be changed.
    // "de_DE.UTF-8@euro" arrives here as "de_DE".
    std::string key(name);
    for (char& c : key) {
        c = c == '-' ? '_' : c;
    }
    // Chinese written in traditional script without a territory ("zh_Hant") is Taiwan's.
    if (EqualsIgnoreAsciiCase(key, "zh_Hant")) {
        // Answered before the table: "zh_Hant" has no row, and the language fallback would turn it
        // into "zh", which is 0x0804.
        return 0x0404;
    }
    if (auto exact = Lookup(key)) {
        return *exact;
    }
    // For "fr_LU", which has no row, this gives "fr" and so 0x040C. Without an underscore the
    // whole key is kept: "C" is looked up again, misses and ends as 0x0409.
    const std::string language = key.substr(0, key.find('_'));
    return Lookup(language).value_or(kEnglishUs);
}

uint16_t SystemDefaultLanguageId()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first non-empty variable settles it even when its value is unknown: LC_ALL=C gives
        // 0x0409 whatever LANG says.
        if (const char* value = NonEmptyEnv(variable)) {
            return LanguageIdFromLocaleName(value);
        }
    }
    return LanguageIdFromLocaleName(QLocale::system().name().toStdString());
}

} // namespace tarvelon::platform
