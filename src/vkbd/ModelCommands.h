// The command set of the vendor interface, run against the model's memory.
// Internal to the model.
#pragma once

#include "vkbd/FirmwareModel.h"
#include "vkbd/ModelMemory.h"

#include <cstdint>

namespace tarvelon::vkbd {

// Carries out one well-formed request (report id and checksum already checked,
// length at most 56) and fills the reply's payload. Returns the status byte:
// kStatusOk, or kStatusRefused for an address window outside the command's
// area, a fourth active slot or an unknown command. Sets dirty when memory changed.
std::uint8_t ExecuteCommand(ModelMemory& memory, const ModelOptions& options, std::uint8_t cmd,
                            std::uint8_t length, std::uint16_t address, const Report& request, Report& reply,
                            bool& dirty);

} // namespace tarvelon::vkbd
