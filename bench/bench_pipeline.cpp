// Throughput of the receive pipeline: the 2 MiB teleprinter workload (bench/workload) fed through Process in chunks of
// 1, 64 and 4096 bytes, with all markers and ten keywords active, time stamps and separators on, a view that
// keeps its text, and the log written to a real file. Reports bytes per second and the growth of the resident
// set over the run (memory must stay flat). Every chunk ends with one write(2) of the log.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "receive/QuietFakes.h"
#include "receive/ReceivePipeline.h"

namespace {

using namespace q7400;
using namespace q7400::test;

class KeepingView : public TerminalView {
public:
    void append(std::string_view t, Colour, bool) override { text.append(t); }
    void appendKeepAttributes(std::string_view t) override { text.append(t); }
    std::size_t length() const override { return text.size(); }
    void clear() override { text.clear(); }
    std::string text;
};

const std::string& workload() {
    static const std::string data = [] {
        std::ifstream in(Q7400_WORKLOAD, std::ios::binary);
        std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (d.empty()) {
            throw std::runtime_error("workload missing: " Q7400_WORKLOAD);
        }
        return d;
    }();
    return data;
}

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_Process(benchmark::State& state) {
    const std::string& data = workload();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const bool logToFile = state.range(1) != 0;
    std::string pattern = (std::filesystem::temp_directory_path() / "q7400-bench-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    OptionRecord options;
    options.TimeStamp = {true, true};
    options.MesgBlocs = {1, 1};
    options.LookWords = true;
    MainState main;
    RxState rx;
    ParameterTables tables;
    BuildParameterTables(tables, options.PromVers);
    KeywordTable keywords;
    KeepingView view;
    QuietParts q;
    q.chooser.path = (dir / "bench.log").string();
    LogFileManager log(main, q.shell, q.chooser, q.controls, q.clock);
    if (logToFile) {
        log.LogOpen(false);
    }
    ReceivePipeline pipeline(ReceiveRecords{options, main, rx, tables, keywords}, q.ui(view), q.clock, q.link, log);
    pipeline.BuildMarkerTable();
    const char* words[10] = {"WIND", "GALE", "STORM", "FOG", "RAIN", "SNOW", "NAVTEX", "MAYDAY", "SECURITE", "ICE"};
    for (int k = 0; k < 10; ++k) {
        keywords.Keywords[static_cast<std::size_t>(kFirstUserEntry + k)] = MakeUserKeyword(words[k], k % 3);
    }
    std::string empty;
    pipeline.RenderText(empty, true);

    const long rssBefore = maxRssKb();
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            pipeline.Process(std::string_view(data).substr(at, chunk));
        }
        benchmark::DoNotOptimize(view.text.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    state.counters["rss_growth_kb"] = static_cast<double>(maxRssKb() - rssBefore);
    state.counters["messages"] = static_cast<double>(main.MessageCount);
    log.LogClose();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
// Arguments: chunk size, log file (1) or none (0: shows what the pipeline costs without the write per chunk).
BENCHMARK(BM_Process)
    ->ArgNames({"chunk", "log"})
    ->Args({1, 1})
    ->Args({64, 1})
    ->Args({4096, 1})
    ->Args({64, 0})
    ->Args({4096, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
