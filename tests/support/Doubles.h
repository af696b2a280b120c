// The test doubles of the core's interfaces, one of each, shared by every test: a clock the test sets and
// advances, a view that keeps what it was given with its attributes, the panels, the window shell, the mode
// list, the link's and the log's controls, timers, a pacer on the virtual clock, a serial port that records
// writes and hands on input as the real one does, both sides of the link, and the consumers of received text.
// Where the order of calls across doubles matters, they note it in a shared journal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/Colour.h"
#include "core/model/DecoderStatus.h"
#include "core/model/Memories.h"
#include "core/ports/Clock.h"
#include "core/ports/Link.h"
#include "core/ports/LinkControls.h"
#include "core/ports/LogUi.h"
#include "core/ports/ModeList.h"
#include "core/ports/Panels.h"
#include "core/ports/Serial.h"
#include "core/ports/Shell.h"
#include "core/ports/TextConsumers.h"
#include "core/ports/Timing.h"
#include "core/ports/View.h"

namespace q7400::test {

// One shared record of what happened, in order, across the doubles that are given it.
using Journal = std::vector<std::string>;

inline void Note(Journal* journal, std::string entry) {
    if (journal != nullptr) {
        journal->push_back(std::move(entry));
    }
}

// Stores one memory: its indexes into the mode, speed, shift and mark lists.
inline void StoreMemory(Memories& memories, int slot, int mode, int speed, int shift, int mark) {
    const auto at = static_cast<std::size_t>(slot);
    memories.MemMode[at] = static_cast<std::int16_t>(mode);
    memories.MemSpeed[at] = static_cast<std::int16_t>(speed);
    memories.MemShift[at] = static_cast<std::int16_t>(shift);
    memories.MemMark[at] = static_cast<std::int16_t>(mark);
}

// Fixed texts for the wall-clock time; a monotonic and a UTC count the test advances.
class FakeClock final : public Clock {
public:
    LocalTime localTime() const override { return now; }
    std::string timeText() const override { return time; }
    std::string dateText() const override { return date; }
    std::string dateTimeText() const override { return dateTime; }
    std::int64_t monotonicMs() const override { return ms; }
    std::int64_t utcMs() const override { return utc; }
    void advance(std::int64_t delta) {
        ms += delta;
        utc += delta;
    }

    LocalTime now{2026, 12, 12, 14, 5, 32};
    std::string time = "14:05:32";
    std::string date = "12/12/26";
    std::string dateTime = "Sat 12 Dec 2026 14:05:32";
    std::int64_t ms = 1'000'000;
    std::int64_t utc = 1'797'084'332'000;  // 2026-12-12 14:05:32 UTC
};

// Keeps the text and, per run of equal attributes, the colour and boldness.
class FakeView final : public TerminalView {
public:
    struct Run {
        std::string text;
        Colour colour;
        bool bold;
    };
    explicit FakeView(Journal* journal = nullptr) : journal_(journal) {}

    void append(std::string_view text, Colour colour, bool bold) override {
        colour_ = colour;
        bold_ = bold;
        add(text);
    }
    void appendKeepAttributes(std::string_view text) override { add(text); }
    void setAttributes(Colour colour, bool bold) override {
        colour_ = colour;
        bold_ = bold;
    }
    void clear() override {
        text.clear();
        runs.clear();
        ++clears;
        Note(journal_, "view:clear");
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
    Colour colour() const { return colour_; }
    bool bold() const { return bold_; }

    std::string text;
    std::vector<Run> runs;
    int clears = 0;

private:
    void add(std::string_view t) {
        if (t.empty()) {
            return;
        }
        Note(journal_, "view:" + std::string(t));
        text.append(t);
        if (!runs.empty() && runs.back().colour == colour_ && runs.back().bold == bold_) {
            runs.back().text.append(t);
        } else {
            runs.push_back({std::string(t), colour_, bold_});
        }
    }
    Journal* journal_;
    Colour colour_{kYellow};
    bool bold_ = false;
};

class FakePanels final : public StatusPanels {
public:
    void setText(Bar bar, std::string_view key, std::string_view text) override {
        texts[{static_cast<int>(bar), std::string(key)}] = std::string(text);
    }
    void setBarEnabled(Bar bar, bool e) override { enabled[static_cast<int>(bar)] = e; }
    void setBarVisible(Bar bar, bool v) override { visible[static_cast<int>(bar)] = v; }
    int textPanelWidth() const override { return width; }

