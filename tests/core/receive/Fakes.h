// Recording fakes of the interfaces the receive pipeline and the log file manager draw on, a fixed clock, and a
// rig that wires a pipeline to them with a settings store and a working folder in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/model/ParameterTables.h"
#include "core/log/LogFileManager.h"
#include "core/receive/HeldView.h"
#include "core/model/Keywords.h"
#include "core/ports/LinkEvents.h"
#include "core/receive/ReceivePipeline.h"
#include "core/receive/RxState.h"
#include "core/ports/Ui.h"
#include "core/clock/Clock.h"
#include "core/model/Common.h"
#include "core/settings/Registry.h"
#include "support/TempStore.h"
#include "support/Files.h"

namespace q7400::test {

// Keeps the text and, per run of equal attributes, the colour and boldness.
class FakeView : public TerminalView {
public:
    struct Run {
        std::string text;
        Colour colour;
        bool bold;
    };
    void append(std::string_view text, Colour colour, bool bold) override {
        colour_ = colour;
        bold_ = bold;
        add(text);
    }
    void appendKeepAttributes(std::string_view text) override { add(text); }
    std::size_t length() const override { return text.size(); }
    void clear() override {
        text.clear();
        runs.clear();
        ++clears;
    }
    // The text with the attributes of every run: "{r,g,b,B}text" (B bold, n plain).
    std::string styled() const {
        std::string out;
        for (const Run& r : runs) {
            out += "{" + std::to_string(r.colour.r) + "," + std::to_string(r.colour.g) + "," +
                   std::to_string(r.colour.b) + (r.bold ? ",B}" : ",n}") + r.text;
        }
        return out;
    }
    // The text of the runs written in the given colour and boldness.
    std::vector<std::string> runsIn(Colour colour, bool bold) const {
        std::vector<std::string> out;
        for (const Run& r : runs) {
            if (r.colour == colour && r.bold == bold) {
                out.push_back(r.text);
            }
        }
        return out;
    }

    std::string text;
    std::vector<Run> runs;
    int clears = 0;

private:
    void add(std::string_view t) {
        if (t.empty()) {
            return;
        }
        text.append(t);
        if (!runs.empty() && runs.back().colour == colour_ && runs.back().bold == bold_) {
            runs.back().text.append(t);
        } else {
            runs.push_back({std::string(t), colour_, bold_});
        }
    }
    Colour colour_{kYellow};
    bool bold_ = false;
};

class FakePanels : public StatusPanels {
public:
    void setText(Bar bar, std::string_view key, std::string_view text) override {
        texts[{static_cast<int>(bar), std::string(key)}] = std::string(text);
    }
    std::string text(Bar bar, std::string_view key) const override {
        auto it = texts.find({static_cast<int>(bar), std::string(key)});
        return it == texts.end() ? std::string() : it->second;
    }
    void setBarEnabled(Bar bar, bool enabled) override { this->enabled[static_cast<int>(bar)] = enabled; }
    void setBarVisible(Bar bar, bool visible) override { this->visible[static_cast<int>(bar)] = visible; }
    int textPanelWidth() const override { return width; }

