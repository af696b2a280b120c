// Recording fakes of the device link's interfaces on a virtual clock: a port that keeps every write with its
// time, a pacer that advances the clock, and views, panels, shell and controls that note what was done.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/Serial.h"
#include "core/link/DeviceLink.h"
#include "core/ports/ReceiveSide.h"
#include "core/ports/Ui.h"
#include "core/clock/Clock.h"
#include "core/model/Common.h"

namespace q7400::test {

// One shared record of what happened, in order, across all fakes.
using Journal = std::vector<std::string>;

// The monotonic time is only the public nowMs, which tests set and FakePacer advances, so elapsed
// times are exact. The wall-clock texts are fixed, so every text built from them is the same on
// each run.
class VirtualClock final : public Clock {
public:
    std::int64_t nowMs = 1'000'000;
    LocalTime localTime() const override { return LocalTime{2026, 12, 12, 14, 5, 32}; }
    std::string timeText() const override { return "14:05:32"; }
    std::string dateText() const override { return "12/12/26"; }
    std::string dateTimeText() const override { return "Sat 12 Dec 2026 14:05:32"; }
    std::int64_t monotonicMs() const override { return nowMs; }
};

// Each accepted write is kept with the virtual time it happened at, so tests can measure the gaps
// between writes. Open, close and writes also go into the shared journal, so their order against
// view and receive calls can be checked.
class FakePort final : public SerialPort {
public:
    struct Write {
        std::string bytes;
        std::int64_t atMs;
    };
    // Only references are kept: the clock and journal must outlive the port.
    FakePort(VirtualClock& clock, Journal& journal) : clock_(clock), journal_(journal) {}

    bool openSucceeds = true;
    bool refuseWrites = false;
    std::string input;  // bytes waiting to be read
    std::vector<Write> writes;

    // With openSucceeds false, only the error text is filled in. The port stays closed and nothing
    // is journalled.
    bool open(std::string& error) override {
        if (!openSucceeds) {
            error = "COM1 (/dev/ttyUSB0): No such file or directory";
            return false;
        }
        open_ = true;
        journal_.push_back("open");
        return true;
    }
    void close() override {
        open_ = false;
        journal_.push_back("close");
    }
    bool isOpen() const override { return open_; }
    // A refused write returns false and leaves no trace in writes or the journal, as if nothing
    // was sent.
    bool write(std::string_view bytes) override {
        if (refuseWrites) {
            return false;
        }
        writes.push_back({std::string(bytes), clock_.nowMs});
        journal_.push_back("write:" + std::string(bytes));
        return true;
    }
    // Takes from the front of input and removes what it took. With input "ABCDE", read(3) gives
    // "ABC" and leaves "DE", so bytesAvailable then reports 2. An empty input gives an empty
    // string.
    std::string read(std::size_t maxBytes) override {
        std::string out = input.substr(0, maxBytes);
        input.erase(0, out.size());
        return out;
    }
    std::size_t bytesAvailable() const override { return input.size(); }
    int portNumber() const override { return number_; }
    // Any number is accepted and the call never fails, so the error text is never touched.
    bool setPortNumber(int number, std::string&) override {
        number_ = number;
        return true;
    }
    std::string settings() const override { return "4800,n,8,1"; }
    bool setSettings(std::string_view, std::string&) override { return true; }
    int handshaking() const override { return 0; }
    bool setHandshaking(int, std::string&) override { return true; }
    std::string deviceDescription() const override { return "COM1 -> /dev/pts/7"; }
    // Every probed port is reported as kPortFree.
    int ProbePort(std::string_view, std::string*) override { return kPortFree; }

