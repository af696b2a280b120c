/*
 * Fills the decoder's mode, speed, shift and mark tables for a PROM version and lists the modes
 * the user is offered. BuildParameterTables copies the rows of kModes into consecutive slots,
 * which shifts V5's later indices down. OfferedModes reads ModeMax and ModeNames, so the tables
 * must be built first.
 */
#include "core/model/ParameterTables.h"

namespace q7400 {

namespace {

struct ModeRow {
    const char* name;
    bool hasParams;
    bool inV5;
};

// The mode cycle of V7 and V7.5; V5 lacks GDMSS and POL-ARQ, every later mode sitting lower by as many places.
constexpr ModeRow kModes[26] = {
    {"MORSE", false, true},   {"BAUDOT", true, true},   {"ASCII ", true, true},  {"PACKET", true, true},
    {"PACTOR", true, true},   {"SITOR-A", true, true},  {"SITOR-B", true, true}, {"AUTOR", true, true},
    {"FEC-A", true, true},    {"FEC-S", true, true},    {"GDMSS", true, false},  {"ARQ-M2", true, true},
    {"ARQ-M4", true, true},   {"POL-ARQ", true, false}, {"ARQ-E", true, true},   {"ARQ-E3", true, true},
    {"ARQ-S", true, true},    {"SWED", true, true},     {"ARQ6-90", true, true}, {"ASYNC", true, true},
    {"SYNC", true, true},     {"ACARS", false, true},   {"POCSAG", false, true}, {"GOLAY", false, true},
    {"PICCOLO", false, true}, {"FAX", false, true},
};

}  // namespace

void BuildParameterTables(ParameterTables& t, int promVers) {
    int slot = 0;
    for (const ModeRow& row : kModes) {
        // With promVers 0, GDMSS (row 10) and POL-ARQ (row 13) are skipped, so ARQ-M2 lands in
        // slot 10 and ARQ-E in slot 12.
        if (promVers == 0 && !row.inV5) {
            continue;
        }
        t.ModeNames[slot] = row.name;
        t.ModeHasParams[slot] = row.hasParams;
        ++slot;
    }
    // slot counts the rows copied: 26 gives ModeMax 25, and V5's 24 give 23.
    t.ModeMax = slot - 1;
    t.SpeedNames = {"45", "50", "75", "100", "110", "192"};
    t.ShiftNames = {"85", "100", "140", "170", "200", "340", "400", "425", "600", "850", "1200"};
    t.MarkNames = {"1750", "2125"};
}

std::vector<OfferedMode> OfferedModes(const ParameterTables& tables, int promVers) {
    std::vector<OfferedMode> out;
    for (int j = 0; j <= tables.ModeMax; ++j) {
        // Only under V7.5 are indices 22 and 23 left out; the full table puts POCSAG and GOLAY
        // there.
        if (!IsHiddenMode(j, promVers)) {
            out.push_back({tables.ModeNames[static_cast<std::size_t>(j)], j});
        }
    }
    return out;
}

}  // namespace q7400
