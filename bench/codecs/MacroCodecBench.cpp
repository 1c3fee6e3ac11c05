// Encode + decode of the largest macro sets against a memcpy of the same
// bytes. Goal: within 20x of the memcpy. The ratios (CPU time, measured in
// this run) are printed at the end, against the wire bytes and, for the
// largest set, against the records' bytes too.
//
// - LargestSet: 100 macros x 2000 actions, every action to the wire and back
//   into records (800 000 wire bytes). The payload's 16-bit lengths cannot hold
//   such a set in one piece, so this runs the per-action codec the payload uses.
// - FullPayload: the longest payload the format carries (100 macros x 162
//   actions, 65 416 bytes), through EncodeMacrosInto and DecodeMacros.
#include "language/TextLookup.h"
#include "macros/MacroCodec.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvelon::macros;

class Texts : public tarvelon::language::TextLookup
{
public:
    std::string Text(std::string_view) const override { return "Macro "; }
    std::string Light(std::string_view) const override { return {}; }
    std::string Mode(std::string_view) const override { return {}; }
};

// A mix of what macros hold: letters, modifiers, mouse, wheel and media keys.
constexpr uint16_t kKeys[] = {0x01E, 0x030, 0x02E, 0x01D, 0x02A, 0x138,
                              0x171, 0x162, 0x130, 0x039, 0x11D, 0x14B};

std::vector<MacroRecord> MakeMacros(std::size_t actionsEach)
{
    std::vector<MacroRecord> macros(kMaxMacros);
    for (std::size_t i = 0; i < macros.size(); ++i) {
        MacroRecord& macro = macros[i];
        macro.id = static_cast<uint16_t>(i + 1);
        macro.actionCount = static_cast<uint16_t>(actionsEach);
        for (std::size_t a = 0; a < actionsEach; ++a) {
            macro.actions[a] = {static_cast<uint32_t>((a * 37) % 4001) * 10,
                                kKeys[(a + i) % std::size(kKeys)], static_cast<uint16_t>(a % 2)};
        }
    }
    return macros;
}

constexpr std::size_t kLargestActions = kMaxActions;
constexpr std::size_t kFullPayloadActions = 162;

void BM_LargestSetEncodeDecode(benchmark::State& state)
{
    const std::vector<MacroRecord> macros = MakeMacros(kLargestActions);
    std::vector<uint8_t> wire(kMaxMacros * kLargestActions * kWireActionBytes);
    std::vector<MacroRecord> decoded(kMaxMacros);
    for (auto _ : state) {
        std::size_t at = 0;
        for (const MacroRecord& macro : macros) {
            EncodeWireActions({macro.actions, macro.actionCount}, std::span(wire).subspan(at));
            at += kWireActionBytes * macro.actionCount;
        }
        at = 0;
        for (MacroRecord& macro : decoded) {
            macro.actionCount = static_cast<uint16_t>(kLargestActions);
            DecodeWireActions(std::span(wire).subspan(at, kWireActionBytes * kLargestActions),
                              {macro.actions, kLargestActions});
            at += kWireActionBytes * kLargestActions;
        }
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

void BM_LargestSetMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(kMaxMacros * kLargestActions * kWireActionBytes, 0x5A);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from.size()));
}

// The same set as records: what the profile store holds and the codec reads and writes.
void BM_LargestSetRecordMemcpy(benchmark::State& state)
{
    const std::vector<MacroRecord> from = MakeMacros(kLargestActions);
    std::vector<MacroRecord> to(from.size());
    const std::size_t bytes = from.size() * sizeof(MacroRecord);
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(to.data()), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_FullPayloadEncodeDecode(benchmark::State& state)
{
    const std::vector<MacroRecord> macros = MakeMacros(kFullPayloadActions);
    const Texts texts;
    const std::size_t length = MacroPayloadSize(macros).withoutNames;
    std::vector<uint8_t> payload(length);
    for (auto _ : state) {
        if (EncodeMacrosInto(macros, false, payload) != length) {
            state.SkipWithError("payload does not fit");
            break;
        }
        std::vector<MacroRecord> decoded = DecodeMacros(payload, texts);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

void BM_FullPayloadMemcpy(benchmark::State& state)
{
    const std::size_t length = MacroPayloadSize(MakeMacros(kFullPayloadActions)).withoutNames;
    std::vector<uint8_t> from(length, 0x5A);
    std::vector<uint8_t> to(length);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), length);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

BENCHMARK(BM_LargestSetEncodeDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargestSetMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargestSetRecordMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPayloadEncodeDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPayloadMemcpy)->Unit(benchmark::kMicrosecond);

// Whether a run failed: Google Benchmark 1.8 (Debian 13) replaced error_occurred
// (1.7, Debian 12) with skipped.
template <typename R>
bool RunFailed(const R& run)
{
    if constexpr (requires { run.skipped; })
        return static_cast<bool>(run.skipped);
    else
        return run.error_occurred;
}

// Prints each codec run against its memcpy bound once the runs are done.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !RunFailed(run)) {
                m_microseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_LargestSetEncodeDecode", "BM_LargestSetMemcpy"},
            {"BM_LargestSetEncodeDecode", "BM_LargestSetRecordMemcpy"},
            {"BM_FullPayloadEncodeDecode", "BM_FullPayloadMemcpy"},
        };
        for (const auto& [codecName, boundName] : pairs) {
            const auto codec = m_microseconds.find(codecName);
            const auto bound = m_microseconds.find(boundName);
            if (codec != m_microseconds.end() && bound != m_microseconds.end() && bound->second > 0) {
                const double ratio = codec->second / bound->second;
                std::printf("%s %.1f us CPU / %s %.1f us CPU = %.1fx (goal <= 20x: %s)\n", codecName,
                            codec->second, boundName, bound->second, ratio, ratio <= 20.0 ? "met" : "missed");
            }
        }
    }

private:
    std::map<std::string, double> m_microseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
