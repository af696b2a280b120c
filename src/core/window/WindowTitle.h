// The application title and the window's caption. The title is "Q7400 V" and the chosen PROM version ("5",
// "7", "7.5"), "-AS" once the decoder has sent a status frame by itself, " Terminal " and the program's
// version: "Q7400 V7.5-AS Terminal 1.4.3". The caption is the title, followed while a log is open by " - " and
// the log's path as it was shown when it opened. Built from the options in memory, never from a disk read.
#pragma once

#include <string>
#include <string_view>

#include "core/ports/Shell.h"

namespace q7400 {

class WindowTitle final : public Caption {
public:
    explicit WindowTitle(WindowShell& shell) : shell_(shell) { rebuild(); }

    const std::string& applicationTitle() const override { return title_; }
    void automaticStatusSeen() override;
    void showLog(std::string_view shownPath) override;
    // The PROM version the options name (0 V5, 1 V7, 2 V7.5; any other value names none).
    void SetPromVers(int promVers);

private:
    void rebuild();

    WindowShell& shell_;
    int promVers_ = 0;
    bool automatic_ = false;
    std::string log_;
    std::string title_;
    std::string caption_;
};

}  // namespace q7400
