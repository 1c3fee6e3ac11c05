// Save + load of the largest store file (100 macros of 2000 actions, a string
// on every key of the three slots) against writing and reading the same bytes
// plainly with the same flush (write, fsync, read back). Goal: within 3x.
//
// The files go to a fresh folder under $TMPDIR (or /tmp); point TMPDIR at a
// disk to include its flush cost.
#include "profiles/StoreCodec.h"
#include "profiles/StoreFile.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvelon;
namespace fs = std::filesystem;

profiles::ProfileStore LargestStore()
{
    profiles::ProfileStore store;
    for (std::size_t block = 0; block < 3; ++block) {
        for (std::size_t index = 0; index < 256; ++index) {
            keys::KeyRecord record;
            record.type = index % 2 == 0 ? keys::KEY_PROGRAM : keys::KEY_TEXT;
            store.SetRecord(block, index, record);
            store.SetString(block * 512 + index, std::u16string(60, u'p'));
        }
    }
    for (uint16_t id = 1; id <= 100; ++id) {
        macros::MacroRecord macro;
        macros::SetMacroName(macro, std::u16string(249, u'n'));
        macro.id = id;
        macro.actionCount = 2000;
        for (std::size_t a = 0; a < 2000; ++a) {
            macro.actions[a] = {static_cast<uint32_t>(a * 10 % 40000), 0x01E, static_cast<uint16_t>(a % 2)};
        }
        store.Macros().push_back(macro);
    }
    return store;
}

fs::path BenchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp != nullptr ? tmp : "/tmp") / "profiles-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// The bound: one write of the bytes, fsync, close, then one read of them.
void PlainWriteRead(const fs::path& file, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& back)
{
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(out) != 0 || ::close(out) != 0) {
        std::abort();
    }
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    back.resize(bytes.size());
    if (in < 0 || ::read(in, back.data(), back.size()) != static_cast<ssize_t>(back.size())) {
        std::abort();
    }
    ::close(in);
}

void SaveLoad(const fs::path& file, profiles::ProfileStore& store, profiles::ProfileStore& loaded)
{
    if (profiles::SaveStoreFile(file, store) != 1 || profiles::LoadStoreFile(file, loaded) != 1) {
        std::abort();
    }
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Both, alternating in every iteration, so that the ratio comes from one run
// under the same conditions.
void BM_StoreVersusPlain(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    profiles::ProfileStore store = LargestStore();
    profiles::ProfileStore loaded;
    const std::vector<uint8_t> bytes = *profiles::SerializeStore(store);
    std::vector<uint8_t> back;
    double storeSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        SaveLoad(folder / "$Profile0", store, loaded);
        const auto t1 = std::chrono::steady_clock::now();
        PlainWriteRead(folder / "plain", bytes, back);
        const auto t2 = std::chrono::steady_clock::now();
        storeSeconds += Seconds(t1 - t0);
        plainSeconds += Seconds(t2 - t1);
        benchmark::DoNotOptimize(loaded.Macros().data());
        benchmark::DoNotOptimize(back.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["store_ms"] = storeSeconds / n * 1e3;
    state.counters["plain_ms"] = plainSeconds / n * 1e3;
    state.counters["ratio"] = plainSeconds > 0 ? storeSeconds / plainSeconds : 0;
    fs::remove_all(folder);
}
BENCHMARK(BM_StoreVersusPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveAndLoadStore(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    profiles::ProfileStore store = LargestStore();
    profiles::ProfileStore loaded;
    for (auto _ : state) {
        SaveLoad(folder / "$Profile0", store, loaded);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveAndLoadStore)->Unit(benchmark::kMillisecond);

void BM_PlainWriteAndRead(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    const std::vector<uint8_t> bytes = *profiles::SerializeStore(LargestStore());
    std::vector<uint8_t> back;
    for (auto _ : state) {
        PlainWriteRead(folder / "plain", bytes, back);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_PlainWriteAndRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
