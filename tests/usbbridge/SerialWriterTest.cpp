// The writer that runs a node's blocking transfers: a caller that stops
// waiting is never written for later.
#include "SerialWriter.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace tarvelon::usbbridge {
namespace {

using namespace std::chrono_literals;

// A transfer that blocks until let go, as hid_write does on a device that
// stops taking reports.
struct StuckTransfer
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> began{false};

    std::function<int()> Job()
    {
        return [this] {
            began = true;
            released.wait();
            return 1;
        };
    }
};

TEST(SerialWriter, AWriteQueuedBehindAStuckOneIsNeverSentOnceItsCallerGaveUp)
{
    StuckTransfer stuck;
    std::atomic<int> sentLater{0};
    {
        SerialWriter writer;
        auto first = std::async(std::launch::async, [&] { return writer.Run(stuck.Job(), 200ms); });
        while (!stuck.began)
            std::this_thread::yield();
        // Queued behind the stuck transfer: its caller stops waiting first.
        EXPECT_EQ(writer.Run([&] { return ++sentLater; }, 100ms), std::nullopt);
        EXPECT_EQ(first.get(), std::nullopt) << "a stuck transfer reported as done";
        stuck.release.set_value();
        EXPECT_EQ(writer.Run([] { return 7; }, 1s), 7) << "the writer did not go on after the stuck transfer";
    }
    EXPECT_EQ(sentLater, 0) << "a write reported as failed reached the device afterwards";
}

} // namespace
} // namespace tarvelon::usbbridge
