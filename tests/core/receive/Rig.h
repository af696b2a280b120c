// A receive pipeline on the shared doubles, as the terminal wires it: it draws into the view through the
// display's pause, logs to a file in a fresh temporary folder (also the current directory while it lives), and
// titles the window through a real caption.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/log/LogFileManager.h"
#include "core/model/OptionRecord.h"
#include "core/model/ParameterTables.h"
#include "core/receive/HeldView.h"
#include "core/receive/ReceivePipeline.h"
#include "core/window/WindowTitle.h"
#include "support/Doubles.h"
#include "support/Files.h"
#include "support/TempStore.h"

namespace q7400::test {

// A fresh temporary folder that is also the current directory while it lives.
class TempWorkspace {
    TempStore store_;

public:
    TempWorkspace() { store_.enter(); }
    const std::filesystem::path dir{store_.dir()};
};

// The records and the doubles a pipeline works with, as the terminal wires them.
struct PipelineParts {
    ReceivePipeline::Parts parts(LogFileManager& log, MessageFeed& messageFeed) {
        return {options, tables, clock, held, panels, shell, title, synop, printer, messageFeed, log, link};
    }

    OptionRecord options;
    ParameterTables tables;
    FakeClock clock;
    FakeView view;
    HeldView held{view};
    FakePanels panels;
    FakeShell shell;
    FakeSynop synop;
    FakePrinterOut printer;
    FakeMessageFeed messages;
    FakeLinkEvents link;
    FakeChooser chooser;
    FakeLogControls controls;
    WindowTitle title{shell};
};

// Everything a pipeline needs, with a log file open in the workspace ("rx.log") unless told otherwise, and the
// message centre the test gives (else a recording one).
struct Rig : PipelineParts {
    explicit Rig(bool openLog = true, int promVers = 1, MessageFeed* messageFeed = nullptr)
        : messageFeed_(messageFeed != nullptr ? *messageFeed : messages) {
        clock.ms = 0;
        shell.busy = true;  // as a status request leaves it
        options.PromVers = promVers;
        BuildParameterTables(tables, promVers);
        title.SetPromVers(promVers);
        if (openLog) {
            chooser.answers.push_back((ws.dir / "rx.log").string());
            log.LogOpen(false);
        }
        pipeline.renderer().Reset();
    }
    // The log file's bytes as they are on disk now.
    std::string logText() const { return ReadFile(ws.dir / "rx.log"); }
    void feed(std::string_view s) { pipeline.Process(s); }
    // The user keywords into force, as the options' keywords are.
    void useKeywords(const KeywordSlots& keywords) {
        options.Keywords = keywords;
        pipeline.renderer().BuildMarkers();
    }
    bool collecting() const { return pipeline.frames().Collecting(); }

    MessageFeed& messageFeed_;
    TempWorkspace ws;
    LogFileManager log{shell, title, chooser, controls, clock};
    ReceivePipeline pipeline{parts(log, messageFeed_)};
};

}  // namespace q7400::test
