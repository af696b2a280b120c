/*
 * Cuts a teleprinter text stream into single weather reports and hands each decoded one to the
 * sink. feed gathers characters into lines. processLine splits each line into words and
 * end-of-report tokens and recognises bulletin framing. handle runs a state machine over the
 * tokens: the bulletin mode set by AAXX, BBXX or OOXX; an open report whose groups gather in
 * report_; and, outside a bulletin, a short hunt window searched for the shape of a report start.
 * emitReport decodes the gathered groups, drops anything that is not a report, and rebuilds the
 * received text with its header. flush closes whatever is open and runs at every bulletin
 * boundary.
 */
#include "core/synop/SynopStream.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace q7400::synop {

namespace {

const std::string kEnd = "=";  // stands for an end-of-report sign in the token list
// An end sign glued to a damaged group ("992!;"): it may be one more damaged character (the sign shares
// its code with a figure one bit away).
const std::string kDoubtfulEnd = "=?";

bool isEnd(const std::string& t) {
    return t == kEnd || t == kDoubtfulEnd;
}

// A word with a sign no group or plain word has: a group damaged on the air.
bool isDamaged(const std::string& w) {
    return std::any_of(w.begin(), w.end(),
                       [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '/'; });
}

std::string upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool allUpper(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "SMVX41 EDZW 151800 RRC", "SMEN43 EDZW 15180", "SM 190600": a bulletin's heading line.
bool isHeading(const std::vector<std::string>& t) {
    // There are two shapes. One is four capitals and two figures followed by a four-letter word,
    // as in the first example. The other is a word of two to six letters and figures starting with
    // two capitals, followed by six figures, as in the last.
    if (t.size() < 2) {
        return false;
    }
    const std::string& a = t[0];
    const std::string& b = t[1];
    if (a.size() == 6 && allUpper(a.substr(0, 4)) && allDigits(a.substr(4)) && b.size() == 4 && allUpper(b)) {
        return true;
    }
    return a.size() >= 2 && a.size() <= 6 && allUpper(a.substr(0, 2)) &&
           std::all_of(a.begin(), a.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
           b.size() == 6 && allDigits(b);
}

bool isSectionMarker(const std::string& t) {
    return t == "222" || t == "333" || t == "444" || t == "555";
}

}  // namespace

SynopStream::SynopStream(Sink sink, StreamOptions options)
    : sink_(std::move(sink)), options_(options), decoder_(DecodeOptions{options.repair}) {}

void SynopStream::setOptions(const StreamOptions& options) {
    options_ = options;
    decoder_ = SynopDecoder(DecodeOptions{options.repair});
}

std::size_t SynopStream::pendingSize() const {
    std::size_t n = line_.size();
    for (const auto& t : report_) {
        n += t.size() + 1;
    }
    for (const auto& t : hunt_) {
        n += t.size() + 1;
    }
    return n;
}

void SynopStream::feed(std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            processLine(line_);
            line_.clear();
        } else if (c != '\r') {
            line_.push_back(c);
            // A line that never ends is cut at kMaxLine characters and processed as it stands,
            // which bounds line_; a group spanning the cut is split in two.
            if (line_.size() >= kMaxLine) {
                processLine(line_);
                line_.clear();
            }
        }
    }
}

void SynopStream::forceDecode() {
    if (!line_.empty()) {
        processLine(line_);
        line_.clear();
    }
    flush();
}

