// Reads one SYNOP / SHIP / mobile report from its groups, repairing radio damage where it is safe.
// Plain C++ (no Qt): the stream finder hands it the groups of one report and the section-0 context.
#pragma once

#include <string>
#include <vector>

#include "core/synop/SynopReport.h"

namespace q7400::synop {

struct DecodeOptions {
    bool repair = true;  // false: strict, every group is read as received or kept raw
};

// What the stream knows before the report's own groups: the kind, and for land reports the YYGGiw group
// of the "AAXX YYGGiw" line (empty when that line was missed).
struct Section0 {
    ReportKind kind = ReportKind::Land;
    std::string yyggiw;
    bool headerSeen = false;  // "AAXX" / "BBXX" / "OOXX" was received for this report
};

class SynopDecoder {
public:
    explicit SynopDecoder(DecodeOptions options = {}) : options_(options) {}

    // Decodes the report made of `tokens` (the groups after section 0's header, as received).
    Report decode(const Section0& s0, const std::vector<std::string>& tokens) const;

    // True when what decode() returned is a weather report, not text that merely looked like one.
    static bool isReport(const Report& report, const Section0& s0);

    const DecodeOptions& options() const { return options_; }

private:
    DecodeOptions options_;
};

// Shapes used to find reports whose header was missed. Each looks at the first tokens given.
bool looksLikeShipStart(const std::vector<std::string>& tokens, std::size_t first, bool repair);
bool looksLikeLandStart(const std::vector<std::string>& tokens, std::size_t first, bool repair);

// Teleprinter code helpers: the readings of one received character as a figure or "/".
// A figure or "/" reads as itself; a letter as the figure sharing its code (lost figure shift); a
// punctuation sign as the figures one bit away from it.
std::string figureReadings(char c);

}  // namespace q7400::synop
