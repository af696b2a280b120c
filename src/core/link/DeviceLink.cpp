#include "core/link/DeviceLink.h"

#include <array>
#include <cstdio>

#include "core/model/Text.h"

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

DeviceLink::Sequence::Sequence(DeviceLink& link, bool holdPort) : link_(link), holdPort_(holdPort) {
    ++link_.sequenceDepth_;
    if (holdPort_ && link_.holdDepth_++ == 0) {
        link_.p_.port.holdInput(true);
    }
}

DeviceLink::Sequence::~Sequence() {
    if (holdPort_ && --link_.holdDepth_ == 0) {
        link_.p_.port.holdInput(false);
    }
    if (--link_.sequenceDepth_ == 0) {
        link_.runDeferred();
    }
}

// ---------------------------------------------------------------- serial connection

bool DeviceLink::OpenPort() {
    Sequence seq(*this);
    std::string error;
    if (!p_.port.open(error)) {
        p_.shell.messageBox("Error: " + error, p_.caption.applicationTitle(), MsgIcon::None, MsgButtons::Ok);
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
            p_.shell.messageBox("Error: " + error, p_.caption.applicationTitle(), MsgIcon::Exclamation, MsgButtons::Ok);
        }
    }
    RefreshConnection();
}

void DeviceLink::RefreshConnection() {
    Sequence seq(*this);
    if (p_.port.isOpen()) {
        p_.receive.ConnectionOpened();
        statusText_ = kStatusWaiting;
        // A new connection starts a new watch for silence.
        noSignal_ = false;
        noSignalSeconds_ = 0;
        connectTimeMs_ = p_.clock.monotonicMs();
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
        statusText_ = kStatusDisconnected;
        p_.statusTimer.setEnabled(false);
        p_.panels.setText(Bar::Main, "Time", "");
    }
    p_.controls.setPortToolTip(p_.port.deviceDescription());
    p_.panels.setText(Bar::Main, "Status", statusText_);
}

void DeviceLink::LedClick(bool green) {
    Sequence seq(*this);
    if (green) {
        // Text held for an unfinished status frame was received before the port closes: it goes before the
        // STOP banner.
        p_.receive.AbandonFrame();
        p_.receive.WriteBanner(false);
    } else if (frameSeen_) {
        p_.receive.WriteBanner(true);
    }
    // Before any status frame of the run the decoder's mode is not known yet: the first frame writes the START
    // banner with it, so a connection gets one START banner.
    TogglePort();
}

void DeviceLink::EnableMemoryButtons(bool enabled) {
    memEnabled_ = enabled;
    p_.controls.setMemoryButtonsEnabled(enabled);
}

void DeviceLink::UpdatePortPanel() {
    p_.panels.setText(Bar::Main, "Port", p_.options.PortPrefix + std::to_string(p_.port.portNumber()));
    p_.controls.setPortToolTip(p_.port.deviceDescription());
    if (!p_.port.isOpen()) {
        p_.panels.setText(Bar::Main, "Status", statusText_);
    }
}

void DeviceLink::bytesReceived(std::string_view bytes) {
    if (sequenceDepth_ > 0) {
        // Handled once the running sequence has ended, after what it asked for.
        dataDeferred_.append(bytes);
        return;
    }
    {
        // A modal box inside the receive side must not start a second chunk; the port reads on meanwhile.
        Sequence seq(*this, false);
        p_.receive.Process(bytes);
    }
    afterEvent();
}

void DeviceLink::lineError(int code) {
    for (const CommErrorText& e : kCommErrorTexts) {
        if (e.event == code) {
            commError_ = e.text;
        }
    }
    afterEvent();
}

void DeviceLink::afterEvent() {
    if (!commError_.empty()) {
        p_.panels.setText(Bar::Main, "Status", "Status: " + commError_);
        p_.infosTimer.setEnabled(true);
    }
}

std::string DeviceLink::TextArrives() {
    // The silence is that of received text: a status answer in it (the once-a-minute request) does not end it.
    std::string message;
    if (noSignal_) {
        message = "Signal recovered after " + std::to_string(noSignalSeconds_) + "s";
        signalMessage_ = message;
        noSignal_ = false;
        p_.panels.setText(Bar::Main, "Status", statusText_);
    }
    noSignalSeconds_ = 0;
    return message;
}

