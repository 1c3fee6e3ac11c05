// What the transport costs per report, against the 1 ms a full-speed USB
// interrupt endpoint takes for one request and its reply:
//   BM_ModelReport      the firmware model alone (one read-params report);
//   BM_VirtualRoundTrip RequestWriteOne through libUsbBridge.so (dlopen), the
//                       socket and tarvelon-vkbd's serving loop, until the
//                       reply reaches the "CTRL" callback.
// Each reports us_per_report and the ratio to 1000 us.
//   BM_EndWithListeners End with both interfaces listened to (the program's
//                       shutdown waits for it);
//   BM_EndWithoutDaemon End while the connection thread waits to retry.
#include "UsbBridge.h"
#include "VkbdServer.h"
#include "vkbd/FirmwareModel.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFullSpeedExchangeUs = 1000.0;

// The two check bytes hold the sum of the bytes from index 3 on, low byte first. Here 5 + 56 + 42
// = 103, so r[1] becomes 0x67 and r[2] stays 0. A change to any of the three values must go into
// the sum too; the bytes left at zero by the initializer add nothing.
tarvelon::vkbd::Report ReadParamsReport()
{
    tarvelon::vkbd::Report r{};
    r[0] = 4;
    r[3] = 0x05;
    r[4] = 56;
    r[5] = 42;
    const unsigned sum = 0x05 + 56 + 42;
    r[1] = static_cast<std::uint8_t>(sum & 0xFF);
    r[2] = static_cast<std::uint8_t>(sum >> 8);
    return r;
}

// Turns the wall time of a whole loop into the two counters. For example, 0.5 s over 2000 reports
// gives 250 us per report and a ratio of 0.25. A loop that broke off before its first report
// divides by 1 instead of 0.
void Report(benchmark::State& state, double seconds, std::size_t reports)
{
    const double us = seconds * 1e6 / static_cast<double>(reports ? reports : 1);
    state.counters["us_per_report"] = us;
    state.counters["ratio_to_1ms"] = us / kFullSpeedExchangeUs;
}

void BM_ModelReport(benchmark::State& state)
{
    tarvelon::vkbd::FirmwareModel model;
    // Built once before the clock starts, so that filling and summing the report is not part of
    // the figure.
    const auto request = ReadParamsReport();
    std::size_t reports = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.HandleReport(request));
        // The count is raised before the test, so the log is first cleared after report 50000, not
        // at the start. The clearing runs inside the timed span and its cost is spread over those
        // reports.
        if (++reports % 50000 == 0)
            model.ClearLog(); // keep the log from dominating
    }
    Report(state, std::chrono::duration<double>(Clock::now() - start).count(), reports);
}
BENCHMARK(BM_ModelReport);

// Guards g_replies, which OnReply raises and the round-trip loop reads. The count is never reset,
// so a waiter compares it with a value it took earlier instead of expecting a fixed number.
std::mutex g_mutex;
std::condition_variable g_replied;
std::size_t g_replies = 0;

int OnReply(const BridgeNotification* n)
{
    // Other kinds of notification must not count, or the round trip would end before its reply.
    // One wake-up is enough, since the benchmark loop is the sole waiter.
    if (n->kind == USBBRIDGE_KIND_DATA) {
        std::lock_guard lock(g_mutex);
        ++g_replies;
        g_replied.notify_one();
    }
    return 1;
}

