// q7400-messages: the terminal's message database on the command line. Lists the kept messages (newest first)
// under the same filters as the Messages window, as text, CSV or one JSON object per line, and prints messages
// as received. It reads the database only: the terminal alone writes, repairs and purges it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/messages/Database.h"
#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageStore.h"

namespace {

using namespace q7400::messages;

constexpr const char* kUsage =
    "usage: q7400-messages [--db FILE] list [--since HOURS] [--subject LETTERS] [--station LETTERS]\n"
    "                      [--search WORDS] [--format text|csv|json]\n"
    "       q7400-messages [--db FILE] show ID...\n"
    "       q7400-messages --help | --version\n"
    "Lists the messages the terminal keeps (newest first) or prints them as received.\n"
    "  --db FILE            the database (default: $XDG_DATA_HOME/Tolvane Software/messages.sqlite)\n"
    "  --since HOURS        only messages heard in the last HOURS hours\n"
    "  --subject LETTERS    only these NAVTEX subjects (A, B, D and L are always listed)\n"
    "  --station LETTERS    only these NAVTEX stations (A, B, D and L are always listed)\n"
    "  --search WORDS       only messages holding every word (one character of a word may be an error mark)\n"
    "  --format FORMAT      text (default), csv, or json (one object per line)\n";

// Returns 2, so a caller can tell a wrong command line from a failure to read the database, which
// returns 1.
int Usage(const std::string& error) {
    std::fprintf(stderr, "q7400-messages: %s\n%s", error.c_str(), kUsage);
    return 2;
}

// A row without a subject letter gets a description instead: "WMO bulletin" for a WMO identity,
// otherwise "garbled header" when the header was garbled, otherwise nothing. Only the first
// subject letter is named.
std::string SubjectText(const MessageRow& r) {
    if (r.subject.empty()) {
        return r.kind == IdentityKind::Wmo ? "WMO bulletin" : r.garbledHeader ? "garbled header" : "";
    }
    return std::string(SubjectName(r.subject[0]));
}

// One line per message: id, received (UTC), identity, subject, repeats, error share, N(EW) K(eep) and
// I(ncomplete) flags, and the first line of the text.
std::string TextLine(const MessageRow& r) {
    char head[160];
    // snprintf cuts the line at 160 bytes rather than overrunning the buffer. The subject is
    // padded and cut to 24 characters so the columns align, and the error share is a fraction
    // printed as a percentage, so 0.034 shows as "  3.4%".
    std::snprintf(head, sizeof head, "%6lld  %s  %-24s %-24.24s %3lld  %5.1f%%  %c%c%c  ", static_cast<long long>(r.id),
                  IsoUtc(r.receivedMs).c_str(), r.identity.empty() ? "-" : r.identity.c_str(), SubjectText(r).c_str(),
                  static_cast<long long>(r.repeats), r.errorShare * 100, r.isNew ? 'N' : '-', r.kept ? 'K' : '-',
                  r.complete ? '-' : 'I');
    return head + r.firstLine;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string db = DefaultDatabasePath();
    std::string command;
    std::string format = "text";
    MessageFilter filter;
    std::vector<std::int64_t> ids;
    // Read only once, so the --since cut-off and the catalog's clock (the lambda below) refer to
    // the same instant.
    const std::int64_t now = SystemNowMs();

    // Options are tested before commands, so they may come before or after "list" or "show". Only
    // the first "list" or "show" sets the command; after "show", every other non-option argument
    // is taken as an id.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value by advancing i; it fails when the option
        // is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("q7400-messages %s\n", Q7400_VERSION_TEXT);
            return 0;
        }
        if (a == "--db" || a == "--since" || a == "--subject" || a == "--station" || a == "--search" ||
            a == "--format") {
            if (!value(v)) {
                return Usage(a + " needs a value");
            }
            if (a == "--db") {
                db = v;
            } else if (a == "--since") {
                char* end = nullptr;
                const double hours = std::strtod(v.c_str(), &end);
                // strtod must consume the whole string. NaN, infinity, negative values and more
                // than a million hours are refused, which keeps hours*3600000 (at most 3.6e12)
                // well inside int64.
                if (v.empty() || *end != '\0' || !std::isfinite(hours) || hours < 0 || hours > 1e6) {
                    return Usage("--since takes a number of hours, not \"" + v + "\"");
                }
                // For example, "--since 1.5" gives now - 5400000 ms.
                filter.heardSinceMs = now - static_cast<std::int64_t>(hours * 3600000.0);
            } else if (a == "--subject") {
                filter.subjects = v;
            } else if (a == "--station") {
                filter.stations = v;
            } else if (a == "--search") {
                filter.search = v;
            } else if (v == "text" || v == "csv" || v == "json") {
                format = v;
            } else {
                return Usage("--format takes text, csv or json, not \"" + v + "\"");
            }
        } else if (command.empty() && (a == "list" || a == "show")) {
            command = a;
        } else if (command == "show") {
            char* end = nullptr;
            const long long id = std::strtoll(a.c_str(), &end, 10);
            // The id must be a whole base-10 number above 0, so "0", "-3" and "12x" are refused; a
            // repeated id is printed twice.
            if (a.empty() || *end != '\0' || id <= 0) {
                return Usage("show takes message ids, not \"" + a + "\"");
            }
            ids.push_back(id);
        } else {
            return Usage("unknown argument \"" + a + "\"");
        }
    }
    if (command.empty()) {
        return Usage("say list or show");
    }

    std::error_code ec;
    // The error_code overload does not throw; a path whose existence cannot be checked counts as
    // missing.
    if (!std::filesystem::exists(db, ec)) {
        std::fprintf(stderr, "q7400-messages: no message database at %s\n", db.c_str());
        return 1;
    }
    try {
        MessageCatalog catalog(
            db, CatalogSettings{}, [now] { return now; }, true);
        if (command == "show") {
            int status = 0;
            // A missing id is reported on stderr and the remaining ids are still printed; the
            // status becomes 1 if any id was missing. "show" with no ids prints nothing and
            // returns 0.
            for (std::int64_t id : ids) {
                const auto text = catalog.text(id);
                if (!text) {
                    std::fprintf(stderr, "q7400-messages: no message %lld\n", static_cast<long long>(id));
                    status = 1;
                    continue;
                }
                std::cout << *text << '\n';
            }
            return status;
        }
        // All three formats use the same filter and the default sort.
        if (format == "csv") {
            catalog.exportCsv(filter, MessageSort{}, std::cout);
        } else if (format == "json") {
            catalog.forEachRow(filter, MessageSort{}, [](const MessageRow& r, const std::string& text) {
                std::cout << JsonRecord(r, text) << '\n';
            });
        } else {
            for (const MessageRow& r : catalog.rows(filter, MessageSort{}, 0, static_cast<std::size_t>(-1))) {
                std::cout << TextLine(r) << '\n';
            }
        }
        std::cout.flush();
        // A failed write to standard output turns into status 1.
        return std::cout ? 0 : 1;
    } catch (const q7400::messages::sql::Error& e) {
        std::fprintf(stderr, "q7400-messages: %s\n", e.what());
        return 1;
    }
}
