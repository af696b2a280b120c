// Finds SYNOP / SHIP reports in live teleprinter text that arrives in chunks of any size, and hands each
// decoded report to a sink. Plain C++ (no Qt); pending text is bounded whatever arrives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/synop/SynopDecoder.h"

namespace q7400::synop {

struct StreamOptions {
    bool repair = true;
    // true: reports are looked for only after "AAXX" / "BBXX" / "OOXX"; false: also reports whose header
    // was missed, recognised by the shape of their first groups.
    bool startOnHeader = false;
};

class SynopStream {
public:
    using Sink = std::function<void(Report&&)>;

    static constexpr std::size_t kMaxLine = 4096;         // a longer line is cut and read in parts
    static constexpr std::size_t kMaxReportGroups = 400;  // a longer report is closed and decoded
    static constexpr std::size_t kMaxToken = 32;          // longer words are cut

    explicit SynopStream(Sink sink, StreamOptions options = {});

    void feed(std::string_view text);
    // Decodes what is pending now (the report in progress, even without its end sign).
    void forceDecode();

    void setOptions(const StreamOptions& options);
    const StreamOptions& options() const { return options_; }
    // Bytes and groups held while waiting for more text (for the memory bound).
    std::size_t pendingSize() const;

private:
    enum class Mode { None, Land, Ship, Mobile };

    void processLine(const std::string& line);
    void handle(const std::vector<std::string>& toks, std::size_t i);
    bool startsNewReport(const std::vector<std::string>& toks, std::size_t i) const;
    void open(ReportKind kind, bool header);
    void emitReport();
    void flush();

    Sink sink_;
    StreamOptions options_;
    SynopDecoder decoder_;
    std::string line_;
    Mode mode_ = Mode::None;
    std::string yyggiw_;
    bool expectTime_ = false;
    bool endsSeen_ = false;  // this bulletin ends its reports with "=" or ";"
    bool open_ = false;
    bool doubtfulEnd_ = false;  // a doubtful end sign came in section 0 of the open ship report
    Section0 s0_;
    std::vector<std::string> report_;
    std::vector<std::string> hunt_;
};

}  // namespace q7400::synop
