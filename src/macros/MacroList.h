// Pure look-ups over a macro list in list order. The profile store wraps them
// with its lock.
#pragma once

#include "macros/MacroRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvelon::macros {

// Position (from 0) of the macro with `id`; 0 when no macro has it, which is
// also what the keyboard is sent for such a key (it plays macro 0).
std::size_t FindMacroPosition(std::span<const MacroRecord> macros, uint16_t id);

// Id of the macro at `position`; 0 for a position outside the list.
uint16_t MacroIdAt(std::span<const MacroRecord> macros, std::size_t position);

// The smallest id in 1-100 that no macro of the list has; 0 when all are taken.
uint16_t SmallestFreeMacroId(std::span<const MacroRecord> macros);

// The ids in list order, as the key-map encoder takes them.
std::vector<uint16_t> MacroIds(std::span<const MacroRecord> macros);

} // namespace tarvelon::macros
