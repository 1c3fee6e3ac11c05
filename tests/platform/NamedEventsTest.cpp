/*
 * Follows a set of named events from creation through signalling to removal. The tests use the
 * set's own methods and also look up the system names with sem_open, which shows whether an event
 * still exists outside the set.
 */
#include "platform/NamedEvents.h"

#include "IsolatedHome.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

// Without O_CREAT the lookup cannot create what it looks for. Closing drops only this handle and
// leaves the name in place.
bool SystemEventExists(const std::string& systemName)
{
    sem_t* handle = ::sem_open(systemName.c_str(), 0);
    if (handle == SEM_FAILED) {
        return false;
    }
    ::sem_close(handle);
    return true;
}

std::string Prefix()
{
    // Unique per test process, so parallel runs never share events.
    return "Tarvelon_Test_" + std::to_string(::getpid()) + "_Main_";
}

TEST(NamedEventSet, CreatesNumberedEventsAndRemovesThemOnClose)
{
    NamedEventSet events;
    ASSERT_TRUE(events.Create(Prefix(), 208));
    ASSERT_EQ(events.Size(), 208u);
    // Indexes start at 0 but names at 1, padded to two digits: index 0 is "01" and index 207 is
    // "208".
    EXPECT_EQ(events.SystemName(0), NamedEventSet::SystemNameFor(Prefix() + "01"));
    EXPECT_EQ(events.SystemName(207), NamedEventSet::SystemNameFor(Prefix() + "208"));
    EXPECT_TRUE(SystemEventExists(events.SystemName(99)));

    // Copied now, because the set is empty after Close.
    const std::string last = events.SystemName(207);
    events.Close();
    EXPECT_EQ(events.Size(), 0u);
    EXPECT_FALSE(SystemEventExists(last));
    events.Close(); // twice is harmless
}

TEST(NamedEventSet, EventsStartUnsignalledAndResetAfterOneWait)
{
    NamedEventSet events;
    ASSERT_TRUE(events.Create(Prefix(), 2));
    EXPECT_FALSE(events.Wait(0, 10));
    ASSERT_TRUE(events.Set(0));
    ASSERT_TRUE(events.Set(0)); // still one signal, not two
    EXPECT_FALSE(events.Wait(1, 10));
    // Takes the single signal left by both Set calls; a counting semaphore would let the next wait
    // succeed too.
    EXPECT_TRUE(events.Wait(0, 10));
    EXPECT_FALSE(events.Wait(0, 10));
    // Only indexes 0 and 1 exist here.
    EXPECT_FALSE(events.Set(5));
}

TEST(NamedEventSet, NamesAreScopedToTheUserAndRefuseSlashes)
{
    EXPECT_EQ(NamedEventSet::SystemNameFor("Tarvelon_Event_Main_01"),
              "/Tarvelon_Event_Main_01." + std::to_string(::getuid()));
    NamedEventSet events;
    EXPECT_FALSE(events.Create("bad/prefix", 1));
    EXPECT_EQ(events.Size(), 0u);
}

TEST(NamedEventSet, DestructorRemovesTheEvents)
{
    std::string name;
    {
        NamedEventSet events;
        ASSERT_TRUE(events.Create(Prefix(), 1));
        name = events.SystemName(0);
    }
    EXPECT_FALSE(SystemEventExists(name));
}

} // namespace
} // namespace tarvelon::platform
