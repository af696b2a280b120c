/*
 * Builds the terminal from its parts and joins them: the settings store, the main window, the
 * devices (each one given by the caller or a real one made here), the receive pipeline, the device
 * link, the printer, the log and the message centre. It then serves the window as its command
 * handler, the start-up lifecycle as its steps, and the options dialog as its host. Window
 * commands go to the link, the printer, the log or a dialog. Commits from the message store arrive
 * on the store's writer thread and are queued under a mutex. takeCommits handles them later on the
 * window's thread. The destructor closes the store first, then clears every back-pointer that was
 * set up in the constructor.
 */
#include "app/Terminal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/dialogs/MemoriesDialogLogic.h"
#include "core/settings/Options.h"
#include "core/window/MemoryTips.h"
#include "core/window/ViewFile.h"
#include "gui/devices/LinuxPrinter.h"
#include "gui/devices/QtPacer.h"
#include "gui/devices/SynopLibrary.h"
#include "gui/devices/X11WindowList.h"
#include "gui/dialogs/MemoriesDialog.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/dialogs/SerialDialog.h"

namespace q7400 {

namespace {

// The serial settings dialog's view of the port. Whenever the dialog closes or opens the port, the link
// refreshes the connection, so the lamps, the Status panel, the memory buttons and a pending status request
// follow the port's real state. A device named on the command line gives way once the port number changes.
class LinkSerialControl final : public SerialControl {
public:
    // qtPort_ is the same port seen as a QtSerialPort when the terminal made the port itself; it
    // may be null, and every use checks it.
    LinkSerialControl(SerialPort& port, DeviceLink& link, QtSerialPort* qtPort)
        : port_(port), link_(link), qtPort_(qtPort) {}
    int portNumber() const override { return port_.portNumber(); }
    bool setPortNumber(int number, std::string& error) override {
        // Compared before the call, while the old number is still known. Setting 3 when the port
        // is already 3 leaves a command-line device in place.
        const bool changes = number != port_.portNumber();
        if (!port_.setPortNumber(number, error)) {
            return false;
        }
        // The override is dropped only after the new number was accepted.
        if (changes && qtPort_ != nullptr) {
            qtPort_->setDeviceOverride("");
        }
        return true;
    }
    std::string settings() const override { return port_.settings(); }
    bool setSettings(std::string_view settings, std::string& error) override {
        return port_.setSettings(settings, error);
    }
    int handshaking() const override { return port_.handshaking(); }
    bool setHandshaking(int mode, std::string& error) override { return port_.setHandshaking(mode, error); }
    bool isOpen() const override { return port_.isOpen(); }
    // The connection is refreshed only when the port really opened; on failure the reason stays in
    // error for the dialog.
    bool open(std::string& error) override {
        if (!port_.open(error)) {
            return false;
        }
        link_.RefreshConnection();
        return true;
    }
    void close() override {
        // Closing has no failure case, so the refresh always follows.
        port_.close();
        link_.RefreshConnection();
    }
    int ProbePort(std::string_view name, std::string* reason) override { return port_.ProbePort(name, reason); }
    // Without a typed port there is no override to report, so the text is empty.
    std::string deviceOverride() const override { return qtPort_ != nullptr ? qtPort_->deviceOverride() : ""; }
    void dropDeviceOverride() override {
        if (qtPort_ != nullptr) {
            qtPort_->setDeviceOverride("");
        }
    }

private:
    SerialPort& port_;
    DeviceLink& link_;
    QtSerialPort* qtPort_;
};

// The device given, or the real one.
template <typename Real, typename Port>
std::unique_ptr<Port> OrReal(std::unique_ptr<Port> given) {
    // A non-null given device is moved out and used; otherwise Real is default-constructed, so
    // Real must derive from Port.
    return given ? std::move(given) : std::make_unique<Real>();
}

// The serial port given, or one on QSerialPort, which is then also known by its own type.
std::unique_ptr<SerialPort> MakePort(std::unique_ptr<SerialPort> given, const std::string& prefix,
                                     QtSerialPort*& typed) {
    // A port from the caller leaves typed untouched, which is why the other members check qtPort_
    // for null.
    if (given) {
        return given;
    }
    auto port = std::make_unique<QtSerialPort>(prefix);
    typed = port.get();
    return port;
}

}  // namespace

Terminal::Terminal(RunOptions run, Devices devices)
    : run_(std::move(run)),
      store_(devices.settingsFolder.value_or(VendorFolder())),
      window_(std::make_unique<MainWindow>()),
      synop_(OrReal<SynopLibrary>(std::move(devices.synop))),
      printerDevice_(OrReal<LinuxPrinter>(std::move(devices.printer))),
      port_(MakePort(std::move(devices.port), options_.PortPrefix, qtPort_)),
      pacer_(OrReal<QtPacer>(std::move(devices.pacer))),
      windows_(OrReal<X11WindowList>(std::move(devices.windows))),
      statusTimer_(1000, [this] { link_.StatusTick(); }),
      infosTimer_(2000, [this] { link_.InfosTick(); }),
      // Text the printer could not take at once is offered to it again five times a second.
      printTimer_(200, [this] { printer_.drain(); }),
      title_(*window_),
      held_(*window_->term()),
      log_(*window_, title_, *window_, *window_, clock_),
      printer_(Printer::Parts{*printerDevice_, *window_, *window_, title_, clock_, printTimer_}),
      messagesPath_(devices.messagesDatabase.value_or(messages::DefaultDatabasePath())),
      // The store's writer reports on its own thread: the window's thread takes each report in turn.
      messages_(std::make_unique<messages::MessageCentre>(
          messages::StoreSettings{},
          [this](const messages::Commit& c) {
              // One event for the commits that come together (a burst is hundreds).
              bool post = false;
              {
                  // Only the commit that finds the queue empty posts an event. Later ones join the
                  // queue and are taken by that same takeCommits. Because takeCommits swaps the
                  // whole queue out, the first commit after the swap posts again; 300 commits
                  // before the window thread runs give one queued call.
                  std::lock_guard lock(commitsMutex_);
                  post = commits_.empty();
                  commits_.push_back(c);
              }
              if (post) {
                  QMetaObject::invokeMethod(
                      window_.get(), [this] { takeCommits(); }, Qt::QueuedConnection);
              }
          },
          [this](const messages::Notice& n) {
              // The notice text is captured by value because the queued call runs after this
              // callback has returned and n is gone.
              QMetaObject::invokeMethod(
                  window_.get(),
                  [this, text = n.text] {
                      window_->showNotice(text, title_.applicationTitle(), MsgIcon::Exclamation, [] {});
                  },
                  Qt::QueuedConnection);
          })),
      pipeline_(ReceivePipeline::Parts{options_, tables_, clock_, held_, *window_, *window_, title_, *synop_, printer_,
                                       messages_->feed(), log_, link_}),
      link_(DeviceLink::Parts{options_, tables_, memories_, *port_, statusTimer_, infosTimer_, *pacer_, clock_,
                              *window_, *window_, title_, *window_, pipeline_}),
      interactions_(held_, link_, *window_),
      forwarding_(options_, *windows_, *window_),
      lifecycle_(options_, store_, *this, *synop_) {
    // The parts exist only now, so the window, the view and the port get their back-pointers here;
    // the destructor clears them in turn.
    MainWindow& w = *window_;
    w.term()->setPause(&held_);
    w.setInteractions(&interactions_);
    w.setCommands(this);
    port_->setEvents(&link_);
    // Made after the member list because it needs port_, link_ and the qtPort_ that MakePort
    // filled in.
    serialControl_ = std::make_unique<LinkSerialControl>(*port_, link_, qtPort_);
    signals_ = std::make_unique<ShutdownSignals>([this](int) {
        // Normally closing the window leads into the usual shut-down. std::_Exit skips destructors
        // and does not flush stdio, so the buffers are flushed by hand first.
        if (starting_ || QApplication::activeModalWidget() != nullptr) {
            // Start-up or a modal box is waiting for the user, and would go on after the window closed: end
            // here, once the normal shut-down has run.
            shutdown();
            std::fflush(nullptr);
            std::_Exit(0);
        }
        window_->close();
    });
    // The session ending (logout, shutdown) runs the same shut-down as closing the window.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Both a session-end request and quitting run shutdown, so at quit it may be reached by
        // more than one path.
        QObject::connect(app, &QGuiApplication::commitDataRequest, window_.get(), [this] { shutdown(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, window_.get(), [this] { shutdown(); });
    }
}

Terminal::~Terminal() {
    // The store's writer stops before the windows that take its reports go.
    messages_->close(clock_.utcMs());
    messagesWindow_.reset();
    // Nothing may call back into the parts while they go.
    window_->setCommands(nullptr);
    window_->setInteractions(nullptr);
    window_->term()->setPause(nullptr);
    port_->setEvents(nullptr);
}

bool Terminal::start() {
    // While this flag is set, a signal ends the process directly instead of closing a window that
    // start-up may not have shown yet.
    starting_ = true;
    const bool running = lifecycle_.startup(run_);
    starting_ = false;
    // The messages window opens only when start-up reports the terminal running and the run
    // options ask for it.
    if (running && run_.showMessages) {
        showMessagesWindow();
    }
    return running;
}

void Terminal::applyOptions(const OptionRecord& options) {
    options_ = options;
    // The tables are rebuilt for the PROM version first, because the title, the renderer's markers
    // and the mode list below all read them.
    BuildParameterTables(tables_, options_.PromVers);
    title_.SetPromVers(options_.PromVers);
    pipeline_.renderer().BuildMarkers();
    // The mode list is emptied and refilled with positions 0, 1, 2 and so on, each item carrying
    // the mode's table index.
    window_->clear();
    int position = 0;
    for (const OfferedMode& m : OfferedModes(tables_, options_.PromVers)) {
        window_->addItem(position++, m.name, m.index);
    }
    printer_.PrinterChosen(options_.PrinterId);
    // The print panel is shown only for a printer id above 0.
    window_->setPrintPanelShown(options_.PrinterId > 0);
    window_->setKeywordsShown(options_.LookWords);
    log_.SetAutomaticFolder(options_.LogFolder);
    window_->term()->setLineLimit(static_cast<std::size_t>(options_.ViewLines));
    held_.setMaxLines(static_cast<std::size_t>(options_.ViewLines));
    // The hook is rebuilt because messagesHooks sets a print function only while a printer is
    // chosen.
    if (messagesWindow_) {
        messagesWindow_->setPrintHook(messagesHooks().print);
    }
}

// --- WindowCommands ---

void Terminal::panelMouseDown(Bar bar, int button) {
    // Mouse-down on the main bar is ignored; only the device bars react.
    if (bar != Bar::Main) {
        link_.PanelMouseDown(bar, button);
    }
}

void Terminal::panelClick(Bar bar, const std::string& key) {
    if (bar != Bar::Main) {
        link_.PanelClick(bar, key);
    } else if (key == "Print") {
        printer_.PrintPanelClick();
    }
    // The other panels of the bottom bar do nothing.
}

void Terminal::ledClicked(bool green) {
    link_.LedClick(green);
}

void Terminal::memoryClicked(int n) {
    link_.RecallMemory(n);
}

void Terminal::modeChosen(int data) {
    link_.SelectMode(data);
}

void Terminal::command(Command command) {
    switch (command) {
        case Command::Properties:
            showOptions();
            break;
        case Command::Memories:
            showMemories();
            break;
        case Command::Messages:
            showMessagesWindow();
            break;
        case Command::OpenLog:
            log_.LogOpen(false);
            break;
        case Command::CloseLog:
            log_.LogClose();
            break;
        case Command::EditLog:
            log_.LogEdit();
            break;
        case Command::Synop:
            if (lifecycle_.synopAvailable()) {
                // AutoSynop is changed only in options_ here; nothing saves it to the store.
                options_.AutoSynop = true;
                synop_->forceDecode();
            }
            break;
        case Command::Serial:
            showSerialSettings();
            break;
        case Command::AcknowledgeAlarm:
            alarms_ = 0;
            break;
        case Command::Connect:
            // The port's open state is passed as the lamp clicked. With the port open this is the
            // green-lamp click that closePort uses to end the session; with it closed it asks for
            // a connection.
            link_.LedClick(port_->isOpen());
            break;
        case Command::Keywords:
            lookWordsChanged(!options_.LookWords);
            break;
        case Command::Find:
            window_->findBar()->open();
            break;
        case Command::FindNext:
            window_->findBar()->findNext();
            break;
        case Command::FindPrevious:
            window_->findBar()->findPrevious();
            break;
        case Command::ClearView:
            // What is shown goes; what waits for the end of a pause is kept and shown when it ends.
            window_->clearView();
            break;
        case Command::SaveView:
            // The text the view was given up to the dialog's closing, written or still waiting for its write.
            SaveView(*window_, *window_, title_.applicationTitle(), [this] {
                // Pending writes are flushed first so shownText includes text still waiting to be
                // shown.
                window_->term()->flush();
                return window_->term()->shownText();
            });
            break;
    }
}

void Terminal::takeCommits() {
    std::vector<messages::Commit> commits;
    {
        std::lock_guard lock(commitsMutex_);
        // The queue is swapped out under the lock and handled outside it, so the writer thread
        // never waits on the window's work.
        commits.swap(commits_);
    }
    if (commits.empty()) {
        return;
    }
    if (messagesWindow_) {
        // One refresh for the whole batch, not one per commit.
        messagesWindow_->refresh();
    }
    for (const messages::Commit& commit : commits) {
        if (commit.RaisesAlarm()) {
            ++alarms_;
            std::string text = messages::AlarmText(commit);
            // alarms_ counts up until AcknowledgeAlarm sets it to 0. The first alarm shows plain
            // text, and a third unacknowledged one adds "  (3 not acknowledged)".
            if (alarms_ > 1) {
                text += "  (" + std::to_string(alarms_) + " not acknowledged)";
            }
            window_->showAlarm(text);
        }
    }
}

void Terminal::showOptions() {
    // The printer port in use: a printer that could not be reached counts as none.
    options_.PrinterId = printer_.PrinterId();
    OptionsLogic logic(options_, title_.applicationTitle(), *this);
    logic.Load();
    OptionsDialog dialog(logic, window_.get());
    if (runDialog(dialog) && dialog.edited()) {
        // The printer ports led elsewhere, then the chosen one checked on its new device.
        bool chosenMapped = false;
        for (const auto& [port, path] : logic.PrinterMappings()) {
            std::string error;
            // A failed mapping is reported and the loop goes on. chosenMapped is set even when the
            // mapping for the chosen port failed.
            if (!MapPrinter(port, path, error)) {
                window_->messageBox(error, title_.applicationTitle(), MsgIcon::Exclamation, MsgButtons::Ok);
            }
            chosenMapped = chosenMapped || port == dialog.edited()->PrinterId;
        }
        OptionRecord edited = *dialog.edited();
        if (chosenMapped) {
            // The status of the chosen printer is shown only when non-empty. The id saved is then
            // the one the printer reports, which is none for an unreachable printer.
            const std::string text = printer_.StatusText(edited.PrinterId);
            if (!text.empty()) {
                window_->messageBox(text, "LPT" + std::to_string(edited.PrinterId) + " Printer Error",
                                    MsgIcon::Exclamation, MsgButtons::Ok);
            }
            edited.PrinterId = printer_.PrinterId();
        }
        // Saved before it is applied, so the store holds what the window shows.
        SaveOptions(edited, store_);
        applyOptions(edited);
    } else {
        // On cancel the current options_ are applied again. The host calls made while the dialog
        // ran, such as lookWordsChanged or printerChosen, have already changed it.
        applyOptions(options_);
    }
}

void Terminal::showMemories() {
    const MemoryLists lists = BuildMemoryLists(tables_, options_.PromVers);
    {
        // Scoped so the dialog is destroyed before the memories are reloaded; they reload whether
        // it was accepted or not.
        MemoriesDialog dialog(
            lists, LoadMemoriesForm(lists, store_), pipeline_.Status(), [this] { window_->beep(); }, window_.get());
        if (runDialog(dialog)) {
            StoreMemories(dialog.form(), lists, store_);
        }
    }
    loadMemories();
}

void Terminal::showMessagesWindow() {
    // Made once, on first use; later calls reuse it and only bring it to the front.
    if (!messagesWindow_) {
        messagesWindow_ = std::make_unique<MessagesWindow>(messagesPath_, messages_->settings().Catalog(),
                                                           messages::SystemNowMs, messagesHooks());
    }
    messagesWindow_->show();
    messagesWindow_->raise();
    messagesWindow_->activateWindow();
}

MessagesWindow::Hooks Terminal::messagesHooks() {
    MessagesWindow::Hooks hooks;
    // The hook exists only if a printer is chosen now, but the port is read again at each print,
    // since the choice may change later. For example, "A\nB" is sent as "A\rB\r", and a port of 0
    // gives "No printer is chosen".
    if (printer_.PrinterId() > 0) {
        hooks.print = [this](const std::string& text, std::string& error) {
            const int port = printer_.PrinterId();
            // The printer takes CR as the line end, as the received text has it.
            std::string cr = text;
            std::replace(cr.begin(), cr.end(), '\n', '\r');
            if (port == 0 || !printer_.printText(port, cr + "\r")) {
                error = port == 0 ? std::string("No printer is chosen") : printer_.StatusText(port);
                return false;
            }
            return true;
        };
    }
    return hooks;
}

void Terminal::forwardClipboard() {
    forwarding_.ForwardToTarget();
}

void Terminal::closing() {
    lifecycle_.shutdown();
}

bool Terminal::runDialog(QDialog& dialog) {
    // A hook replaces the modal loop and must leave the dialog's result set; Accepted counts as
    // success, as with exec.
    if (dialogHook_) {
        dialogHook_(dialog);
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

// --- StartupSteps ---

void Terminal::showMessage(const std::string& text) {
    window_->messageBox(text, "", MsgIcon::None, MsgButtons::Ok);
}

void Terminal::closeWindow() {
    // A visible window is closed; a hidden one is left as it is, and the lifecycle shut-down runs
    // directly.
    if (window_->isVisible()) {
        window_->close();
    } else {
        lifecycle_.shutdown();
    }
}

void Terminal::disableSynopButton() {
    window_->setToolbarButtonEnabled(QStringLiteral("Synop"), false);
}

void Terminal::loadOptions() {
    applyOptions(LoadOptions(store_));
    window_->setPrintText("P OFF");
}

void Terminal::resetWindow() {
    held_.clear();
    held_.setAttributes(kYellow, false);
    for (Bar b : {Bar::Device0, Bar::Device1}) {
        window_->setBarEnabled(b, false);
        window_->setBarVisible(b, false);
    }
    window_->showLed(false);
    link_.EnableMemoryButtons(false);
    pipeline_.renderer().Reset();
}

TwipRect Terminal::windowRect() const {
    return window_->windowRectTwips();
}

int Terminal::screenWidth() const {
    return window_->screenWidthTwips();
}

int Terminal::screenHeight() const {
    return window_->screenHeightTwips();
}

std::vector<TwipRect> Terminal::screens() const {
    return window_->screensTwips();
}

void Terminal::moveWindow(int left, int top) {
    window_->moveToTwips(left, top);
}

void Terminal::loadMemories() {
    const auto tips = LoadMemories(memories_, tables_, store_);
    // Sixteen memory slots, tips indexed 0 to 15.
    for (int n = 0; n < 16; ++n) {
        window_->setMemoryToolTip(n, tips[static_cast<std::size_t>(n)]);
    }
}

void Terminal::configurePort(const std::string& settings, int portNumber, int handshaking,
                             const std::optional<std::string>& device) {
    // Every step shares one error string and none of the results is checked. Empty settings are
    // skipped so the port keeps its own.
    std::string error;
    if (!settings.empty()) {
        port_->setSettings(settings, error);
    }
    port_->setPortNumber(portNumber, error);
    port_->setHandshaking(handshaking, error);
    // A device override can only be set on a port the terminal made itself.
    if (device && qtPort_ != nullptr) {
        qtPort_->setDeviceOverride(*device);
    }
    link_.UpdatePortPanel();
}

bool Terminal::openPort() {
    return link_.OpenPort();
}

void Terminal::showSerialSettings() {
    {
        SerialControl& control = *serialControl_;
        // The prefix is copied into the lambda, so the apply function does not depend on options_
        // while the dialog runs.
        const std::string prefix = options_.PortPrefix;
        SerialDialog dialog(
            control, prefix,
            [this, &control, prefix](const SerialForm& form) {
                const SerialApplyResult result =
                    ApplySerialSettings(form, control, prefix, [this](const std::string& question) {
                        return window_->messageBox(question, title_.applicationTitle(), MsgIcon::Question,
                                                   MsgButtons::YesNoCancel) == MsgResult::Yes;
                    });
                // Settings are stored only when the apply result closes the dialog.
                if (result.close) {
                    StoreSerialSettings(control, store_);
                }
                return result;
            },
            [this](const std::string& text) {
                window_->messageBox(text, title_.applicationTitle(), MsgIcon::Exclamation, MsgButtons::Ok);
            },
            window_.get());
        runDialog(dialog);
    }
    // The port panel is updated after the dialog closes, whatever its result.
    link_.UpdatePortPanel();
}

void Terminal::openMessages() {
    // open returns a notice only when there is something to report; it is shown without blocking.
    if (const auto notice = messages_->open(messagesPath_)) {
        window_->showNotice(notice->text, title_.applicationTitle(), MsgIcon::Exclamation, [] {});
    }
}

void Terminal::closeMessages() {
    messages_->close(clock_.utcMs());
}

void Terminal::openAutomaticLog() {
    log_.LogOpen(true);
}

void Terminal::openLogAt(const std::string& path) {
    log_.LogOpenAt(path);
}

void Terminal::processPendingEvents() {
    QCoreApplication::processEvents();
}

void Terminal::closePort() {
    // As a click on the green LED does: the line in progress ended and a STOP banner, so that the log shows the
    // program ended rather than died.
    if (port_->isOpen()) {
        link_.LedClick(true);
    }
    port_->close();
}

bool Terminal::logOpen() const {
    return log_.IsOpen();
}

void Terminal::closeLog() {
    log_.LogClose();
}

// --- OptionsHost ---

void Terminal::lookWordsChanged(bool on) {
    options_.LookWords = on;
    window_->setKeywordsShown(on);
}

void Terminal::printerChosen(int id) {
    printer_.PrinterChosen(id);
    options_.PrinterId = id;
}

std::string Terminal::printerTarget(int port) {
    return ResolvePrinterDevice(port).path;
}

std::string Terminal::printerStatus(int port, int& printerId) {
    std::string text = printer_.StatusText(port);
    // The printer's own id is written back to both options_ and the caller, so a printer that
    // could not be reached is recorded as the printer reports it.
    printerId = options_.PrinterId = printer_.PrinterId();
    return text;
}

void Terminal::keywordsChanged(const KeywordSlots& keywords) {
    pipeline_.renderer().SetUserKeywords(keywords);
}

void Terminal::message(const std::string& text, const std::string& title, MsgIcon icon) {
    window_->messageBox(text, title, icon, MsgButtons::Ok);
}

}  // namespace q7400
