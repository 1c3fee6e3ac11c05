// The JSON profile import on arbitrary text. What it takes must go out and
// come back unchanged: the export of an imported store imports again to the
// same store file bytes and the same document.
#include "profiles/ProfileJson.h"
#include "profiles/StoreCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tarvelon::profiles;
    const ProfileJsonImport first =
        ImportProfileJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first.store) {
        if (first.error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const std::string exported = ExportProfileJson(*first.store);
    const ProfileJsonImport second = ImportProfileJson(exported);
    if (!second.store || ExportProfileJson(*second.store) != exported ||
        SerializeStore(*first.store) != SerializeStore(*second.store))
        std::abort();
    return 0;
}
