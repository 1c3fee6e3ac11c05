// Small builders for macro tests.
#pragma once

#include "macros/MacroRecord.h"

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

namespace tarvelon::macros {

// Short failure output: the fields and the actions, not 16512 bytes.
inline void PrintTo(const MacroRecord& macro, std::ostream* os)
{
    *os << "{id " << macro.id << ", play " << int(macro.playCount) << ", new " << macro.newFlag
        << ", name length " << MacroName(macro).size() << ", actions " << macro.actionCount << ":";
    // Nine actions print as eight and an ellipsis. std::hex stays set on a stream, so std::dec
    // follows each key; without it the next delay would print in hexadecimal.
    for (std::size_t a = 0; a < ActionCountOf(macro) && a < 8; ++a) {
        *os << " (" << macro.actions[a].delay << " ms, " << std::hex << macro.actions[a].key << std::dec
            << ", " << (macro.actions[a].direction == kPress ? "press" : "release") << ")";
    }
    *os << (macro.actionCount > 8 ? " ...}" : "}");
}

} // namespace tarvelon::macros

namespace tarvelon::macros::testdata {

inline MacroRecord MakeMacro(std::u16string_view name, uint8_t playCount, uint16_t id,
                             std::initializer_list<MacroAction> actions)
{
    MacroRecord macro;
    SetMacroName(macro, name);
    macro.playCount = playCount;
    macro.id = id;
    for (const MacroAction& action : actions) {
        // The count is also the next free index: from 0, two actions fill slots 0 and 1 and leave
        // it at 2.
        macro.actions[macro.actionCount++] = action;
    }
    return macro;
}

inline MacroAction Press(uint16_t key, uint32_t delay)
{
    // The parameters come key first, but the record's fields start with the delay, so the two swap
    // places here. Both are integers, so a mix-up would not stand out.
    return {delay, key, kPress};
}

inline MacroAction Release(uint16_t key, uint32_t delay)
{
    return {delay, key, kRelease};
}

} // namespace tarvelon::macros::testdata
