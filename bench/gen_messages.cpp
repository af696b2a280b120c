// q7400-gen-messages FILE [ROWS] [SEED]: writes a message database of about ROWS messages (default 100000)
// received over the last 30 days, for the message centre's benchmarks and for trying the tool and the window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/messages/MessageStore.h"
#include "messages/Generate.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: q7400-gen-messages FILE [ROWS] [SEED]\n");
        return 2;
    }
    const long rows = argc > 2 ? std::atol(argv[2]) : 100000;
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 7400;
    if (rows < 1) {
        std::fprintf(stderr, "q7400-gen-messages: ROWS must be a positive number\n");
        return 2;
    }
    const auto g = q7400::bench::GenerateMessageDatabase(argv[1], rows, q7400::messages::SystemNowMs(), seed);
    std::printf("%s: %ld rows from %ld messages, committed in %.1f s (%.0f messages/s)\n", argv[1], g.rows, g.submitted,
                g.seconds, static_cast<double>(g.submitted) / g.seconds);
    return 0;
}
