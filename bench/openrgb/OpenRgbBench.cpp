// A client sending full Direct frames at 200 a second to the virtual keyboard
// at 1 ms per exchange. A full frame is one write group (begin, nine colour
// writes, end with its 10 ms pause), so the keyboard takes about 47 a second:
// the bound is measured here as one over a lone frame's time. Reported: frames
// on the keys against that bound (goal: at least 0.9), the worst time from a
// written frame's sending to its arrival in frame times (goal: at most 2), and
// the slowest answer to the window's test query meanwhile (goal: under 50 ms).
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "openrgb/DirectFrame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvelon;
using Clock = std::chrono::steady_clock;

// Every byte differs from the frame before, so every write of the frame is sent.
openrgb::ColourTable Frame(uint32_t number)
{
    openrgb::ColourTable table;
    table.fill(static_cast<uint8_t>(number * 7 + 1));
    table[0] = static_cast<uint8_t>(number);
    table[1] = static_cast<uint8_t>(number >> 8);
    return table;
}

uint32_t NumberOf(const openrgb::ColourTable& table)
{
    return static_cast<uint32_t>(table[0] | table[1] << 8);
}

void BM_DirectStreamAt200PerSecond(benchmark::State& state)
{
    device::VirtualKeyboard keyboard({},
                                     device::InProcessOptions{.latency = std::chrono::microseconds(1000)});
    device::DeviceLink link(keyboard.Functions());
    if (link.Start() != device::LINK_OK) {
        state.SkipWithError("link did not start");
        return;
    }
    // The bound: lone full frames, one after another.
    const int loneFrames = 10;
    const auto loneStart = Clock::now();
    for (int i = 0; i < loneFrames; ++i) {
        if (openrgb::WriteFrame(link, 0, Frame(static_cast<uint32_t>(i))) != device::LINK_OK) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    const double frameSeconds = std::chrono::duration<double>(Clock::now() - loneStart).count() / loneFrames;

    for (auto _ : state) {
        constexpr int kSent = 600; // three seconds at 200 a second
        std::vector<Clock::time_point> sentAt(kSent);
        std::mutex mutex;
        double worstLag = 0;
        std::atomic<bool> streaming{true};
        openrgb::FrameWriter writer([&](const openrgb::ColourTable& table) {
            const int result = openrgb::WriteFrame(link, 0, table);
            const auto done = Clock::now();
            std::lock_guard lock(mutex);
            const uint32_t number = NumberOf(table);
            worstLag = std::max(worstLag, std::chrono::duration<double>(done - sentAt[number]).count());
            return result;
        });
        // The window's test query, asked now and then during the stream.
        double slowestQuery = 0;
        std::thread window([&] {
            while (streaming) {
                const auto asked = Clock::now();
                benchmark::DoNotOptimize(link.CmdTest());
                slowestQuery =
                    std::max(slowestQuery, std::chrono::duration<double>(Clock::now() - asked).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const auto start = Clock::now();
        for (int i = 0; i < kSent; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(5000) * i);
            {
                std::lock_guard lock(mutex);
                sentAt[static_cast<std::size_t>(i)] = Clock::now();
            }
            writer.Submit(Frame(static_cast<uint32_t>(i)));
        }
        const double sendingSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        writer.Flush();
        streaming = false;
        window.join();
        const openrgb::FrameWriter::Counts counts = writer.Stats();
        const double perSecond = static_cast<double>(counts.written) / sendingSeconds;
        state.counters["bound_per_s"] = 1 / frameSeconds;
        state.counters["frames_per_s"] = perSecond;
        state.counters["of_bound"] = perSecond * frameSeconds;
        state.counters["worst_lag_frames"] = worstLag / frameSeconds;
        state.counters["slowest_query_ms"] = slowestQuery * 1000;
        state.counters["replaced"] = static_cast<double>(counts.replaced);
        state.counters["failed"] = static_cast<double>(counts.failed);
    }
    link.Stop();
}
BENCHMARK(BM_DirectStreamAt200PerSecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
