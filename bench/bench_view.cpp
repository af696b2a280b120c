// The terminal view with its full scroll-back, shown on the offscreen platform (QT_QPA_PLATFORM may name another):
//
// BM_ViewWrite: what received lines cost the view once it holds its limit. Lines of 48 to 80 characters as the
// renderer hands them on (a red time stamp, yellow text, now and then a bold keyword) are appended and written to
// the document, `lines` a write, and the events the write raises (layout, painting, the scroll bar) are handled
// before the next. One line a write is line rate: at 480 B/s the view's ten writes a second take less than a line
// each. Per write (the time column) and per line (the "line" counter). The same with a view that keeps 400
// lines, about the scroll-back of the view that emptied itself past 32,767 characters, shows what the 20,000
// lines add.
//
// BM_ViewFind: the find bar's search of a full view: on opening (its text taken from the document, then searched)
// and at a character typed (searched again).
//
// BM_ViewDay: a day of text at 480 B/s (41.5 MB of the benchmarks' teleprinter workload, time stamps, separators and
// ten keywords on) through the receive pipeline into the view as fast as it goes, the view written by its own
// timer as in the terminal; the resident memory before and after, and the lines and characters the view then
// holds. A program that prints figures; it sets no pass mark.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/receive/HeldView.h"
#include "core/receive/QuietFakes.h"
#include "core/receive/ReceivePipeline.h"
#include "core/window/ViewFind.h"
#include "gui/window/TermView.h"
#include "support/OffscreenApp.h"
#include "workload/Workload.h"

namespace {

using namespace q7400;

// The resident set now, and at its largest so far, in MiB.
double RssMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
double PeakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Received lines as the renderer hands them to the view: 48 to 80 characters after the time stamp, a keyword in
// one line of three.
class Lines {
public:
    Lines() {
        const char* words[] = {"WIND", "NW", "5",     "TO",   "6",  "SEA",   "MODERATE", "VISIBILITY",
                               "GOOD", "SW", "FORCE", "RAIN", "AT", "TIMES", "POOR",     "BACKING"};
        std::uint32_t seed = 7400;
        for (int n = 0; n < 64; ++n) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t length = 48 + (seed >> 16) % 33;
            std::string text;
            for (std::size_t w = 0; text.size() < length; ++w) {
                seed = seed * 1103515245u + 12345u;
                text += std::string(words[(seed >> 16) % 16]) + " ";
            }
            text.resize(length);
            lines_.push_back(text);
        }
    }
    void write(TermView& view, std::size_t n) const {
        const std::string& text = lines_[n % lines_.size()];
        view.appendKeepAttributes("\n");
        view.append("14:05:32 ", kRed, false);
        if (n % 3 == 0) {
            view.append(std::string_view(text).substr(0, 20), kYellow, false);
            view.append("GALE", kRed, true);
            view.append(std::string_view(text).substr(24), kYellow, false);
        } else {
            view.append(text, kYellow, false);
        }
    }

private:
    std::vector<std::string> lines_;
};

TermView& ShownView() {
    test::OffscreenApp();
    static TermView* view = [] {
        auto* v = new TermView;
        v->resize(617, 300);
        v->show();
        QCoreApplication::processEvents();
        return v;
    }();
    return *view;
}

void BM_ViewWrite(benchmark::State& state) {
    const auto perWrite = static_cast<std::size_t>(state.range(0));
    const auto limit = static_cast<std::size_t>(state.range(1));
    static const Lines lines;
    TermView& view = ShownView();
    view.clear();
    view.setLineLimit(limit);
    std::size_t n = 0;
    for (; n < limit; ++n) {
        lines.write(view, n);
    }
    view.flush();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (std::size_t k = 0; k < perWrite; ++k) {
            lines.write(view, n++);
        }
        view.flush();
        QCoreApplication::processEvents();
    }
    state.counters["line"] = benchmark::Counter(static_cast<double>(state.iterations() * perWrite),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines_kept"] = static_cast<double>(view.document()->blockCount());
}
BENCHMARK(BM_ViewWrite)
    ->ArgNames({"lines", "limit"})
    ->Args({1, 20000})
    ->Args({10, 20000})
    ->Args({100, 20000})
    ->Args({1, 400})
    ->Args({100, 400})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// Finding in a full view. Opening the bar: its text taken from the document and searched; a character typed: the