void SynopStream::processLine(const std::string& line) {
    std::vector<std::string> toks;
    std::string word;
    // Ends the word being collected; true when it was a damaged group, so that an end sign glued to it is
    // doubtful.
    auto endWord = [&] {
        if (word.empty()) {
            return false;
        }
        std::size_t ends = 0;
        // Trailing ";" count as an end sign. A single one after a damaged group is doubtful; two
        // or more, or one after an undamaged group, make a plain end.
        while (!word.empty() && word.back() == ';') {
            word.pop_back();
            ++ends;
        }
        const bool damaged = isDamaged(word);
        if (!word.empty() && !(word.front() == '<' && word.back() == '>')) {
            toks.push_back(word.substr(0, kMaxToken));
        }
        if (ends) {
            toks.push_back(damaged && ends == 1 ? kDoubtfulEnd : kEnd);
        }
        word.clear();
        // Returns false once end tokens were pushed, so an "=" that follows adds a plain end
        // rather than a doubtful one.
        return damaged && !ends;
    };
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F) {
            endWord();
        } else if (c == '=') {
            // An "=" straight after a damaged group, as in "992!=", gives the doubtful end.
            toks.push_back(endWord() ? kDoubtfulEnd : kEnd);
        } else {
            word.push_back(c);
        }
    }
    endWord();

    std::vector<std::string> words;
    for (const auto& t : toks) {
        if (!isEnd(t)) {
            words.push_back(t);
        }
    }
    if (words.empty()) {
        for (std::size_t i = 0; i < toks.size(); ++i) {
            handle(toks, i);
        }
        return;
    }
    const std::string first = upper(words[0]);
    // Framing is judged on the first word, in any case. A lone all-figure word of up to four
    // characters without an end sign is taken as a channel number. While a report is open it needs
    // three or four figures, so a group such as "12" stays in the report, and 222 to 555 never
    // count.
    if (first == "ZCZC" || first == "NNNN" || isHeading(words) ||
        (words.size() == 1 && toks.size() == 1 && words[0].size() <= 4 && (!open_ || words[0].size() >= 3) &&
         allDigits(words[0]) && !isSectionMarker(words[0]))) {
        // Start or end of a bulletin, its heading, or a channel number: what was pending is complete.
        flush();
        // Mode and end-sign habit reset at each bulletin boundary, so the next bulletin must show
        // its own header or its reports are hunted.
        mode_ = Mode::None;
        expectTime_ = false;
        endsSeen_ = false;
        return;
    }
    for (std::size_t i = 0; i < toks.size(); ++i) {
        handle(toks, i);
    }
}

bool SynopStream::startsNewReport(const std::vector<std::string>& toks, std::size_t i) const {
    std::vector<std::string> ahead;
    for (std::size_t k = i; k < toks.size() && ahead.size() < 4 && !isEnd(toks[k]); ++k) {
        ahead.push_back(toks[k]);
    }
    if (ahead.size() >= 2 && upper(ahead[1]) == "NIL" && ahead[0].size() >= 3) {
        return true;
    }
    const bool ship = looksLikeShipStart(ahead, 0, options_.repair);
    const bool land = looksLikeLandStart(ahead, 0, options_.repair);
    switch (mode_) {
        case Mode::Land:
            return land;
        case Mode::Ship:
        case Mode::Mobile:
            return ship;
        case Mode::None:
            return ship || land;
    }
    return false;
}

void SynopStream::open(ReportKind kind, bool header) {
    open_ = true;
    doubtfulEnd_ = false;
    s0_ = Section0{kind, kind == ReportKind::Land && header ? yyggiw_ : std::string(), header};
    report_.clear();
}