    std::map<std::pair<int, std::string>, std::string> texts;
    bool enabled[3] = {false, false, true};
    bool visible[3] = {false, false, true};
    int width = 30;
};

class FakeShell : public WindowShell {
public:
    struct Box {
        std::string text;
        std::string title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    void setCaption(std::string_view c) override { caption = std::string(c); }
    void setBusyPointer(bool b) override { busy = b; }
    void beep() override { ++beeps; }
    MsgResult messageBox(std::string_view text, std::string_view title, MsgIcon icon, MsgButtons buttons) override {
        boxes.push_back({std::string(text), std::string(title), icon, buttons});
        if (answers.empty()) {
            return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
        }
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    // Recorded like a modal box; it stands until closeNotices().
    void showNotice(std::string_view text, std::string_view title, MsgIcon icon,
                    std::function<void()> closed) override {
        boxes.push_back({std::string(text), std::string(title), icon, MsgButtons::Ok});
        notices.push_back(std::move(closed));
    }
    void closeNotices() {
        auto open = std::move(notices);
        notices.clear();
        for (auto& closed : open) {
            closed();
        }
    }
    std::string caption;
    bool busy = true;
    int beeps = 0;
    std::vector<Box> boxes;
    std::deque<MsgResult> answers;
    std::vector<std::function<void()>> notices;  // the notices standing
};

class FakeModeList : public ModeList {
public:
    struct Item {
        int position;
        std::string text;
        int data;
    };
    void clear() override { items.clear(); }
    void addItem(int position, std::string_view text, int data) override {
        items.push_back({position, std::string(text), data});
    }
    std::vector<Item> items;
};

class FakeSynop : public SynopFeed {
public:
    void feedText(std::string_view t) override { fed += t; }
    std::string fed;
};

class FakePrinter : public PrinterOut {
public:
    void printReceived(std::string_view t) override { received += t; }
    std::string received;
};

class FixedClock : public Clock {
public:
    LocalTime localTime() const override { return now; }
    std::string timeText() const override { return "14:05:32"; }
    std::string dateText() const override { return "12/12/26"; }
    std::string dateTimeText() const override { return "Sat Dec 12 14:05:32 2026"; }
    std::int64_t monotonicMs() const override { return ms; }
    LocalTime now{2026, 12, 7, 9, 5, 32};
    std::int64_t ms = 0;  // stepped by tests
};

class FakeLink : public LinkEvents {
public:
    void EnableMemoryButtons(bool e) override { memoryButtons.push_back(e); }
    void WriteBanner(bool start) override { banners.push_back(start); }
    std::string TextArrives() override {
        ++textsArrived;
        return std::exchange(recovered, std::string());
    }
    std::vector<bool> memoryButtons;
    std::vector<bool> banners;
    int textsArrived = 0;
    std::string recovered;  // the next TextArrives answer
};

class FakeChooser : public FileChooser {
public:
    std::optional<std::string> chooseFile(const FileChooserRequest& r) override {
        requests.push_back(r);
        if (answers.empty()) {
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> answers;
    std::vector<FileChooserRequest> requests;
};

class FakeLogControls : public LogControls {
public:
    void setLogOpen(bool open) override { logOpen = open; }
    void setEditEnabled(bool e) override { editEnabled = e; }
    bool openInEditor(const std::string& path) override {
        edited.push_back(path);
        return editorWorks;
    }
    std::optional<bool> logOpen;
    std::optional<bool> editEnabled;
    std::vector<std::string> edited;
    bool editorWorks = true;
};

// A fresh temporary folder that is also the current directory and the settings store's home while it lives.
class TempWorkspace {
    TempStore store_;

public:
    TempWorkspace() { store_.enter(); }
    const std::filesystem::path dir{store_.dir()};
};

// The run-time records a pipeline works on and one recording fake of each interface it draws on. The pipeline
// draws into the view through the display's pause, as in the terminal.
struct PipelineParts {
    ReceiveRecords records() { return {options, main, rx, tables, keywords}; }
    ReceiveUi ui() { return {held, panels, shell, modes, synop, printer}; }

    OptionRecord options;
    MainState main;
    RxState rx;
    ParameterTables tables;
    KeywordTable keywords;
    FakeView view;
    HeldView held{view};
    FakePanels panels;
    FakeShell shell;
    FakeModeList modes;
    FakeSynop synop;
    FakePrinter printer;
    FixedClock clock;
    FakeLink link;
    FakeChooser chooser;
    FakeLogControls controls;
};

// Everything a pipeline needs, with a log file open in the workspace ("rx.log") unless told otherwise.
struct Rig : PipelineParts {
    explicit Rig(bool openLog = true, int promVers = 1) {
        options.PromVers = promVers;
        WriteRegValue(kAppKey, "", "PromVers", std::int32_t{promVers});
        BuildParameterTables(tables, promVers);
        if (openLog) {
            chooser.answers.push_back((ws.dir / "rx.log").string());
            log.LogOpen(false);
        }
        std::string empty;
        pipeline.RenderText(empty, true);
    }
    // The log file's bytes as they are on disk now.
    std::string logText() const { return ReadFile(ws.dir / "rx.log"); }
    void feed(std::string_view s) { pipeline.Process(s); }

    TempWorkspace ws;
    LogFileManager log{main, shell, chooser, controls, clock};
    ReceivePipeline pipeline{records(), ui(), clock, link, log};
};

}  // namespace q7400::test