// text searched again. A word of a few occurrences a bulletin, and a letter that is everywhere.
void BM_ViewFind(benchmark::State& state) {
    static const Lines lines;
    TermView& view = ShownView();
    view.clear();
    view.setLineLimit(kDefaultViewLines);
    for (std::size_t n = 0; n < static_cast<std::size_t>(kDefaultViewLines); ++n) {
        lines.write(view, n);
    }
    view.flush();
    const bool opening = state.range(0) == 0;
    const char* query = state.range(1) == 0 ? "gale" : "e";
    ViewFind find;
    find.setText(view.shownText(), 0);
    for (auto _ : state) {
        if (opening) {
            std::string text = view.shownText();
            const std::size_t end = text.size();
            find.setText(std::move(text), end);
        }
        find.setQuery(query, false, 0);
        benchmark::DoNotOptimize(find.count());
    }
    state.counters["chars"] = static_cast<double>(view.document()->characterCount());
    state.counters["found"] = static_cast<double>(find.count());
}
BENCHMARK(BM_ViewFind)
    ->ArgNames({"typed", "letter"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ViewDay(benchmark::State& state) {
    test::OffscreenApp();
    const std::string workload = bench::GenerateWorkload(bench::kDefaultWorkloadSize, bench::kDefaultWorkloadSeed);
    const std::size_t day = std::size_t{480} * 86400;
    for (auto _ : state) {
        const double before = RssMiB();
        TermView view;
        view.resize(617, 300);
        view.show();
        view.setLineLimit(static_cast<std::size_t>(state.range(0)));
        HeldView held(view);
        test::QuietSetup setup;
        setup.options.TimeStamp = {true, true};
        setup.options.MesgBlocs = {1, 1};
        const char* words[10] = {"WIND", "GALE", "STORM", "FOG", "RAIN", "SNOW", "NAVTEX", "MAYDAY", "SECURITE", "ICE"};
        for (int k = 0; k < 10; ++k) {
            setup.options.Keywords[static_cast<std::size_t>(k)] = KeywordSlot{words[k], k % 3};
        }
        test::QuietPipeline p(setup, held, "");
        std::size_t fed = 0;
        while (fed < day) {
            for (std::size_t at = 0; at < workload.size() && fed < day; at += 4096, fed += 4096) {
                p.pipeline.Process(std::string_view(workload).substr(at, 4096));
                QCoreApplication::processEvents();  // the view's own timer writes it, ten times a second
            }
        }
        view.flush();
        QCoreApplication::processEvents();
        const double after = RssMiB();
        malloc_trim(0);
        const double trimmed = RssMiB();
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_MiB"] = after;
        state.counters["rss_trimmed_MiB"] = trimmed;
        state.counters["rss_peak_MiB"] = PeakRssMiB();
        state.counters["fed_MB"] = static_cast<double>(fed) / 1e6;
        state.counters["lines_kept"] = static_cast<double>(view.document()->blockCount());
        state.counters["chars_kept"] = static_cast<double>(view.document()->characterCount());
        std::printf(
            "A day at 480 B/s (%.1f MB) through the view: resident %.1f MiB before, %.1f MiB after, "
            "%.1f MiB at most; the view keeps %d lines, %d characters\n",
            static_cast<double>(fed) / 1e6, before, after, PeakRssMiB(), view.document()->blockCount(),
            view.document()->characterCount());
        std::fflush(stdout);
    }
}
BENCHMARK(BM_ViewDay)->ArgName("limit")->Arg(20000)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
