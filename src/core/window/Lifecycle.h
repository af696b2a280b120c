// The main window's start-up and shut-down, step by step in their fixed order. The steps that belong to
// other parts (caption, tables, port, log, view, window) are reached through StartupSteps, which the
// composition root implements; the decisions (command line, SYNOP window clamping, what is read from and
// written to the store, when the program ends early) are made here. Plain C++, tested without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/window/CommandLine.h"
#include "core/window/Geometry.h"
#include "core/ports/SynopComponent.h"
#include "core/model/Common.h"

namespace q7400 {

class StartupSteps {
public:
    virtual ~StartupSteps() = default;
    // A modal message box with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // Ends the program from inside start-up; shut-down still runs.
    virtual void closeWindow() = 0;
    virtual void disableSynopButton() = 0;
    // Empties the terminal view; insertion attributes bold off, yellow.
    virtual void clearView() = 0;
    virtual void updateCaption() = 0;
    virtual void buildParameterTables() = 0;
    virtual void hideDeviceBars() = 0;
    virtual void showRedLed() = 0;
    virtual void disableMemoryButtons() = 0;
    virtual void resetRenderer() = 0;
    virtual void buildMarkerTable() = 0;
    // The main window's present place and size, and the screen's size, in twips.
    virtual TwipRect windowRect() const = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // The screens' usable areas, in twips on the desktop.
    virtual std::vector<TwipRect> screens() const = 0;
    virtual void moveWindow(int left, int top) = 0;
    virtual void loadMemories() = 0;
    // Loads the options of the record that start-up reads in one group (AutoCwLin .. FMesgBlocs).
    virtual void loadOptions() = 0;
    // Port configuration: line parameters (empty: none stored), port number, flow control, and the device
    // named on the command line, if any.
    virtual void configurePort(const std::string& settings, int portNumber, int handshaking,
                               const std::optional<std::string>& device) = 0;
    virtual void setPortPanel(const std::string& text) = 0;
    // Opens the port at start-up; false after the failure has been reported (the program goes on with the port
    // closed).
    virtual bool openPort() = 0;
    virtual void showSerialSettings() = 0;
    virtual void setPrintPanel(const std::string& text, bool visible) = 0;
    virtual void openAutomaticLog() = 0;
    // Opens the log at a path given on the command line.
    virtual void openLogAt(const std::string& path) = 0;
    // Shut-down.
    virtual void processPendingEvents() = 0;
    virtual void closePort() = 0;
    virtual void closeLog() = 0;
};

inline constexpr const char* kSynopNotFound =
    "Nimbrel Control (NimbrelCtl.dll) not found\r\nSynop decoder will not be available";
// Line parameters used when a device is named on the command line and none are stored.
inline constexpr const char* kDefaultLineSettings = "4800,n,8,1";

class Lifecycle {
public:
    Lifecycle(OptionRecord& options, MainState& state, StartupSteps& steps, SynopComponent& synop)
        : options_(options), state_(state), steps_(steps), synop_(synop) {}

    // Runs start-up; false when it ended the program early (usage, "-clean").
    bool startup(const RunOptions& run);
    // Runs shut-down once; later calls do nothing (closing, a signal and the session end may all ask).
    void shutdown();
    bool shutDown() const { return shutDown_; }

private:
    void placeSynopWindow();

    OptionRecord& options_;
    MainState& state_;
    StartupSteps& steps_;
    SynopComponent& synop_;
    bool shutDown_ = false;
};

}  // namespace q7400
