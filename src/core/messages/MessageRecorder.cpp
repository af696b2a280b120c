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

// Where the first of a or b is in text (text.size() when neither is).
inline std::size_t FindEither(std::string_view text, char a, char b) {
    const void* pa = std::memchr(text.data(), a, text.size());
    const std::size_t ia = pa ? static_cast<std::size_t>(static_cast<const char*>(pa) - text.data()) : text.size();
    const void* pb = std::memchr(text.data(), b, ia);
    return pb ? static_cast<std::size_t>(static_cast<const char*>(pb) - text.data()) : ia;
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
    while (!text.empty()) {
        if (zczc_ == 0 && nnnn_ == 0) {
            // Nothing part-way: the text up to the next 'Z' or 'N' only joins the message.
            const std::size_t plain = FindEither(text, 'Z', 'N');
            if (plain > 0) {
                const std::size_t take = std::min(plain, kMaxMessageBytes - text_.size());
                if (take == 0) {
                    finish(false, EndReason::TooLong, utcMs);
                    return;
                }
                append(text.substr(0, take));
                text.remove_prefix(take);
                continue;
            }
        }
        if (text_.size() >= kMaxMessageBytes) {
            finish(false, EndReason::TooLong, utcMs);
            return;  // the character is looked at again outside the message
        }
        const char c = text.front();
        text.remove_prefix(1);
        append(std::string_view(&c, 1));
        if (zczc_ == 0 && c == 'Z') {
            zStartMs_ = utcMs;
        }
        zczc_ = Step(kOpen, zczc_, c);
        nnnn_ = Step(kClose, nnnn_, c);
        if (nnnn_ == 4) {
            finish(true, EndReason::Nnnn, utcMs);
            return;
        }
        if (zczc_ == 4) {
            // The new message's "ZCZC" is not part of the one it ends.
            text_.resize(text_.size() - 4);
            zczc_ = 0;
            finish(false, EndReason::NextZczc, utcMs);
            openMessage(zStartMs_);
            lastTextMs_ = utcMs;
        }
    }
}

void MessageRecorder::append(std::string_view text) {
    const std::size_t from = text_.size();
    text_.append(text);
    std::replace(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.end(), '\r', '\n');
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
