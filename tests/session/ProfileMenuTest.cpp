// The profile menu's items and check mark for every active slot.
#include "session/ProfileMenu.h"

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

// Item 0 is the default entry, item 1 the separator, and slot n sits at position n + 2, so slot 1
// is item 3. Both -1 and 3 lie outside the slots and check the default entry.
TEST(ProfileMenuTest, TheCheckMarkFollowsTheActiveSlot)
{
    // Active slot, position of the checked item, window text.
    const struct
    {
        int active;
        std::size_t checked;
        const char* windowText;
    } cases[] = {
        {-1, 0, "Default"}, {0, 2, "store"}, {1, 3, "store"}, {2, 4, "store"}, {3, 0, "Default"},
    };
    for (const auto& c : cases) {
        ProfileMenu menu;
        menu.Rebuild("Default", "store", c.active);
        ASSERT_EQ(menu.Items().size(), 5u);
        // Looks at all five items, so a second check mark would fail too.
        for (std::size_t i = 0; i < menu.Items().size(); ++i)
            EXPECT_EQ(menu.Items()[i].checked, i == c.checked) << "active " << c.active << ", item " << i;
        EXPECT_EQ(menu.WindowText(), c.windowText) << "active " << c.active;
    }
}

// The second rebuild must leave five items, not ten, with none of the old text on the slots.
TEST(ProfileMenuTest, ARebuildReplacesTheItems)
{
    ProfileMenu menu;
    menu.Rebuild("Default", "old", 0);
    menu.Rebuild("Default", "new", 1);
    ASSERT_EQ(menu.Items().size(), 5u);
    EXPECT_EQ(menu.Items()[0].command, kMenuDefault);
    EXPECT_EQ(menu.Items()[1].command, 0); // the separator
    for (int slot = 0; slot < 3; ++slot) {
        // Commands run on from the first slot's: slot 2 is item 4 with kMenuFirstSlot + 2.
        EXPECT_EQ(menu.Items()[static_cast<std::size_t>(slot) + 2].command, kMenuFirstSlot + slot);
        EXPECT_EQ(menu.Items()[static_cast<std::size_t>(slot) + 2].text, "new");
    }
}

} // namespace
} // namespace tarvelon::session
