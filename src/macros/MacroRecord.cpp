/*
 * Gives bounded access to a macro record's raw name and action count, so that values read from
 * disk cannot lead a caller past the fixed arrays.
 */
#include "macros/MacroRecord.h"

#include <algorithm>

namespace tarvelon::macros {

std::u16string_view MacroName(const MacroRecord& macro)
{
    const char16_t* end = std::find(macro.name, macro.name + kMaxNameChars, u'\0');
    return {macro.name, static_cast<std::size_t>(end - macro.name)};
}

bool SetMacroName(MacroRecord& macro, std::u16string_view name)
{
    const std::size_t kept = std::min(name.size(), kMaxNameChars);
    // Clears the whole array, since the record's equality also compares characters after the
    // terminator. The name must not view this same record, whose text is gone before the copy.
    std::fill(std::begin(macro.name), std::end(macro.name), u'\0');
    std::copy_n(name.begin(), kept, macro.name);
    return kept == name.size();
}

std::size_t ActionCountOf(const MacroRecord& macro)
{
    return std::min<std::size_t>(macro.actionCount, kMaxActions);
}

} // namespace tarvelon::macros
