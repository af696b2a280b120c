// Quiet doubles of the interfaces the receive pipeline and the log file manager draw on, for runs that look only
// at what the pipeline produces (the fuzz target, the pipeline benchmark): they keep the main bar's Text panel,
// answer every box with Ok and close every notice, hand out one log path and count the decoded frames; the clock
// is the shared fake one. And a pipeline set up on them. No test framework is needed to use them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log/LogFileManager.h"
#include "core/model/OptionRecord.h"
#include "core/model/ParameterTables.h"
#include "core/receive/ReceivePipeline.h"
#include "core/window/WindowTitle.h"
#include "support/Doubles.h"

namespace q7400::test {

class QuietPanels : public StatusPanels {
public:
    void setText(Bar bar, std::string_view key, std::string_view text) override {
        if (bar == Bar::Main && key == "Text") {
            textPanel.assign(text);
        }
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

class QuietSynop : public SynopFeed {
public:
    bool feedText(std::string_view) override { return available; }
    bool available = false;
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
    std::string openInEditor(const std::string&) override { return {}; }
};

class QuietMessages : public MessageFeed {
public:
    void receivedText(std::string_view, std::int64_t) override {}
    void modeChanged(std::int64_t) override {}
    void tick(std::int64_t) override {}
    void connectionClosed(std::int64_t) override {}
};

// Counts the decoded status frames.
class QuietLink : public LinkEvents {
public:
    void FrameDecoded(const DecoderStatus&) override { ++frames; }
    std::string TextArrives() override { return {}; }
    int frames = 0;
};

// One of each quiet double.
struct QuietParts {
    QuietPanels panels;
    QuietShell shell;
    QuietSynop synop;
    QuietPrinter printer;
    QuietMessages messages;
    FakeClock clock;
    QuietLink link;
    QuietChooser chooser;
    QuietLogControls controls;
    WindowTitle title{shell};
};

// What a pipeline's session starts with: its options (the user keywords among them), whether the SYNOP component
// takes text, and the decoder's mode.
struct QuietSetup {
    OptionRecord options;
    bool synopAvailable = false;
    int mode = 0;  // the decoder's mode, an index into the mode table
};

// A pipeline on records of its own, the quiet parts and the caller's view, started as a session starts: the
// parameter tables for the setup's PROM version, the marker table with the setup's keywords, the renderer reset,
// and (unless logPath is empty) a fresh log at logPath. The message centre is the caller's, or one that takes
// nothing.
struct QuietPipeline {
    QuietPipeline(const QuietSetup& setup, TerminalView& view, const std::string& logPath,
                  MessageFeed* messages = nullptr)
        : options(setup.options),
          pipeline(ReceivePipeline::Parts{options, tables, q.clock, view, q.panels, q.shell, q.title, q.synop,
                                          q.printer, messages != nullptr ? *messages : q.messages, log, q.link}) {
        q.synop.available = setup.synopAvailable;
        BuildParameterTables(tables, options.PromVers);
        if (!logPath.empty()) {
            std::remove(logPath.c_str());
            q.chooser.path = logPath;
            log.LogOpen(false);
        }
        pipeline.renderer().BuildMarkers();
        pipeline.renderer().Reset();
        pipeline.ModeStepped(setup.mode);
    }
    QuietPipeline(const QuietPipeline&) = delete;
    QuietPipeline& operator=(const QuietPipeline&) = delete;

    OptionRecord options;
    ParameterTables tables;
    QuietParts q;
    LogFileManager log{q.shell, q.title, q.chooser, q.controls, q.clock};
    ReceivePipeline pipeline;
};

}  // namespace q7400::test
