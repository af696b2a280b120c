// The benchmarks' own receive workload: decoded teleprinter text as the decoder sends it, generated from a seed
// so the same seed gives the same bytes on every machine. It holds ZCZC...NNNN messages (weather forecasts with
// keywords, SYNOP bulletins with their figure groups, navigational warnings with positions), calling and test
// lines with the CQ, VVV and ZZZZ markers between them, bells and a few other control bytes, and the decoder's
// own status frames (SOH form) whenever it changes mode or reports its state. Lines end with CR LF; the last
// line is "QQQQ WORKLOAD-END <size> QQQQ", which marks the end of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace q7400::bench {

struct WorkloadCounts {
    long messages = 0;  // complete ZCZC...NNNN messages
    long frames = 0;    // status frames
    long synop = 0;     // SYNOP bulletins among the messages
};

// Exactly size bytes (size of at least 64). counts, when given, receives what was generated.
std::string GenerateWorkload(std::size_t size, std::uint64_t seed, WorkloadCounts* counts = nullptr);

inline constexpr std::size_t kDefaultWorkloadSize = 2 * 1024 * 1024;
inline constexpr std::uint64_t kDefaultWorkloadSeed = 7400;

}  // namespace q7400::bench
