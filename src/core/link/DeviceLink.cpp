#include "core/link/DeviceLink.h"

#include <array>
#include <cstdio>

namespace q7400 {

namespace {

struct PanelCommand {
    Bar bar;
    const char* key;
    const char* command;
};

// The panels whose click sends one command string ("^F" is a caret and F, written in one piece).
constexpr std::array<PanelCommand, 13> kPanelCommands{{
    {Bar::Device0, "DIV", "^F"},
    {Bar::Device0, "INP", "F"},
    {Bar::Device0, "AGC", "G"},
    {Bar::Device0, "REF", "H"},
    {Bar::Device0, "FLT", "I"},
    {Bar::Device0, "DEC", "S"},
    {Bar::Device0, "UOS", "R"},
    {Bar::Device1, "SPD", "B"},
    {Bar::Device1, "SHT", "C"},
    {Bar::Device1, "INV", "D"},
    {Bar::Device1, "ATC", "L"},
    {Bar::Device1, "ALP", "\\"},
    {Bar::Device1, "PRN", "X"},
}};

struct CommErrorText {
    int event;
    const char* text;
};

// The texts of the serial error events, shown after "Status: ".
constexpr std::array<CommErrorText, 5> kCommErrorTexts{{
    {kCommErFrame, "FRM Error"},
    {kCommErOverrun, "OVR Error"},
    {kCommErRxOver, "RXB OVR"},
    {kCommErRxParity, "PAR Error"},
    {kCommErTxFull, "TXB Full"},
}};

}  // namespace

DeviceLink::DeviceLink(Parts parts) : p_(parts) {}

DeviceLink::Sequence::~Sequence() {
    if (--link_.sequenceDepth_ == 0) {
        link_.runDeferred();
    }
}

// ---------------------------------------------------------------- serial connection

bool DeviceLink::OpenPort() {
    Sequence seq(*this);
    std::string error;
    if (!p_.port.open(error)) {
        p_.shell.messageBox("Error: " + error, p_.main.ApplicationTitle, MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    write("e");
    p_.pacer.pause(kCharPause);
    RefreshConnection();
    return true;
}

void DeviceLink::TogglePort() {
    Sequence seq(*this);
    if (p_.port.isOpen()) {
        p_.port.close();
    } else {
        std::string error;
        if (!p_.port.open(error)) {
            p_.shell.messageBox("Error: " + error, p_.main.ApplicationTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        }
    }
    RefreshConnection();
}

void DeviceLink::RefreshConnection() {
    Sequence seq(*this);
    if (p_.port.isOpen()) {
        p_.main.MessageCount = 0;
        p_.main.StatusText = kStatusWaiting;
        // A new connection starts a new watch for silence.
        p_.main.NoSignal = false;
        p_.main.NoSignalSeconds = 0;
        p_.main.ConnectTimeMs = p_.clock.monotonicMs();
        p_.statusTimer.setEnabled(true);
        RequestStatus(0);
        p_.controls.showLed(true);
    } else {
        // Text collected for a status frame that will not come is released rather than kept back.
        p_.receive.AbandonFrame();
        EnableMemoryButtons(false);
        p_.panels.setBarEnabled(Bar::Device0, false);
        p_.panels.setBarEnabled(Bar::Device1, false);
        p_.shell.setBusyPointer(false);
        p_.controls.showLed(false);
        p_.main.StatusText = kStatusDisconnected;
        p_.statusTimer.setEnabled(false);
        p_.panels.setText(Bar::Main, "Time", "");
    }
    p_.controls.setPortToolTip(p_.port.deviceDescription());
    p_.panels.setText(Bar::Main, "Status", p_.main.StatusText);
}

void DeviceLink::LedClick(bool green) {
    Sequence seq(*this);
    if (green) {
        // Text held for an unfinished status frame was received before the port closes: it goes before the
        // STOP banner.
        p_.receive.AbandonFrame();
        WriteBanner(false);
    } else if (p_.rx.FrameSeen) {
        WriteBanner(true);
    }
    // Before any status frame of the run the decoder's mode is not known yet: the first frame writes the START
    // banner with it, so a connection gets one START banner.
    TogglePort();
}

void DeviceLink::EnableMemoryButtons(bool enabled) {
    p_.main.MemEnabled = enabled;
    p_.controls.setMemoryButtonsEnabled(enabled);
}

void DeviceLink::WriteBanner(bool start) {
    std::string text = p_.clock.timeText();
    text += ' ';
    text += p_.clock.dateText();
    text += " =====================";
    text += start ? " START" : " STOP ";
    text += " (";
    text += p_.panels.text(Bar::Device1, "MOD");
    text += ' ';
    text += p_.panels.text(Bar::Device1, "SPD");
    text += ')';
    p_.receive.LogWrite("\r\n" + text + "\r\n");
    p_.view.append("\n" + text + "\n", kMagenta, false);
    if (!start) {
        p_.receive.ResetRenderer();
    }
    p_.view.setAttributes(kYellow, false);
}

void DeviceLink::UpdatePortPanel() {
    p_.panels.setText(Bar::Main, "Port", p_.options.PortPrefix + std::to_string(p_.port.portNumber()));
    p_.controls.setPortToolTip(p_.port.deviceDescription());
}

void DeviceLink::OnComm(int event) {
    if (event == kCommEvReceive) {
        if (sequenceDepth_ > 0) {
            // The data stays in the port until the running sequence has ended.
            dataDeferred_ = true;
            return;
        }
        receiveData();
    }
    for (const CommErrorText& e : kCommErrorTexts) {
        if (e.event == event) {
            p_.rx.CommError = e.text;
        }
    }
    afterEvent();
}

void DeviceLink::receiveData() {
    Sequence seq(*this);  // a modal box inside Process must not start a second Process
    p_.rx.InputBytes = p_.port.read(kReadChunk);
    p_.receive.Process(p_.rx.InputBytes);
}

std::string DeviceLink::TextArrives() {
    // The silence is that of received text: a status answer in it (the once-a-minute request) does not end it.
    std::string message;
    if (p_.main.NoSignal) {
        message = "Signal recovered after " + std::to_string(p_.main.NoSignalSeconds) + "s";
        p_.rx.SignalMessage = message;
        p_.main.NoSignal = false;
        p_.panels.setText(Bar::Main, "Status", p_.main.StatusText);
    }
    p_.main.NoSignalSeconds = 0;
    return message;
}

void DeviceLink::drainInput() {
    // One receive event per chunk of at most kReadChunk bytes, as the port would raise them.
    std::size_t waiting = p_.port.bytesAvailable();
    while (waiting > 0) {
        receiveData();
        afterEvent();
        const std::size_t now = p_.port.bytesAvailable();
        if (now >= waiting) {
            break;  // the port gives nothing more now
        }
        waiting = now;
    }
}

void DeviceLink::afterEvent() {
    if (!p_.rx.CommError.empty()) {
        p_.panels.setText(Bar::Main, "Status", "Status: " + p_.rx.CommError);
        p_.infosTimer.setEnabled(true);
    }
}

void DeviceLink::OnPortLost(std::string_view reason) {
    if (sequenceDepth_ > 0) {
        lostDeferred_ = true;
        lostReason_ = reason;
        return;
    }
    Sequence seq(*this);
    // What arrived before the loss is still shown and logged.
    drainInput();
    p_.receive.AbandonFrame();
    WriteBanner(false);
    RefreshConnection();
    p_.panels.setText(Bar::Main, "Status", std::string(kStatusDisconnected) + ": " + std::string(reason));
}

void DeviceLink::StatusTick() {
    if (sequenceDepth_ > 0) {
        // Like a window timer, a tick due during a sequence comes once, after it.
        tickDeferred_ = true;
        return;
    }
    statusTickNow();
}

void DeviceLink::statusTickNow() {
    p_.panels.setText(Bar::Main, "Time", ElapsedText(p_.clock.monotonicMs() - p_.main.ConnectTimeMs));
    if (p_.port.isOpen()) {
        p_.main.NoSignalSeconds += 1;
        if (p_.options.WaitTime != 0 && p_.main.NoSignalSeconds >= p_.options.WaitTime && !p_.main.NoSignal) {
            p_.main.NoSignal = true;
            p_.panels.setText(Bar::Main, "Status", "NO SIGNAL");
        }
    }
    if (p_.port.isOpen()) {
        p_.receive.FrameTick();
    }
    p_.rx.StatusPollSeconds += 1;
    if (p_.rx.StatusPollSeconds >= kStatusPollTicks) {
        if (p_.port.isOpen()) {
            RequestStatus(0);
        }
        p_.rx.StatusPollSeconds = 0;
    }
}

void DeviceLink::InfosTick() {
    p_.panels.setText(Bar::Main, "Status", p_.main.StatusText);
}

void DeviceLink::runDeferred() {
    if (runningDeferred_) {
        return;  // the outer replay picks up what was deferred meanwhile
    }
    runningDeferred_ = true;
    for (;;) {
        if (dataDeferred_) {
            dataDeferred_ = false;
            drainInput();
        } else if (lostDeferred_) {
            lostDeferred_ = false;
            OnPortLost(std::string(lostReason_));
        } else if (tickDeferred_) {
            tickDeferred_ = false;
            statusTickNow();
        } else {
            break;
        }
    }
    runningDeferred_ = false;
}

std::string DeviceLink::ElapsedText(std::int64_t elapsedMs) {
    std::int64_t s = elapsedMs > 0 ? elapsedMs / 1000 : 0;
    int h = static_cast<int>((s / 3600) % 24);
    int m = static_cast<int>((s / 60) % 60);
    int sec = static_cast<int>(s % 60);
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d:%02d:%02d ", h, m, sec);
    return std::string(buf.data());
}

// ---------------------------------------------------------------- command channel

void DeviceLink::write(std::string_view text) {
    if (!p_.port.isOpen()) {
        return;
    }
    if (!p_.port.write(text)) {
        OnComm(kCommErTxFull);
    }
}

void DeviceLink::writeAndPause(std::string_view text) {
    write(text);
    p_.pacer.pause(kCharPause);
}

void DeviceLink::SendCommand(std::string_view text) {
    Sequence seq(*this);
    write(text);
}

void DeviceLink::StepToMode(int target) {
    const int cycle = p_.tables.ModeMax + 1;
    if (target < 0 || static_cast<std::size_t>(target) >= p_.tables.ModeNames.size()) {
        return;  // outside the mode table
    }
    Sequence seq(*this);
    int count = target - p_.tables.DeviceMode;
    if (count < 0) {
        count += cycle;
    }
    for (int i = 0; i < count; ++i) {
        writeAndPause("A");
    }
    p_.tables.DeviceMode = target;
    p_.main.CurrentMode = target;
}

void DeviceLink::RequestStatus(int delayMs) {
    if (!p_.port.isOpen()) {
        return;  // nothing can answer; the bars stay as the closed connection left them
    }
    Sequence seq(*this);
    p_.shell.setBusyPointer(true);
    p_.panels.setBarEnabled(Bar::Device0, false);
    p_.panels.setBarEnabled(Bar::Device1, false);
    if (p_.main.AutoStatus) {
        return;
    }
    if (delayMs > 0) {
        p_.pacer.pause(delayMs);
    }
    p_.receive.ExpectAnswer();
    write("h");
}

void DeviceLink::SendParameterValue(std::string_view text) {
    Sequence seq(*this);
    text = TrimSpaces(text);
    for (std::size_t i = text.size(); i < 4; ++i) {
        writeAndPause("0");
    }
    for (char c : text) {
        writeAndPause(std::string_view(&c, 1));
    }
}

void DeviceLink::SelectMode(int target) {
    p_.controls.hideModeList();
    Sequence seq(*this);
    StepToMode(target);
    RequestStatus(kModeChangeDelay);
}

bool DeviceLink::validMemory(int n) const {
    if (n < 0 || n > 15) {
        return false;
    }
    // A mode index beyond this version's cycle (24 or 25 under V5) is still in the table: stepping to it goes
    // round the cycle as the decoder does.
    const int mode = p_.memories.MemMode[static_cast<std::size_t>(n)];
    if (mode < 0 || static_cast<std::size_t>(mode) >= p_.tables.ModeNames.size()) {
        return false;
    }
    if (!p_.tables.ModeHasParams[static_cast<std::size_t>(mode)]) {
        return true;
    }
    auto inRange = [](int v, std::size_t size) { return v >= 0 && static_cast<std::size_t>(v) < size; };
    const auto i = static_cast<std::size_t>(n);
    return inRange(p_.memories.MemMark[i], p_.tables.MarkNames.size()) &&
           inRange(p_.memories.MemShift[i], p_.tables.ShiftNames.size()) &&
           inRange(p_.memories.MemSpeed[i], p_.tables.SpeedNames.size());
}

void DeviceLink::RecallMemory(int n) {
    if (!validMemory(n)) {
        // A stored index outside the tables names no value the decoder could be given.
        p_.shell.beep();
        return;
    }
    Sequence seq(*this);
    const auto i = static_cast<std::size_t>(n);
    const int mode = p_.memories.MemMode[i];
    StepToMode(mode);
    if (p_.tables.ModeHasParams[static_cast<std::size_t>(mode)]) {
        writeAndPause("a");
        SendParameterValue(p_.tables.MarkNames[static_cast<std::size_t>(p_.memories.MemMark[i])]);
        writeAndPause("c");
        SendParameterValue(p_.tables.ShiftNames[static_cast<std::size_t>(p_.memories.MemShift[i])]);
        writeAndPause("d");
        SendParameterValue(p_.tables.SpeedNames[static_cast<std::size_t>(p_.memories.MemSpeed[i])]);
    }
    RequestStatus(kMemoryDelay);
}

// ---------------------------------------------------------------- status panel commands

void DeviceLink::PanelMouseDown(Bar /*bar*/, int button) {
    p_.main.PanelButton = button;
}

void DeviceLink::PanelClick(Bar bar, std::string_view key) {
    Sequence seq(*this);
    if ((bar == Bar::Device0 && key == "MKF") || (bar == Bar::Device1 && key == "SPF")) {
        p_.shell.beep();
    } else if (bar == Bar::Device1 && key == "MOD") {
        if (p_.main.PanelButton == 2) {
            p_.controls.showModeList(p_.panels.text(Bar::Device1, "MOD"));
        } else {
            stepModPanel();
        }
    } else {
        for (const PanelCommand& c : kPanelCommands) {
            if (c.bar == bar && key == c.key) {
                SendCommand(c.command);
                RequestStatus(kPanelCommandDelay);
                break;
            }
        }
    }
    p_.main.PanelButton = 0;
}

void DeviceLink::stepModPanel() {
    writeAndPause("A");
    p_.tables.DeviceMode += 1;
    // Under V7.5 the decoder still cycles through POCSAG and GOLAY, which are not offered: step over them.
    while (IsHiddenMode(p_.tables.DeviceMode, p_.options.PromVers)) {
        writeAndPause("A");
        p_.tables.DeviceMode += 1;
    }
    if (p_.tables.DeviceMode > p_.tables.ModeMax) {
        p_.tables.DeviceMode = 0;
    }
    RequestStatus(kModeChangeDelay);
}

}  // namespace q7400
