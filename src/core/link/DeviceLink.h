// The device link: the serial connection (opening, closing, connection state, serial events, the Status and
// Infos timer ticks, the START and STOP banners) and the command channel to the decoder (command strings with
// their pauses, mode stepping, status requests, memory recall and the status panels' click commands).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ports/Serial.h"
#include "core/model/ParameterTables.h"
#include "core/ports/ReceiveSide.h"
#include "core/ports/LinkEvents.h"
#include "core/receive/RxState.h"
#include "core/ports/Ui.h"
#include "core/clock/Clock.h"
#include "core/model/Common.h"

namespace q7400 {

class DeviceLink final : public LinkEvents, public SerialEvents {
public:
    // Everything the link works on, owned by the composition root (or a test).
    struct Parts {
        const OptionRecord& options;
        MainState& main;
        RxState& rx;
        ParameterTables& tables;
        const Memories& memories;
        SerialPort& port;
        Timer& statusTimer;  // "Status", 1000 ms
        Timer& infosTimer;   // "Infos", 2000 ms
        Pacer& pacer;
        const Clock& clock;
        TerminalView& view;
        StatusPanels& panels;
        WindowShell& shell;
        LinkControls& controls;
        ReceiveSide& receive;
    };

    // Pauses of the command channel, in milliseconds.
    static constexpr int kCharPause = 60;
    static constexpr int kModeChangeDelay = 850;
    static constexpr int kPanelCommandDelay = 350;
    static constexpr int kMemoryDelay = 60;
    static constexpr std::size_t kReadChunk = 4096;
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
    void EnableMemoryButtons(bool enabled) override;
    void WriteBanner(bool start) override;
    std::string TextArrives() override;
    // Port panel = PortPrefix + port number, its tooltip the device behind it.
    void UpdatePortPanel();
    void OnComm(int event) override;
    void OnPortLost(std::string_view reason) override;
    void StatusTick();
    void InfosTick();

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

    // "hh:mm:ss " of the time elapsed since ConnectTime, hours counted modulo 24.
    static std::string ElapsedText(std::int64_t elapsedMs);
    // True while a command sequence runs (received data and timer work wait until it ends).
    bool SequenceRunning() const { return sequenceDepth_ > 0; }

private:
    // Marks a command sequence: while one runs, received data stays in the port and the Status tick waits;
    // both are handled when the outermost sequence ends, in the order the window would have delivered them.
    class Sequence {
    public:
        explicit Sequence(DeviceLink& link) : link_(link) { ++link_.sequenceDepth_; }
        ~Sequence();
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;

    private:
        DeviceLink& link_;
    };

    void write(std::string_view text);
    void writeAndPause(std::string_view text);
    void receiveData();
    void drainInput();
    void afterEvent();
    void statusTickNow();
    void runDeferred();
    void stepModPanel();
    bool validMemory(int n) const;

    Parts p_;
    int sequenceDepth_ = 0;
    bool dataDeferred_ = false;
    bool tickDeferred_ = false;
    bool lostDeferred_ = false;
    bool runningDeferred_ = false;
    std::string lostReason_;
};

}  // namespace q7400
