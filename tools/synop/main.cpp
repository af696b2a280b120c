// q7400-synop [--csv] [--strict] [--header-only] [FILE...]: finds and decodes SYNOP / SHIP reports in
// teleprinter text (standard input when no file) and prints one JSON object per report, in order found.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/synop/SynopFormat.h"
#include "core/synop/SynopStream.h"

namespace {

void usage() {
    std::fputs(
        "usage: q7400-synop [--csv] [--strict] [--header-only] [FILE...]\n"
        "  Decodes SYNOP (AAXX), SHIP (BBXX) and OOXX reports found in the files (standard input when none)\n"
        "  and prints one JSON object per report and line, in the order found.\n"
        "  --csv          print the CSV export instead\n"
        "  --strict       read groups only as received (no repair of radio damage)\n"
        "  --header-only  find reports only after AAXX / BBXX / OOXX\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace q7400::synop;
    // Options may appear anywhere among the file names, and all of them apply before any input is
    // read.
    bool csv = false;
    StreamOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--csv") {
            csv = true;
        } else if (a == "--strict") {
            options.repair = false;
        } else if (a == "--header-only") {
            options.startOnHeader = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "q7400-synop: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else {
            files.push_back(a);
        }
    }
    // The CSV header is printed once, even when no report is found.
    if (csv) {
        std::cout << csvHeader() << '\n';
    }
    // The callback prints each report as soon as the stream completes it, so output order follows
    // input order.
    SynopStream stream([csv](Report&& r) { std::cout << (csv ? toCsvRow(r) : toJson(r)) << '\n'; }, options);
    int status = 0;
    auto run = [&stream](std::istream& in) {
        char buf[65536];
        // read fails on the last short chunk, but gcount still holds its length, so that tail is
        // fed too. The loop ends when nothing is read.
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            stream.feed(std::string_view(buf, static_cast<std::size_t>(in.gcount())));
        }
        // A file ends what it holds: its last report is complete even without an end sign.
        stream.forceDecode();
    };
    // With no files, standard input is read once. A "-" among the files reads it at that point.
    if (files.empty()) {
        run(std::cin);
    }
    for (const auto& name : files) {
        if (name == "-") {
            run(std::cin);
            continue;
        }
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "q7400-synop: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
            // An unreadable file sets exit status 1, but the remaining files are still decoded.
            status = 1;
            continue;
        }
        run(in);
    }
    std::cout.flush();
    return status;
}
