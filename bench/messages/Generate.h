// A message database of a given size for the message centre's benchmarks: NAVTEX messages and WMO bulletins
// over the 30 days before a given time, written through MessageStore as the terminal writes them.
#pragma once

#include <cstdint>
#include <string>

namespace q7400::bench {

struct GeneratedMessages {
    long submitted = 0;  // messages handed to the store (repeats included)
    long rows = 0;       // rows in the database
    double seconds = 0;  // the store's time to commit them all
};

// Writes about `rows` rows (an identity that happens to come again within 72 h is a repeat) into a new database
// at path, received over the 30 days up to endMs, the same for the same seed.
GeneratedMessages GenerateMessageDatabase(const std::string& path, long rows, std::int64_t endMs, std::uint64_t seed);

// Whether path holds a database of about `rows` rows (within a tenth) whose newest message is less than six hours
// old at nowMs, so that the age filters find what they found when it was generated.
bool IsFreshMessageDatabase(const std::string& path, long rows, std::int64_t nowMs);

// The display text of NAVTEX traffic (CR line ends, BEL shown as "<7>") of about size bytes, for the
// recorder's benchmark.
std::string NavtexDisplayText(std::size_t size, std::uint64_t seed);

}  // namespace q7400::bench
