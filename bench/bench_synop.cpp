// Throughput of the SYNOP stream finder and decoder over the bulletins of the test corpus (tests/data/synop), fed in
// chunks as the receive pipeline hands them over.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/synop/SynopStream.h"

namespace {

std::string bulletins() {
    std::ifstream in(std::string(Q7400_TEST_DATA_DIR) + "/synop/bulletins.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_SynopStream(benchmark::State& state) {
    const std::string text = bulletins();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    q7400::synop::StreamOptions options;
    options.repair = state.range(1) != 0;
    std::size_t reports = 0;
    for (auto _ : state) {
        // A new stream in each pass keeps state from carrying over between passes. The callback
        // adds 1 only for reports with at least one group, and reports accumulates over all
        // passes.
        q7400::synop::SynopStream stream([&reports](q7400::synop::Report&& r) { reports += r.groups.size() > 0; },
                                         options);
        for (std::size_t i = 0; i < text.size(); i += chunk) {
            stream.feed(std::string_view(text).substr(i, chunk));
        }
        stream.forceDecode();
    }
    benchmark::DoNotOptimize(reports);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    // The count is divided by the number of passes to give the reports of one pass.
    state.counters["reports"] =
        benchmark::Counter(static_cast<double>(reports) / static_cast<double>(state.iterations()));
}
// The arguments are the chunk size and repair on (1) or off (0). Repair is turned off only at 64
// bytes, for comparison with the first case.
BENCHMARK(BM_SynopStream)->Args({64, 1})->Args({1, 1})->Args({4096, 1})->Args({64, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