    // All bytes written, concatenated.
    std::string wire() const {
        std::string s;
        for (const Write& w : writes) {
            s += w.bytes;
        }
        return s;
    }

private:
    VirtualClock& clock_;
    Journal& journal_;
    bool open_ = false;
    int number_ = 1;
};

// Advances the virtual clock instead of sleeping, so paced code runs at once while the pauses and
// the clock still show the timing.
class FakePacer final : public Pacer {
public:
    explicit FakePacer(VirtualClock& clock) : clock_(clock) {}
    std::vector<int> pauses;
    // Runs during each pause, as the window's event loop would deliver events then.
    std::function<void()> duringPause;
    // The clock moves before the hook runs, so the hook sees the time after the pause. The hook is
    // moved out before it is called, so it can install a new duringPause for a later pause without
    // replacing the function that is running.
    void pause(int ms) override {
        pauses.push_back(ms);
        clock_.nowMs += ms;
        if (duringPause) {
            auto hook = std::move(duringPause);
            hook();
        }
    }

private:
    VirtualClock& clock_;
};

// Only a flag: nothing ever fires. Tests read enabled to see whether the code switched the timer
// on or off.
class FakeTimer final : public Timer {
public:
    bool enabled = false;
    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
};

// Each piece records whether the port was open at that moment, so tests can tell text written
// before opening from text written after it.
class FakeView final : public TerminalView {
public:
    FakeView(Journal& journal, const SerialPort& port) : journal_(journal), port_(port) {}
    struct Piece {
        std::string text;
        Colour colour;
        bool bold;
        bool portOpen;  // whether the port was open when the piece was written
    };
    std::vector<Piece> pieces;
    Colour colour{};
    bool bold = false;
    // The attributes of each append become the current ones, so a following appendKeepAttributes
    // reuses them.
    void append(std::string_view text, Colour c, bool b) override {
        colour = c;
        bold = b;
        pieces.push_back({std::string(text), c, b, port_.isOpen()});
        journal_.push_back("view:" + std::string(text));
    }
    // Goes through append, so the piece is recorded and journalled as "view:" like any other.
    void appendKeepAttributes(std::string_view text) override { append(text, colour, bold); }
    // Adds no piece, only the journal entry "attributes". The new values are used by the next
    // appendKeepAttributes.
    void setAttributes(Colour c, bool b) override {
        colour = c;
        bold = b;
        journal_.push_back("attributes");
    }
    // The view always reports length 0, and clear leaves the recorded pieces in place.
    std::size_t length() const override { return 0; }
    void clear() override {}

private:
    Journal& journal_;
    const SerialPort& port_;
};

class FakePanels final : public StatusPanels {
public:
    // Keyed by bar and key together. Reading a key that was never set gives an empty string.
    std::map<std::pair<Bar, std::string>, std::string> texts;
    // Device0 and Device1 start enabled. Other bars have no entry until setBarEnabled is called
    // for them.
    std::map<Bar, bool> enabled{{Bar::Device0, true}, {Bar::Device1, true}};
    void setText(Bar bar, std::string_view key, std::string_view text) override {
        texts[{bar, std::string(key)}] = std::string(text);
    }
    std::string text(Bar bar, std::string_view key) const override {
        auto it = texts.find({bar, std::string(key)});
        return it == texts.end() ? std::string() : it->second;
    }
    void setBarEnabled(Bar bar, bool e) override { enabled[bar] = e; }
    void setBarVisible(Bar, bool) override {}
    int textPanelWidth() const override { return 20; }
    std::string status() const { return text(Bar::Main, "Status"); }
};

// messageBox always answers Ok. showNotice calls closed before it returns, so code that waits for
// the notice to close goes on within the same call. The text of both lands in boxes.
class FakeShell final : public WindowShell {
public:
    bool busy = false;
    int beeps = 0;
    std::vector<std::string> boxes;
    void setCaption(std::string_view) override {}
    void setBusyPointer(bool b) override { busy = b; }
    void beep() override { ++beeps; }
    MsgResult messageBox(std::string_view text, std::string_view, MsgIcon, MsgButtons) override {
        boxes.emplace_back(text);
        return MsgResult::Ok;
    }
    void showNotice(std::string_view text, std::string_view, MsgIcon, std::function<void()> closed) override {
        boxes.emplace_back(text);
        closed();
    }
};

// Keeps only the last value of each setting, for tests to read.
class FakeControls final : public LinkControls {
public:
    bool memEnabled = false;
    bool green = false;
    bool modeListShown = false;
    std::string modeListText;
    std::string portToolTip;
    void setMemoryButtonsEnabled(bool e) override { memEnabled = e; }
    void showLed(bool g) override { green = g; }
    void showModeList(std::string_view text) override {
        modeListShown = true;
        modeListText = text;
    }
    void hideModeList() override { modeListShown = false; }
    void setPortToolTip(std::string_view text) override { portToolTip = text; }
};

// Mirrors the pipeline's frame state on the shared MainState, so link code that reads InFrame sees
// what the real receive side would leave there.
class FakeReceive final : public ReceiveSide {
public:
    FakeReceive(Journal& journal, MainState& main) : journal_(journal), main_(main) {}
    std::vector<std::string> chunks;
    std::string log;
    void Process(std::string_view bytes) override {
        chunks.emplace_back(bytes);
        journal_.push_back("process:" + std::string(bytes));
    }
    // As the pipeline does: the answer is awaited as a status frame.
    void ExpectAnswer() override {
        // ExpectAnswer and AbandonFrame move InFrame and answersAwaited together: each expectation
        // adds one, and an abandon clears both.
        main_.InFrame = true;
        ++answersAwaited;
    }
    int answersAwaited = 0;
    void StartNewLine() override { journal_.push_back("newline"); }
    void ResetRenderer() override { journal_.push_back("reset"); }
    // The log text accumulates across calls and is never cleared here.
    void LogWrite(std::string_view text) override {
        log += text;
        journal_.push_back("log:" + std::string(text));
    }
    // As the pipeline does: the collection ends; its text goes out as received text.
    void AbandonFrame() override {
        main_.InFrame = false;
        answersAwaited = 0;
        journal_.push_back("abandon");
    }
    void FrameTick() override { journal_.push_back("frame-tick"); }

private:
    Journal& journal_;
    MainState& main_;
};

// The records and the window a link works on, for tests that bring their own port, pacer and view.
struct LinkWorld {
    // Members are built in declaration order. journal and main are declared above receive, so they
    // exist before receive takes references to them.
    OptionRecord options;
    MainState main;
    RxState rx;
    ParameterTables tables;
    Memories memories;
    Journal journal;
    VirtualClock clock;
    FakeTimer statusTimer;
    FakeTimer infosTimer;
    FakePanels panels;
    FakeShell shell;
    FakeControls controls;
    FakeReceive receive{journal, main};

    // Stores one memory: its indexes into the mode, speed, shift and mark lists.
    void storeMemory(int slot, int mode, int speed, int shift, int mark) {
        // slot is not bounds-checked and must be a valid index into the memory arrays. Each value
        // is narrowed to 16 bits.
        const auto at = static_cast<std::size_t>(slot);
        memories.MemMode[at] = static_cast<std::int16_t>(mode);
        memories.MemSpeed[at] = static_cast<std::int16_t>(speed);
        memories.MemShift[at] = static_cast<std::int16_t>(shift);
        memories.MemMark[at] = static_cast<std::int16_t>(mark);
    }

    // Lays the world's records and fakes, plus the caller's port, pacer, view and receive side,
    // into DeviceLink::Parts in the order that type takes them.
    DeviceLink::Parts parts(SerialPort& port, Pacer& pacer, TerminalView& view, ReceiveSide& side) {
        return DeviceLink::Parts{options, main,  rx,   tables, memories, port,     statusTimer, infosTimer,
                                 pacer,   clock, view, panels, shell,    controls, side};
    }
};

}  // namespace q7400::test