    // What a panel shows ("" for one never set).
    std::string text(Bar bar, std::string_view key) const {
        const auto it = texts.find({static_cast<int>(bar), std::string(key)});
        return it == texts.end() ? std::string() : it->second;
    }
    std::string status() const { return text(Bar::Main, "Status"); }

    std::map<std::pair<int, std::string>, std::string> texts;
    bool enabled[3] = {false, false, true};
    bool visible[3] = {false, false, true};
    int width = 30;
};

class FakeShell final : public WindowShell {
public:
    struct Box {
        std::string text;
        std::string title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    explicit FakeShell(Journal* journal = nullptr) : journal_(journal) {}

    void setCaption(std::string_view c) override { caption = std::string(c); }
    void setBusyPointer(bool b) override { busy = b; }
    void beep() override {
        ++beeps;
        Note(journal_, "beep");
    }
    // Answers with the next of answers, else Ok (Cancel for a box without an Ok button).
    MsgResult messageBox(std::string_view text, std::string_view title, MsgIcon icon, MsgButtons buttons) override {
        boxes.push_back({std::string(text), std::string(title), icon, buttons});
        Note(journal_, "box:" + std::string(text));
        if (answers.empty()) {
            return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
        }
        const MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    // Recorded like a modal box; it stands until closeNotices(), or closes at once when the test says so.
    void showNotice(std::string_view text, std::string_view title, MsgIcon icon,
                    std::function<void()> closed) override {
        boxes.push_back({std::string(text), std::string(title), icon, MsgButtons::Ok});
        if (closeNoticesAtOnce) {
            closed();
        } else {
            notices.push_back(std::move(closed));
        }
    }
    void closeNotices() {
        auto open = std::move(notices);
        notices.clear();
        for (auto& closed : open) {
            closed();
        }
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const Box& b : boxes) {
            out.push_back(b.text);
        }
        return out;
    }

    std::string caption;
    bool busy = false;
    int beeps = 0;
    std::vector<Box> boxes;
    std::deque<MsgResult> answers;
    std::vector<std::function<void()>> notices;  // the notices standing
    bool closeNoticesAtOnce = false;

private:
    Journal* journal_;
};

class FakeModeList final : public ModeList {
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

class FakeSynop final : public SynopFeed {
public:
    bool feedText(std::string_view t) override {
        if (available) {
            fed += t;
        }
        return available;
    }
    bool available = true;
    std::string fed;
};

class FakePrinterOut final : public PrinterOut {
public:
    void printReceived(std::string_view t) override { received += t; }
    std::string received;
};

// The message centre as the receive side feeds it: what it was given, noted in order.
class FakeMessageFeed final : public MessageFeed {
public:
    void receivedText(std::string_view display, std::int64_t utcMs) override {
        text += display;
        events.push_back("text@" + std::to_string(utcMs));
    }
    void modeChanged(std::int64_t utcMs) override { events.push_back("mode@" + std::to_string(utcMs)); }
    void tick(std::int64_t utcMs) override { events.push_back("tick@" + std::to_string(utcMs)); }
    void connectionClosed(std::int64_t utcMs) override { events.push_back("closed@" + std::to_string(utcMs)); }
    std::string text;
    std::vector<std::string> events;
};

class FakeChooser final : public FileChooser {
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

class FakeLogControls final : public LogControls {
public:
    void setLogOpen(bool open) override { logOpen = open; }
    void setEditEnabled(bool e) override { editEnabled = e; }
    std::string openInEditor(const std::string& path) override {
        edited.push_back(path);
        return editorWorks ? "" : "the desktop has no editor for text files";
    }
    std::optional<bool> logOpen;
    std::optional<bool> editEnabled;
    std::vector<std::string> edited;
    bool editorWorks = true;
};

class FakeLinkControls final : public LinkControls {
public:
    void setMemoryButtonsEnabled(bool e) override { memEnabled = e; }
    void showLed(bool g) override { green = g; }
    void showModeList(std::string_view text) override {
        modeListShown = true;
        modeListText = text;
    }
    void hideModeList() override { modeListShown = false; }
    void setPortToolTip(std::string_view text) override { portToolTip = text; }

    bool memEnabled = false;
    bool green = false;
    bool modeListShown = false;
    std::string modeListText;
    std::string portToolTip;
};

class FakeTimer final : public Timer {
public:
    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
    bool enabled = false;
};

// A pause advances the virtual clock; what the window would deliver meanwhile is run by duringPause.
class FakePacer final : public Pacer {
public:
    explicit FakePacer(FakeClock& clock) : clock_(clock) {}
    void pause(int ms) override {
        pauses.push_back(ms);
        clock_.advance(ms);
        if (duringPause) {
            auto hook = std::move(duringPause);
            hook();
        }
    }
    std::vector<int> pauses;
    std::function<void()> duringPause;

private:
    FakeClock& clock_;
};

// A serial port that keeps every write with its time and hands on input as the real one does: at once, or
// once a hold ends.
class FakePort final : public SerialPort {
public:
    struct Write {
        std::string bytes;
        std::int64_t atMs;
    };
    FakePort(FakeClock& clock, Journal* journal = nullptr) : clock_(clock), journal_(journal) {}

