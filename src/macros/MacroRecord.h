// The macro record: one named list of key actions, as the profile store and
// its file keep it (16512 bytes, little-endian).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tarvelon::macros {

inline constexpr std::size_t kMaxMacros = 100;
inline constexpr std::size_t kMaxActions = 2000;
inline constexpr std::size_t kNameCapacity = 250; // characters, terminator included
inline constexpr std::size_t kMaxNameChars = kNameCapacity - 1;
inline constexpr uint8_t kMinPlayCount = 1;
inline constexpr uint8_t kMaxPlayCount = 255;
inline constexpr uint32_t kMaxDelayMs = 40000;
inline constexpr uint32_t kDelayStepMs = 10;
inline constexpr uint16_t kMinMacroId = 1;
inline constexpr uint16_t kMaxMacroId = 100;

// Action directions.
inline constexpr uint16_t kPress = 0;
inline constexpr uint16_t kRelease = 1;

struct MacroAction
{
    uint32_t delay = 0;     // pause after the action, in ms
    uint16_t key = 0;       // key index
    uint16_t direction = 0; // kPress or kRelease

    friend bool operator==(const MacroAction&, const MacroAction&) = default;
};

struct MacroRecord
{
    char16_t name[kNameCapacity] = {}; // UTF-16, NUL-terminated
    uint8_t playCount = kMinPlayCount;
    uint8_t reserved1 = 0;
    uint16_t newFlag = 0; // 1 only while the macro lives in the open editor
    uint16_t reserved2 = 0;
    uint16_t id = 0; // 1-100, unique in the list
    uint16_t actionCount = 0;
    uint16_t reserved3 = 0;
    MacroAction actions[kMaxActions] = {};

    friend bool operator==(const MacroRecord&, const MacroRecord&) = default;
};

// Records travel to and from disk as raw bytes.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian as in memory");
static_assert(sizeof(MacroAction) == 8);
static_assert(offsetof(MacroAction, key) == 4 && offsetof(MacroAction, direction) == 6);
static_assert(sizeof(MacroRecord) == 16512);
static_assert(offsetof(MacroRecord, playCount) == 500 && offsetof(MacroRecord, newFlag) == 502);
static_assert(offsetof(MacroRecord, id) == 506 && offsetof(MacroRecord, actionCount) == 508);
static_assert(offsetof(MacroRecord, actions) == 512);
static_assert(std::is_standard_layout_v<MacroRecord> && std::is_trivially_copyable_v<MacroRecord>);

// The record's name up to its terminator, never longer than kMaxNameChars
// (a record from a damaged file may lack the terminator).
std::u16string_view MacroName(const MacroRecord& macro);

// Stores name, cut to kMaxNameChars characters, and terminates it. Returns
// false when the name had to be cut.
bool SetMacroName(MacroRecord& macro, std::u16string_view name);

// The meaningful actions: actionCount entries, capped at kMaxActions.
std::size_t ActionCountOf(const MacroRecord& macro);

} // namespace tarvelon::macros
