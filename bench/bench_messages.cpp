// The message centre's figures: queries on a database of 100,000 messages (the window's first page and deep
// pages, searches, q7400-messages list --since 24 as a process), what the recorder costs per byte of received
// text, and what submit() costs the receive side while the writer commits. A program that prints figures;
// it sets no pass mark.
//
// bench_messages [--db FILE] [--rows N] [--runs N] [--only queries|recorder|submit]
// The database is generated (q7400-gen-messages) into the build folder when it is missing, has another size,
// or its newest message is more than six hours old (the age filters are relative to now).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageRecorder.h"
#include "core/messages/MessageStore.h"
#include "messages/Generate.h"
#include "workload/Workload.h"

namespace {

using namespace q7400::messages;
using Clock = std::chrono::steady_clock;

// Turns a steady-clock span into fractional milliseconds, so sub-millisecond times keep their
// decimals.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median and the slowest of a set of timed runs, both in milliseconds.
struct Figures {
    double median = 0;
    double max = 0;
};

// Runs f runs times; the median and the slowest, in ms.
Figures Time(int runs, const std::function<void()>& f) {
    // Each run's time in ms; the vector is never empty because main raises --runs to at least 1.
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        ms.push_back(Ms(Clock::now() - t0));
    }
    // After sorting, ms.size() / 2 is the middle run for an odd count and the upper of the two
    // middle runs for an even one: 7 runs give index 3, 4 runs give index 2.
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Prints one aligned line: the label padded to 58 columns, the median and the slowest with two
// decimals, then any note.
void Row(const std::string& what, const Figures& f, const std::string& note = "") {
    std::printf("  %-58s %9.2f ms  (slowest %8.2f)  %s\n", what.c_str(), f.median, f.max, note.c_str());
}

// One catalog, opened once, serves every query after the first row. Results go into n so each
// call's result is kept.
void Queries(const std::string& path, int runs) {
    std::printf("\nQueries (median of %d runs)\n", runs);
    std::size_t n = 0;
    // This row builds a new catalog on each run, so it counts opening the file as well as the
    // first page and the count. The rows that follow reuse the catalog opened below.
    Row("open a catalog, first page of 100 newest rows and the count", Time(runs, [&] {
            MessageCatalog c(path, {}, SystemNowMs, true);
            n = c.rows({}, {}, 0, 100).size() + c.count({});
        }));
    MessageCatalog c(path, {}, SystemNowMs, true);
    // The row total sets the deepest page's offset and is printed so the figures can be read
    // against the database's size.
    const std::size_t total = c.count({});
    std::printf("  (%zu rows in the database)\n", total);
    Row("first page of 100 newest rows", Time(runs, [&] { n = c.rows({}, {}, 0, 100).size(); }));
    Row("count of all rows", Time(runs, [&] { n = c.count({}); }));
    // Two deep pages: a fixed offset and the last full page. With 100,000 rows the second offset
    // is 99,900; with 100 rows or fewer it falls back to 0.
    for (const std::size_t offset : {std::size_t{50'000}, total > 100 ? total - 100 : 0}) {
        Row("page of 100 at offset " + std::to_string(offset),
            Time(runs, [&] { n = c.rows({}, {}, offset, 100).size(); }));
    }
    Row("first page sorted by identity", Time(runs, [&] {
            n = c.rows({}, {SortColumn::Identity, false}, 0, 100).size();
        }));
    Row("first page sorted by error share", Time(runs, [&] {
            n = c.rows({}, {SortColumn::ErrorShare, true}, 0, 100).size();
        }));
    MessageFilter subject;
    subject.subjects = "C";
    Row("first page, subject C (A B D L always in)", Time(runs, [&] { n = c.rows(subject, {}, 0, 100).size(); }),
        std::to_string(c.count(subject)) + " rows");
    for (const int hours : {24, 72, 720}) {
        MessageFilter age;
        // The cutoff is now minus the span in ms; the LL literal keeps the product 64-bit. For 24
        // h it is now minus 86,400,000.
        age.heardSinceMs = SystemNowMs() - hours * 3'600'000LL;
        const std::string count = std::to_string(c.count(age)) + " rows";
        Row("first page of rows heard in the last " + std::to_string(hours) + " h",
            Time(runs, [&] { n = c.rows(age, {}, 0, 100).size(); }), count);
        Row("all rows heard in the last " + std::to_string(hours) + " h",
            Time(runs, [&] { n = c.rows(age, {}, 0, static_cast<std::size_t>(-1)).size(); }));
    }

    std::printf("\nSearches: the first page of 100, and the count\n");
    for (const char* words :
         {"GALE", "GALE WARNING", "LIGHTBUOY UNLIT", "MAYDAY RELAY", "W*RN", "VISIBILITY GOOD", "XYZZY", "NR"}) {
        MessageFilter f;
        f.search = words;
        // The page and the count are timed separately; the printed line shows the page's figures,
        // and the note holds the count's median and its result.
        const Figures page = Time(runs, [&] { n = c.rows(f, {}, 0, 100).size(); });
        std::size_t count = 0;
        const Figures counted = Time(runs, [&] { count = c.count(f); });
        char note[64];
        std::snprintf(note, sizeof note, "count %.1f ms: %zu rows", counted.median, count);
        Row(std::string("search \"") + words + "\"", page, note);
    }

    std::printf("\nq7400-messages as a process (output to /dev/null)\n");
    for (const char* args : {"list --since 24", "list --since 24 --format json", "list --search GALE --since 72"}) {
        // The path is single-quoted for the shell that std::system starts, and output is thrown
        // away, so each run's time includes starting the process.
        const std::string command = std::string(Q7400_MESSAGES_EXE) + " --db '" + path + "' " + args + " >/dev/null";
        int status = 0;
        Row(std::string("q7400-messages ") + args, Time(runs, [&] { status = std::system(command.c_str()); }),
            status == 0 ? "" : "FAILED");
    }
    (void)n;
}

// Times the recorder on three texts and keeps each text's fastest pass, so passes slowed by other
// activity do not count.
void Recorder(int runs) {
    std::printf("\nRecorder: display text in 4096-byte chunks (best of %d passes)\n", runs);
    std::string workload =
        q7400::bench::GenerateWorkload(q7400::bench::kDefaultWorkloadSize, q7400::bench::kDefaultWorkloadSeed);
    workload.erase(std::remove(workload.begin(), workload.end(), '\n'), workload.end());
    std::string plain = workload;
    // Every Z and N becomes X, so the plain text contains neither letter.
    std::replace(plain.begin(), plain.end(), 'Z', 'X');
    std::replace(plain.begin(), plain.end(), 'N', 'X');
    const std::string navtex = q7400::bench::NavtexDisplayText(q7400::bench::kDefaultWorkloadSize, 7400);
    struct Text {
        const char* name;
        const std::string* text;
    };
    for (const Text& t : {Text{"plain text (no Z or N)", &plain}, Text{"the pipeline's 2 MiB workload", &workload},
                          Text{"NAVTEX traffic (inside messages throughout)", &navtex}}) {
        std::size_t messages = 0;
        double best = 1e30;
        for (int r = 0; r < runs; ++r) {
            // A new recorder for each pass, so no partial message carries over between passes; its
            // callback only counts finished messages.
            MessageRecorder rec([&](FinishedMessage&&) { ++messages; });
            const auto t0 = Clock::now();
            // The text goes in as 4096-byte views; the last slice is shorter when the length is
            // not a multiple of 4096.
            for (std::size_t at = 0; at < t.text->size(); at += 4096) {
                rec.feed(std::string_view(*t.text).substr(at, 4096), 0);
            }
            rec.flush(0);
            best = std::min(best, Ms(Clock::now() - t0));
        }
        const double mib = static_cast<double>(t.text->size()) / (1024.0 * 1024.0);
        // From the best pass: ms per MiB is best / mib, ns per byte is best * 1e6 / bytes, and
        // MiB/s is mib / best * 1000. For 2 MiB in 4 ms that gives 2 ms/MiB, about 1.9 ns/byte and
        // 500 MiB/s. The message count is summed over all passes and divided by runs.
        std::printf("  %-48s %7.3f ms/MiB  %6.3f ns/byte  %8.0f MiB/s  %zu messages a pass\n", t.name, best / mib,
                    best * 1e6 / static_cast<double>(t.text->size()), mib / best * 1000, messages / runs);
    }
}

void Submit(const std::string& dir) {
    std::printf("\nsubmit() on the caller's side, while the writer commits (synchronous FULL)\n");
    const std::string path = dir + "/bench-submit.sqlite";
    // The database and its -wal and -shm files are removed so each run starts with an empty store.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    constexpr int kMessages = 5'000;
    std::vector<FinishedMessage> messages;
    // 4 << 20 is 4,194,304 bytes of NAVTEX text, recorded once to build the messages; at most
    // 5,000 of them are kept.
    const std::string navtex = q7400::bench::NavtexDisplayText(4 << 20, 11);
    MessageRecorder rec([&](FinishedMessage&& m) { messages.push_back(std::move(m)); });
    rec.feed(navtex, SystemNowMs());
    rec.flush(SystemNowMs());
    messages.resize(std::min<std::size_t>(messages.size(), kMessages));
    StoreSettings settings;
    // The waiting limit is set one above the number of messages submitted.
    settings.maxWaiting = messages.size() + 1;
    // Counts commits through the store's callback; load() reads it here while the writer commits.
    std::atomic<long> committed{0};
    MessageStore store(settings, [&](const Commit&) { ++committed; });
    store.open(path);
    std::vector<double> ns;
    ns.reserve(messages.size());
    const auto all0 = Clock::now();
    for (FinishedMessage& m : messages) {
        const auto t0 = Clock::now();
        store.submit(std::move(m));
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    const double submitMs = Ms(Clock::now() - all0);
    const long before = committed.load();
    // The total time runs through close(), and the output below reports it as the time by which
    // every message was committed.
    store.close();
    const double totalMs = Ms(Clock::now() - all0);
    std::sort(ns.begin(), ns.end());
    // The percentile index is q * (count - 1), truncated: with 5,000 submits the median is index
    // 2,499 and the 99th percentile is index 4,949.
    const auto at = [&](double q) { return ns[static_cast<std::size_t>(q * static_cast<double>(ns.size() - 1))]; };
    std::printf("  %zu submits: median %.0f ns, 99th percentile %.0f ns, slowest %.0f ns (all in %.1f ms)\n", ns.size(),
                at(0.5), at(0.99), ns.back(), submitMs);
    std::printf("  the writer had committed %ld of them by then; all committed after %.0f ms: %.0f messages/s\n",
                before, totalMs, static_cast<double>(ns.size()) / totalMs * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    std::string db = std::string(Q7400_BENCH_DIR) + "/messages-100k.sqlite";
    long rows = 100'000;
    int runs = 7;
    std::string only;  // queries, recorder or submit: that part alone
    // Options come in pairs, so a last option with no value is ignored, and an unknown option is
    // skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--db") {
            db = argv[i + 1];
        } else if (a == "--rows") {
            rows = std::atol(argv[i + 1]);
        } else if (a == "--only") {
            only = argv[i + 1];
        } else if (a == "--runs") {
            // Kept at 1 or more, because Time reads the middle element of its results.
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (only.empty() || only == "queries") {
        std::printf("bench_messages: database %s\n", db.c_str());
        if (!q7400::bench::IsFreshMessageDatabase(db, rows, SystemNowMs())) {
            std::printf("Generating %ld messages...\n", rows);
            std::fflush(stdout);
            const auto g = q7400::bench::GenerateMessageDatabase(db, rows, SystemNowMs(), 7400);
            std::printf("  %ld rows from %ld messages, committed in %.1f s (%.0f messages/s, synchronous NORMAL)\n",
                        g.rows, g.submitted, g.seconds, static_cast<double>(g.submitted) / g.seconds);
        }
        std::printf("  file %.1f MiB\n", static_cast<double>(std::filesystem::file_size(db)) / (1024.0 * 1024.0));
        Queries(db, runs);
    }
    if (only.empty() || only == "recorder") {
        Recorder(runs);
    }
    if (only.empty() || only == "submit") {
        // The submit database goes into the same folder as the query database.
        Submit(std::filesystem::path(db).parent_path().string());
    }
    return 0;
}
