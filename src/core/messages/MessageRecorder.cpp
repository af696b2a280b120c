#include "core/messages/MessageRecorder.h"

#include <string.h>
#include <algorithm>

#include <cstring>
#include <utility>

namespace q7400::messages {

namespace {

constexpr char kOpen[] = "ZCZC";
constexpr char kClose[] = "NNNN";

// One step of a marker entry over c: the next position, 4 when the entry completes. A character that breaks a
// match sends the entry back to its start and is not tried as a first character.
inline int Step(const char* pattern, int pos, char c) {
    return c == pattern[pos] ? pos + 1 : 0;
}

// The first c in [from, end), or end.
inline const char* Find(const char* from, const char* end, char c) {
    const void* p = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return p != nullptr ? static_cast<const char*>(p) : end;
}

}  // namespace

void AnalyseMessage(FinishedMessage& m, std::string_view marks) {
    // CR, the view's line end, as "\n"; branch-free so that it becomes vector code.
    for (char& c : m.text) {
        c = c == '\r' ? '\n' : c;
    }
    m.identity = ParseIdentity(m.text, marks);
    const ErrorCount errors = CountErrors(m.text, marks);
    m.errorMarks = errors.marks;
    m.printable = errors.printable;
}

MessageRecorder::MessageRecorder(Sink sink, std::string marks) : sink_(std::move(sink)), marks_(std::move(marks)) {}

void MessageRecorder::feed(std::string_view text, std::int64_t utcMs) {
    if (text.empty()) {
        return;
    }
    if (open_ && utcMs - lastTextMs_ >= kSilenceMs) {
        finish(false, EndReason::Silence, lastTextMs_);
    }
    if (open_) {
        lastTextMs_ = utcMs;
    }
    while (!text.empty()) {
        if (open_) {
            scanInside(text, utcMs);
        } else {
            scanOutside(text, utcMs);
        }
    }
}

void MessageRecorder::scanOutside(std::string_view& text, std::int64_t utcMs) {
    while (!text.empty()) {
        if (zczc_ == 0) {
            const void* z = std::memchr(text.data(), 'Z', text.size());
            if (z == nullptr) {
                text = {};
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(static_cast<const char*>(z) - text.data()));
            zStartMs_ = utcMs;
        }
        const char c = text.front();
        text.remove_prefix(1);
        zczc_ = Step(kOpen, zczc_, c);
        if (zczc_ == 4) {
            zczc_ = 0;
            openMessage(zStartMs_);
            lastTextMs_ = utcMs;
            return;
        }
    }
}

void MessageRecorder::scanInside(std::string_view& text, std::int64_t utcMs) {
    const std::size_t room = kMaxMessageBytes - text_.size();
    if (room == 0) {
        finish(false, EndReason::TooLong, utcMs);
        return;  // the text is looked at again outside the message
    }
    const std::string_view taken = text.substr(0, room);
    const char* const begin = taken.data();
    const char* const end = begin + taken.size();
    bool found = false;      // an entry completed in the text
    const char* done = end;  // just past the character that completed it
    bool closes = false;     // the entry that completed is NNNN
    const char* p = begin;
    // Partial matches carried over from the text before are followed a character at a time until they end.
    while (p < end && (zczc_ != 0 || nnnn_ != 0)) {
        const char c = *p++;
        if (zczc_ == 0 && c == 'Z') {
            zStartMs_ = utcMs;
        }
        zczc_ = Step(kOpen, zczc_, c);
        nnnn_ = Step(kClose, nnnn_, c);
        if (nnnn_ == 4 || zczc_ == 4) {
            found = true;
            done = p;
            closes = nnnn_ == 4;
            break;
        }
    }
    if (!found && p < end) {
        // From a state of no partial match: NNNN completes at the first "NNNN" of the text, since a character
        // that breaks a run of N cannot begin one. ZCZC is stepped from each 'Z' before that; a character that
        // breaks it is not tried as a first one, so the next 'Z' is looked for after it.
        const auto* n = static_cast<const char*>(::memmem(p, static_cast<std::size_t>(end - p), kClose, 4));
        const char* const limit = n != nullptr ? n : end;
        for (const char* z = Find(p, limit, 'Z'); z < limit; z = Find(z, limit, 'Z')) {
            int state = 0;
            const char* q = z;
            while (q < end && state < 4 && *q == kOpen[state]) {
                ++state;
                ++q;
            }
            if (state == 4) {
                zStartMs_ = utcMs;
                found = true;
                done = q;
                break;
            }
            if (q == end) {
                zStartMs_ = utcMs;
                zczc_ = state;  // a partial match that the next text may complete
                break;
            }
            z = q < limit ? q + 1 : limit;  // the character that broke it is not a first one
        }
        if (!found && n != nullptr) {
            found = true;
            done = n + 4;
            closes = true;
            zczc_ = 0;
        } else if (!found && zczc_ == 0) {
            // The run of N the text ends with, which the next text may complete.
            const char* r = end;
            while (r > p && nnnn_ < 3 && *(r - 1) == 'N') {
                --r;
                ++nnnn_;
            }
        }
    }
    if (!found) {
        append(taken);
        text.remove_prefix(taken.size());
        return;
    }
    const auto used = static_cast<std::size_t>(done - begin);
    append(taken.substr(0, used));
    text.remove_prefix(used);
    if (closes) {
        finish(true, EndReason::Nnnn, utcMs);
        return;
    }
    // The new message's "ZCZC" is not part of the one it ends.
    text_.resize(text_.size() - 4);
    zczc_ = 0;
    finish(false, EndReason::NextZczc, utcMs);
    openMessage(zStartMs_);
    lastTextMs_ = utcMs;
}

void MessageRecorder::openMessage(std::int64_t utcMs) {
    open_ = true;
    text_.assign(kOpen);
    receivedMs_ = utcMs;
    nnnn_ = 0;
}

void MessageRecorder::finish(bool complete, EndReason reason, std::int64_t utcMs) {
    if (!open_) {
        return;
    }
    open_ = false;
    nnnn_ = 0;
    FinishedMessage m;
    // A copy of its own size; the buffer keeps its room for the next message, so a message's text grows into
    // room already made rather than reallocating as it comes.
    m.text.assign(text_);
    text_.clear();
    m.receivedMs = receivedMs_;
    m.endedMs = utcMs;
    m.complete = complete;
    m.end = reason;
    AnalyseMessage(m, marks_);
    if (sink_) {
        sink_(std::move(m));
    }
}

void MessageRecorder::modeChanged(std::int64_t utcMs) {
    finish(false, EndReason::ModeChange, utcMs);
    zczc_ = 0;
}

void MessageRecorder::tick(std::int64_t utcMs) {
    if (open_ && utcMs - lastTextMs_ >= kSilenceMs) {
        finish(false, EndReason::Silence, lastTextMs_);
    }
}

void MessageRecorder::flush(std::int64_t utcMs) {
    finish(false, EndReason::Shutdown, utcMs);
}

void MessageRecorder::textLost(std::int64_t utcMs) {
    finish(false, EndReason::TextLost, utcMs);
    zczc_ = 0;
}

}  // namespace q7400::messages