void SynopStream::handle(const std::vector<std::string>& toks, std::size_t i) {
    const std::string& tok = toks[i];
    // The doubtful sign is set aside only for a ship or mobile report of one to three groups whose
    // last is not NIL; anywhere else it closes the report like a plain sign.
    if (tok == kDoubtfulEnd && open_ && s0_.kind != ReportKind::Land && !report_.empty() && report_.size() < 4 &&
        upper(report_.back()) != "NIL") {
        // A ship report cannot end before its position is complete: the sign is taken for one more damaged
        // character, unless a new report starts next.
        doubtfulEnd_ = true;
        return;
    }
    if (isEnd(tok)) {
        endsSeen_ = true;
        if (open_) {
            emitReport();
        }
        hunt_.clear();
        return;
    }
    const std::string u = upper(tok);
    if (u == "AAXX" || u == "BBXX" || u == "OOXX") {
        flush();
        mode_ = u == "AAXX" ? Mode::Land : u == "BBXX" ? Mode::Ship : Mode::Mobile;
        expectTime_ = mode_ == Mode::Land;
        yyggiw_.clear();
        return;
    }
    if (expectTime_) {
        expectTime_ = false;
        // Only a token of 4 or 5 characters is taken as YYGGiw; any other goes on below as an
        // ordinary token.
        if (tok.size() >= 4 && tok.size() <= 5) {
            yyggiw_ = tok;
            return;
        }
    }
    if (open_) {
        const bool lineStart = i == 0;
        const bool afterDoubtfulEnd = std::exchange(doubtfulEnd_, false);
        // After a set-aside doubtful sign, the token joins the report unless a report start
        // follows. Otherwise, while the bulletin has used no end signs, a line that opens with a
        // report shape after at least three groups closes the report, and the token starts the
        // next one.
        if (afterDoubtfulEnd ? !startsNewReport(toks, i)
                             // Where the bulletin closes its reports with end signs, a report runs to its end sign.
                             : endsSeen_ || !(lineStart && report_.size() >= 3 && startsNewReport(toks, i))) {
            report_.push_back(tok);
            // This cap ends a report whose end sign was missed; tokens after it start afresh.
            if (report_.size() >= kMaxReportGroups) {
                emitReport();
            }
            return;
        }
        emitReport();
    }
    switch (mode_) {
        case Mode::Land:
            // In a land bulletin only a five-character station number opens a report; other tokens
            // between reports are dropped.
            if (tok.size() == 5) {
                open(ReportKind::Land, true);
                report_.push_back(tok);
            }
            return;
        case Mode::Ship:
        case Mode::Mobile:
            if (tok.size() >= 3 && tok.size() <= 9) {
                open(mode_ == Mode::Ship ? ReportKind::Ship : ReportKind::Mobile, true);
                report_.push_back(tok);
            }
            return;
        case Mode::None:
            break;
    }
    if (options_.startOnHeader) {
        return;
    }
    hunt_.push_back(tok);
    // The ship shape is tried first, so a window that fits both shapes becomes a ship report; the
    // window's tokens become the report's first groups.
    if (looksLikeShipStart(hunt_, 0, options_.repair)) {
        open(ReportKind::Ship, false);
        report_ = std::move(hunt_);
        hunt_.clear();
        return;
    }
    if (looksLikeLandStart(hunt_, 0, options_.repair)) {
        open(ReportKind::Land, false);
        report_ = std::move(hunt_);
        hunt_.clear();
        return;
    }
    // Between calls the window keeps the last three tokens, so each test sees at most four.
    if (hunt_.size() >= 4) {
        hunt_.erase(hunt_.begin());
    }
}

void SynopStream::emitReport() {
    open_ = false;
    std::vector<std::string> toks = std::move(report_);
    report_.clear();
    Report r = decoder_.decode(s0_, toks);
    if (!SynopDecoder::isReport(r, s0_)) {
        return;
    }
    std::string text;
    // The received text is rebuilt with the header as it came over the air, e.g. "AAXX 15181 03005
    // ...", and replaces the decoder's own received text.
    if (s0_.headerSeen) {
        text = kindName(s0_.kind);
        if (s0_.kind == ReportKind::Land && !s0_.yyggiw.empty()) {
            text += " " + s0_.yyggiw;
        }
    }
    for (const auto& t : toks) {
        if (!text.empty()) {
            text += ' ';
        }
        text += t;
    }
    r.received = std::move(text);
    sink_(std::move(r));
}

void SynopStream::flush() {
    if (open_) {
        emitReport();
    }
    hunt_.clear();
}

}  // namespace q7400::synop
