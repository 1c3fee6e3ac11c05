/*
 * Turns a store into one contiguous run of bytes and back: image, macro records, then the string
 * area. Writing sizes the area in a first pass over the records and fills it in a second, storing
 * offsets in a copy of the image. Reading checks the promised length first, then copies macros and
 * resolves offsets back into slots. Both directions find the area through the same length
 * function, so a change of layout affects them together.
 */
#include "profiles/StoreCodec.h"

#include "platform/LittleEndian.h"

#include <cstring>
#include <limits>

namespace tarvelon::profiles {

namespace {

// Where a program or text record's string lives in the file: its value with
// bit 0 cleared (strings sit at even offsets).
uint32_t StringOffsetOf(const keys::KeyRecord& record)
{
    // An odd value such as 7 reads the string at offset 6.
    return record.value & ~uint32_t{1};
}

} // namespace

std::optional<std::vector<uint8_t>> SerializeStore(const ProfileStore& store)
{
    const StoreImage* source = store.Image();
    if (source == nullptr || store.Macros().size() > kStoreMaxMacros) {
        return std::nullopt;
    }

    // Lay the string area out first: one string per program or text record,
    // in record order.
    uint64_t areaLength = 0;
    for (std::size_t i = 0; i < kStoreRecordCount; ++i) {
        if (!CarriesString(source->records[i].type)) {
            continue;
        }
        const StringSlot& slot = store.String(i);
        // A record without a string still takes 2 bytes, room for a lone terminator. The second
        // pass must advance by the same amounts, or it would write past the area.
        areaLength += slot.Empty() ? sizeof(char16_t) : slot.byteLength;
    }
    const uint16_t macroCount = static_cast<uint16_t>(store.Macros().size());
    const uint64_t total = StoreFileLength(macroCount, areaLength);
    // The area is part of the total, so passing this check also makes the narrowing of areaLength
    // below lossless.
    if (total > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }

    std::vector<uint8_t> bytes(total, 0);
    // Offsets and header go into a copy; the caller's store stays as it was.
    StoreImage image = *source;
    StampHeader(image.header, macroCount, static_cast<uint32_t>(areaLength));

    uint8_t* area = bytes.data() + StoreFileLength(macroCount, 0);
    uint32_t offset = 0;
    for (std::size_t i = 0; i < kStoreRecordCount; ++i) {
        keys::KeyRecord& record = image.records[i];
        if (!CarriesString(record.type)) {
            continue;
        }
        const StringSlot& slot = store.String(i);
        // For the strings "ab", none and "c" the offsets are 0, 6 and 8, and the area is 12 bytes
        // long.
        record.value = offset;
        if (!slot.Empty()) {
            std::memcpy(area + offset, slot.text.data(), slot.text.size() * sizeof(char16_t));
            offset += slot.byteLength;
        } else {
            offset += sizeof(char16_t);
        }
        // The terminator is already zero.
    }

    std::memcpy(bytes.data(), &image, sizeof image);
    if (!store.Macros().empty()) {
        std::memcpy(bytes.data() + kStoreImageBytes, store.Macros().data(), macroCount * kMacroRecordBytes);
    }
    return bytes;
}

std::optional<uint64_t> PromisedStoreLength(std::span<const uint8_t> imageBytes)
{
    if (imageBytes.size() < kStoreImageBytes) {
        return std::nullopt;
    }
    StoreHeader header;
    // Copied out instead of cast, because the bytes need not be aligned for a StoreHeader.
    std::memcpy(&header, imageBytes.data(), sizeof header);
    if (header.macroCount > kStoreMaxMacros) {
        return std::nullopt;
    }
    return StoreFileLength(header.macroCount, header.stringAreaLength);
}

ParsedStore ParseStore(std::span<const uint8_t> bytes)
{
    ParsedStore result;
    if (bytes.size() < kStoreImageBytes) {
        result.error = "the file is shorter than a store header and its records";
        return result;
    }
    const std::optional<uint64_t> promised = PromisedStoreLength(bytes);
    if (!promised) {
        result.error = "the header announces more than 100 macros";
        return result;
    }
    // The macro copy and the subspan below rely on this check to stay inside the bytes.
    if (bytes.size() < *promised) {
        result.error = "the file is shorter than its header says";
        return result;
    }

    ProfileStore store;
    auto image = std::make_unique<StoreImage>();
    std::memcpy(image.get(), bytes.data(), sizeof(StoreImage));
    const uint16_t macroCount = image->header.macroCount;
    const uint32_t areaLength = image->header.stringAreaLength;

    std::vector<macros::MacroRecord>& macroList = store.Macros();
    macroList.resize(macroCount);
    if (macroCount > 0) {
        std::memcpy(macroList.data(), bytes.data() + kStoreImageBytes, macroCount * kMacroRecordBytes);
    }
    for (const macros::MacroRecord& macro : macroList) {
        if (macro.actionCount > macros::kMaxActions) {
            result.error = "a macro claims more than 2000 actions";
            return result;
        }
    }

    const std::span<const uint8_t> area = bytes.subspan(StoreFileLength(macroCount, 0), areaLength);
    std::u16string text;
    for (std::size_t i = 0; i < kStoreRecordCount; ++i) {
        const keys::KeyRecord& record = image->records[i];
        if (!CarriesString(record.type)) {
            continue;
        }
        // Held in 64 bits so that stepping on from an offset near the 32-bit limit cannot wrap
        // around to the start.
        const uint64_t start = StringOffsetOf(record);
        text.clear();
        bool terminated = false;
        // A unit is read only when both its bytes are inside: in a 5-byte area the loop reads at 0
        // and 2 and stops at 4.
        for (uint64_t at = start; at + 1 < area.size(); at += 2) {
            const char16_t unit = platform::ReadU16Le(area, at);
            if (unit == u'\0') {
                terminated = true;
                break;
            }
            text.push_back(unit);
        }
        if (!terminated) {
            // Reaching the end without a terminator has two causes, told apart by where the string
            // began. With an empty area even offset 0 lies outside.
            result.error = start >= area.size() ? "a string offset lies outside the string area"
                                                : "a string has no terminator inside the string area";
            return result;
        }
        // A shared string counts once per record: two records pointing at "abc" in an 8-byte area
        // bring the total to 16, so the second one is refused.
        store.SetString(i, text);
        // A file we write never has more string bytes than its area; refusing
        // such files keeps the memory a file can make us take bounded by its size.
        if (store.StringTotal() > area.size()) {
            result.error = "the strings are longer than the string area";
            return result;
        }
    }
    // The image moves in last, since the loop reads its records through it. They keep the offsets
    // found in the file, while the texts are looked up by slot number.
    store.SetImage(std::move(image));
    result.store = std::move(store);
    return result;
}

} // namespace tarvelon::profiles
