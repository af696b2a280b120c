// Throughput of the receive pipeline: the 2 MiB teleprinter workload (bench/workload) fed through Process in chunks of
// 1, 64 and 4096 bytes, with all markers and ten keywords active, time stamps and separators on, a view that
// keeps its text, and the log written to a real file; and once more behind a status request that nothing
// answers. Reports bytes per second and the growth of the resident
// set over the run (memory must stay flat). Every chunk ends with one write(2) of the log. Beside them, the
// output alone: the view and log calls of one such pass replayed with no rendering, the part of the pipeline's
// time that goes to handing the text on piece by piece.
//
// Beside it, the pseudo-terminal's own transfer rate: the same workload written into a pty by a second thread
// and read from its raw end in reads of up to 4096 bytes, as the terminal reads its port. At the end the
// pipeline's rates are printed as multiples of the pty's, measured in the same run: the pipeline's bytes per
// second of CPU time (what it costs, whatever else the machine does) against the pty's median transfer, and
// wall-clock against wall-clock, median against median (the typical rates on a busy machine) and fastest
// against fastest (the least disturbed ones).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/messages/MessageCentre.h"
#include "core/receive/QuietFakes.h"
#include "core/receive/ReceivePipeline.h"

namespace {

using namespace q7400;
using namespace q7400::test;

// A view that keeps its newest text, as the terminal's keeps its newest lines: past 2 MiB the oldest half goes.
class KeepingView : public TerminalView {
public:
    static constexpr std::size_t kKept = std::size_t{2} << 20;
    void append(std::string_view t, Colour, bool) override { add(t); }
    void appendKeepAttributes(std::string_view t) override { add(t); }
    void clear() override { text.clear(); }
    std::string text;

private:
    void add(std::string_view t) {
        text.append(t);
        if (text.size() > kKept) {
            text.erase(0, text.size() - kKept / 2);
        }
    }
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

// Wall-clock rates of single transfers of the workload: the median (the typical one on a busy machine) and the
// fastest (the least disturbed), as counters.
class WallRates {
public:
    void start() { start_ = std::chrono::steady_clock::now(); }
    void stop(std::size_t bytes) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
        rates_.push_back(static_cast<double>(bytes) / took.count());
    }
    void report(benchmark::State& state) {
        if (rates_.empty()) {
            return;
        }
        std::sort(rates_.begin(), rates_.end());
        state.counters["median_bytes_per_second"] = rates_[rates_.size() / 2];
        state.counters["best_bytes_per_second"] = rates_.back();
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::vector<double> rates_;
};

// The pipeline as the benchmarks run it: all markers and ten keywords, time stamps and separators on, a view
// that keeps its text, (when asked) the log written to a file and the message centre recording into a database,
// with an empty settings store in a fresh directory.
struct Bench {
    // recordMessages: the centre finding the messages and writing its database.
    Bench(bool logToFile, bool recordMessages, TerminalView& view)
        : dir(freshDirectory()),
          centre(recordMessages ? openCentre(dir) : nullptr),
          p(setup(), view, logToFile ? (dir / "bench.log").string() : std::string(),
            centre ? &centre->feed() : nullptr) {}
    ~Bench() {
        p.log.LogClose();
        if (centre) {
            centre->close(messages::SystemNowMs());
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    std::filesystem::path dir;
    std::unique_ptr<messages::MessageCentre> centre;
    QuietPipeline p;

private:
    // The centre as the terminal runs it: every commit on its way to the disk before the next.
    static std::unique_ptr<messages::MessageCentre> openCentre(const std::filesystem::path& dir) {
        auto centre =
            std::make_unique<messages::MessageCentre>(messages::StoreSettings{}, [](const messages::Commit&) {});
        centre->open((dir / "messages.sqlite").string());
        return centre;
    }
    static std::filesystem::path freshDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "q7400-bench-XXXXXX").string();
        std::filesystem::path made = mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
        return made;
    }
    static QuietSetup setup() {
        QuietSetup s;
        s.options.TimeStamp = {true, true};
        s.options.MesgBlocs = {1, 1};
        s.options.LookWords = true;
        const char* words[10] = {"WIND", "GALE", "STORM", "FOG", "RAIN", "SNOW", "NAVTEX", "MAYDAY", "SECURITE", "ICE"};
        for (int k = 0; k < 10; ++k) {
            s.options.Keywords[static_cast<std::size_t>(k)] = KeywordSlot{words[k], k % 3};
        }
        return s;
    }
};

void BM_Process(benchmark::State& state) {
    const std::string& data = workload();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const bool unanswered = state.range(2) != 0;
    KeepingView view;
    Bench b(state.range(1) != 0, state.range(3) != 0, view);

    const long rssBefore = maxRssKb();
    WallRates wall;
    for (auto _ : state) {
        wall.start();
        if (unanswered) {
            b.p.pipeline.ExpectAnswer();
        }
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            b.p.pipeline.Process(std::string_view(data).substr(at, chunk));
        }
        benchmark::DoNotOptimize(view.text.size());
        wall.stop(data.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    wall.report(state);
    state.counters["rss_growth_kb"] = static_cast<double>(maxRssKb() - rssBefore);
    state.counters["messages"] = static_cast<double>(b.p.pipeline.renderer().MessageCount());
}
// Arguments: chunk size; log file (1) or none (0: shows what the pipeline costs without the write per chunk);
// a status request awaiting its answer when the text starts (1: as on a port where no decoder answers, the
// text is collected for the answer until the collection's bound and then released); the message centre
// recording the workload's messages into a database (1: the receive side hands its text over, the store's writer
// finds and commits the messages on its own thread) or not (0).
BENCHMARK(BM_Process)
    ->ArgNames({"chunk", "log", "request", "messages"})
    ->Args({1, 1, 0, 0})
    ->Args({64, 1, 0, 0})
    ->Args({4096, 1, 0, 0})
    ->Args({4096, 1, 0, 1})
    ->Args({64, 0, 0, 0})
    ->Args({4096, 0, 0, 0})
    ->Args({4096, 1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// What the pipeline hands the view, call by call, chunk by chunk: recorded from one pass and replayed by
// BM_OutputAlone.
class RecordingView : public TerminalView {
public:
    enum class Kind { Append, KeepAttributes, Clear };
    struct Call {
        Kind kind;
        std::string text;
        Colour colour;
        bool bold;
    };
    void append(std::string_view t, Colour c, bool bold) override { add({Kind::Append, std::string(t), c, bold}); }
    void appendKeepAttributes(std::string_view t) override { add({Kind::KeepAttributes, std::string(t), {}, false}); }
    void clear() override { add({Kind::Clear, {}, {}, false}); }
    void endChunk() { chunks.emplace_back(); }

    std::vector<std::vector<Call>> chunks{1};

private:
    void add(Call call) { chunks.back().push_back(std::move(call)); }
};

// The output alone: the view calls one pass of the pipeline made (4096-byte chunks, the log written) replayed
// on the same view, each piece also to the log as the pipeline writes it (a line break as CR LF, a separator
// line with its line ends), one log write per chunk, and no rendering at all. Whatever finds the markers and
// keywords, the pipeline cannot be faster than this while the view and the log take the text in these pieces.
void BM_OutputAlone(benchmark::State& state) {
    const std::string& data = workload();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    RecordingView recorded;
    std::uintmax_t pipelineLogBytes = 0;
    {
        Bench recording(true, 0, recorded);
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            recording.p.pipeline.Process(std::string_view(data).substr(at, chunk));
            recorded.endChunk();
        }
        pipelineLogBytes = std::filesystem::file_size(recording.p.log.Path());
    }
    // What each call writes to the log.
    std::vector<std::vector<std::string>> logged;
    std::uintmax_t logBytes = 0;
    std::size_t callCount = 0;
    for (const auto& calls : recorded.chunks) {
        callCount += calls.size();
        auto& pieces = logged.emplace_back();
        for (const RecordingView::Call& call : calls) {
            std::string piece = call.text;
            if (!piece.empty() && piece.front() == '\n') {
                piece.insert(0, 1, '\r');
            }
            if (call.kind == RecordingView::Kind::Append && call.colour == kGreen) {
                piece += "\r\n";
            }
            logBytes += piece.size();
            pieces.push_back(std::move(piece));
        }
    }

    KeepingView view;
    Bench b(true, 0, view);
    WallRates wall;
    for (auto _ : state) {
        wall.start();
        for (std::size_t c = 0; c < recorded.chunks.size(); ++c) {
            LogFileManager::Batch batch(b.p.log);
            const auto& calls = recorded.chunks[c];
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const RecordingView::Call& call = calls[i];
                switch (call.kind) {
                    case RecordingView::Kind::Append:
                        view.append(call.text, call.colour, call.bold);
                        break;
                    case RecordingView::Kind::KeepAttributes:
                        view.appendKeepAttributes(call.text);
                        break;
                    case RecordingView::Kind::Clear:
                        view.clear();
                        break;
                }
                b.p.log.LogWrite(logged[c][i]);
            }
        }
        benchmark::DoNotOptimize(view.text.size());
        wall.stop(data.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    wall.report(state);
    state.counters["view_calls"] = static_cast<double>(callCount);
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    state.counters["pipeline_log_bytes"] = static_cast<double>(pipelineLogBytes);
}
BENCHMARK(BM_OutputAlone)->ArgName("chunk")->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {
        if (fd_ < 0) {
            throw std::runtime_error("pseudo-terminal not available");
        }
    }
    ~Fd() { close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The workload through a pseudo-terminal: written into the master side by a second thread (as `cat` feeds
// the device), read from the slave side in raw mode, 4096 bytes a read at most. Reports the mean rate and the
// median and fastest transfers' rates.
void BM_Pty(benchmark::State& state) {
    const std::string& data = workload();
    Fd master(posix_openpt(O_RDWR | O_NOCTTY));
    if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) {
        throw std::runtime_error("pseudo-terminal not available");
    }
    Fd slave(open(ptsname(master.get()), O_RDWR | O_NOCTTY));
    termios raw{};
    tcgetattr(slave.get(), &raw);
    cfmakeraw(&raw);
    tcsetattr(slave.get(), TCSANOW, &raw);

    WallRates wall;
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        wall.start();
        std::thread writer([&] {
            for (std::size_t at = 0; at < data.size();) {
                const ssize_t n = write(master.get(), data.data() + at, std::min<std::size_t>(4096, data.size() - at));
                if (n <= 0) {
                    return;
                }
                at += static_cast<std::size_t>(n);
            }
        });
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = read(slave.get(), buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        writer.join();
        if (got != data.size()) {
            state.SkipWithError("the pty lost bytes");
            break;
        }
        wall.stop(data.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    wall.report(state);
}
BENCHMARK(BM_Pty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The console report, and then each pipeline rate as a multiple of the pty's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) {
                continue;
            }
            Rates rates{r.benchmark_name(), value(r, "bytes_per_second"), value(r, "median_bytes_per_second"),
                        value(r, "best_bytes_per_second")};
            if (rates.name.rfind("BM_Pty", 0) == 0) {
                pty_ = rates;
            } else {
                pipeline_.push_back(rates);
            }
        }
    }
    void printRatios() const {
        if (pty_.median <= 0 || pty_.best <= 0) {
            return;
        }
        std::printf("\nThe pty: %.1f MB/s median transfer, %.1f MB/s fastest transfer (wall-clock)\n",
                    pty_.median / 1e6, pty_.best / 1e6);
        std::printf(
            "Pipeline against the pty: its rate in CPU time / the pty's median; its median / the pty's\n"
            "median and its fastest / the pty's fastest (both wall-clock)\n");
        std::printf("  %-45s %8s %8s %8s %8s\n", "", "CPU MB/s", "CPU", "median", "fastest");
        for (const Rates& p : pipeline_) {
            std::printf("  %-45s %8.1f %7.2fx %7.2fx %7.2fx\n", p.name.c_str(), p.cpu / 1e6, p.cpu / pty_.median,
                        p.median / pty_.median, p.best / pty_.best);
        }
    }

private:
    struct Rates {
        std::string name;
        double cpu = 0;
        double median = 0;
        double best = 0;
    };
    static double value(const Run& r, const char* counter) {
        const auto it = r.counters.find(counter);
        return it == r.counters.end() ? 0.0 : it->second.value;
    }

    Rates pty_;
    std::vector<Rates> pipeline_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
