#include "core/window/Lifecycle.h"

#include <climits>

#include "core/settings/Options.h"
#include "core/settings/Registry.h"

namespace q7400 {

namespace {

// A stored integer, or nothing when the value is missing (the store answers with the caller's default).
std::optional<int> ReadStoredInt(const char* name) {
    constexpr std::int32_t kMissing = INT32_MIN;
    const std::int32_t v = ReadRegValue(kAppKey, "", name, kMissing);
    if (v == kMissing) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

bool Lifecycle::startup(const RunOptions& run) {
    options_.PortPrefix = "COM";
    options_.CommandLine = std::string(TrimSpaces(run.commandLine));

    switch (DecideStartAction(options_.CommandLine)) {
        // SkipSave is set before the box, so that a shut-down while the box waits stores nothing either.
        case StartAction::Usage:
            state_.SkipSave = true;
            steps_.showMessage(UsageText());
            steps_.closeWindow();
            return false;
        case StartAction::Clean:
            state_.SkipSave = true;
            steps_.showMessage(CleanText());
            DeleteAppKey(kAppKey, "", "");
            steps_.closeWindow();
            return false;
        case StartAction::Start:
            break;
    }

    state_.SynopAvailable = false;
    if (synop_.open()) {
        state_.SynopAvailable = true;
        synop_.setHostName("Q7400");
        synop_.setOptionB(-1);
        synop_.setOptionA(-1);
    } else {
        steps_.showMessage(kSynopNotFound);
        steps_.disableSynopButton();
    }

    steps_.clearView();
    if (state_.SynopAvailable) {
        placeSynopWindow();
    }
    steps_.updateCaption();
    steps_.buildParameterTables();
    steps_.hideDeviceBars();
    steps_.showRedLed();
    steps_.disableMemoryButtons();
    steps_.resetRenderer();
    steps_.buildMarkerTable();
    // The stored place, kept on a screen: a place stored on a larger screen or another monitor would leave the
    // window, or its bottom, out of reach.
    const WindowPlace place = LoadWindowPlace();
    const TwipRect designed = steps_.windowRect();
    const TwipPoint at = KeepOnScreen(TwipRect{place.x, place.y, designed.width, designed.height}, steps_.screens());
    steps_.moveWindow(at.left, at.top);
    steps_.loadMemories();
    steps_.loadOptions();

    std::string settings = ReadRegValue(kAppKey, "", "Settings", std::string());
    if (settings.empty() && run.device) {
        settings = kDefaultLineSettings;
    }
    const int port = ReadRegValue(kAppKey, "", "CommPort", std::int32_t{1});
    const int handshaking = ReadRegValue(kAppKey, "", "Handshaking", std::int32_t{0});
    steps_.configurePort(settings, port, handshaking, run.device);
    steps_.setPortPanel(options_.PortPrefix + std::to_string(port));

    // Without line parameters, or when the port cannot be opened (an adapter unplugged, a device renamed), the
    // serial settings dialog opens and the program runs on with the port closed: the operator can choose
    // another port, or reconnect with the red lamp once the device is back.
    if (settings.empty() || !steps_.openPort()) {
        steps_.showSerialSettings();
    }

    LoadPrinterId(options_);
    steps_.setPrintPanel("P OFF", options_.PrinterId > 0);
    state_.PrintOn = false;

    if (run.logFile) {
        steps_.openLogAt(*run.logFile);
    } else if (options_.AutoLogst) {
        steps_.openAutomaticLog();
    }
    return true;
}

void Lifecycle::placeSynopWindow() {
    StoredSynopPlace stored;
    stored.left = ReadStoredInt("Xa");
    stored.top = ReadStoredInt("Ya");
    stored.width = ReadStoredInt("Wa");
    stored.height = ReadStoredInt("Ha");
    const TwipRect r = PlaceSynopWindow(stored, steps_.windowRect(), steps_.screenWidth(), steps_.screenHeight());
    synop_.setLeft(r.left);
    synop_.setTop(r.top);
    synop_.setWidth(r.width);
    synop_.setHeight(r.height);
}

void Lifecycle::shutdown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    if (!state_.SkipSave) {
        const TwipRect r = steps_.windowRect();
        SaveWindowGeometry(r.left, r.top, r.width, r.height);
        SaveLookWords(options_);
    }
    if (state_.SynopAvailable) {
        WriteRegValue(kAppKey, "", "Xa", std::int32_t{synop_.left()});
        WriteRegValue(kAppKey, "", "Ya", std::int32_t{synop_.top()});
        WriteRegValue(kAppKey, "", "Wa", std::int32_t{synop_.width()});
        WriteRegValue(kAppKey, "", "Ha", std::int32_t{synop_.height()});
        synop_.close();
        steps_.processPendingEvents();
    }
    steps_.closePort();
    if (state_.LogFileNo != 0) {
        steps_.closeLog();
    }
}

}  // namespace q7400
