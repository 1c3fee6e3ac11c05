// Store loading, the backup header check and the listing on arbitrary bytes.
//
// An input of at least 32832 bytes is a whole file. A shorter one is a compact
// file, so that small inputs reach past the image: its first 32 bytes are the
// header, the next up to 512 bytes overlay the first records (types and string
// offsets), the rest follows the image (macro records and string area).
#include "profiles/BackupFile.h"
#include "profiles/StoreCodec.h"
#include "profiles/StoreListing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace tarvelon;

class KeyTexts : public language::TextLookup
{
public:
    std::string Text(std::string_view key) const override { return std::string(key); }
    std::string Light(std::string_view key) const override { return std::string(key); }
    std::string Mode(std::string_view key) const override { return std::string(key); }
};

std::vector<uint8_t> Expand(const uint8_t* data, std::size_t size)
{
    if (size >= profiles::kStoreImageBytes) {
        return std::vector<uint8_t>(data, data + size);
    }
    std::vector<uint8_t> file(profiles::kStoreImageBytes, 0);
    const std::size_t header = std::min<std::size_t>(size, 32);
    std::memcpy(file.data(), data, header);
    const std::size_t overlay = std::min<std::size_t>(size - header, 512);
    std::memcpy(file.data() + 64, data + header, overlay);
    file.insert(file.end(), data + header + overlay, data + size);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> file = Expand(data, size);
    profiles::BackupHeaderValid(std::span<const uint8_t, 32>(file.data(), 32));

    profiles::ParsedStore parsed = profiles::ParseStore(file);
    if (!parsed.store) {
        return 0;
    }
    static const KeyTexts texts;
    profiles::ListStoreText(*parsed.store, texts);
    profiles::ListStoreJson(*parsed.store, texts);

    // What loads must save, and load again to the same store.
    const auto saved = profiles::SerializeStore(*parsed.store);
    if (!saved || saved->size() > file.size()) {
        std::abort();
    }
    profiles::ParsedStore again = profiles::ParseStore(*saved);
    if (!again.store || again.store->Macros() != parsed.store->Macros()) {
        std::abort();
    }
    for (std::size_t slot = 0; slot < profiles::kStoreRecordCount; ++slot) {
        const auto type = parsed.store->Image()->records[slot].type;
        if (profiles::CarriesString(type) &&
            again.store->String(slot).text != parsed.store->String(slot).text) {
            std::abort();
        }
    }
    return 0;
}
