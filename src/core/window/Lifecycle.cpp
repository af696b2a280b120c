#include "core/window/Lifecycle.h"

#include "core/model/Text.h"
#include "core/settings/Options.h"

namespace q7400 {

bool Lifecycle::startup(const RunOptions& run) {
    commandLine_ = std::string(TrimSpaces(run.commandLine));

    switch (DecideStartAction(commandLine_)) {
        // SkipSave is set before the box, so that a shut-down while the box waits stores nothing either.
        case StartAction::Usage:
            skipSave_ = true;
            steps_.showMessage(UsageText());
            steps_.closeWindow();
            return false;
        case StartAction::Clean:
            skipSave_ = true;
            steps_.showMessage(CleanText());
            store_.clear();
            steps_.closeWindow();
            return false;
        case StartAction::Start:
            break;
    }

    synopAvailable_ = false;
    if (synop_.open()) {
        synopAvailable_ = true;
        synop_.setHostName("Q7400");
        synop_.setOptionB(-1);
        synop_.setOptionA(-1);
    } else {
        steps_.showMessage(kSynopNotFound);
        steps_.disableSynopButton();
    }

    steps_.loadOptions();
    steps_.resetWindow();
    if (synopAvailable_) {
        placeSynopWindow();
    }
    // The stored place, kept on a screen: a place stored on a larger screen or another monitor would leave the
    // window, or its bottom, out of reach.
    const WindowPlace place = LoadWindowPlace(store_);
    const TwipRect designed = steps_.windowRect();
    const TwipPoint at = KeepOnScreen(TwipRect{place.x, place.y, designed.width, designed.height}, steps_.screens());
    steps_.moveWindow(at.left, at.top);
    steps_.loadMemories();
    steps_.openMessages();

    std::string settings = store_.text(Key::Settings);
    if (settings.empty() && run.device) {
        settings = kDefaultLineSettings;
    }
    steps_.configurePort(settings, store_.number(Key::CommPort), store_.number(Key::Handshaking), run.device);
    // Without line parameters, or when the port cannot be opened (an adapter unplugged, a device renamed), the
    // serial settings dialog opens and the program runs on with the port closed: the operator can choose
    // another port, or reconnect with the red lamp once the device is back.
    if (settings.empty() || !steps_.openPort()) {
        steps_.showSerialSettings();
    }

    if (run.logFile) {
        steps_.openLogAt(*run.logFile);
    } else if (options_.AutoLogst) {
        steps_.openAutomaticLog();
    }
    return true;
}

void Lifecycle::placeSynopWindow() {
    StoredSynopPlace stored;
    stored.left = store_.storedNumber(Key::Xa);
    stored.top = store_.storedNumber(Key::Ya);
    stored.width = store_.storedNumber(Key::Wa);
    stored.height = store_.storedNumber(Key::Ha);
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
    if (!skipSave_) {
        const TwipRect r = steps_.windowRect();
        SaveWindowGeometry(store_, r.left, r.top, r.width, r.height);
        SaveLookWords(options_, store_);
    }
    if (synopAvailable_) {
        store_.set(Key::Xa, std::int32_t{synop_.left()});
        store_.set(Key::Ya, std::int32_t{synop_.top()});
        store_.set(Key::Wa, std::int32_t{synop_.width()});
        store_.set(Key::Ha, std::int32_t{synop_.height()});
        synop_.close();
        steps_.processPendingEvents();
    }
    steps_.closePort();
    steps_.closeMessages();
    if (steps_.logOpen()) {
        steps_.closeLog();
    }
}

}  // namespace q7400
