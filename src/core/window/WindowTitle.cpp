/*
 * Rebuilds the title and caption from the PROM version, the automatic-status flag and the open
 * log; each setter stores its part and calls rebuild, which passes the caption to the shell only
 * when it changed.
 */
#include "core/window/WindowTitle.h"

namespace q7400 {

void WindowTitle::automaticStatusSeen() {
    if (!automatic_) {
        automatic_ = true;
        rebuild();
    }
}

void WindowTitle::showLog(std::string_view shownPath) {
    log_.assign(shownPath);
    rebuild();
}

void WindowTitle::SetPromVers(int promVers) {
    promVers_ = promVers;
    rebuild();
}

void WindowTitle::rebuild() {
    const char* v = "";
    switch (promVers_) {
        case 0:
            v = "5";
            break;
        case 1:
            v = "7";
            break;
        case 2:
            v = "7.5";
            break;
        // Any other value leaves the version empty, giving "Q7400 V Terminal ...".
        default:
            break;
    }
    title_ = std::string("Q7400 V") + v;
    if (automatic_) {
        title_ += "-AS";
    }
    title_ += " Terminal " + std::to_string(Q7400_VERSION_MAJOR) + "." + std::to_string(Q7400_VERSION_MINOR) + "." +
              std::to_string(Q7400_VERSION_REVISION);
    std::string caption = log_.empty() ? title_ : title_ + " - " + log_;
    if (caption != caption_) {
        caption_ = std::move(caption);
        shell_.setCaption(caption_);
    }
}

}  // namespace q7400
