/*
 * Keeps a list of named semaphores and makes each behave like an auto-reset event. Create fills
 * the list, Set and Wait address its entries by 0-based index, and Close empties it and removes
 * the names. Processes meet on an event by building the same name from prefix, number and user id.
 */
#include "platform/NamedEvents.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tarvelon::platform {

NamedEventSet::~NamedEventSet()
{
    Close();
}

std::string NamedEventSet::SystemNameFor(std::string_view name)
{
    return "/" + std::string(name) + "." + std::to_string(::getuid());
}

bool NamedEventSet::Create(std::string_view prefix, int count)
{
    Close();
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
    if (count < 0 || prefix.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", i);
        std::string name = SystemNameFor(std::string(prefix) + number);
        sem_t* handle = ::sem_open(name.c_str(), O_CREAT, 0600, 0);
        if (handle == SEM_FAILED) {
            // Also removes the names of the events made earlier in this loop.
            Close();
            return false;
        }
        m_events.push_back({std::move(name), handle});
    }
    return true;
}

void NamedEventSet::Close()
{
    for (const Event& event : m_events) {
        ::sem_close(event.handle);
        ::sem_unlink(event.name.c_str());
    }
    m_events.clear();
}

bool NamedEventSet::Set(std::size_t i)
{
    if (i >= m_events.size()) {
        return false;
    }
    // Auto-reset: a second Set before anyone waited leaves it signalled once, not twice.
    int value = 0;
    if (::sem_getvalue(m_events[i].handle, &value) == 0 && value > 0) {
        return true;
    }
    return ::sem_post(m_events[i].handle) == 0;
}

bool NamedEventSet::Wait(std::size_t i, int timeoutMs)
{
    if (i >= m_events.size()) {
        return false;
    }
    // sem_timedwait takes an absolute wall-clock time, so retrying after a signal does not
    // lengthen the wait.
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // Nanoseconds must stay below one second: 1500 ms added to 10.7 s gives 11 s plus 1.2e9 ns,
    // carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int rc = 0;
    do {
        rc = ::sem_timedwait(m_events[i].handle, &deadline);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace tarvelon::platform
