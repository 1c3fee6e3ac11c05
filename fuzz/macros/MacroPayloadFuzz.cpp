// Macro payloads come from the keyboard: any bytes at all.
#include "language/TextLookup.h"
#include "macros/MacroCodec.h"

#include <cstdlib>
#include <memory>

using namespace tarvelon::macros;

namespace {

class Texts : public tarvelon::language::TextLookup
{
public:
    std::string Text(std::string_view) const override { return "Macro "; }
    std::string Light(std::string_view) const override { return {}; }
    std::string Mode(std::string_view) const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Texts texts;
    const std::vector<MacroRecord> first = DecodeMacros({data, size}, texts);

    uint16_t lastId = 0;
    for (const MacroRecord& macro : first) {
        if (macro.actionCount > kMaxActions || macro.id <= lastId || macro.id > kMaxMacroId ||
            macro.name[kMaxNameChars] != u'\0') {
            std::abort();
        }
        lastId = macro.id;
    }

    // After one load the list is in its settled form: uploading it and loading
    // it back gives the same bytes again.
    const auto payload = EncodeMacros(first, false);
    if (!payload) {
        return 0; // overlapping bodies can make the list too long to send back
    }
    const std::vector<MacroRecord> second = DecodeMacros(*payload, texts);
    if (second.size() != first.size()) {
        std::abort();
    }
    const auto again = EncodeMacros(second, false);
    if (!again || *again != *payload) {
        std::abort();
    }
    return 0;
}
