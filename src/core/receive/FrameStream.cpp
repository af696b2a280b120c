#include "core/receive/FrameStream.h"

#include <algorithm>

namespace q7400 {

namespace {

constexpr char kSoh = '\x01';

}  // namespace

void FrameStream::Feed(std::string_view raw) {
    if (collecting_) {
        if (collection_.empty()) {
            searchedTo_ = 0;
            if (!raw.empty()) {
                startMs_ = clock_.monotonicMs();
            }
        }
        collection_ += raw;
        settle();
        return;
    }
    // The text before an SOH is received text like any other; the frame from the SOH on is collected.
    const std::size_t p = raw.find(kSoh);
    if (p == std::string_view::npos) {
        sink_.text(raw);
        return;
    }
    startCollection(raw.substr(p));
    sink_.text(raw.substr(0, p));
}

void FrameStream::ExpectAnswer() {
    ++answersAwaited_;
    collecting_ = true;
}

void FrameStream::Abandon() {
    collecting_ = false;
    answersAwaited_ = 0;
    if (!collection_.empty()) {
        std::string collected = std::move(collection_);
        collection_.clear();
        sink_.text(collected);
    }
}

void FrameStream::Tick() {
    if (collecting_ && !collection_.empty() && clock_.monotonicMs() - startMs_ >= kFrameTimeoutMs) {
        settle();
    }
}

void FrameStream::startCollection(std::string_view fromSoh) {
    sink_.automaticFrameStarts();
    collection_.assign(fromSoh);
    startMs_ = clock_.monotonicMs();
    searchedTo_ = 0;
    collecting_ = true;
}

void FrameStream::settle() {
    while (collecting_ && !collection_.empty()) {
        // A frame is awaited for a while after its collection began; then what is held is settled with what
        // has arrived (a found answer is decoded, else the text is released), so a lost answer does not keep
        // text from the view for long, while an answer behind a backlog of text is still found.
        const bool overdue =
            clock_.monotonicMs() - startMs_ >= kFrameTimeoutMs || collection_.size() > kMaxFrameCollection;
        const FrameLocation loc = FindStatusFrame(collection_, options_.PromVers, overdue, searchedTo_);
        // A "PRN=" that starts in the last three characters may still be completing.
        searchedTo_ = loc.prnIndex != std::string_view::npos
                          ? loc.prnIndex
                          : collection_.size() - std::min<std::size_t>(collection_.size(), 3);
        if (loc.r < 0) {
            if (!overdue) {
                return;
            }
            // No frame in time: the collection is released as received text, and no answer is awaited any
            // more. A later SOH in it starts a new collection; the text before it is released.
            answersAwaited_ = 0;
            std::string collected = std::move(collection_);
            collection_.clear();
            const std::size_t next = collected.find(kSoh, 1);
            if (next != std::string::npos) {
                startCollection(std::string_view(collected).substr(next));
                collected.resize(next);
            } else {
                collecting_ = false;
            }
            sink_.text(collected);
            return;
        }
        std::string collected = std::move(collection_);
        collection_.clear();
        const auto size = static_cast<std::ptrdiff_t>(collected.size());
        const std::ptrdiff_t headLen = loc.r - loc.prefixLength;
        const std::ptrdiff_t tailLen = size - loc.r - loc.trailerLength - kFrameBodyLength;
        std::string head = headLen > 0 ? collected.substr(0, static_cast<std::size_t>(headLen)) : std::string();
        std::string tail = tailLen > 0 ? collected.substr(static_cast<std::size_t>(size - tailLen)) : std::string();
        answersAwaited_ = answersAwaited_ > 0 ? answersAwaited_ - 1 : 0;
        const bool another = answersAwaited_ > 0;
        collecting_ = another;
        sink_.frame(collected, loc);
        if (another) {
            // Another request was sent before this answer came: the text after this frame is collected for the
            // next answer, which is looked for at once (it may have come whole).
            sink_.text(head);
            collection_ = std::move(tail);
            startMs_ = clock_.monotonicMs();
            searchedTo_ = 0;
            continue;
        }
        // The text around the frame reads as it would had the frame not been there: head and tail are one text.
        // An SOH in it starts the next collection.
        head += tail;
        const std::size_t p = head.find(kSoh);
        if (p != std::string::npos) {
            startCollection(std::string_view(head).substr(p));
            head.resize(p);
        }
        sink_.text(head);
        return;
    }
}

}  // namespace q7400