    void setEvents(SerialEvents* events) override { events_ = events; }
    bool open(std::string& error) override {
        if (!openSucceeds) {
            error = "COM" + std::to_string(number_) + " (/dev/ttyUSB0): No such file or directory";
            return false;
        }
        open_ = true;
        Note(journal_, "open");
        return true;
    }
    void close() override {
        open_ = false;
        Note(journal_, "close");
    }
    bool isOpen() const override { return open_; }
    bool write(std::string_view bytes) override {
        if (refuseWrites) {
            return false;
        }
        writes.push_back({std::string(bytes), clock_.ms});
        Note(journal_, "write:" + std::string(bytes));
        return true;
    }
    void holdInput(bool held) override {
        held_ = held;
        if (!held_ && !waiting.empty() && events_ != nullptr) {
            const std::string bytes = std::move(waiting);
            waiting.clear();
            events_->bytesReceived(bytes);
        }
    }
    int portNumber() const override { return number_; }
    bool setPortNumber(int number, std::string&) override {
        number_ = number;
        return true;
    }
    std::string settings() const override { return "4800,n,8,1"; }
    bool setSettings(std::string_view, std::string&) override { return true; }
    int handshaking() const override { return 0; }
    bool setHandshaking(int, std::string&) override { return true; }
    std::string deviceDescription() const override { return "COM1 -> /dev/pts/7"; }
    int ProbePort(std::string_view, std::string*) override { return kPortFree; }

    // Bytes from the decoder: handed on at once, or kept while input is held.
    void receive(std::string_view bytes) {
        if (held_ || events_ == nullptr) {
            waiting.append(bytes);
            return;
        }
        events_->bytesReceived(bytes);
    }
    // All bytes written, concatenated.
    std::string wire() const {
        std::string s;
        for (const Write& w : writes) {
            s += w.bytes;
        }
        return s;
    }
    bool held() const { return held_; }

    bool openSucceeds = true;
    bool refuseWrites = false;
    std::vector<Write> writes;
    std::string waiting;  // received while held

private:
    FakeClock& clock_;
    Journal* journal_;
    SerialEvents* events_ = nullptr;
    bool open_ = false;
    bool held_ = false;
    int number_ = 1;
};

// The receive side as the link sees it: what it was handed and asked, noted in order.
class FakeReceiveSide final : public ReceiveSide {
public:
    explicit FakeReceiveSide(Journal* journal = nullptr) : journal_(journal) {}

    void Process(std::string_view bytes) override {
        chunks.emplace_back(bytes);
        Note(journal_, "process:" + std::string(bytes));
        if (duringProcess) {
            duringProcess(bytes);
        }
    }
    void ExpectAnswer() override {
        ++answersAwaited;
        collecting = true;
        Note(journal_, "expect");
    }
    void AbandonFrame() override {
        collecting = false;
        answersAwaited = 0;
        Note(journal_, "abandon");
    }
    void FrameTick() override { Note(journal_, "frame-tick"); }
    void WriteBanner(bool start) override {
        banners.push_back(start);
        Note(journal_, start ? "banner:START" : "banner:STOP");
    }
    void ModeStepped(int mode) override { steppedTo = mode; }
    void ConnectionOpened() override { ++connections; }
    const DecoderStatus& Status() const override { return status; }
    bool AutomaticStatus() const override { return automatic; }

    std::vector<std::string> chunks;
    int answersAwaited = 0;
    bool collecting = false;
    std::vector<bool> banners;
    std::optional<int> steppedTo;
    int connections = 0;
    DecoderStatus status;
    bool automatic = false;
    std::function<void(std::string_view)> duringProcess;

private:
    Journal* journal_;
};

// The link as the receive side sees it.
class FakeLinkEvents final : public LinkEvents {
public:
    void FrameDecoded(const DecoderStatus& status) override { frames.push_back(status); }
    std::string TextArrives() override {
        ++textsArrived;
        return std::exchange(recovered, std::string());
    }
    std::vector<DecoderStatus> frames;
    int textsArrived = 0;
    std::string recovered;  // the next TextArrives answer
};

}  // namespace q7400::test
