/*
 * Keeps view text in a deque of blocks, each a string plus runs that mark where each format key
 * ends. append fills the back block, while keepLastLines and take consume from the front by moving
 * a block's head, and dropFront retires a block once it is used up or surplus. bytes_ and lines_
 * cover the untaken text of all blocks and change with every head move or drop.
 */
#include "core/window/PendingText.h"

#include <algorithm>

namespace q7400 {

namespace {

std::size_t LineEnds(const char* text, std::size_t size) {
    return static_cast<std::size_t>(std::count(text, text + size, '\n'));
}

}  // namespace

PendingText::Block& PendingText::freshBlock(std::size_t capacity) {
    // Spare blocks have standard capacity, so they serve only pieces that fit; a longer piece gets
    // a block reserved to its own size.
    if (!spare_.empty() && capacity <= kBlockBytes) {
        blocks_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    } else {
        blocks_.emplace_back();
        blocks_.back().text.reserve(std::max(capacity, kBlockBytes));
        blocks_.back().runs.reserve(kBlockBytes / 16);  // a run every 16 characters: stamps, keywords, colours
    }
    return blocks_.back();
}

void PendingText::dropFront() {
    Block& b = blocks_.front();
    bytes_ -= b.text.size() - b.head;
    lines_ -= b.lines;
    // At most kSpareBlocks blocks of standard capacity are kept for reuse; an oversized block is
    // freed here.
    if (spare_.size() < kSpareBlocks && b.text.capacity() <= kBlockBytes) {
        b.text.clear();
        b.runs.clear();
        b.lines = b.head = b.headRun = 0;
        spare_.push_back(std::move(b));
    }
    blocks_.pop_front();
}

void PendingText::append(std::string_view text, std::uint32_t key) {
    if (text.empty()) {
        return;
    }
    if (blocks_.empty() ||
        blocks_.back().text.size() + text.size() > std::max(blocks_.back().text.capacity(), kBlockBytes)) {
        freshBlock(text.size());
    }
    Block& b = blocks_.back();
    b.text.append(text);
    // A run stores only its end offset, its start being the previous run's end.
    if (!b.runs.empty() && b.runs.back().key == key) {
        b.runs.back().end = static_cast<std::uint32_t>(b.text.size());
    } else {
        b.runs.push_back(Run{static_cast<std::uint32_t>(b.text.size()), key});
    }
    const std::size_t ends = LineEnds(text.data(), text.size());
    b.lines += ends;
    lines_ += ends;
    bytes_ += text.size();
    // Example: keepLines_ 1000, front block 300 line ends, 1350 in all: the rest holds 1050, so
    // the front goes. The last block always stays.
    while (blocks_.size() > 1 && lines_ - blocks_.front().lines >= keepLines_) {
        dropFront();
    }
}

void PendingText::clear() {
    while (!blocks_.empty()) {
        dropFront();
    }
}

void PendingText::keepLastLines(std::size_t keep) {
    if (lines_ <= keep) {
        return;
    }
    // Example: 10 line ends wait, keep 4, so drop is 6; a front block with 2 goes whole, leaving
    // drop 4, and the cut falls after the fourth '\n' past the next block's head.
    std::size_t drop = lines_ - keep;  // line ends to leave out, with the text before each
    while (blocks_.front().lines < drop) {
        drop -= blocks_.front().lines;
        dropFront();
    }
    // The cut is in the front block: after its drop-th line end not yet taken.
    Block& b = blocks_.front();
    std::size_t at = b.head;
    for (;; ++at) {
        at = b.text.find('\n', at);
        if (--drop == 0) {
            break;
        }
    }
    const std::size_t cut = at + 1;
    const std::size_t ends = lines_ - keep;
    bytes_ -= cut - b.head;
    lines_ -= ends;
    b.lines -= ends;
    b.head = cut;
    // Runs ending at or before the cut hold only left-out text, so headRun moves past them.
    while (b.headRun < b.runs.size() && b.runs[b.headRun].end <= cut) {
        ++b.headRun;
    }
    if (b.head == b.text.size()) {
        dropFront();
    }
}

void PendingText::take(std::size_t budget, const std::function<void(std::string_view, std::uint32_t)>& piece) {
    while (!blocks_.empty() && budget > 0) {
        Block& b = blocks_.front();
        std::size_t end = b.text.size();
        // A partial slice is shortened to end after its last '\n' at or past head, or cut at
        // budget mid-line when none is in reach. Example: head 0, budget 100, last '\n' at 80: end
        // becomes 81.
        const bool whole = end - b.head <= budget;
        if (!whole) {
            end = b.head + budget;
            const std::size_t lineEnd = b.text.rfind('\n', end - 1);
            if (lineEnd != std::string::npos && lineEnd >= b.head) {
                end = lineEnd + 1;
            }
        }
        std::size_t at = b.head;
        while (at < end) {
            const Run& run = b.runs[b.headRun];
            const std::size_t to = std::min<std::size_t>(run.end, end);
            piece(std::string_view(b.text.data() + at, to - at), run.key);
            at = to;
            // A run cut short by end stays current, so the next take resumes inside it.
            if (to == run.end) {
                ++b.headRun;
            }
        }
        const std::size_t ends = LineEnds(b.text.data() + b.head, end - b.head);
        budget -= std::min(budget, end - b.head);
        bytes_ -= end - b.head;
        lines_ -= ends;
        b.lines -= ends;
        b.head = end;
        if (b.head == b.text.size()) {
            dropFront();
        } else {
            break;  // the slice ends in this block
        }
    }
}

}  // namespace q7400
