// The macro payload: the byte image of the keyboard's macro area, and its
// conversion to and from macro records.
//
// Layout (little-endian): magic 0x55AA, total length, macro count, names flag,
// 8 reserved bytes, one u16 body offset per macro, then the bodies back to
// back. A body is: action count, play count, name length, 4 bytes per action,
// then the name in UTF-16 when the names flag is set.
#pragma once

#include "keys/KeyMapCodec.h"
#include "macros/MacroRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::macros {

inline constexpr uint16_t kPayloadMagic = 0x55AA;
inline constexpr std::size_t kPayloadHeaderBytes = 16;
inline constexpr std::size_t kBodyHeaderBytes = 4;
inline constexpr std::size_t kWireActionBytes = 4;
// Lengths and offsets are 16-bit, so no payload can be longer.
inline constexpr std::size_t kMaxPayloadBytes = 0xFFFF;
inline constexpr uint32_t kMaxWireDelayMs = 4095 * kDelayStepMs;

struct MacroPayloadSizes
{
    std::size_t withNames = 0;
    std::size_t withoutNames = 0;
};

// Payload lengths of a list, with and without the names. Computed without
// wrapping, so a list too long for the format shows as longer than any capacity.
MacroPayloadSizes MacroPayloadSize(std::span<const MacroRecord> macros);

// --- one action on the wire --------------------------------------------------

// The 12-bit delay field: delay / 10, at most 4095 (a delay the field cannot
// hold is sent as the longest one it can).
uint16_t WireDelayField(uint32_t delayMs);

// Kind (0-4) and the two data bytes that carry a key in a macro: the key's
// key-map entry (keyboard key, modifier bit, mouse button or wheel, consumer or
// system usage); kind 0 with 00 00 for a key without a usage.
keys::KeyMapEntry ActionEntry(uint16_t key);

// The 4 wire bytes of an action: delay field, kind, press bit, data.
std::array<uint8_t, kWireActionBytes> EncodeWireAction(const MacroAction& action);

// The action of 4 wire bytes: delay field x 10 ms, the key their entry names
// (0 for none), press when bit 15 is set.
MacroAction DecodeWireAction(std::span<const uint8_t, kWireActionBytes> bytes);

// Encodes the actions into out, 4 bytes each, as many as out holds.
void EncodeWireActions(std::span<const MacroAction> actions, std::span<uint8_t> out);

// Decodes actions from wire, 4 bytes each, as many as both spans hold; the rest of out is left as it is.
void DecodeWireActions(std::span<const uint8_t> wire, std::span<MacroAction> out);

// --- the payload -------------------------------------------------------------

// Writes the payload of `macros` into `out`. Returns the number of bytes
// written, or 0 when the list cannot be carried (more than 100 macros, longer
// than 65535 bytes) or `out` is too small; `out` is then left unspecified.
std::size_t EncodeMacrosInto(std::span<const MacroRecord> macros, bool withNames, std::span<uint8_t> out);

// The payload of `macros`; nullopt when the list cannot be carried (see above).
std::optional<std::vector<uint8_t>> EncodeMacros(std::span<const MacroRecord> macros, bool withNames);

// Bytes to read for the whole payload, from its first 16 bytes: the stated
// length (at least 16); 0 when they do not start with the magic (no macros).
std::size_t MacroPayloadLength(std::span<const uint8_t> header);

// Macro records of a payload read from the keyboard, in payload order, with
// id = payload position + 1 and names "MACRO_NEW_PREFIX" + id where the body
// has none. Only whole macros are returned: a body whose header, actions or
// name would lie past the stated length or the bytes read, that overlaps the
// header, or that has more than 2000 actions is skipped (its id is left free),
// and only the first 100 macros are read. A payload without the magic, or
// shorter than its header, gives none. `damaged`, when given, receives the
// number of macros skipped.
std::vector<MacroRecord> DecodeMacros(std::span<const uint8_t> payload, const language::TextLookup& texts,
                                      std::size_t* damaged = nullptr);

} // namespace tarvelon::macros
