// Text given to the terminal view and not yet written into it: runs of text, each with the format it is shown in,
// in the order they came, with their line ends counted. The view takes it a slice at a time.
//
// A flood (a replay, a pseudo-terminal) gives megabytes between two writes of the view; the view keeps only its
// newest lines. So the text is held in blocks of a fixed size that are used again once taken or left out, never
// in one buffer that grows and is copied; and a block is left out as soon as what follows it holds the lines the
// view keeps (the view would let them go at once). What the flood costs in memory stays about the view's own limit,
// touched once. Plain C++, tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace q7400 {

class PendingText {
public:
    // Bytes a block holds (a piece longer than that has a block of its own), and blocks kept for use again.
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    static constexpr std::size_t kSpareBlocks = 8;

    // keepLines: the lines the view holds at most. A block is left out once the blocks after it hold that many line
    // ends: written, all of it would go again at the view's next trim.
    explicit PendingText(std::size_t keepLines) : keepLines_(keepLines) {}

    void setKeepLines(std::size_t lines) { keepLines_ = lines; }
    // Text in the format key; it joins the run before it when that has the same key.
    void append(std::string_view text, std::uint32_t key);
    void clear();

    bool empty() const { return bytes_ == 0; }
    std::size_t bytes() const { return bytes_; }
    // Line ends waiting.
    std::size_t lines() const { return lines_; }

    // Leaves out the text before the line end that leaves `keep` line ends waiting (nothing when fewer wait).
    void keepLastLines(std::size_t keep);
    // Takes about budget bytes from the front, ending after a line end where the slice has one, and hands them on
    // run by run (text, key); all of it when budget covers it.
    void take(std::size_t budget, const std::function<void(std::string_view, std::uint32_t)>& piece);

private:
    struct Run {
        std::uint32_t end;  // in the block's text
        std::uint32_t key;
    };
    struct Block {
        std::string text;
        std::vector<Run> runs;
        std::size_t lines = 0;
        std::size_t head = 0;     // bytes already taken
        std::size_t headRun = 0;  // the run holding the first byte not taken
    };
    Block& freshBlock(std::size_t capacity);
    void dropFront();

    std::size_t keepLines_;
    std::deque<Block> blocks_;
    std::vector<Block> spare_;
    std::size_t bytes_ = 0;
    std::size_t lines_ = 0;
};

}  // namespace q7400
