// The composition root: owns every run-time record (options, main-window state, receive state, decoder
// tables, keyword table, memories), the core parts (receive pipeline, log file manager, device link, start-up
// and shut-down) and the adapters (window, serial port, timers, SYNOP component), and connects them. It also
// carries out the window's commands and the start-up steps that belong to other parts.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/devices/QtTimer.h"
#include "core/dialogs/OptionsLogic.h"
#include "core/dialogs/SerialDialogLogic.h"
#include "core/link/DeviceLink.h"
#include "core/model/ParameterTables.h"
#include "gui/devices/QtPacer.h"
#include "gui/devices/QtSerialPort.h"
#include "core/log/LogFileManager.h"
#include "core/window/CommandLine.h"
#include "core/window/Lifecycle.h"
#include "gui/window/MainWindow.h"
#include "gui/window/ShutdownSignals.h"
#include "core/ports/SynopComponent.h"
#include "core/window/ViewInteractions.h"
#include "core/forward/TextForwarding.h"
#include "core/printer/Printer.h"
#include "core/receive/HeldView.h"
#include "core/model/Keywords.h"
#include "core/receive/ReceivePipeline.h"
#include "core/receive/RxState.h"
#include "core/clock/Clock.h"
#include "core/model/Common.h"

namespace q7400 {

class Terminal final : public WindowCommands,
                       public StartupSteps,
                       public ReceiveSide,
                       public OptionsHost,
                       public PrintPanel {
public:
    // The devices behind the window; each one left null is the real one (serial port on QSerialPort, pause
    // on the event loop, SYNOP component from its shared library, the X11 desktop's windows). Tests pass fakes.
    struct Devices {
        std::unique_ptr<SerialPort> port;
        std::unique_ptr<Pacer> pacer;
        std::unique_ptr<SynopComponent> synop;
        std::unique_ptr<PrinterDevice> printer;
        std::unique_ptr<WindowList> windows;
    };

    explicit Terminal(RunOptions run, Devices devices = {});
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Runs start-up; false when the program ended during it (usage, "-clean", failed opening), in which
    // case shut-down has already run.
    bool start();
    // Runs shut-down once (window close, signals, session end).
    void shutdown() { lifecycle_.shutdown(); }

    MainWindow& window() { return *window_; }
    OptionRecord& options() { return options_; }
    MainState& state() { return main_; }
    RxState& rx() { return rx_; }
    ParameterTables& tables() { return tables_; }
    Memories& memories() { return memories_; }
    DeviceLink& link() { return *link_; }
    HeldView& heldView() { return *heldView_; }
    ReceivePipeline& pipeline() { return *pipeline_; }
    LogFileManager& log() { return *log_; }
    SerialPort& port() { return *port_; }
    Printer& printer() { return *printer_; }
    KeywordTable& keywords() { return keywords_; }

    // "&Properties...": the Options dialog, then the Print panel, decoder tables, caption and keyword list
    // rebuilt from the store, whether it closed by OK or Cancel.
    void showOptions();

    // The serial control as the serial settings dialog uses it: closing and opening the port also bring the
    // connection state (lamps, Status panel, memory buttons, status request) in line.
    SerialControl& serialControl() { return *serialControl_; }

    // Runs instead of a dialog's modal loop when set (tests): it may work the dialog and close it.
    using DialogHook = std::function<void(QDialog&)>;
    void setDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }
    // "&Memories...": the Memories dialog, then LoadMemories whichever way it closed.
    void memoriesFlow();

    // WindowCommands
    void panelMouseDown(Bar bar, int button) override;
    void panelClick(Bar bar, const std::string& key) override;
    void ledClicked(bool green) override;
    void memoryClicked(int n) override;
    void modeChosen(int data) override;
    void command(const std::string& key) override;
    void forwardClipboard() override;
    void closing() override;

    // StartupSteps
    void showMessage(const std::string& text) override;
    void closeWindow() override;
    void disableSynopButton() override;
    void clearView() override;
    void updateCaption() override;
    void buildParameterTables() override;
    void hideDeviceBars() override;
    void showRedLed() override;
    void disableMemoryButtons() override;
    void resetRenderer() override;
    void buildMarkerTable() override;
    TwipRect windowRect() const override;
    int screenWidth() const override;
    int screenHeight() const override;
    std::vector<TwipRect> screens() const override;
    void moveWindow(int left, int top) override;
    void loadMemories() override;
    void loadOptions() override;
    void configurePort(const std::string& settings, int portNumber, int handshaking,
                       const std::optional<std::string>& device) override;
    void setPortPanel(const std::string& text) override;
    bool openPort() override;
    void showSerialSettings() override;
    void setPrintPanel(const std::string& text, bool visible) override;
    void openAutomaticLog() override;
    void openLogAt(const std::string& path) override;
    void processPendingEvents() override;
    void closePort() override;
    void closeLog() override;

    // ReceiveSide
    void Process(std::string_view bytes) override;
    void ExpectAnswer() override;
    void StartNewLine() override;
    void ResetRenderer() override;
    void LogWrite(std::string_view text) override;
    void AbandonFrame() override;
    void FrameTick() override;

    // OptionsHost
    void lookWordsChanged(bool on) override;
    void printerChosen(int id) override;
    std::string printerStatus(int port, int& printerId) override;
    void keywordsChanged(const KeywordSlots& keywords) override;
    void message(const std::string& text, const std::string& title, MsgIcon icon) override;

    // PrintPanel
    void setPrintText(const std::string& text) override;
    void setPrintToolTip(const std::string& text) override;

private:
    RunOptions run_;
    // Run-time records.
    OptionRecord options_;
    MainState main_;
    RxState rx_;
    ParameterTables tables_;
    KeywordTable keywords_;
    Memories memories_;
    SystemClock clock_;
    // Adapters.
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SynopComponent> synop_;
    std::unique_ptr<PrinterDevice> printerDevice_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<Pacer> pacer_;
    QtSerialPort* qtPort_ = nullptr;  // the real port, when port_ is one
    std::unique_ptr<QtTimer> statusTimer_;
    std::unique_ptr<QtTimer> infosTimer_;
    std::unique_ptr<QtTimer> printTimer_;
    // Core parts.
    std::unique_ptr<HeldView> heldView_;  // the view as the core writes it; holds it while the display is paused
    std::unique_ptr<LogFileManager> log_;
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<ReceivePipeline> pipeline_;
    std::unique_ptr<ViewInteractions> interactions_;
    std::unique_ptr<WindowList> windows_;
    std::unique_ptr<TextForwarding> forwarding_;
    Lifecycle lifecycle_;
    std::unique_ptr<ShutdownSignals> signals_;
    bool starting_ = false;
    std::unique_ptr<SerialControl> serialControl_;
    DialogHook dialogHook_;

    bool runDialog(QDialog& dialog);
};

}  // namespace q7400
