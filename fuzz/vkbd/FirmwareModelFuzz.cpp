// Arbitrary bytes into the firmware model: the first byte chooses between a
// vendor report and a status write, the rest is what arrives. Now and then a
// state image round trip and a restore of the raw input run as well, since
// the state file is outside input too.
#include "vkbd/FirmwareModel.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static tarvelon::vkbd::FirmwareModel model;
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
    case 1:
        model.HandleReport(rest);
        break;
    case 2:
        model.HandleStatusWrite(rest);
        break;
    case 3: {
        std::string error;
        tarvelon::vkbd::FirmwareModel scratch;
        scratch.RestoreState(rest, error);
        scratch.RestoreState(model.SaveState(), error);
        break;
    }
    }
    return 0;
}
