// What the device link costs on top of the cable: (a) per request/reply exchange
// with no latency, in-process and over the real library and socket; (b) a full
// upload with 1 ms per report against the bound of one millisecond per exchange;
// (c) how soon Stop ends a command waiting for a reply that never comes.
#include "ChildProcess.h"
#include "WaitFor.h"
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdlib.h>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvelon::device;
using Clock = std::chrono::steady_clock;

void ReportPerExchange(benchmark::State& state, double seconds, std::size_t exchanges)
{
    state.counters["us_per_exchange"] = seconds * 1e6 / static_cast<double>(exchanges);
    state.counters["exchanges"] = static_cast<double>(exchanges);
}

// (a) in-process: the firmware model behind the in-process cable, reply on the cable thread.
void BM_ExchangeInProcess(benchmark::State& state)
{
    VirtualKeyboard keyboard;
    DeviceLink link(keyboard.Functions());
    if (link.Start() != LINK_OK) {
        state.SkipWithError("link did not start");
        return;
    }
    std::array<std::uint8_t, 56> params{};
    const auto start = Clock::now();
    std::size_t exchanges = 0;
    for (auto _ : state) {
        if (link.CmdReadParams(0, 42, params) != LINK_OK) {
            state.SkipWithError("exchange failed");
            break;
        }
        ++exchanges;
    }
    ReportPerExchange(state, std::chrono::duration<double>(Clock::now() - start).count(), exchanges);
    link.Stop();
}
BENCHMARK(BM_ExchangeInProcess)->UseRealTime();

// (a) over the real libUsbBridge.so and a tarvelon-vkbd process.
void BM_ExchangeOverSocket(benchmark::State& state)
{
    using tarvelon::testing::ChildProcess;
    const std::filesystem::path bin = TARVELON_PROGRAM_DIR;
    std::string folder = (std::filesystem::temp_directory_path() / "bench-vkbd-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = folder;
    const auto socket = dir / "socket";
    ChildProcess server = ChildProcess::Spawn({(bin / "tarvelon-vkbd").string(), "serve", "--socket",
                                               socket.string(), "--state", (dir / "state").string()},
                                              {{}, dir / "log", dir / "log.err"});
    if (!tarvelon::testing::WaitFor([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(5),
                                    std::chrono::milliseconds(10))) {
        state.SkipWithError("tarvelon-vkbd did not come up");
        return;
    }
    setenv("USBBRIDGE_BACKEND", "virtual", 1);
    setenv("TARVELON_VKBD_SOCKET", socket.c_str(), 1);
    BindResult bound = LoadTransport(bin);
    if (!bound.ok) {
        state.SkipWithError(bound.error.c_str());
        return;
    }
    auto link = std::make_unique<DeviceLink>(bound.transport);
    link->Start();
    std::array<std::uint8_t, 56> params{};
    const auto start = Clock::now();
    std::size_t exchanges = 0;
    for (auto _ : state) {
        if (link->CmdReadParams(0, 42, params) != LINK_OK) {
            state.SkipWithError("exchange failed");
            break;
        }
        ++exchanges;
    }
    ReportPerExchange(state, std::chrono::duration<double>(Clock::now() - start).count(), exchanges);
    link->Stop();
    link.reset();
    bound.transport.End();
    server.Stop();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExchangeOverSocket)->UseRealTime();

// (b) begin, a 16 KB macro payload, three key maps, end, at 1000 us per report.
void BM_FullUploadAt1msPerReport(benchmark::State& state)
{
    VirtualKeyboard keyboard({}, InProcessOptions{.latency = std::chrono::microseconds(1000)});
    DeviceLink link(keyboard.Functions());
    if (link.Start() != LINK_OK) {
        state.SkipWithError("link did not start");
        return;
    }
    std::vector<std::uint8_t> macros(16 * 1024);
    for (std::size_t i = 0; i < macros.size(); ++i)
        macros[i] = static_cast<std::uint8_t>(i * 31);
    KeyMapBlock keyMap{};
    keyMap.fill(0x04);

    double seconds = 0;
    std::size_t exchanges = 0;
    const auto latenessBefore = keyboard.Cable().DeliveryLateness();
    for (auto _ : state) {
        const std::size_t before = keyboard.Cable().WriteCount();
        const auto start = Clock::now();
        bool ok = link.CmdBeginWrite() == LINK_OK && link.CmdWriteMacros(macros) == LINK_OK;
        for (int block = 0; ok && block < kKeyMapBlocks; ++block)
            ok = link.CmdWriteKeyMap(block, keyMap) == LINK_OK;
        ok = ok && link.CmdEndWrite() == LINK_OK;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        exchanges += keyboard.Cable().WriteCount() - before;
        if (!ok) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    const double boundSeconds = static_cast<double>(exchanges) * 1e-3;
    state.counters["ratio_to_bound"] = seconds / boundSeconds;
    state.counters["exchanges_per_upload"] =
        static_cast<double>(exchanges) / static_cast<double>(state.iterations());
    state.counters["bound_ms"] = 1e3 * boundSeconds / static_cast<double>(state.iterations());
    // How much of the excess is the simulated cable waking late, not the link.
    const auto lateness = keyboard.Cable().DeliveryLateness() - latenessBefore;
    state.counters["ratio_without_cable_lateness"] =
        (seconds - std::chrono::duration<double>(lateness).count()) / boundSeconds;
    state.counters["cable_late_us_per_exchange"] =
        static_cast<double>(lateness.count()) / static_cast<double>(std::max<std::size_t>(exchanges, 1));
    link.Stop();
}
BENCHMARK(BM_FullUploadAt1msPerReport)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// (c) a command waits for a swallowed reply (each attempt a second); the time
// from Stop to the command's return, which the program's shutdown waits for.
void BM_StopEndsAWaitingCommand(benchmark::State& state)
{
    for (auto _ : state) {
        VirtualKeyboard keyboard;
        DeviceLink link(keyboard.Functions());
        if (link.Start() != LINK_OK) {
            state.SkipWithError("link did not start");
            return;
        }
        keyboard.Model().InjectFault(tarvelon::vkbd::FaultKind::Drop, 3);
        std::atomic<int> result{LINK_OK};
        std::thread sender([&] { result = link.CmdTest(); });
        if (!tarvelon::testing::WaitFor([&] { return !keyboard.Model().Log().empty(); },
                                        std::chrono::seconds(10), std::chrono::milliseconds(1))) {
            state.SkipWithError("the report never reached the keyboard");
            sender.join();
            return;
        }
        const auto start = Clock::now();
        link.Stop();
        sender.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (result.load() != LINK_NO_DEVICE)
            state.SkipWithError("the command was not ended by the stop");
    }
}
BENCHMARK(BM_StopEndsAWaitingCommand)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
