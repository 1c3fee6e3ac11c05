// Named auto-reset events shared between processes, as POSIX named semaphores. The names are
// scoped to the user ("/<name>.<uid>"), as event names are to a session, and are removed when
// the set is closed.
#pragma once

#include <semaphore.h>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform {

class NamedEventSet
{
public:
    NamedEventSet() = default;
    ~NamedEventSet();
    NamedEventSet(const NamedEventSet&) = delete;
    NamedEventSet& operator=(const NamedEventSet&) = delete;

    // Creates (or opens) count unsignalled events named prefix + the numbers 1 to count, with at
    // least two digits ("Tarvelon_Event_Main_" gives "Tarvelon_Event_Main_01" ...). Closes any
    // set made before. False, with nothing left open, when one cannot be made or the prefix holds
    // '/' or NUL.
    bool Create(std::string_view prefix, int count);
    // Closes and removes every event of the set. Safe to call more than once.
    void Close();

    std::size_t Size() const { return m_events.size(); }
    // The system name of event i (0-based), as passed to sem_open.
    const std::string& SystemName(std::size_t i) const { return m_events[i].name; }
    // Signals event i; one waiter (or the next wait) passes, then it resets. False on failure.
    bool Set(std::size_t i);
    // Waits up to timeoutMs for event i; true when it was signalled.
    bool Wait(std::size_t i, int timeoutMs);

    // The system name for one event name.
    static std::string SystemNameFor(std::string_view name);

private:
    struct Event
    {
        std::string name;
        sem_t* handle;
    };
    std::vector<Event> m_events;
};

} // namespace tarvelon::platform
