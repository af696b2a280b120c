// The text waiting for the view: whatever the slices it is taken in, it comes out as it went in, each byte in its
// format; the oldest lines are left out only when those after them fill the view; the count of bytes and line
// ends follows every step.
#include "core/window/PendingText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace q7400 {
namespace {

// Text with its format marked at every change: "{k}text".
struct Styled {
    std::string text;
    std::uint32_t key = ~0u;
    void add(std::string_view piece, std::uint32_t k) {
        if (piece.empty()) {
            return;
        }
        if (k != key) {
            text += "{" + std::to_string(k) + "}";
            key = k;
        }
        text.append(piece);
    }
};

// Pieces as the renderer gives them: a line start, a time stamp, text, now and then a keyword; lines of 40 to 90
// characters, the keys 0 to 3, from a fixed seed.
struct Feed {
    struct Piece {
        std::string text;
        std::uint32_t key;
    };
    std::vector<Piece> pieces;
    std::size_t lines = 0;
    explicit Feed(int count, std::uint32_t seed = 7400) {
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t length = 40 + (seed >> 16) % 51;
            pieces.push_back({"\n", 0});
            pieces.push_back({"12:00:0" + std::to_string(i % 10) + " ", 1});
            std::string text = "L" + std::to_string(i) + " ";
            text.resize(length, static_cast<char>('A' + i % 26));
            if (i % 3 == 0) {
                pieces.push_back({text.substr(0, 10), 0});
                pieces.push_back({"GALE", 2});
                pieces.push_back({text.substr(10), 0});
            } else {
                pieces.push_back({text, i % 7 == 0 ? 3u : 0u});
            }
            ++lines;
        }
    }
    Styled styled() const {
        Styled s;
        for (const Piece& p : pieces) {
            s.add(p.text, p.key);
        }
        return s;
    }
};

Styled TakeAll(PendingText& p, std::size_t budget, int* slices = nullptr) {
    Styled out;
    int n = 0;
    while (!p.empty()) {
        p.take(budget, [&](std::string_view text, std::uint32_t key) { out.add(text, key); });
        ++n;
    }
    if (slices != nullptr) {
        *slices = n;
    }
    return out;
}

TEST(PendingText, WhateverTheSlicesTheTextComesOutAsItWentIn) {
    const Feed feed(6000);  // about 400 KB: several blocks
    for (const std::size_t budget : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{32 * 1024},
                                     PendingText::kBlockBytes, std::size_t{1} << 30}) {
        SCOPED_TRACE(budget);
        PendingText p(1000000);
        std::size_t bytes = 0;
        for (const Feed::Piece& piece : feed.pieces) {
            p.append(piece.text, piece.key);
            bytes += piece.text.size();
        }
        EXPECT_EQ(p.bytes(), bytes);
        EXPECT_EQ(p.lines(), feed.lines);
        int slices = 0;
        EXPECT_EQ(TakeAll(p, budget, &slices).text, feed.styled().text);
        EXPECT_EQ(p.bytes(), 0U);
        EXPECT_EQ(p.lines(), 0U);
        EXPECT_GE(static_cast<std::size_t>(slices), bytes / budget);
    }
}

TEST(PendingText, ASliceEndsAfterALineEndWhereItHasOne) {
    PendingText p(100);
    p.append("\nFIRST LINE\nSECOND", 0);
    std::string slice;
    p.take(14, [&](std::string_view text, std::uint32_t) { slice += text; });
    EXPECT_EQ(slice, "\nFIRST LINE\n");
    EXPECT_EQ(p.lines(), 0U);
    // A slice with no line end in it is cut where the budget ends.
    slice.clear();
    p.take(3, [&](std::string_view text, std::uint32_t) { slice += text; });
    EXPECT_EQ(slice, "SEC");
    EXPECT_EQ(p.bytes(), 3U);
}

TEST(PendingText, KeepingTheLastLinesLeavesOutWholeLinesBeforeThem) {
    const Feed feed(3000);
    const std::string all = feed.styled().text;
    for (const std::size_t keep :
         {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{2999}, std::size_t{3000}, std::size_t{5000}}) {
        SCOPED_TRACE(keep);
        PendingText p(1000000);
        for (const Feed::Piece& piece : feed.pieces) {
            p.append(piece.text, piece.key);
        }
        p.keepLastLines(keep);
        EXPECT_EQ(p.lines(), std::min<std::size_t>(keep, feed.lines));
        const std::string left = TakeAll(p, PendingText::kBlockBytes).text;
        // What is left is the end of the text, from the start of a line (what follows a line end).
        std::string plain;
        for (const Feed::Piece& piece : feed.pieces) {
            plain += piece.text;
        }
        std::string leftPlain;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (left[i] == '{') {
                i = left.find('}', i);
            } else {
                leftPlain += left[i];
            }
        }
        ASSERT_LE(leftPlain.size(), plain.size());
        EXPECT_EQ(plain.substr(plain.size() - leftPlain.size()), leftPlain);
        if (keep < feed.lines) {
            EXPECT_EQ(plain[plain.size() - leftPlain.size() - 1], '\n');
        }
        // Each byte kept its format: the kept text's styled form ends the whole text's.
        const std::string tail = left.substr(left.find('}') + 1);
        EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
    }
}

TEST(PendingText, BlocksGoOnceTheLinesAfterThemFillTheView) {
    const Feed feed(20000);  // about 1.4 MB
    PendingText p(1000);
    std::string plain;
    for (const Feed::Piece& piece : feed.pieces) {
        p.append(piece.text, piece.key);
        plain += piece.text;
        // Never much more than the view keeps: its lines and at most a block's worth.
        ASSERT_LE(p.bytes(), 1000 * 100 + PendingText::kBlockBytes);
    }
    EXPECT_GE(p.lines(), 1000U);
    const std::size_t lines = p.lines();
    std::string left;
    while (!p.empty()) {
        p.take(PendingText::kBlockBytes, [&](std::string_view text, std::uint32_t) { left += text; });
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(left.begin(), left.end(), '\n')), lines);
    EXPECT_EQ(plain.substr(plain.size() - left.size()), left);

    // A piece longer than a block has one of its own.
    PendingText big(1000);
    const std::string huge(3 * PendingText::kBlockBytes, 'x');
    big.append("A", 1);
    big.append(huge, 2);
    big.append("B", 1);
    EXPECT_EQ(TakeAll(big, 1000).text, "{1}A{2}" + huge + "{1}B");
}

}  // namespace
}  // namespace q7400
