#include "core/messages/MessageRecorder.h"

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
    // Only the 'Z' and 'N' of the text (as much as the message has room for) and the characters right after
    // them step the two entries; then the text joins the message in one copy, up to the character that completed
    // an entry if one did (the rest is looked at again).
    const std::size_t room = kMaxMessageBytes - text_.size();
    if (room == 0) {
        finish(false, EndReason::TooLong, utcMs);
        return;  // the text is looked at again outside the message
    }
    const std::string_view taken = text.substr(0, room);
    const char* const begin = taken.data();
    const char* const end = begin + taken.size();
    const char* nextZ = Find(begin, end, 'Z');  // the next 'Z' at or after p (not looked for again at every 'N')
    for (const char* p = begin; p < end; ++p) {
        if (zczc_ == 0 && nnnn_ == 0) {
            if (nextZ < p) {
                nextZ = Find(p, end, 'Z');
            }
            p = Find(p, nextZ, 'N');
            if (p == end) {
                break;
            }
        }
        const char c = *p;
        if (zczc_ == 0 && c == 'Z') {
            zStartMs_ = utcMs;
        }
        zczc_ = Step(kOpen, zczc_, c);
        nnnn_ = Step(kClose, nnnn_, c);
        if (nnnn_ == 4 || zczc_ == 4) {
            const auto used = static_cast<std::size_t>(p + 1 - begin);
            append(taken.substr(0, used));
            text.remove_prefix(used);
            if (nnnn_ == 4) {
                finish(true, EndReason::Nnnn, utcMs);
                return;
            }
            // The new message's "ZCZC" is not part of the one it ends.
            text_.resize(text_.size() - 4);
            zczc_ = 0;
            finish(false, EndReason::NextZczc, utcMs);
            openMessage(zStartMs_);
            lastTextMs_ = utcMs;
            return;
        }
    }
    append(taken);
    text.remove_prefix(taken.size());
}

void MessageRecorder::append(std::string_view text) {
    const std::size_t from = text_.size();
    text_.append(text);
    // CR, the view's line end, as "\n"; branch-free so that it becomes vector code.
    for (auto it = text_.begin() + static_cast<std::ptrdiff_t>(from); it != text_.end(); ++it) {
        *it = *it == '\r' ? '\n' : *it;
    }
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
    m.text = std::move(text_);
    text_.clear();
    m.receivedMs = receivedMs_;
    m.endedMs = utcMs;
    m.complete = complete;
    m.end = reason;
    m.identity = ParseIdentity(m.text, marks_);
    const ErrorCount errors = CountErrors(m.text, marks_);
    m.errorMarks = errors.marks;
    m.printable = errors.printable;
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

}  // namespace q7400::messages
