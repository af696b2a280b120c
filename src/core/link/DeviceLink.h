// The device link: the serial connection (opening, closing, connection state, what the port reports, the Status
// and Infos timer ticks, the no-signal watch) and the command channel to the decoder (command strings with their
// pauses, mode stepping, status requests, memory recall and the status panels' click commands). It owns the
// connection's state; received bytes pass through it to the receive side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/Memories.h"
#include "core/model/OptionRecord.h"
#include "core/model/ParameterTables.h"
#include "core/ports/Clock.h"
#include "core/ports/Link.h"
#include "core/ports/LinkControls.h"
#include "core/ports/Panels.h"
#include "core/ports/Serial.h"
#include "core/ports/Shell.h"
#include "core/ports/Timing.h"

namespace q7400 {

// Connection states shown in the Status panel.
inline constexpr const char* kStatusWaiting = "Waiting";
inline constexpr const char* kStatusConnected = "CONNECTED";
inline constexpr const char* kStatusDisconnected = "DISCONNECTED";

class DeviceLink final : public SerialEvents, public LinkEvents, public ConnectionState {
public:
    // What the link works with, owned by the wiring (or a test).
    struct Parts {
        const OptionRecord& options;
        const ParameterTables& tables;
        const Memories& memories;
        SerialPort& port;
        Timer& statusTimer;  // "Status", 1000 ms
        Timer& infosTimer;   // "Infos", 2000 ms
        Pacer& pacer;
        const Clock& clock;
        StatusPanels& panels;
        WindowShell& shell;
        Caption& caption;
        LinkControls& controls;
        ReceiveSide& receive;
    };

    // Pauses of the command channel, in milliseconds.
    static constexpr int kCharPause = 60;
    static constexpr int kModeChangeDelay = 850;
    static constexpr int kPanelCommandDelay = 350;
    static constexpr int kMemoryDelay = 60;
    static constexpr int kStatusPollTicks = 60;

    explicit DeviceLink(Parts parts);

    // --- serial connection ---
    // Opens the port at start-up, sends "e" and starts the connection. On failure shows "Error: " and the
    // description and returns false.
    bool OpenPort();
    // Closes an open port or opens a closed one, then RefreshConnection. A failed opening is reported with
    // "Error: " and the description; the state stays DISCONNECTED.
    void TogglePort();
    void RefreshConnection();
    // The LED clicks: the green LED writes the STOP banner, the red one the START banner once a status frame
    // has told the decoder's mode (before that the first frame writes it), then TogglePort.
    void LedClick(bool green);
    void EnableMemoryButtons(bool enabled);
    // Port panel = PortPrefix + port number, its tooltip the device behind it; the Status panel shows the
    // connection (DISCONNECTED before the first).
    void UpdatePortPanel();
    void StatusTick();
    void InfosTick();

    // SerialEvents
    void bytesReceived(std::string_view bytes) override;
    void lineError(int code) override;
    void portLost(std::string_view reason) override;

    // LinkEvents
    void FrameDecoded(const DecoderStatus& status) override;
    std::string TextArrives() override;

    // ConnectionState
    const std::string& StatusText() const override { return statusText_; }

    // --- command channel ---
    void SendCommand(std::string_view text);
    void StepToMode(int target);
    void RequestStatus(int delayMs);
    void SendParameterValue(std::string_view text);
    // A choice in the mode list; target is the entry's item data (a ModeNames index).
    void SelectMode(int target);
    void RecallMemory(int n);

    // --- status panel commands ---
    // Mouse-down on Bar(0) or Bar(1): 1 left, 2 right, 4 middle.
    void PanelMouseDown(Bar bar, int button);
    // Click on the panel with key on Bar(0) or Bar(1).
    void PanelClick(Bar bar, std::string_view key);

    // "hh:mm:ss " of the time elapsed since the connection opened, hours counted modulo 24.
    static std::string ElapsedText(std::int64_t elapsedMs);

    // The connection's state, for the window and the tests.
    bool MemEnabled() const { return memEnabled_; }
    bool NoSignal() const { return noSignal_; }
    std::int32_t NoSignalSeconds() const { return noSignalSeconds_; }
    const std::string& CommError() const { return commError_; }
    const std::string& SignalMessage() const { return signalMessage_; }
    int StatusPollSeconds() const { return statusPollSeconds_; }
    void SetStatusPollSeconds(int seconds) { statusPollSeconds_ = seconds; }
    std::int64_t ConnectTimeMs() const { return connectTimeMs_; }
    int PanelButton() const { return panelButton_; }
    // The mode the decoder is taken to be in: the base of mode stepping, corrected by every status frame.
    int DeviceMode() const { return deviceMode_; }
    void SetDeviceMode(int mode) { deviceMode_ = mode; }
    // True while a command sequence runs (received data and timer work wait until it ends).
    bool SequenceRunning() const { return sequenceDepth_ > 0; }

private:
    // Marks a command sequence: while one runs, received data, a loss of the device and the Status tick wait;
    // they are handled when the outermost sequence ends, in the order the window would have delivered them. A
    // sequence that sends commands also holds the port, which then reads nothing meanwhile.
    class Sequence {
    public:
        explicit Sequence(DeviceLink& link, bool holdPort = true);
        ~Sequence();
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;

    private:
        DeviceLink& link_;
        bool holdPort_;
    };

    void write(std::string_view text);
    void writeAndPause(std::string_view text);
    void afterEvent();
    void statusTickNow();
    void runDeferred();
    void stepModPanel();
    bool validMemory(int n) const;

    Parts p_;
    // The connection.
    std::string statusText_ = kStatusDisconnected;
    bool memEnabled_ = false;
    std::int64_t connectTimeMs_ = 0;  // monotonic milliseconds of the last opening
    std::int32_t noSignalSeconds_ = 0;
    bool noSignal_ = false;
    std::string commError_;
    std::string signalMessage_;
    int statusPollSeconds_ = 0;
    bool frameSeen_ = false;  // a status frame has been decoded in this run
    // The command channel.
    int panelButton_ = 0;
    int deviceMode_ = 0;
    // Command sequences and what waits for their end.
    int sequenceDepth_ = 0;
    int holdDepth_ = 0;
    std::string dataDeferred_;
    bool tickDeferred_ = false;
    bool lostDeferred_ = false;
    bool runningDeferred_ = false;
    std::string lostReason_;
};

}  // namespace q7400
