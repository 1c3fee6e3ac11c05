// The key-group flip setting: how a stored value reads, and what a toggle writes.
#include "session/KeyFlip.h"

#include "platform/RegistryStore.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

// Writes a raw string into a fresh registry file, reads it as the flip state, toggles it and
// checks both the returned state and the text now stored.
struct FlipCase
{
    std::optional<std::string> stored; // nothing: no value yet
    bool flipped;
    std::string afterToggle;
};

TEST(KeyFlip, ReadsTheStoredNumberAndToggleWritesTheOtherState)
{
    // Any non-zero number means flipped. " 7x" reads as 7 and toggles to "0", while "abc" holds no
    // number, reads as 0 and toggles to "1".
    const FlipCase cases[] = {
        {std::nullopt, false, "1"}, {"0", false, "1"},   {"1", true, "0"},
        {"2", true, "0"},           {"abc", false, "1"}, {" 7x", true, "0"},
    };
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "/tmp") /
        "flip-test.reg";
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // Each case starts without a file, or the missing-value case could read a leftover.
        std::filesystem::remove(file);
        platform::RegistryStore registry(file);
        platform::AppProfile settings(registry, "Tarvelon_Morvane", "Tarvelon");
        if (c.stored) {
            ASSERT_TRUE(settings.WriteString("PROFILES", "Flip", *c.stored));
        }
        EXPECT_EQ(ReadFlip(settings), c.flipped);
        EXPECT_EQ(ToggleFlip(settings), !c.flipped);
        EXPECT_EQ(settings.GetString("PROFILES", "Flip", "?"), c.afterToggle);
    }
}

} // namespace
} // namespace tarvelon::session