void BM_VirtualRoundTrip(benchmark::State& state)
{
    void* lib = ::dlopen(TARVELON_PROGRAM_DIR "/libUsbBridge.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        state.SkipWithError("libUsbBridge.so not found");
        return;
    }
    const auto init = reinterpret_cast<PFN_Init>(::dlsym(lib, "Init"));
    const auto end = reinterpret_cast<PFN_End>(::dlsym(lib, "End"));
    const auto listen = reinterpret_cast<PFN_RequestAsyncRead>(::dlsym(lib, "RequestAsyncRead"));
    const auto writeOne = reinterpret_cast<PFN_RequestWriteOne>(::dlsym(lib, "RequestWriteOne"));

    // mkdtemp replaces the X characters in place, so the name must live in a writable string; from
    // then on dir holds the real folder.
    std::string dir = (std::filesystem::temp_directory_path() / "bridge-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    tarvelon::vkbd::ServerOptions options;
    options.socketPath = dir + "/vkbd.sock";
    tarvelon::vkbd::VkbdServer server(options);
    std::string error;
    // Started before the serving thread exists, so a failure can return without leaving a joinable
    // std::thread, whose destructor would end the process.
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::thread serving([&] { server.Run(); });
    ::setenv("USBBRIDGE_BACKEND", "virtual", 1);
    ::setenv("TARVELON_VKBD_SOCKET", options.socketPath.c_str(), 1);

    const DeviceSelector vendor{USBBRIDGE_SELECTOR_KIND,     USBBRIDGE_VENDOR_ID,    USBBRIDGE_PRODUCT_ID,
                                USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE, 0};
    std::uint32_t unit = 0;
    const auto request = ReadParamsReport();
    // The check value covers the same selector, null callback, zero tag and report bytes that are
    // passed to writeOne below. None of them changes between iterations, so one value computed
    // outside the timed loop serves for all.
    const std::uint32_t check = CheckValue(&vendor, nullptr, 0, request.data(), request.size());
    std::size_t reports = 0;
    // Listening is tried only after Init succeeds, and must be in place before the first write,
    // because replies are counted solely through OnReply.
    if (init(0) > 0 && listen(&vendor, OnReply, USBBRIDGE_TAG_CTRL,
                              CheckValue(&vendor, OnReply, USBBRIDGE_TAG_CTRL, nullptr, 0), &unit) > 0) {
        const auto start = Clock::now();
        for (auto _ : state) {
            std::unique_lock lock(g_mutex);
            // The count is taken before the write, so a reply that beats the wait is not lost:
            // with before = 7 and the count already at 8, the predicate holds at once. The lock is
            // released during the write so that OnReply can take it.
            const std::size_t before = g_replies;
            lock.unlock();
            if (writeOne(&vendor, nullptr, 0, request.data(), 64, check, nullptr) != 1) {
                state.SkipWithError("write refused");
                break;
            }
            lock.lock();
            // The limit turns a missing reply into a reported error instead of a hang. The
            // predicate also guards against spurious wake-ups.
            if (!g_replied.wait_for(lock, std::chrono::seconds(1), [&] { return g_replies > before; })) {
                state.SkipWithError("no reply");
                break;
            }
            ++reports;
        }
        Report(state, std::chrono::duration<double>(Clock::now() - start).count(), reports);
    } else {
        state.SkipWithError("the library did not start");
    }
    // The library is shut down while the server still runs; then Run is told to finish, its thread
    // is joined, and the folder with the socket goes last.
    end();
    server.Stop();
    serving.join();
    std::filesystem::remove_all(dir);
}
// Wall time is what counts here: the loop spends much of a round trip blocked, which the CPU time
// of its thread would not show.
BENCHMARK(BM_VirtualRoundTrip)->UseRealTime();

// Init, the library's own threads at work, then the time End takes.
void TimeEnd(benchmark::State& state, bool withKeyboard)
{
    void* lib = ::dlopen(TARVELON_PROGRAM_DIR "/libUsbBridge.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        state.SkipWithError("libUsbBridge.so not found");
        return;
    }
    const auto init = reinterpret_cast<PFN_Init>(::dlsym(lib, "Init"));
    const auto end = reinterpret_cast<PFN_End>(::dlsym(lib, "End"));
    const auto listen = reinterpret_cast<PFN_RequestAsyncRead>(::dlsym(lib, "RequestAsyncRead"));

    std::string dir = (std::filesystem::temp_directory_path() / "bridge-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    tarvelon::vkbd::ServerOptions options;
    options.socketPath = dir + "/vkbd.sock";
    tarvelon::vkbd::VkbdServer server(options);
    // Stays empty without a keyboard, when the server is constructed but not started and nobody
    // serves the socket path. Hence the join at the end depends on the same flag.
    std::thread serving;
    std::string error;
    if (withKeyboard) {
        if (!server.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        serving = std::thread([&] { server.Run(); });
    }
    ::setenv("USBBRIDGE_BACKEND", "virtual", 1);
    ::setenv("TARVELON_VKBD_SOCKET", options.socketPath.c_str(), 1);

    const DeviceSelector vendor{USBBRIDGE_SELECTOR_KIND,     USBBRIDGE_VENDOR_ID,    USBBRIDGE_PRODUCT_ID,
                                USBBRIDGE_VENDOR_USAGE_PAGE, USBBRIDGE_VENDOR_USAGE, 0};
    const DeviceSelector consumer{USBBRIDGE_SELECTOR_KIND,  USBBRIDGE_VENDOR_ID,
                                  USBBRIDGE_PRODUCT_ID,     USBBRIDGE_CONSUMER_USAGE_PAGE,
                                  USBBRIDGE_CONSUMER_USAGE, 0};
    for (auto _ : state) {
        if (init(0) <= 0) {
            state.SkipWithError("the library did not start");
            break;
        }
        if (withKeyboard) {
            std::uint32_t unit = 0;
            // Both interfaces share OnReply and differ in selector and tag, so each needs a check
            // value of its own.
            for (const auto& [selector, tag] :
                 {std::pair{&vendor, USBBRIDGE_TAG_CTRL}, std::pair{&consumer, USBBRIDGE_TAG_CONS}})
                if (listen(selector, OnReply, tag, CheckValue(selector, OnReply, tag, nullptr, 0), &unit) <=
                    0)
                    state.SkipWithError("listening refused");
        } else {
            // Long enough for the first connection attempt to fail and the retry wait to begin.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Init, listening and the 50 ms pause lie outside this span; only End is timed.
        const auto start = Clock::now();
        end();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (withKeyboard) {
        server.Stop();
        serving.join();
    }
    std::filesystem::remove_all(dir);
}

void BM_EndWithListeners(benchmark::State& state)
{
    TimeEnd(state, true);
}
// The iteration count is fixed because manual time leaves out the set-up. Left to itself, the
// library would repeat until the short End times added up, paying for the set-up each time.
BENCHMARK(BM_EndWithListeners)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_EndWithoutDaemon(benchmark::State& state)
{
    TimeEnd(state, false);
}
// Twenty iterations already spend 20 x 50 ms = 1 s in the untimed pause.
BENCHMARK(BM_EndWithoutDaemon)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
