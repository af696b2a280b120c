// Finds the ZCZC...NNNN messages in the terminal's display text and hands each finished one to a sink.
//
// The text is fed as the receive pipeline produces it for the view: control characters already written as
// "<n>", line ends as single CR characters. "ZCZC" and "NNNN" are matched as the marker scan matches them
// with "ZCZC can be anywhere", whatever the separator options say: case-sensitive, anywhere in a line, and an
// entry that fails on a character goes back to its start without trying that character as a first one
// ("ZZCZC" holds no ZCZC, "ZCZCZC" completes at its fourth character). A message that never sees NNNN ends,
// incomplete, at the next ZCZC, after two minutes without text, at a mode change, at shut-down, where text was
// lost or when it reaches kMaxMessageBytes. NNNN with no message open is ignored.
//
// Memory is bounded: one message of at most kMaxMessageBytes and a few counters. Outside a message the text
// is only searched for 'Z' (memchr); inside one it is copied and searched for 'Z' and 'N'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/messages/Identity.h"

namespace q7400::messages {

inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
inline constexpr std::int64_t kSilenceMs = 2 * 60 * 1000;

enum class EndReason {
    Nnnn,        // complete
    NextZczc,    // another message began
    Silence,     // two minutes without text
    ModeChange,  // the decoder's mode changed
    TooLong,     // kMaxMessageBytes reached
    Shutdown,    // flush()
    TextLost,    // text was let go before it reached the recorder
};

struct FinishedMessage {
    std::string text;             // from "ZCZC" to "NNNN" inclusive (or where it ended), "\n" line ends
    std::int64_t receivedMs = 0;  // UTC ms of the chunk that brought the first character of "ZCZC"
    std::int64_t endedMs = 0;     // UTC ms of the last text or of the event that ended it
    bool complete = false;        // ended by NNNN
    EndReason end = EndReason::Nnnn;
    Identity identity;
    std::size_t errorMarks = 0;
    std::size_t printable = 0;
    double ErrorShare() const { return ErrorCount{errorMarks, printable}.Share(); }
};

// Fills in what the text says: CR line ends as "\n", the identity and the error counts.
void AnalyseMessage(FinishedMessage& message, std::string_view marks);

class MessageRecorder {
public:
    using Sink = std::function<void(FinishedMessage&&)>;

    // The messages handed to the sink are analysed (AnalyseMessage) with the marks.
    explicit MessageRecorder(Sink sink, std::string marks = std::string(kDefaultErrorMarks));

    // Display text received at utcMs.
    void feed(std::string_view text, std::int64_t utcMs);
    // The decoder's mode changed: an open message ends incomplete.
    void modeChanged(std::int64_t utcMs);
    // About once a second: an open message with no text for kSilenceMs ends incomplete.
    void tick(std::int64_t utcMs);
    // At shut-down: an open message ends incomplete.
    void flush(std::int64_t utcMs);
    // Text was let go here: an open message ends incomplete, and a ZCZC begun before it is forgotten.
    void textLost(std::int64_t utcMs);

    // The error marks for the messages that end from now on.
    void setMarks(std::string marks) { marks_ = std::move(marks); }
    bool inMessage() const { return open_; }

private:
    void finish(bool complete, EndReason reason, std::int64_t utcMs);
    void openMessage(std::int64_t utcMs);
    void append(std::string_view text) { text_.append(text); }
    void scanOutside(std::string_view& text, std::int64_t utcMs);
    void scanInside(std::string_view& text, std::int64_t utcMs);

    Sink sink_;
    std::string marks_;
    bool open_ = false;
    std::string text_;             // the open message
    std::int64_t receivedMs_ = 0;  // of the open message
    std::int64_t lastTextMs_ = 0;  // last text of the open message
    int zczc_ = 0;                 // characters of "ZCZC" matched so far
    int nnnn_ = 0;                 // characters of "NNNN" matched so far (inside a message)
    std::int64_t zStartMs_ = 0;    // time of the chunk with the first matched 'Z'
};

}  // namespace q7400::messages
