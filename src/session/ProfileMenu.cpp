#include "session/ProfileMenu.h"

namespace tarvelon::session {

void ProfileMenu::Rebuild(const std::string& defaultName, const std::string& storeName, int activeSlot)
{
    m_items.clear();
    m_items.push_back({kMenuDefault, defaultName, false});
    m_items.push_back({0, {}, false});
    for (int slot = 0; slot < 3; ++slot)
        m_items.push_back({kMenuFirstSlot + slot, storeName, false});
    // The slot items start at position 2; an unknown slot checks the default item.
    const std::size_t checked =
        activeSlot >= 0 && activeSlot < 3 ? static_cast<std::size_t>(activeSlot) + 2 : 0;
    m_items[checked].checked = true;
    m_windowText = m_items[checked].text;
}

} // namespace tarvelon::session
