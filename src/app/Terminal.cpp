#include "app/Terminal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "gui/dialogs/MemoriesDialog.h"
#include "gui/dialogs/OptionsDialog.h"
#include "gui/dialogs/SerialDialog.h"
#include "core/window/MemoryTips.h"
#include "gui/devices/SynopLibrary.h"
#include "gui/devices/X11WindowList.h"
#include "gui/devices/LinuxPrinter.h"
#include "core/settings/Options.h"

namespace q7400 {

namespace {

// The serial settings dialog's view of the port. Whenever the dialog closes or opens the port, the link
// refreshes the connection, so the lamps, the Status panel, the memory buttons and a pending status request
// follow the port's real state. A device named on the command line gives way once the port number changes.
class LinkSerialControl final : public SerialControl {
public:
    LinkSerialControl(SerialPort& port, DeviceLink& link, QtSerialPort* qtPort)
        : port_(port), link_(link), qtPort_(qtPort) {}
    int portNumber() const override { return port_.portNumber(); }
    bool setPortNumber(int number, std::string& error) override {
        const bool changes = number != port_.portNumber();
        if (!port_.setPortNumber(number, error)) {
            return false;
        }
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
    bool open(std::string& error) override {
        if (!port_.open(error)) {
            return false;
        }
        link_.RefreshConnection();
        return true;
    }
    void close() override {
        port_.close();
        link_.RefreshConnection();
    }
    int ProbePort(std::string_view name, std::string* reason) override { return port_.ProbePort(name, reason); }

private:
    SerialPort& port_;
    DeviceLink& link_;
    QtSerialPort* qtPort_;
};

}  // namespace

Terminal::Terminal(RunOptions run, Devices devices)
    : run_(std::move(run)),
      window_(std::make_unique<MainWindow>(main_)),
      synop_(devices.synop ? std::move(devices.synop) : std::make_unique<SynopLibrary>()),
      printerDevice_(devices.printer ? std::move(devices.printer) : std::make_unique<LinuxPrinter>()),
      port_(devices.port ? std::move(devices.port) : std::make_unique<QtSerialPort>(options_.PortPrefix)),
      pacer_(devices.pacer ? std::move(devices.pacer) : std::make_unique<QtPacer>()),
      lifecycle_(options_, main_, *this, *synop_) {
    statusTimer_ = std::make_unique<QtTimer>(1000, [this] { link_->StatusTick(); });
    infosTimer_ = std::make_unique<QtTimer>(2000, [this] { link_->InfosTick(); });
    // Text the printer could not take at once is offered to it again five times a second.
    printTimer_ = std::make_unique<QtTimer>(200, [this] { printer_->drain(); });
    MainWindow& w = *window_;
    heldView_ = std::make_unique<HeldView>(*w.term());
    w.term()->setPause(heldView_.get());
    log_ = std::make_unique<LogFileManager>(main_, w, w, w, clock_);
    printer_ =
        std::make_unique<Printer>(Printer::Parts{options_, main_, *printerDevice_, *this, w, clock_, *printTimer_});
    link_ =
        std::make_unique<DeviceLink>(DeviceLink::Parts{options_, main_, rx_, tables_, memories_, *port_, *statusTimer_,
                                                       *infosTimer_, *pacer_, clock_, *heldView_, w, w, w, *this});
    pipeline_ =
        std::make_unique<ReceivePipeline>(ReceiveRecords{options_, main_, rx_, tables_, keywords_},
                                          ReceiveUi{*heldView_, w, w, w, *synop_, *printer_}, clock_, *link_, *log_);
    qtPort_ = dynamic_cast<QtSerialPort*>(port_.get());
    if (qtPort_ != nullptr) {
        qtPort_->setEventSink(link_.get());
    }
    serialControl_ = std::make_unique<LinkSerialControl>(*port_, *link_, qtPort_);
    interactions_ = std::make_unique<ViewInteractions>(main_, *heldView_, w);
    w.setInteractions(interactions_.get());
    windows_ = devices.windows ? std::move(devices.windows) : std::make_unique<X11WindowList>();
    forwarding_ = std::make_unique<TextForwarding>(options_, main_, *windows_, w);
    w.setCommands(this);
    signals_ = std::make_unique<ShutdownSignals>([this](int) {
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
        QObject::connect(app, &QGuiApplication::commitDataRequest, window_.get(), [this] { shutdown(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, window_.get(), [this] { shutdown(); });
    }
}

Terminal::~Terminal() {
    // Nothing may call back into the parts while they go.
    window_->setCommands(nullptr);
    window_->setInteractions(nullptr);
    window_->term()->setPause(nullptr);
    if (qtPort_ != nullptr) {
        qtPort_->setEventSink(nullptr);
    }
}

bool Terminal::start() {
    starting_ = true;
    const bool running = lifecycle_.startup(run_);
    starting_ = false;
    return running;
}

// --- WindowCommands ---

void Terminal::panelMouseDown(Bar bar, int button) {
    if (bar != Bar::Main) {
        link_->PanelMouseDown(bar, button);
    }
}

void Terminal::panelClick(Bar bar, const std::string& key) {
    if (bar != Bar::Main) {
        link_->PanelClick(bar, key);
    } else if (key == "Print") {
        printer_->PrintPanelClick();
    }
    // The other panels of the bottom bar do nothing.
}

void Terminal::ledClicked(bool green) {
    link_->LedClick(green);
}

void Terminal::memoryClicked(int n) {
    link_->RecallMemory(n);
}

void Terminal::modeChosen(int data) {
    link_->SelectMode(data);
}

void Terminal::command(const std::string& key) {
    if (key == "Properties") {
        showOptions();
    } else if (key == "CreateLogFile") {
        log_->LogOpen(false);
    } else if (key == "CloseLogFile") {
        log_->LogClose();
    } else if (key == "Edit") {
        log_->LogEdit();
    } else if (key == "Synop") {
        if (main_.SynopAvailable) {
            options_.AutoSynop = true;
            synop_->forceDecode();
        }
    } else if (key == "Serial") {
        showSerialSettings();
    } else if (key == "Memories") {
        memoriesFlow();
    }
}

void Terminal::showOptions() {
    KeywordSlots entries{};
    for (int k = 0; k < kUserKeywords; ++k) {
        const auto& e = keywords_.Keywords[static_cast<std::size_t>(kFirstUserEntry + k)];
        if (e) {
            entries[static_cast<std::size_t>(k)] = KeywordSlot{e->EntryText, e->EntryMode};
        }
    }
    OptionsLogic logic(options_, entries, main_.ApplicationTitle, *this);
    RegistryOptionsStore store;
    if (const auto edited = ShowOptionsDialog(logic, store, window_.get())) {
        OptionRecord& o = options_;
        o.TimeStamp = edited->TimeStamp;
        o.AutoLogst = edited->AutoLogst;
        o.AutoSynop = edited->AutoSynop;
        o.MesgBeeps = edited->MesgBeeps;
        o.BellBeeps = edited->BellBeeps;
        o.WaitTime = edited->WaitTime;
        o.MesgBlocs = edited->MesgBlocs;
        o.ApplNames = edited->ApplNames;
        o.ConvertEOL = edited->ConvertEOL;
        o.AutoCwLin = edited->AutoCwLin;
        o.PromVers = edited->PromVers;
    }
    // By OK or Cancel: the Print panel follows PrinterId; tables, caption and keyword list from the store.
    window_->setPrintPanel(window_->text(Bar::Main, "Print"), options_.PrinterId > 0);
    buildParameterTables();
    updateCaption();
    buildMarkerTable();
}

void Terminal::forwardClipboard() {
    forwarding_->ForwardToTarget();
}

bool Terminal::runDialog(QDialog& dialog) {
    if (dialogHook_) {
        dialogHook_(dialog);
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

void Terminal::memoriesFlow() {
    const MemoryLists lists = BuildMemoryLists(tables_, options_.PromVers);
    auto reading = [this]() -> std::optional<DecoderReading> {
        if (!rx_.FrameSeen) {
            return std::nullopt;
        }
        return DecoderReading{window_->text(Bar::Device1, "MOD"), window_->text(Bar::Device1, "SPD"),
                              window_->text(Bar::Device1, "SHT"), window_->text(Bar::Device0, "MKF")};
    };
    {
        MemoriesDialog dialog(
            lists, tables_, LoadMemoriesForm(lists), reading, [this] { window_->beep(); }, window_.get());
        if (runDialog(dialog)) {
            StoreMemories(dialog.form(), lists);
        }
    }
    loadMemories();
}

void Terminal::closing() {
    lifecycle_.shutdown();
}

// --- StartupSteps ---

void Terminal::showMessage(const std::string& text) {
    window_->messageBox(text, "", MsgIcon::None, MsgButtons::Ok);
}

void Terminal::closeWindow() {
    if (window_->isVisible()) {
        window_->close();
    } else {
        lifecycle_.shutdown();
    }
}

void Terminal::disableSynopButton() {
    window_->setToolbarButtonEnabled(QStringLiteral("Synop"), false);
}

void Terminal::clearView() {
    heldView_->clear();
    heldView_->setAttributes(kYellow, false);
}

void Terminal::updateCaption() {
    pipeline_->UpdateCaption();
}

void Terminal::buildParameterTables() {
    BuildParameterTables(tables_, options_.PromVers);
}

void Terminal::hideDeviceBars() {
    for (Bar b : {Bar::Device0, Bar::Device1}) {
        window_->setBarEnabled(b, false);
        window_->setBarVisible(b, false);
    }
}

void Terminal::showRedLed() {
    window_->showLed(false);
}

void Terminal::disableMemoryButtons() {
    link_->EnableMemoryButtons(false);
}

void Terminal::resetRenderer() {
    ResetRenderer();
}

void Terminal::buildMarkerTable() {
    pipeline_->BuildMarkerTable();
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
    const auto tips = LoadMemories(memories_, tables_);
    for (int n = 0; n < 16; ++n) {
        window_->setMemoryToolTip(n, tips[static_cast<std::size_t>(n)]);
    }
}

void Terminal::loadOptions() {
    LoadOptions(options_);
}

void Terminal::configurePort(const std::string& settings, int portNumber, int handshaking,
                             const std::optional<std::string>& device) {
    std::string error;
    if (!settings.empty()) {
        port_->setSettings(settings, error);
    }
    port_->setPortNumber(portNumber, error);
    port_->setHandshaking(handshaking, error);
    if (device) {
        if (qtPort_ != nullptr) {
            qtPort_->setDeviceOverride(*device);
        }
    }
}

void Terminal::setPortPanel(const std::string& text) {
    window_->setText(Bar::Main, "Port", text);
    window_->setPortToolTip(port_->deviceDescription());
}

bool Terminal::openPort() {
    return link_->OpenPort();
}

void Terminal::showSerialSettings() {
    {
        SerialDialog dialog(
            *serialControl_, options_.PortPrefix,
            [this](const std::string& text) {
                window_->messageBox(text, main_.ApplicationTitle, MsgIcon::Exclamation, MsgButtons::Ok);
            },
            window_.get());
        runDialog(dialog);
    }
    link_->UpdatePortPanel();
}

void Terminal::setPrintPanel(const std::string& text, bool visible) {
    window_->setPrintPanel(text, visible);
}

void Terminal::openAutomaticLog() {
    log_->LogOpen(true);
}

void Terminal::openLogAt(const std::string& path) {
    // The named file is taken as if chosen in the file dialog.
    bool asked = false;
    window_->setFileHook([&asked, path](const FileChooserRequest&) -> std::optional<std::string> {
        if (asked) {
            return std::nullopt;
        }
        asked = true;
        return path;
    });
    log_->LogOpen(false);
    window_->setFileHook(nullptr);
}

void Terminal::processPendingEvents() {
    QCoreApplication::processEvents();
}

void Terminal::closePort() {
    port_->close();
}

void Terminal::closeLog() {
    log_->LogClose();
}

// --- ReceiveSide ---

void Terminal::Process(std::string_view bytes) {
    pipeline_->Process(bytes);
}

void Terminal::ExpectAnswer() {
    pipeline_->ExpectAnswer();
}

void Terminal::StartNewLine() {
    pipeline_->StartNewLine();
}

void Terminal::ResetRenderer() {
    std::string empty;
    pipeline_->RenderText(empty, true);
}

void Terminal::LogWrite(std::string_view text) {
    log_->LogWrite(text);
}

void Terminal::AbandonFrame() {
    pipeline_->AbandonFrame();
}

// --- OptionsHost ---

void Terminal::lookWordsChanged(bool on) {
    options_.LookWords = on;
}

void Terminal::printerChosen(int id) {
    printer_->PrinterChosen(id);
}

std::string Terminal::printerStatus(int port, int& printerId) {
    std::string text = printer_->StatusText(port);
    printerId = options_.PrinterId;
    return text;
}

void Terminal::keywordsChanged(const KeywordSlots& keywords) {
    for (int k = 0; k < kUserKeywords; ++k) {
        const KeywordSlot& s = keywords[static_cast<std::size_t>(k)];
        auto& entry = keywords_.Keywords[static_cast<std::size_t>(kFirstUserEntry + k)];
        if (s.text.empty()) {
            entry.reset();
        } else {
            entry = MakeUserKeyword(s.text, s.mode);
        }
    }
}

void Terminal::message(const std::string& text, const std::string& title, MsgIcon icon) {
    window_->messageBox(text, title, icon, MsgButtons::Ok);
}

// --- PrintPanel ---

void Terminal::setPrintText(const std::string& text) {
    window_->setText(Bar::Main, "Print", text);
}

void Terminal::setPrintToolTip(const std::string& text) {
    window_->bar(Bar::Main)->panel(QStringLiteral("Print"))->setToolTip(QString::fromLatin1(text.c_str()));
}

void Terminal::FrameTick() {
    pipeline_->FrameTick();
}

}  // namespace q7400
