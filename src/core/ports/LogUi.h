// The small interfaces of the log file manager: the file dialog (which "Save View As..." uses too), the log's menu
// entries and toolbar buttons, and the external editor.
#pragma once

#include <optional>
#include <string>

namespace q7400 {

struct FileChooserRequest {
    std::string title;
    std::string filter;  // "Log Files (*.LOG)|*.log|All Files (*.*)|*.*"
    std::string initialDir;
    std::string proposedName;  // without extension
    std::string defaultExtension = "LOG";
    // The file is to be written anew: the dialog is a save dialog, which asks before an existing file is replaced.
    bool save = false;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseFile(const FileChooserRequest& request) = 0;
};

class LogControls {
public:
    virtual ~LogControls() = default;
    // Log open: "&Open Log File..." and CreateLogFile disabled, "&Close Log File" and CloseLogFile enabled;
    // log closed: the reverse.
    virtual void setLogOpen(bool open) = 0;
    virtual void setEditEnabled(bool enabled) = 0;
    // Opens the file in the user's editor without waiting; "" when one was started, otherwise what was tried and
    // why each failed.
    virtual std::string openInEditor(const std::string& path) = 0;
};

}  // namespace q7400
