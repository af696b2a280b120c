#include "core/receive/HeldView.h"

#include <algorithm>

namespace q7400 {

void HeldView::append(std::string_view text, Colour colour, bool bold) {
    colour_ = colour;
    bold_ = bold;
    if (paused_) {
        hold(Kind::Append, text, colour, bold);
    } else {
        view_.append(text, colour, bold);
    }
}

void HeldView::appendKeepAttributes(std::string_view text) {
    if (paused_) {
        hold(Kind::AppendKeep, text, colour_, bold_);
    } else {
        view_.appendKeepAttributes(text);
    }
}

void HeldView::setAttributes(Colour colour, bool bold) {
    colour_ = colour;
    bold_ = bold;
    if (paused_) {
        hold(Kind::SetAttributes, {}, colour, bold);
    } else {
        view_.setAttributes(colour, bold);
    }
}

void HeldView::clear() {
    if (!paused_) {
        view_.clear();
        return;
    }
    // Everything waiting would be written and emptied away at once: it is dropped, and the view is emptied when
    // the pause ends. Until then the view keeps showing what the operator is reading.
    frontColour_ = colour_;
    frontBold_ = bold_;
    held_.clear();
    heldChars_ = heldLines_ = 0;
    leftOut_ = 0;  // what was left out would have been emptied away too
    clearHeld_ = true;
}

void HeldView::hold(Kind kind, std::string_view text, Colour colour, bool bold) {
    if (held_.empty()) {
        // The attributes in force before the first piece that waits (a piece that keeps attributes keeps these).
        frontColour_ = colour;
        frontBold_ = bold;
    }
    held_.push_back(Piece{kind, std::string(text), colour, bold});
    heldChars_ += text.size();
    heldLines_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (heldChars_ > maxChars_ || heldLines_ > maxLines_) {
        leaveOutOldest();
    }
}

void HeldView::leaveOutOldest() {
    // Whole lines go, oldest first, a tenth of the limits at a time, so that leaving out is not repeated at
    // every piece once the limits are reached.
    const std::size_t charsGoal = maxChars_ - maxChars_ / 10;
    const std::size_t linesGoal = maxLines_ - maxLines_ / 10;
    while (!held_.empty() && (heldChars_ > charsGoal || heldLines_ > linesGoal)) {
        bool lineEnded = false;
        while (!held_.empty() && !lineEnded) {
            Piece& p = held_.front();
            if (p.kind != Kind::AppendKeep) {
                frontColour_ = p.colour;
                frontBold_ = p.bold;
            }
            lineEnded = !p.text.empty() && p.text.back() == '\n';
            heldChars_ -= p.text.size();
            heldLines_ -= static_cast<std::size_t>(std::count(p.text.begin(), p.text.end(), '\n'));
            leftOut_ += p.text.size();
            held_.pop_front();
        }
    }
}

void HeldView::resume() {
    if (!paused_) {
        return;
    }
    paused_ = false;
    if (clearHeld_) {
        clearHeld_ = false;
        view_.clear();
    }
    if (leftOut_ > 0) {
        view_.append("\n*** " + std::to_string(leftOut_) +
                         " characters received during the pause are left out of the view ***\n",
                     kMagenta, false);
        leftOut_ = 0;
    }
    if (!held_.empty()) {
        view_.setAttributes(frontColour_, frontBold_);
    }
    for (const Piece& p : held_) {
        switch (p.kind) {
            case Kind::Append:
                view_.append(p.text, p.colour, p.bold);
                break;
            case Kind::AppendKeep:
                view_.appendKeepAttributes(p.text);
                break;
            case Kind::SetAttributes:
                view_.setAttributes(p.colour, p.bold);
                break;
        }
    }
    held_.clear();
    heldChars_ = heldLines_ = 0;
    view_.setAttributes(colour_, bold_);
}

}  // namespace q7400
