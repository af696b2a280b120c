// The wiring: creates the records, the core parts and the adapters, connects them, and carries out the
// window's commands and the start-up steps, which each reach several parts. It owns the option record, the
// decoder tables and the memories, and is the one place an edited option record is applied.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock/SystemClock.h"
#include "core/dialogs/OptionsLogic.h"
#include "core/dialogs/SerialDialogLogic.h"
#include "core/forward/TextForwarding.h"
#include "core/link/DeviceLink.h"
#include "core/log/LogFileManager.h"
#include "core/messages/MessageCentre.h"
#include "core/model/Memories.h"
#include "core/model/OptionRecord.h"
#include "core/model/ParameterTables.h"
#include "core/ports/SynopComponent.h"
#include "core/printer/Printer.h"
#include "core/receive/HeldView.h"
#include "core/receive/ReceivePipeline.h"
#include "core/settings/Settings.h"
#include "core/window/CommandLine.h"
#include "core/window/Lifecycle.h"
#include "core/window/ViewInteractions.h"
#include "core/window/WindowTitle.h"
#include "gui/devices/QtSerialPort.h"
#include "gui/devices/QtTimer.h"
#include "gui/messages/MessagesWindow.h"
#include "gui/window/MainWindow.h"
#include "gui/window/ShutdownSignals.h"

namespace q7400 {

class Terminal final : public WindowCommands, public StartupSteps, public OptionsHost {
public:
    // The devices behind the window; each one left null is the real one (serial port on QSerialPort, pause on
    // the event loop, SYNOP component from its shared library, printer devices, the X11 desktop's windows), and
    // the settings in the user's settings folder and the messages in the user's data folder. Tests pass fakes and
    // files of their own.
    struct Devices {
        std::unique_ptr<SerialPort> port;
        std::unique_ptr<Pacer> pacer;
        std::unique_ptr<SynopComponent> synop;
        std::unique_ptr<PrinterDevice> printer;
        std::unique_ptr<WindowList> windows;
        std::optional<std::string> settingsFolder;
        std::optional<std::string> messagesDatabase;
    };

    explicit Terminal(RunOptions run, Devices devices = {});
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Runs start-up; false when the program ended during it (usage, "-clean"), in which case shut-down has
    // already run.
    bool start();
    // Runs shut-down once (window close, signals, session end).
    void shutdown() { lifecycle_.shutdown(); }

    // The option record in force, and the one function that puts an edited record into force: the decoder's
    // tables, the caption, the marker table, the mode list, the printer port, the Print panel and the lines the
    // view keeps follow it.
    const OptionRecord& options() const { return options_; }
    void applyOptions(const OptionRecord& options);

    MainWindow& window() { return *window_; }
    // The serial port on QSerialPort; null when a test gave a port of its own.
    QtSerialPort* serialPort() { return qtPort_; }
    const SettingsStore& store() const { return store_; }
    const ParameterTables& tables() const { return tables_; }
    const Memories& memories() const { return memories_; }
    DeviceLink& link() { return link_; }
    ReceivePipeline& pipeline() { return pipeline_; }
    HeldView& heldView() { return held_; }
    LogFileManager& log() { return log_; }
    messages::MessageCentre& messages() { return *messages_; }
    // The Messages window; null until it was first opened.
    MessagesWindow* messagesWindow() { return messagesWindow_.get(); }
    Printer& printer() { return printer_; }
    WindowTitle& title() { return title_; }
    ViewInteractions& interactions() { return interactions_; }

    // Runs instead of a dialog's modal loop when set (tests): it may work the dialog and close it.
    using DialogHook = std::function<void(QDialog&)>;
    void setDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }

    // WindowCommands
    void panelMouseDown(Bar bar, int button) override;
    void panelClick(Bar bar, const std::string& key) override;
    void ledClicked(bool green) override;
    void memoryClicked(int n) override;
    void modeChosen(int data) override;
    void command(Command command) override;
    void forwardClipboard() override;
    void closing() override;

    // StartupSteps
    void showMessage(const std::string& text) override;
    void closeWindow() override;
    void disableSynopButton() override;
    void loadOptions() override;
    void resetWindow() override;
    TwipRect windowRect() const override;
    int screenWidth() const override;
    int screenHeight() const override;
    std::vector<TwipRect> screens() const override;
    void moveWindow(int left, int top) override;
    void loadMemories() override;
    void configurePort(const std::string& settings, int portNumber, int handshaking,
                       const std::optional<std::string>& device) override;
    bool openPort() override;
    void showSerialSettings() override;
    void openMessages() override;
    void openAutomaticLog() override;
    void openLogAt(const std::string& path) override;
    void processPendingEvents() override;
    void closePort() override;
    void closeMessages() override;
    bool logOpen() const override;
    void closeLog() override;

    // OptionsHost
    void lookWordsChanged(bool on) override;
    void printerChosen(int id) override;
    std::string printerStatus(int port, int& printerId) override;
    std::string printerTarget(int port) override;
    void keywordsChanged(const KeywordSlots& keywords) override;
    void message(const std::string& text, const std::string& title, MsgIcon icon) override;

private:
    // "&Properties...": the Options dialog; by OK the edited record is stored and applied, by Cancel the record
    // in force is applied again (what the dialog changed at once stays).
    void showOptions();
    // "&Memories...": the Memories dialog, then the memories read again whichever way it closed.
    void showMemories();
    // "Messa&ges...": the Messages window, made at its first opening.
    void showMessagesWindow();
    // The Messages window's Print: the texts on the printer in use, when there is one.
    MessagesWindow::Hooks messagesHooks();
    bool runDialog(QDialog& dialog);
    // Takes, on the window's thread, the commits the store's writer has told since the last time: the Messages
    // window reads the database again once for them, and a new search-and-rescue message raises the alarm.
    void takeCommits();

    RunOptions run_;
    // Records.
    SettingsStore store_;
    OptionRecord options_;
    ParameterTables tables_;
    Memories memories_;
    SystemClock clock_;
    // Adapters.
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SynopComponent> synop_;
    std::unique_ptr<PrinterDevice> printerDevice_;
    QtSerialPort* qtPort_ = nullptr;  // the real port, when the port is one
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<Pacer> pacer_;
    std::unique_ptr<WindowList> windows_;
    QtTimer statusTimer_;
    QtTimer infosTimer_;
    QtTimer printTimer_;
    // Core parts.
    WindowTitle title_;
    HeldView held_;
    LogFileManager log_;
    Printer printer_;
    std::string messagesPath_;
    std::mutex commitsMutex_;
    std::vector<messages::Commit> commits_;  // told by the writer, not yet taken; guarded by commitsMutex_
    std::unique_ptr<messages::MessageCentre> messages_;
    int alarms_ = 0;  // search-and-rescue messages not yet acknowledged
    std::unique_ptr<MessagesWindow> messagesWindow_;
    ReceivePipeline pipeline_;
    DeviceLink link_;
    ViewInteractions interactions_;
    TextForwarding forwarding_;
    Lifecycle lifecycle_;
    std::unique_ptr<SerialControl> serialControl_;
    std::unique_ptr<ShutdownSignals> signals_;
    bool starting_ = false;
    DialogHook dialogHook_;
};

}  // namespace q7400
