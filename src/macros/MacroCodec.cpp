/*
 * Packs macro records into a little-endian byte payload and reads such payloads back. A payload is
 * a header, a table of 16-bit body offsets and one body per macro: action count, play count, name
 * length, 32-bit action words and a UTF-16 name that may be empty. Encoding computes the full size
 * first and then fills a buffer in one pass. Decoding checks each offset and length against the
 * bytes present before using it, and skips and counts bodies that do not fit. The action words of
 * both directions go through lookup tables built once from the key table.
 */
#include "macros/MacroCodec.h"

#include "keys/KeyTable.h"
#include "language/TextLookup.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvelon::macros {
namespace {

// These masks describe the low half of an action word: delay steps in bits 0-11, kind in bits
// 12-14, press in bit 15. A press of kind 2 with 5 steps is 0x8000 | 0x2000 | 0x0005 = 0xA005.
constexpr uint16_t kDelayMask = 0x0FFF;
constexpr unsigned kKindShift = 12;
constexpr uint16_t kKindMask = 0x7;
constexpr uint16_t kPressBit = 0x8000;

constexpr uint8_t kKindMouse = 1;
constexpr uint8_t kKindKey = 2;
constexpr uint8_t kKindConsumer = 3;
constexpr uint8_t kKindSystem = 4;

using platform::ReadU16Le;
using platform::WriteU16Le;

// Mouse usages of the key table and the entry bytes that carry them.
struct MouseData
{
    uint16_t usage;
    uint8_t b1;
    uint8_t b2;
};
constexpr MouseData kMouseData[] = {
    {0xF1, 0x01, 0x01}, // left button
    {0xF2, 0x01, 0x02}, // right button
    {0xF3, 0x01, 0x04}, // middle button
    {0xF4, 0x05, 0x01}, // wheel up
    {0xF5, 0x05, 0xFF}, // wheel down
};

// UTF-8 text of the language file as UTF-16; a malformed sequence gives U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte, or 0xF8 and above, gives 0 and is refused below.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        char32_t cp = length == 1   ? lead
                      : length == 2 ? (lead & 0x1F)
                      : length == 3 ? (lead & 0x0F)
                                    : (lead & 0x07);
        // A sequence cut off by the end of the text is refused here, before the loop could read
        // past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The lowest code point that needs each length, indexed by length. It refuses overlong
        // forms: 0xC0 0x80 decodes to 0, which is below 0x80.
        constexpr char32_t kMinOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMinOfLength[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            // Moves on by one byte, not by the stated length, so a valid character after a bad
            // lead byte is not swallowed. A three-byte sequence cut after two bytes therefore
            // gives two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give
            // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

// The digits are ASCII, so they widen one to one; only the prefix needs converting.
std::u16string GeneratedName(const language::TextLookup& texts, std::size_t number)
{
    const std::string prefix = texts.Text("MACRO_NEW_PREFIX");
    const std::string digits = std::to_string(number);
    return Utf8ToUtf16(prefix) + std::u16string(digits.begin(), digits.end());
}

// Internal, so the per-action loops inline it.
uint16_t DelayField(uint32_t delayMs)
{
    // Rounds down to whole steps, so a delay below one step becomes 0. The cap at 4095 steps keeps
    // a long delay from spilling into the kind bits.
    return static_cast<uint16_t>(std::min<uint32_t>(delayMs / kDelayStepMs, kDelayMask));
}

// Per-key entries and per-byte keys for the per-action hot paths, built once
// from the key table so they cannot disagree with it.
constexpr std::size_t kTabledKeys = 0x300; // every key index that has a row or is a G key

// Second bytes that decide an entry's key apart from the third byte; every
// other second byte behaves alike.
constexpr uint8_t kB1Representatives[] = {0x01, 0x02, 0x05, 0xA2, 0x00};
// The last representative stands for all second bytes not named before it, so it has to stay last.
constexpr std::size_t kB1Groups = std::size(kB1Representatives);
// A marker, not a key: it must stay different from every key index the tables can hold.
constexpr uint16_t kByUsage = 0xFFFF;

// Every usage of the consumer list lies below this.
constexpr std::size_t kTabledConsumerUsages = 0x400;

struct WireTables
{
    // The wire word of a press-less, delay-less action on each key: kind in
    // bits 12-14, the two data bytes in bits 16-31.
    std::array<uint32_t, kTabledKeys> wireOfKey{};
    // Key of each entry by kind (0-7), second-byte group and third byte; the
    // consumer and system entries, whose usage spans both bytes, point to the
    // usage tables instead (kByUsage).
    std::array<uint8_t, 256> groupOfB1{};
    // Indexed by (kind * kB1Groups + group) * 256 + third byte: kind 2, group 1 and byte 0x04 give
    // (2 * 5 + 1) * 256 + 4 = 2820. Grouping the second byte keeps this at 10240 entries instead
    // of 524288.
    std::array<uint16_t, 8 * kB1Groups * 256> keyOfEntry{};
    std::array<uint16_t, kTabledConsumerUsages> keyOfConsumerUsage{};
    std::array<uint16_t, 256> keyOfSystemUsage{};
};

// Built on the first call; the language makes other threads wait for that and the tables are
// constant afterwards. The builder calls ActionEntry, so ActionEntry must not use Tables itself,
// or the initialization would re-enter.
const WireTables& Tables()
{
    static const WireTables tables = [] {
        WireTables t;
        for (std::size_t key = 0; key < kTabledKeys; ++key) {
            const keys::KeyMapEntry entry = ActionEntry(static_cast<uint16_t>(key));
            t.wireOfKey[key] = (uint32_t{entry.kind} << kKindShift) | (uint32_t{entry.b1} << 16) |
                               (uint32_t{entry.b2} << 24);
        }
        // Every byte starts in the last group, then the named ones are moved to their own.
        t.groupOfB1.fill(kB1Groups - 1);
        for (std::size_t group = 0; group + 1 < kB1Groups; ++group) {
            t.groupOfB1[kB1Representatives[group]] = static_cast<uint8_t>(group);
        }
        for (uint8_t kind = 0; kind < 8; ++kind) {
            for (std::size_t group = 0; group < kB1Groups; ++group) {
                for (std::size_t b2 = 0; b2 < 256; ++b2) {
                    // In these two kinds both data bytes form one usage, so grouping the second
                    // byte would lose the usage's low half.
                    const bool byUsage = kind == kKindConsumer || kind == kKindSystem;
                    t.keyOfEntry[(kind * kB1Groups + group) * 256 + b2] =
                        byUsage ? kByUsage
                                : keys::EntryKey({kind, kB1Representatives[group], static_cast<uint8_t>(b2)});
                }
            }
        }
        for (std::size_t usage = 0; usage < kTabledConsumerUsages; ++usage) {
            t.keyOfConsumerUsage[usage] =
                keys::KeyFromUsage(keys::kUsageConsumer, static_cast<uint16_t>(usage));
        }
        for (std::size_t usage = 0; usage < 256; ++usage) {
            t.keyOfSystemUsage[usage] = keys::KeyFromUsage(keys::kUsageDesktop, static_cast<uint16_t>(usage));
        }
        return t;
    }();
    return tables;
}

// Takes count and name from the same helpers as EncodeMacrosInto, so the computed size and the
// bytes written agree. Names take two bytes per unit and have no terminator.
std::size_t BodyBytes(const MacroRecord& macro, bool withNames)
{
    return kBodyHeaderBytes + kWireActionBytes * ActionCountOf(macro) +
           (withNames ? 2 * MacroName(macro).size() : 0);
}

} // namespace

// The 2 * macros.size() is the offset table. No limit is applied here; the encoders compare the
// result with kMaxPayloadBytes.
MacroPayloadSizes MacroPayloadSize(std::span<const MacroRecord> macros)
{
    MacroPayloadSizes sizes;
    sizes.withoutNames = kPayloadHeaderBytes + 2 * macros.size();
    sizes.withNames = sizes.withoutNames;
    for (const MacroRecord& macro : macros) {
        sizes.withoutNames += BodyBytes(macro, false);
        sizes.withNames += BodyBytes(macro, true);
    }
    return sizes;
}

uint16_t WireDelayField(uint32_t delayMs)
{
    return DelayField(delayMs);
}

keys::KeyMapEntry ActionEntry(uint16_t key)
{
    const keys::KeyUsageInfo usage = keys::KeyUsage(key);
    switch (usage.usageClass) {
    case keys::kUsageKeyboard:
        // Modifiers are asked for first, as they travel as a bit with second byte 0x01, while
        // other keyboard keys travel as their usage with 0x02.
        if (const uint8_t bit = keys::ModifierBitOf(key); bit != 0) {
            return {kKindKey, 0x01, bit};
        }
        return {kKindKey, 0x02, static_cast<uint8_t>(usage.usage)};
    // The usage is split low byte first: 0x0192 gives 0x92 and 0x01. In the action word the two
    // bytes then read as one 16-bit number, which DecodeWireActions relies on.
    case keys::kUsageConsumer:
        return {kKindConsumer, static_cast<uint8_t>(usage.usage & 0xFF),
                static_cast<uint8_t>(usage.usage >> 8)};
    case keys::kUsageDesktop:
        return {kKindSystem, static_cast<uint8_t>(usage.usage & 0xFF),
                static_cast<uint8_t>(usage.usage >> 8)};
    case keys::kUsageMouse:
        for (const MouseData& mouse : kMouseData) {
            if (mouse.usage == usage.usage) {
                return {kKindMouse, mouse.b1, mouse.b2};
            }
        }
        return {};
    default:
        return {};
    }
}

// Runs the batch encoder on a span of one, so single and batch results cannot differ.
std::array<uint8_t, kWireActionBytes> EncodeWireAction(const MacroAction& action)
{
    std::array<uint8_t, kWireActionBytes> bytes{};
    EncodeWireActions({&action, 1}, bytes);
    return bytes;
}

MacroAction DecodeWireAction(std::span<const uint8_t, kWireActionBytes> bytes)
{
    MacroAction action;
    DecodeWireActions(bytes, {&action, 1});
    return action;
}

void EncodeWireActions(std::span<const MacroAction> actions, std::span<uint8_t> out)
{
    const WireTables& tables = Tables();
    uint8_t* at = out.data();
    // The shorter of the two spans sets the count; actions without room are left out and not
    // reported.
    for (const MacroAction& action : actions.first(std::min(actions.size(), out.size() / kWireActionBytes))) {
        // A key past the table gets zero key bits but keeps its delay and direction. Pressing the
        // modifier with bit 0x02 after 3 steps gives 0x02010000 | 0x2000 | 3 | 0x8000 =
        // 0x0201A003, stored as 03 A0 01 02.
        const uint32_t word = (action.key < kTabledKeys ? tables.wireOfKey[action.key] : 0u) |
                              DelayField(action.delay) | (action.direction == kPress ? kPressBit : 0u);
        std::memcpy(at, &word, sizeof word); // little-endian, as the records themselves
        at += kWireActionBytes;
    }
}

void DecodeWireActions(std::span<const uint8_t> wire, std::span<MacroAction> out)
{
    const WireTables& tables = Tables();
    const uint8_t* at = wire.data();
    for (MacroAction& action : out.first(std::min(out.size(), wire.size() / kWireActionBytes))) {
        uint32_t word = 0;
        std::memcpy(&word, at, sizeof word);
        const auto kind = static_cast<uint8_t>((word >> kKindShift) & kKindMask);
        const auto b1 = static_cast<uint8_t>(word >> 16);
        const auto b2 = static_cast<uint8_t>(word >> 24);
        // The index needs no check: kind is masked to 0-7, the group comes from a table of 0-4 and
        // the third byte is at most 255.
        uint16_t key = tables.keyOfEntry[(kind * kB1Groups + tables.groupOfB1[b1]) * 256 + b2];
        if (key == kByUsage) {
            // Usages past the tables name no key; the tables' last slots hold 0.
            const uint32_t usage = word >> 16;
            key = kind == kKindConsumer
                      ? tables.keyOfConsumerUsage[std::min<uint32_t>(usage, kTabledConsumerUsages - 1)]
                      : tables.keyOfSystemUsage[std::min<uint32_t>(usage, 0xFF)];
        }
        // Delays come back as whole steps, so what DelayField rounded off or capped is not
        // recovered.
        action = {(word & kDelayMask) * kDelayStepMs, key, (word & kPressBit) ? kPress : kRelease};
        at += kWireActionBytes;
    }
}

// Returns the bytes written, or 0 when the list is refused. Both refusals come before the first
// write, so out is then unchanged.
std::size_t EncodeMacrosInto(std::span<const MacroRecord> macros, bool withNames, std::span<uint8_t> out)
{
    if (macros.size() > kMaxMacros) {
        return 0;
    }
    const MacroPayloadSizes sizes = MacroPayloadSize(macros);
    const std::size_t length = withNames ? sizes.withNames : sizes.withoutNames;
    // Length and offsets are stored in 16 bits, so kMaxPayloadBytes must not exceed 65535.
    if (length > kMaxPayloadBytes || length > out.size()) {
        return 0;
    }

    WriteU16Le(out, 0, kPayloadMagic);
    WriteU16Le(out, 2, length);
    WriteU16Le(out, 4, macros.size());
    // DecodeMacros does not look at this flag; it goes by each body's name length.
    WriteU16Le(out, 6, withNames ? 1 : 0);
    std::fill_n(out.begin() + 8, 8, uint8_t{0});

    std::size_t offset = kPayloadHeaderBytes + 2 * macros.size();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const MacroRecord& macro = macros[i];
        const std::size_t actionCount = ActionCountOf(macro);
        const std::u16string_view name = withNames ? MacroName(macro) : std::u16string_view();

        WriteU16Le(out, kPayloadHeaderBytes + 2 * i, offset);
        WriteU16Le(out, offset, actionCount);
        out[offset + 2] = macro.playCount;
        // One byte holds the length, so a record's name must not exceed 255 units. Without names
        // it is 0 and the name loop below does nothing.
        out[offset + 3] = static_cast<uint8_t>(name.size());
        offset += kBodyHeaderBytes;

        EncodeWireActions({macro.actions, actionCount}, out.subspan(offset, kWireActionBytes * actionCount));
        offset += kWireActionBytes * actionCount;
        for (const char16_t ch : name) {
            WriteU16Le(out, offset, ch);
            offset += 2;
        }
    }
    return offset;
}

