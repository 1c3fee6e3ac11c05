#include "app/StartSteps.h"

#include "app/CommandLine.h"

namespace tarvelon::app {

StartDecision RunStartSteps(std::span<const std::string> arguments, std::string_view ownFileName,
                            InstanceOps& ops)
{
    StartDecision decision;
    for (const std::string& argument : arguments) {
        switch (ParseSwitch(argument)) {
        case Switch::Kill:
            // The snapshot holds this process too, so a readable snapshot always
            // ends the start here, after telling an older instance found first.
            if (uint32_t pid = ops.FindProcessByImageName(ownFileName); pid != 0) {
                decision.exitCode = ops.PostToProcessWindows(pid, HandoverMode::Kill) ? 0 : 1;
                decision.leave = true;
                return decision;
            }
            break;
        case Switch::Start:
            decision.startHidden = true;
            break;
        case Switch::None:
            break;
        }
    }

    if (ops.OpenExistingMutex()) {
        if (uint32_t pid = ops.FindProcessByImageName(ownFileName); pid != 0) {
            // An instance that cannot be reached still owns the mutex: a second one would fight
            // it for the keyboard, so this start leaves either way.
            decision.exitCode = ops.PostToProcessWindows(pid, HandoverMode::Open) ? 0 : 1;
            decision.leave = true;
            return decision;
        }
        // Nobody of our name runs although the mutex is held: go on without a mutex of our own.
    } else {
        ops.CreateInstanceMutex();
    }

    ops.StartCompanion();
    return decision;
}

} // namespace tarvelon::app