void DeviceLink::FrameDecoded(const DecoderStatus& status) {
    EnableMemoryButtons(true);
    statusText_ = kStatusConnected;
    p_.panels.setText(Bar::Main, "Status", statusText_);
    // Stepping goes on from the mode the frame named; a mode the table does not hold leaves the count past its
    // end, as the search through the table leaves it.
    deviceMode_ = status.mode ? *status.mode : p_.tables.ModeMax + 1;
    if (!frameSeen_) {
        // The first frame of the run: the decoder's mode and speed are known, the START banner says them.
        frameSeen_ = true;
        p_.receive.WriteBanner(true);
    }
}

void DeviceLink::portLost(std::string_view reason) {
    if (sequenceDepth_ > 0) {
        lostDeferred_ = true;
        lostReason_ = reason;
        return;
    }
    Sequence seq(*this);
    p_.receive.AbandonFrame();
    p_.receive.WriteBanner(false);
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
    p_.panels.setText(Bar::Main, "Time", ElapsedText(p_.clock.monotonicMs() - connectTimeMs_));
    if (p_.port.isOpen()) {
        noSignalSeconds_ += 1;
        if (p_.options.WaitTime != 0 && noSignalSeconds_ >= p_.options.WaitTime && !noSignal_) {
            noSignal_ = true;
            p_.panels.setText(Bar::Main, "Status", "NO SIGNAL");
        }
        p_.receive.FrameTick();
    }
    statusPollSeconds_ += 1;
    if (statusPollSeconds_ >= kStatusPollTicks) {
        if (p_.port.isOpen()) {
            RequestStatus(0);
        }
        statusPollSeconds_ = 0;
    }
}

void DeviceLink::InfosTick() {
    p_.panels.setText(Bar::Main, "Status", statusText_);
}

void DeviceLink::runDeferred() {
    if (runningDeferred_) {
        return;  // the outer replay picks up what was deferred meanwhile
    }
    runningDeferred_ = true;
    for (;;) {
        if (!dataDeferred_.empty()) {
            const std::string data = std::move(dataDeferred_);
            dataDeferred_.clear();
            bytesReceived(data);
        } else if (lostDeferred_) {
            lostDeferred_ = false;
            portLost(std::string(lostReason_));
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
        lineError(kCommErTxFull);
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
    int count = target - deviceMode_;
    if (count < 0) {
        count += cycle;
    }
    for (int i = 0; i < count; ++i) {
        writeAndPause("A");
    }
    deviceMode_ = target;
    p_.receive.ModeStepped(target);
}

void DeviceLink::RequestStatus(int delayMs) {
    if (!p_.port.isOpen()) {
        return;  // nothing can answer; the bars stay as the closed connection left them
    }
    Sequence seq(*this);
    p_.shell.setBusyPointer(true);
    p_.panels.setBarEnabled(Bar::Device0, false);
    p_.panels.setBarEnabled(Bar::Device1, false);
    if (p_.receive.AutomaticStatus()) {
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
    panelButton_ = button;
}

void DeviceLink::PanelClick(Bar bar, std::string_view key) {
    Sequence seq(*this);
    if ((bar == Bar::Device0 && key == "MKF") || (bar == Bar::Device1 && key == "SPF")) {
        p_.shell.beep();
    } else if (bar == Bar::Device1 && key == "MOD") {
        if (panelButton_ == 2) {
            p_.controls.showModeList(p_.receive.Status()[Field::MOD]);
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
    panelButton_ = 0;
}

void DeviceLink::stepModPanel() {
    writeAndPause("A");
    deviceMode_ += 1;
    // Under V7.5 the decoder still cycles through POCSAG and GOLAY, which are not offered: step over them.
    while (IsHiddenMode(deviceMode_, p_.options.PromVers)) {
        writeAndPause("A");
        deviceMode_ += 1;
    }
    if (deviceMode_ > p_.tables.ModeMax) {
        deviceMode_ = 0;
    }
    RequestStatus(kModeChangeDelay);
}

}  // namespace q7400
