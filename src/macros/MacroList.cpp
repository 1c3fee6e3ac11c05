/*
 * Walks a caller's macro list from the front without changing it; 0 stands for a missing result,
 * which is unambiguous as an id because ids start at 1, but as a position also means the first
 * macro.
 */
#include "macros/MacroList.h"

#include <array>

namespace tarvelon::macros {

std::size_t FindMacroPosition(std::span<const MacroRecord> macros, uint16_t id)
{
    for (std::size_t i = 0; i < macros.size(); ++i) {
        if (macros[i].id == id) {
            return i;
        }
    }
    return 0;
}

uint16_t MacroIdAt(std::span<const MacroRecord> macros, std::size_t position)
{
    return position < macros.size() ? macros[position].id : uint16_t{0};
}

uint16_t SmallestFreeMacroId(std::span<const MacroRecord> macros)
{
    // Slot 0 stays unused so that an id indexes its own flag; with ids 1, 2 and 4 taken the result
    // is 3.
    std::array<bool, kMaxMacroId + 1> taken{};
    for (const MacroRecord& macro : macros) {
        if (macro.id >= kMinMacroId && macro.id <= kMaxMacroId) {
            taken[macro.id] = true;
        }
    }
    for (uint16_t id = kMinMacroId; id <= kMaxMacroId; ++id) {
        if (!taken[id]) {
            return id;
        }
    }
    return 0;
}

std::vector<uint16_t> MacroIds(std::span<const MacroRecord> macros)
{
    std::vector<uint16_t> ids;
    ids.reserve(macros.size());
    for (const MacroRecord& macro : macros) {
        ids.push_back(macro.id);
    }
    return ids;
}

} // namespace tarvelon::macros
