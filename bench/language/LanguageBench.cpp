// A text lookup through Language (the parsed file kept, re-read after a change
// notice) against what a lookup costs when the file is parsed anew every time, on
// the shipped English file. Prints the ratio of the two (the goal is 50 or more),
// and the same for a folder reached through a symbolic link, which cannot be
// followed by notices, so that every lookup checks the file's stamp instead.
#include "language/Language.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using tarvelon::language::Language;
using tarvelon::platform::RegistryStore;

const std::filesystem::path kResources = TARVELON_RESOURCES_DIR;

// Keys from the start, the middle and the end of the file.
constexpr std::string_view kKeys[] = {"MAIN_CAPTION", "MACRO_ERR_MAX", "IDS_KEYBOARD_F7", "MEDIA_MAIL_18"};

std::filesystem::path g_home;

struct Fixture
{
    RegistryStore registry{g_home / "registry.reg"};
    Language language{kResources, registry, [] { return uint16_t{0x0409}; }};
};

void BM_CachedLookup(benchmark::State& state)
{
    Fixture fixture;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.language.Text(kKeys[i++ % std::size(kKeys)], 0));
    }
}
BENCHMARK(BM_CachedLookup);

// Through the TextLookup interface: also checks the stored language each time.
void BM_CachedLookupCurrentLanguage(benchmark::State& state)
{
    Fixture fixture;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.language.Text(kKeys[i++ % std::size(kKeys)]));
    }
}
BENCHMARK(BM_CachedLookupCurrentLanguage);

// Without change notices: every lookup stats the file.
void BM_CachedLookupWithoutNotices(benchmark::State& state)
{
    const std::filesystem::path link = g_home / "program-link";
    std::error_code ignored;
    std::filesystem::create_directory_symlink(kResources, link, ignored);
    RegistryStore registry{g_home / "registry.reg"};
    Language language{link, registry, [] { return uint16_t{0x0409}; }};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(language.Text(kKeys[i++ % std::size(kKeys)], 0));
    }
}
BENCHMARK(BM_CachedLookupWithoutNotices);

void BM_FreshParseLookup(benchmark::State& state)
{
    const std::filesystem::path file = kResources / "Lang0409.ini";
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvelon::platform::ReadProfileString(
            file, "TEXT", kKeys[i++ % std::size(kKeys)], "#Error", 260));
    }
}
BENCHMARK(BM_FreshParseLookup);

// The floor under a lookup that checks the file itself: one stat of the file.
void BM_StatOfTheFileBound(benchmark::State& state)
{
    const std::filesystem::path file = kResources / "Lang0409.ini";
    struct stat info
    {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(::stat(file.c_str(), &info));
    }
}
BENCHMARK(BM_StatOfTheFileBound);

// Keeps the mean time per lookup of each benchmark to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                m_real[run.benchmark_name()] = run.GetAdjustedRealTime();
                m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
    }
    // Prints a / b for real and CPU time.
    void PrintRatio(const char* label, const std::string& a, const std::string& b) const
    {
        const double realA = Get(m_real, a), realB = Get(m_real, b), cpuA = Get(m_cpu, a),
                     cpuB = Get(m_cpu, b);
        if (realB > 0 && cpuB > 0) {
            std::printf("%s: %.1fx real time, %.1fx CPU time\n", label, realA / realB, cpuA / cpuB);
        }
    }

private:
    static double Get(const std::map<std::string, double>& times, const std::string& name)
    {
        const auto found = times.find(name);
        return found == times.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> m_real;
    std::map<std::string, double> m_cpu;
};

} // namespace

int main(int argc, char** argv)
{
    // Its own HOME and XDG folders, so the run never touches the user's registry file.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvelon-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    g_home = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        ::setenv(name, pattern.c_str(), 1);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintRatio("fresh parse / cached lookup (goal >= 50x)", "BM_FreshParseLookup",
                        "BM_CachedLookup");
    reporter.PrintRatio("fresh parse / cached lookup in the current language", "BM_FreshParseLookup",
                        "BM_CachedLookupCurrentLanguage");
    reporter.PrintRatio("fresh parse / cached lookup without change notices", "BM_FreshParseLookup",
                        "BM_CachedLookupWithoutNotices");
    reporter.PrintRatio("cached lookup without change notices / one stat", "BM_CachedLookupWithoutNotices",
                        "BM_StatOfTheFileBound");
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
    return 0;
}