std::optional<std::vector<uint8_t>> EncodeMacros(std::span<const MacroRecord> macros, bool withNames)
{
    const MacroPayloadSizes sizes = MacroPayloadSize(macros);
    const std::size_t length = withNames ? sizes.withNames : sizes.withoutNames;
    // Tests the limits before allocating, so a refused list costs no buffer.
    if (macros.size() > kMaxMacros || length > kMaxPayloadBytes) {
        return std::nullopt;
    }
    std::vector<uint8_t> payload(length);
    if (EncodeMacrosInto(macros, withNames, payload) != length) {
        return std::nullopt;
    }
    return payload;
}

// Needs just the first four bytes, so the length is known before the rest is read; 0 means too few
// bytes or another magic.
std::size_t MacroPayloadLength(std::span<const uint8_t> header)
{
    if (header.size() < 4 || ReadU16Le(header, 0) != kPayloadMagic) {
        return 0;
    }
    // A stated length shorter than the header is raised to it, so any result other than 0 covers
    // at least a whole header.
    return std::max<std::size_t>(ReadU16Le(header, 2), kPayloadHeaderBytes);
}

// A bad body costs that macro alone. The ids follow the payload position, so with the second of
// three bodies damaged the result has ids 1 and 3, and damaged is set to 1. A payload too short
// for its header or with another magic gives an empty list and 0 damaged; damaged may be null.
std::vector<MacroRecord> DecodeMacros(std::span<const uint8_t> payload, const language::TextLookup& texts,
                                      std::size_t* damaged)
{
    std::vector<MacroRecord> macros;
    std::size_t skipped = 0;
    if (payload.size() >= kPayloadHeaderBytes && ReadU16Le(payload, 0) == kPayloadMagic) {
        // Bytes past the stated length are not part of the payload; a stated
        // length past the bytes read is cut to them.
        const std::size_t limit = std::min<std::size_t>(ReadU16Le(payload, 2), payload.size());
        const std::size_t count = ReadU16Le(payload, 4);
        const std::size_t tableEnd = kPayloadHeaderBytes + 2 * count;
        // The store holds at most 100 macros; any beyond are not read.
        const std::size_t readable = std::min(count, kMaxMacros);
        // Bodies may share bytes, so this is a guess, not a bound; it keeps a
        // lying count from reserving 100 records for a few bytes.
        macros.reserve(std::min(readable, limit > tableEnd ? (limit - tableEnd) / kBodyHeaderBytes : 0));

        for (std::size_t i = 0; i < readable; ++i) {
            const std::size_t slot = kPayloadHeaderBytes + 2 * i;
            if (slot + 2 > limit) {
                skipped += readable - i; // the offset table itself is cut off
                break;
            }
            const std::size_t body = ReadU16Le(payload, slot);
            // A body may not start inside the header or the offset table, and its own header must
            // fit before its counts are read.
            if (body < tableEnd || body + kBodyHeaderBytes > limit) {
                ++skipped;
                continue;
            }
            const std::size_t actionCount = ReadU16Le(payload, body);
            const std::size_t nameLength = payload[body + 3];
            const std::size_t actionsEnd = body + kBodyHeaderBytes + kWireActionBytes * actionCount;
            // kMaxActions protects the record's fixed array, and the second test covers actions
            // and name together. Both come before emplace_back, so a refused body leaves no
            // half-filled record behind.
            if (actionCount > kMaxActions || actionsEnd + 2 * nameLength > limit) {
                ++skipped;
                continue;
            }

            MacroRecord& macro = macros.emplace_back();
            macro.playCount = payload[body + 2];
            macro.newFlag = 0;
            macro.id = static_cast<uint16_t>(i + 1); // key maps play macros by payload position
            macro.actionCount = static_cast<uint16_t>(actionCount);
            DecodeWireActions(payload.subspan(body + kBodyHeaderBytes, kWireActionBytes * actionCount),
                              {macro.actions, actionCount});
            if (nameLength != 0) {
                std::u16string name(nameLength, u'\0');
                for (std::size_t c = 0; c < nameLength; ++c) {
                    name[c] = static_cast<char16_t>(ReadU16Le(payload, actionsEnd + 2 * c));
                }
                SetMacroName(macro, name); // a name longer than a record holds is cut
            } else {
                // Numbered by payload position like the id, so a skipped body does not shift the
                // names after it.
                SetMacroName(macro, GeneratedName(texts, i + 1));
            }
        }
    }
    if (damaged) {
        *damaged = skipped;
    }
    return macros;
}

} // namespace tarvelon::macros
