// Quiet fakes of the interfaces the receive pipeline and the log file manager draw on, for runs that look only
// at what the pipeline produces (the fuzz target, the pipeline benchmark): they keep the main bar's Text panel,
// answer every box with Ok, hand out one log path, give a fixed clock and count the memory-button calls; and a
// pipeline set up on them. No test framework is needed to use them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ports/LogUi.h"
#include "core/ports/LinkEvents.h"
#include "core/receive/ReceivePipeline.h"
#include "core/ports/Ui.h"
#include "core/clock/Clock.h"

namespace q7400::test {

class QuietPanels : public StatusPanels {
public:
    void setText(Bar bar, std::string_view key, std::string_view text) override {
        if (bar == Bar::Main && key == "Text") {
            textPanel.assign(text);
        }
    }
    std::string text(Bar bar, std::string_view key) const override {
        return bar == Bar::Main && key == "Text" ? textPanel : std::string();
    }
    void setBarEnabled(Bar, bool) override {}
    void setBarVisible(Bar, bool) override {}
    int textPanelWidth() const override { return 40; }
    std::string textPanel;
};

class QuietShell : public WindowShell {
public:
    void setCaption(std::string_view) override {}
    void setBusyPointer(bool) override {}
    void beep() override {}
    MsgResult messageBox(std::string_view, std::string_view, MsgIcon, MsgButtons) override { return MsgResult::Ok; }
    void showNotice(std::string_view, std::string_view, MsgIcon, std::function<void()> closed) override { closed(); }
};

class QuietModes : public ModeList {
public:
    void clear() override {}
    void addItem(int, std::string_view, int) override {}
};

class QuietSynop : public SynopFeed {
public:
    void feedText(std::string_view) override {}
};

class QuietPrinter : public PrinterOut {
public:
    void printReceived(std::string_view) override {}
};

// Always chooses `path`.
class QuietChooser : public FileChooser {
public:
    std::optional<std::string> chooseFile(const FileChooserRequest&) override { return path; }
    std::string path;
};

class QuietLogControls : public LogControls {
public:
    void setLogOpen(bool) override {}
    void setEditEnabled(bool) override {}
    bool openInEditor(const std::string&) override { return true; }
};

class QuietClock : public Clock {
public:
    LocalTime localTime() const override { return {}; }
    std::string timeText() const override { return "14:05:32"; }
    std::string dateText() const override { return "12/12/26"; }
    std::string dateTimeText() const override { return "x"; }
    std::int64_t monotonicMs() const override { return 0; }
};

// Counts EnableMemoryButtons calls: one comes with every status frame the pipeline decodes.
class QuietLink : public LinkEvents {
public:
    void EnableMemoryButtons(bool) override { ++frames; }
    void WriteBanner(bool) override {}
    std::string TextArrives() override { return {}; }
    int frames = 0;
};

// One of each quiet fake; the caller brings the view.
struct QuietParts {
    ReceiveUi ui(TerminalView& view) { return {view, panels, shell, modes, synop, printer}; }

    QuietPanels panels;
    QuietShell shell;
    QuietModes modes;
    QuietSynop synop;
    QuietPrinter printer;
    QuietClock clock;
    QuietLink link;
    QuietChooser chooser;
    QuietLogControls controls;
};

// What a pipeline's session starts with: its options and main-window state, and the user keywords (text and
// match mode) put into the marker table once it is built.
struct QuietSetup {
    OptionRecord options;
    MainState main;
    std::vector<std::pair<std::string, int>> keywords;
};

// A pipeline on records of its own, the quiet parts and the caller's view, started as a session starts: the
// parameter tables for the setup's PROM version, the marker table with the setup's keywords, the renderer reset,
// and (unless logPath is empty) a fresh log at logPath.
struct QuietPipeline {
    QuietPipeline(const QuietSetup& setup, TerminalView& view, const std::string& logPath)
        : options(setup.options),
          main(setup.main),
          pipeline(ReceiveRecords{options, main, rx, tables, keywords}, q.ui(view), q.clock, q.link, log) {
        BuildParameterTables(tables, options.PromVers);
        if (!logPath.empty()) {
            std::remove(logPath.c_str());
            q.chooser.path = logPath;
            log.LogOpen(false);
        }
        pipeline.BuildMarkerTable();
        for (std::size_t k = 0; k < setup.keywords.size(); ++k) {
            keywords.Keywords[kFirstUserEntry + k] = MakeUserKeyword(setup.keywords[k].first, setup.keywords[k].second);
        }
        std::string empty;
        pipeline.RenderText(empty, true);
    }
    QuietPipeline(const QuietPipeline&) = delete;
    QuietPipeline& operator=(const QuietPipeline&) = delete;

    OptionRecord options;
    MainState main;
    RxState rx;
    ParameterTables tables;
    KeywordTable keywords;
    QuietParts q;
    LogFileManager log{main, q.shell, q.chooser, q.controls, q.clock};
    ReceivePipeline pipeline;
};

}  // namespace q7400::test
