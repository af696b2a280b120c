// Writes the benchmarks' receive workload (bench/workload/Workload.h) to a file.
// usage: q7400-gen-workload OUTPUT [--size BYTES] [--seed N]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "workload/Workload.h"

int main(int argc, char** argv) {
    // The output path must come first and must not start with '-'.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s OUTPUT [--size BYTES] [--seed N]\n", argv[0]);
        return 2;
    }
    std::size_t size = q7400::bench::kDefaultWorkloadSize;
    std::uint64_t seed = q7400::bench::kDefaultWorkloadSeed;
    // Options are read in pairs, so a trailing option without a value is ignored. A value strtoull
    // cannot read becomes 0, so "--size x" asks for a workload of 0 bytes.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const unsigned long long value = std::strtoull(argv[i + 1], nullptr, 10);
        if (option == "--size") {
            size = static_cast<std::size_t>(value);
        } else if (option == "--seed") {
            seed = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // Any exception from generation or writing is reported on stderr and gives exit status 1.
    try {
        q7400::bench::WorkloadCounts counts;
        const std::string data = q7400::bench::GenerateWorkload(size, seed, &counts);
        std::ofstream out(argv[1], std::ios::binary);
        out << data;
        // A file that could not be opened or written leaves the stream failed, and that failure
        // shows here.
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("%s: %zu bytes, seed %llu, %ld messages (%ld SYNOP bulletins), %ld status frames\n", argv[1],
                    data.size(), static_cast<unsigned long long>(seed), counts.messages, counts.synop, counts.frames);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
