/*
 * Builds and checks the message databases the benchmarks use. GenerateMessageDatabase deletes any
 * database at the path, with its -wal and -shm files. It then submits generated traffic bodies
 * with rewritten headers to a MessageStore, spread evenly over the 30 days ending at endMs, and
 * counts the resulting rows through a MessageCatalog once the store is closed.
 * IsFreshMessageDatabase decides whether an existing file is near enough in size and age to reuse.
 * NavtexDisplayText builds view text from the same kind of traffic.
 */
#include "messages/Generate.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "NavtexTraffic.h"
#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageStore.h"

namespace q7400::bench {

namespace {

using namespace q7400::messages;

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kSpanMs = 30 * 24 * kHourMs;

// Only the last two digits are kept and padded with a zero: 5 gives "05", 123 gives "23".
std::string Two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

// Each line loses its trailing CR and LF characters and one leading BEL, and the lines are joined
// with LF. A leading empty line adds no separator, so {"ZCZC EA01\r\n", "\aTEXT\r\n"} becomes
// "ZCZC EA01\nTEXT".
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        std::string line = l;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '\a') {
            line.erase(0, 1);
        }
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

// The message is marked complete, with receipt and end at the same instant; its identity and error
// counts are read from its own text.
FinishedMessage Finished(std::string text, std::int64_t at) {
    FinishedMessage m;
    m.text = std::move(text);
    m.receivedMs = at;
    m.endedMs = at;
    m.complete = true;
    m.identity = ParseIdentity(m.text);
    const ErrorCount n = CountErrors(m.text);
    m.errorMarks = n.marks;
    m.printable = n.printable;
    return m;
}

}  // namespace

GeneratedMessages GenerateMessageDatabase(const std::string& path, long rows, std::int64_t endMs, std::uint64_t seed) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix, ec);
    }
    StoreSettings settings;
    // Commits are not synced one by one. Each row submits at most two messages, an original and
    // one copy, so a bound of rows*2+100 covers every submission.
    settings.syncEachCommit = false;
    settings.maxWaiting = static_cast<std::size_t>(rows) * 2 + 100;
    // The store's clock is fixed at endMs, so its notion of "now" matches the generated times.
    MessageStore store(settings, {}, {}, [endMs] { return endMs; });
    store.open(path);

    sim::NavtexTraffic bodies(seed, 0, 0, 0.01);
    sim::Rng rng(seed * 31 + 7);
    int numbers[26][26] = {};
    static constexpr char kSubjects[] = {'A', 'A', 'B', 'B', 'C', 'D', 'E', 'E', 'E', 'J', 'K', 'L'};
    static constexpr const char* kOffices[] = {"EGRR", "EDZW", "LFPW", "EKMI", "ENMI", "ESWI", "EHDB", "EIDB"};
    const auto started = std::chrono::steady_clock::now();
    GeneratedMessages out;
    for (long i = 0; i < rows; ++i) {
        // Times rise evenly with i. For rows 100000 and i 50000, the time is endMs minus 15 days.
        const std::int64_t at = endMs - kSpanMs + kSpanMs * i / rows;
        std::vector<std::string> lines = bodies.Message();
        // Short bodies are skipped without taking another, so fewer than rows messages may be
        // submitted.
        if (lines.size() < 3) {
            continue;
        }
        // 80 in 100 are NAVTEX headers, 15 are WMO bulletins, and 5 carry an E00 header.
        const unsigned kind = rng.Below(100);
        if (kind < 80) {
            // A NAVTEX message of one of 26 stations; now and then its header garbled.
            const char station = static_cast<char>('A' + rng.Below(26));
            const char subject = kSubjects[rng.Below(sizeof kSubjects)];
            int& n = numbers[station - 'A'][subject - 'A'];
            // Each station and subject pair numbers its messages 1 to 99 and then wraps: 99 is
            // followed by 1.
            n = n % 99 + 1;
            lines[0] = std::string("ZCZC ") + (rng.Chance(0.02) ? '*' : station) + subject + Two(n);
        } else if (kind < 95) {
            // A WMO bulletin with a heading of its own time.
            const std::time_t t = static_cast<std::time_t>(at / 1000);
            std::tm tm{};
            gmtime_r(&t, &tm);
            // The heading is inserted after the ZCZC line, and its day, hour and minute come from
            // the message's own UTC time.
            lines[0] = "ZCZC " + std::to_string(rng.Between(100, 999));
            lines.insert(lines.begin() + 1, std::string("FQ") + static_cast<char>('A' + rng.Below(26)) +
                                                static_cast<char>('A' + rng.Below(26)) + Two(rng.Between(1, 99)) + " " +
                                                kOffices[rng.Below(8)] + " " + Two(tm.tm_mday) + Two(tm.tm_hour) +
                                                Two(tm.tm_min));
        } else {
            lines[0] = std::string("ZCZC ") + static_cast<char>('A' + rng.Below(26)) + "E00";
        }
        const std::string text = Join(lines);
        store.submit(Finished(text, at));
        ++out.submitted;
        // A third are heard again an hour or a few later, some copies cleaner, some worse.
        if (rng.Chance(0.33)) {
            std::string copy = text;
            // Starting at 5 leaves "ZCZC " intact; every other non-space character turns into '*'
            // with a 1% chance.
            for (std::size_t k = 5; k < copy.size(); ++k) {
                if (copy[k] > ' ' && rng.Chance(0.01)) {
                    copy[k] = '*';
                }
            }
            store.submit(Finished(copy, at + rng.Between(1, 8) * kHourMs));
            ++out.submitted;
        }
    }
    store.close();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    MessageCatalog catalog(
        path, {}, [endMs] { return endMs; }, true);
    // rows is what the catalog counts after closing, which need not equal the number submitted.
    out.rows = static_cast<long>(catalog.count({}));
    return out;
}

// A file counts as fresh when its row count lies within 10% of rows (90000 to 110000 for 100000)
// and the row that rows() returns first was received less than six hours before nowMs. A missing
// file, or any SQL error, gives false.
bool IsFreshMessageDatabase(const std::string& path, long rows, std::int64_t nowMs) {
    if (!std::filesystem::exists(path)) {
        return false;
    }
    try {
        MessageCatalog c(
            path, {}, [nowMs] { return nowMs; }, true);
        const auto newest = c.rows({}, {}, 0, 1);
        const long count = static_cast<long>(c.count({}));
        return !newest.empty() && count >= rows * 9 / 10 && count <= rows * 11 / 10 &&
               newest[0].receivedMs > nowMs - 6 * kHourMs;
    } catch (const sql::Error&) {
        return false;
    }
}

// BEL becomes "<7>" and LF is dropped. If the traffic ends early, resize pads the text with NUL
// bytes up to size; otherwise it truncates to size.
std::string NavtexDisplayText(std::size_t size, std::uint64_t seed) {
    sim::NavtexTraffic traffic(seed, 0, 0, 0.01);
    std::string out;
    sim::TrafficPiece piece;
    while (out.size() < size && traffic.Next(piece)) {
        for (char c : piece.bytes) {
            if (c == '\a') {
                out += "<7>";
            } else if (c != '\n') {
                out += c;  // CR LF: the view's single CR
            }
        }
    }
    out.resize(size);
    return out;
}

}  // namespace q7400::bench
