// FormatText with a format from the fuzzer, filled once with a number and once
// with a string. Besides memory errors (ASan/UBSan) it checks that one filled
// placeholder never grows the text beyond its largest field.
#include "language/TextFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The widest a single field may grow: the largest accepted width or precision plus a sign
// and a "0x" prefix.
constexpr std::size_t kLargestField = 4096 + 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First 8 bytes (when present) are the number; the rest is the format, split at the first NUL
    // into format and string value.
    long long number = 0;
    if (size >= sizeof number) {
        std::memcpy(&number, data, sizeof number);
        data += sizeof number;
        size -= sizeof number;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view format = bytes.substr(0, split);
    const std::string_view value =
        split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

    const std::string withNumber = tarvelon::language::FormatText(format, number);
    if (withNumber.size() > format.size() + kLargestField) {
        __builtin_trap();
    }
    const std::string withString = tarvelon::language::FormatText(format, value);
    if (withString.size() > format.size() + value.size() + kLargestField) {
        __builtin_trap();
    }
    // A format with no '%' is copied as it stands.
    if (format.find('%') == std::string_view::npos && (withNumber != format || withString != format)) {
        __builtin_trap();
    }
    return 0;
}
