// The command line and the single-instance decision, taken while the main
// window is being constructed and before any window exists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvelon::app {

enum class HandoverMode { Open, Kill };

// What the start steps need from the system; the application implements it
// with the platform layer, tests with a script.
class InstanceOps
{
public:
    virtual ~InstanceOps() = default;
    // Pid of the first process whose executable has this file name (any letter case), 0 when none.
    virtual uint32_t FindProcessByImageName(std::string_view imageName) = 0;
    // Tells the first main window of the process (the one that carries the marker), and waits for it.
    // False when the process runs but its window could not be reached; the implementation has
    // then told the user so. A process without a marked window (this one) is not a failure.
    virtual bool PostToProcessWindows(uint32_t pid, HandoverMode mode) = 0;
    // True when another process holds the instance mutex.
    virtual bool OpenExistingMutex() = 0;
    // Creates the instance mutex, owned by this process; failure is ignored.
    virtual void CreateInstanceMutex() = 0;
    // Starts the companion hidden; its result is ignored.
    virtual void StartCompanion() = 0;
};

struct StartDecision
{
    bool leave = false;       // this start ends here
    bool startHidden = false; // "/Start" was given
    // The exit code of a start that leaves: 1 when the running instance could not be told.
    int exitCode = 0;
};

// Runs the command line switches in order, then the mutex check and the
// companion start. ownFileName is the executable's file name.
StartDecision RunStartSteps(std::span<const std::string> arguments, std::string_view ownFileName,
                            InstanceOps& ops);

} // namespace tarvelon::app
