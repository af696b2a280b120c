// The main window's start-up and shut-down, step by step in their fixed order. The steps that belong to other
// parts (options, view, window, port, log) are reached through StartupSteps, which the wiring implements; the
// decisions (command line, the SYNOP window's place, what is read from and written to the store, when the
// program ends early) are made here. Plain C++, tested without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/OptionRecord.h"
#include "core/ports/SynopComponent.h"
#include "core/settings/Settings.h"
#include "core/window/CommandLine.h"
#include "core/window/Geometry.h"

namespace q7400 {

class StartupSteps {
public:
    virtual ~StartupSteps() = default;
    // A modal message box with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // Ends the program from inside start-up; shut-down still runs.
    virtual void closeWindow() = 0;
    virtual void disableSynopButton() = 0;
    // Loads the option record from the store and applies it: the decoder's tables, the caption, the marker
    // table, the mode list and the Print panel follow it.
    virtual void loadOptions() = 0;
    // The window as at a first start: the view empty (yellow, not bold, the renderer starting afresh), the device
    // bars hidden and disabled, the red LED in front, the memory buttons disabled.
    virtual void resetWindow() = 0;
    // The main window's present place and size, the screen's size, and the screens' usable areas, in twips.
    virtual TwipRect windowRect() const = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    virtual std::vector<TwipRect> screens() const = 0;
    virtual void moveWindow(int left, int top) = 0;
    virtual void loadMemories() = 0;
    // Port configuration: line parameters (empty: none stored), port number, flow control, and the device
    // named on the command line, if any; the Port panel follows.
    virtual void configurePort(const std::string& settings, int portNumber, int handshaking,
                               const std::optional<std::string>& device) = 0;
    // Opens the port at start-up; false after the failure has been reported (the program goes on with the port
    // closed).
    virtual bool openPort() = 0;
    virtual void showSerialSettings() = 0;
    // Opens the message database; what is received from now on is kept there.
    virtual void openMessages() = 0;
    virtual void openAutomaticLog() = 0;
    // Opens the log at a path given on the command line.
    virtual void openLogAt(const std::string& path) = 0;
    // Shut-down.
    virtual void processPendingEvents() = 0;
    virtual void closePort() = 0;
    // Ends a message still open and writes every finished one to the message database.
    virtual void closeMessages() = 0;
    virtual bool logOpen() const = 0;
    virtual void closeLog() = 0;
};

inline constexpr const char* kSynopNotFound =
    "Nimbrel Control (NimbrelCtl.dll) not found\r\nSynop decoder will not be available";
// Line parameters used when a device is named on the command line and none are stored.
inline constexpr const char* kDefaultLineSettings = "4800,n,8,1";

class Lifecycle {
public:
    Lifecycle(const OptionRecord& options, const SettingsStore& store, StartupSteps& steps, SynopComponent& synop)
        : options_(options), store_(store), steps_(steps), synop_(synop) {}

    // Runs start-up; false when it ended the program early (usage, "-clean").
    bool startup(const RunOptions& run);
    // Runs shut-down once; later calls do nothing (closing, a signal and the session end may all ask).
    void shutdown();

    // The command-line text start-up was given, trimmed.
    const std::string& commandLine() const { return commandLine_; }
    // Start-up ended early: shut-down stores no window settings.
    bool skipSave() const { return skipSave_; }
    // The SYNOP component opened and is usable.
    bool synopAvailable() const { return synopAvailable_; }

private:
    void placeSynopWindow();

    const OptionRecord& options_;
    const SettingsStore& store_;
    StartupSteps& steps_;
    SynopComponent& synop_;
    std::string commandLine_;
    bool skipSave_ = false;
    bool synopAvailable_ = false;
    bool shutDown_ = false;
};

}  // namespace q7400
