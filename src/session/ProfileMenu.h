// The profile menu: the default item, a separator and one item per slot, all
// three named after the store file that holds every slot. The checked item's
// text is also the main window's text.
#pragma once

#include <string>
#include <vector>

namespace tarvelon::session {

inline constexpr int kMenuDefault = 9000;   // changes no slot
inline constexpr int kMenuFirstSlot = 9001; // slot = command - kMenuFirstSlot
inline constexpr int kMenuLastCommand = 9200;

struct ProfileMenuItem
{
    int command = 0; // 0: a separator
    std::string text;
    bool checked = false;
};

class ProfileMenu
{
public:
    // activeSlot -1 (unknown) checks the first item.
    void Rebuild(const std::string& defaultName, const std::string& storeName, int activeSlot);
    const std::vector<ProfileMenuItem>& Items() const { return m_items; }
    const std::string& WindowText() const { return m_windowText; }

private:
    std::vector<ProfileMenuItem> m_items;
    std::string m_windowText;
};

} // namespace tarvelon::session
