// A full lighting panel refresh with the user light mode listed (record read,
// user light mode load and apply, the colour uploads) against the same
// exchanges sent bare through the device link, at 1 ms per report. The ratio
// is what the model adds: file reads and the table work.
#include "device/DeviceLink.h"
#include "device/testing/VirtualKeyboard.h"
#include "lighting/LightingModel.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvelon;
using Clock = std::chrono::steady_clock;

// The refresh the panel runs on a slot selection.
void PanelRefresh(lighting::LightingModel& model)
{
    model.ReadLighting(0);
    model.FillUserLightModeNames();
    model.LoadUserLightMode();
    model.RefreshLightingPanel();
    benchmark::DoNotOptimize(model.State());
}

// The exchanges of PanelRefresh, without the model.
void BareExchanges(device::DeviceLink& link)
{
    device::DeviceInfo info;
    device::Unexamined(link.CmdReadInfo(info));
    std::array<uint8_t, device::kPayloadSize> reply{};
    device::Unexamined(link.CmdBeginWrite());
    for (int slot = 0; slot < 3; ++slot)
        device::Unexamined(link.CmdReadParams(static_cast<uint16_t>(slot * 42), 56, reply));
    device::Unexamined(link.CmdEndWrite());
    const std::array<uint8_t, 54> colours{};
    auto upload = [&] {
        device::Unexamined(link.CmdBeginWrite());
        for (int first = 0; first < 160; first += 18)
            device::Unexamined(link.CmdWriteKeyColors(0, first, colours));
        device::Unexamined(link.CmdEndWrite());
    };
    upload();
    const std::array<uint8_t, 1> index{0};
    device::Unexamined(link.CmdBeginWrite());
    device::Unexamined(link.CmdWriteParams(23, index));
    device::Unexamined(link.CmdEndWrite());
    upload();
}

void BM_PanelRefreshWithMode5At1msPerReport(benchmark::State& state)
{
    device::VirtualKeyboard keyboard({},
                                     device::InProcessOptions{.latency = std::chrono::microseconds(1000)});
    device::DeviceLink link(keyboard.Functions());
    if (link.Start() != device::LINK_OK) {
        state.SkipWithError("link did not start");
        return;
    }
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "tarvelon-bench-lighting";
    std::filesystem::remove_all(data);
    const auto paths =
        profiles::UserPaths::Under(data, std::filesystem::path(TARVELON_SOURCE_DIR) / "resources");
    std::filesystem::create_directories(paths.userFolder);
    std::filesystem::copy_file(paths.UserLightTemplate(), paths.UserLightFile(0));
    lighting::LightingModel model(paths);
    model.SetLink(&link);

    double modelSeconds = 0;
    double bareSeconds = 0;
    // Process CPU time (both threads): on a loaded machine the wall-clock
    // ratio mostly measures waiting for a core, this part does not.
    double modelCpu = 0;
    double bareCpu = 0;
    std::size_t modelReports = 0;
    std::size_t bareReports = 0;
    for (auto _ : state) {
        std::size_t before = keyboard.Cable().WriteCount();
        auto start = Clock::now();
        std::clock_t cpu = std::clock();
        PanelRefresh(model);
        modelCpu += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        modelSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        modelReports += keyboard.Cable().WriteCount() - before;

        before = keyboard.Cable().WriteCount();
        start = Clock::now();
        cpu = std::clock();
        BareExchanges(link);
        bareCpu += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        bareReports += keyboard.Cable().WriteCount() - before;
    }
    if (modelReports != bareReports)
        state.SkipWithError("the bare run does not send the same reports");
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ratio_to_bare"] = modelSeconds / bareSeconds;
    state.counters["model_ms"] = 1e3 * modelSeconds / runs;
    state.counters["bare_ms"] = 1e3 * bareSeconds / runs;
    state.counters["model_cpu_ms"] = 1e3 * modelCpu / runs;
    state.counters["bare_cpu_ms"] = 1e3 * bareCpu / runs;
    state.counters["reports"] = static_cast<double>(modelReports) / runs;
    link.Stop();
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_PanelRefreshWithMode5At1msPerReport)
    ->UseRealTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
