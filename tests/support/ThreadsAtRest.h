// Whether every other thread of this process has come to rest: blocked in a
// wait, a sleep or a read rather than running. A test that shows a worker
// stopped where it should waits for this, then looks at what the worker did.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace tarvelon::testing {

namespace detail {

inline bool OthersSleepingNow()
{
    const std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue; // the thread has ended
        // "tid (name) S ...": the state follows the name, which may hold spaces.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S')
            return false;
    }
    return true;
}

} // namespace detail

// Two looks a little apart, so that a thread passing through a short lock
// wait on its way elsewhere is not taken for one at rest.
inline bool OtherThreadsAtRest()
{
    if (!detail::OthersSleepingNow())
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return detail::OthersSleepingNow();
}

} // namespace tarvelon::testing
