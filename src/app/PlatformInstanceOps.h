// The start steps' system services, on the platform layer.
#pragma once

#include "app/ProcessState.h"
#include "app/StartSteps.h"

namespace tarvelon::platform {
class Shell;
}

namespace tarvelon::app {

class PlatformInstanceOps : public InstanceOps
{
public:
    PlatformInstanceOps(ProcessState& state, platform::Shell& shell);
    uint32_t FindProcessByImageName(std::string_view imageName) override;
    // Also true, with nothing sent, when pid is this process; false means no attempt got through
    // and a hint went to stderr.
    bool PostToProcessWindows(uint32_t pid, HandoverMode mode) override;
    bool OpenExistingMutex() override;
    void CreateInstanceMutex() override;
    void StartCompanion() override;

private:
    // Neither reference is owned, so both objects must outlive this one.
    ProcessState& m_state;
    platform::Shell& m_shell;
};

} // namespace tarvelon::app
