// The terminal view as the renderer, the banners and the signal messages write to it. While the operator has
// paused the display, what is written waits here instead of reaching the view, so that the text on screen stays
// still for reading and selecting; on resume it is written to the view at once, in the order it came. Only the
// view waits: received text reaches the log, the printer and the SYNOP component as it arrives, paused or not.
// What waits is bounded: past the limits the oldest whole lines are left out of the view (the log has them),
// and one line in the view says how much was left out.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "core/ports/View.h"

namespace q7400 {

class HeldView final : public TerminalView, public DisplayPause {
public:
    // What waits during a pause is kept up to these many lines (until setMaxLines) and characters.
    static constexpr std::size_t kMaxHeldLines = 20000;
    static constexpr std::size_t kMaxHeldChars = std::size_t{4} << 20;

    explicit HeldView(TerminalView& view, std::size_t maxLines = kMaxHeldLines, std::size_t maxChars = kMaxHeldChars)
        : view_(view), maxLines_(maxLines), maxChars_(maxChars) {}

    // TerminalView
    void append(std::string_view text, Colour colour, bool bold) override;
    void appendKeepAttributes(std::string_view text) override;
    void setAttributes(Colour colour, bool bold) override;
    void clear() override;

    // The lines kept while paused: the view's own limit, since the view would let older ones go at once.
    void setMaxLines(std::size_t lines) { maxLines_ = lines; }

    // DisplayPause
    bool paused() const override { return paused_; }
    void pause() override { paused_ = true; }
    void resume() override;

    // Characters waiting, and characters left out of the view during the present pause.
    std::size_t heldChars() const { return heldChars_; }
    std::size_t leftOut() const { return leftOut_; }

private:
    enum class Kind { Append, AppendKeep, SetAttributes };
    struct Piece {
        Kind kind;
        std::string text;
        Colour colour;
        bool bold;
    };
    void hold(Kind kind, std::string_view text, Colour colour, bool bold);
    void leaveOutOldest();

    TerminalView& view_;
    std::size_t maxLines_;
    std::size_t maxChars_;
    bool paused_ = false;
    bool clearHeld_ = false;  // the view is to be emptied before what waits is written
    std::deque<Piece> held_;
    std::size_t heldChars_ = 0;
    std::size_t heldLines_ = 0;
    std::size_t leftOut_ = 0;
    // The attributes of the last piece written or held, and those in force before the first piece that waits
    // (a piece that keeps the attributes before it takes them when the pieces before it are left out).
    Colour colour_ = kYellow;
    bool bold_ = false;
    Colour frontColour_ = kYellow;
    bool frontBold_ = false;
};

}  // namespace q7400
