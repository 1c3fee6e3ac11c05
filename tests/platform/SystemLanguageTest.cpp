/*
 * Checks how a POSIX locale name becomes a Windows language id, and which environment variable
 * supplies that name. The table test calls LanguageIdFromLocaleName directly, while the last test
 * sets the process environment and asks SystemDefaultLanguageId. Names that match nothing are
 * expected to give 0x0409, the id of US English.
 */
#include "platform/SystemLanguage.h"

#include "CaseName.h"
#include "IsolatedHome.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

struct LocaleCase
{
    const char* name;
    const char* locale;
    uint16_t expected;
    // Shows the locale string in failure messages, since that is the input under test.
    friend void PrintTo(const LocaleCase& row, std::ostream* os) { *os << row.locale; }
};

class LanguageIdTest : public ::testing::TestWithParam<LocaleCase>
{};

TEST_P(LanguageIdTest, MapsLocaleNamesToWindowsIds)
{
    EXPECT_EQ(LanguageIdFromLocaleName(GetParam().locale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageIdTest,
    ::testing::Values(LocaleCase{"SimplifiedChinese", "zh_CN", 0x0804},
                      LocaleCase{"HongKong", "zh_HK", 0x0C04}, LocaleCase{"Taiwan", "zh_TW", 0x0404},
                      LocaleCase{"TraditionalScript", "zh-Hant", 0x0404},
                      LocaleCase{"UnitedStates", "en_US", 0x0409}, LocaleCase{"Britain", "en_GB", 0x0809},
                      LocaleCase{"Australia", "en_AU", 0x0C09}, LocaleCase{"Germany", "de_DE", 0x0407},
                      LocaleCase{"Austria", "de_AT", 0x0C07},
                      LocaleCase{"CodesetAndModifierIgnored", "de_DE.UTF-8@euro", 0x0407},
                      LocaleCase{"DashSeparator", "zh-CN", 0x0804}, LocaleCase{"AnyCase", "ZH_cn", 0x0804},
                      LocaleCase{"UnknownTerritoryUsesLanguage", "fr_SN", 0x040C},
                      LocaleCase{"LanguageOnly", "ja", 0x0411}, LocaleCase{"PosixLocale", "C", 0x0409},
                      LocaleCase{"PosixUtf8", "C.UTF-8", 0x0409}, LocaleCase{"Unknown", "xx_YY", 0x0409},
                      LocaleCase{"Empty", "", 0x0409}),
    test::CaseName());

TEST(SystemLanguage, FollowsTheMessageLocaleVariablesInOrder)
{
    // nullptr leaves a variable unset and "" sets it to nothing; both must be passed over. In the
    // third row two empty variables come before LANG, so en_GB.UTF-8 decides and gives 0x0809.
    const struct
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        uint16_t expected;
    } rows[] = {{"zh_HK.UTF-8", "de_DE", "en_GB", 0x0C04},
                {nullptr, "de_DE.UTF-8", "en_GB", 0x0407},
                {"", "", "en_GB.UTF-8", 0x0809},
                {nullptr, nullptr, "zh_CN.UTF-8", 0x0804}};
    for (const auto& row : rows) {
        // Every row sets or unsets all three variables, so no value is left over from the row
        // before or from the shell that started the tests.
        row.lcAll ? ::setenv("LC_ALL", row.lcAll, 1) : ::unsetenv("LC_ALL");
        row.lcMessages ? ::setenv("LC_MESSAGES", row.lcMessages, 1) : ::unsetenv("LC_MESSAGES");
        row.lang ? ::setenv("LANG", row.lang, 1) : ::unsetenv("LANG");
        EXPECT_EQ(SystemDefaultLanguageId(), row.expected) << row.lang;
    }
}

} // namespace
} // namespace tarvelon::platform
