#include "Commands.h"

#include <array>

namespace tarvelon::tools {

namespace {

constexpr std::array kCommands{
    Command{"info", "", "show the attached keyboard's firmware, active slot, macro capacity and modes",
            &RunInfo},
};

} // namespace

std::span<const Command> Commands()
{
    return kCommands;
}

} // namespace tarvelon::tools
