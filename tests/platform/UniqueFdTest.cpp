#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

bool IsOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// One owner at a time: a moved-from guard closes nothing, the new owner
// closes once, and a released descriptor is the caller's.
TEST(UniqueFd, ClosesExactlyWhatItOwns)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        UniqueFd reader(ends[0]);
        UniqueFd moved(std::move(reader));
        EXPECT_FALSE(reader.Valid());
        EXPECT_EQ(moved.Get(), ends[0]);
        UniqueFd writer(ends[1]);
        const int released = writer.Release();
        EXPECT_EQ(released, ends[1]);
        EXPECT_FALSE(writer.Valid());
    }
    EXPECT_FALSE(IsOpen(ends[0]));
    EXPECT_TRUE(IsOpen(ends[1]));
    ::close(ends[1]);
}

// The reason a call failed must survive the clean-up that follows it.
TEST(UniqueFd, ResetKeepsErrno)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    UniqueFd fd(ends[0]);
    errno = ENOSPC;
    fd.Reset();
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(IsOpen(ends[0]));
    EXPECT_EQ(fd.Close(), -1) << "nothing left to close";
}

} // namespace
} // namespace tarvelon::platform
