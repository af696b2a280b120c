// "Save View As...": the terminal view's text, as it shows it, to a file the user chooses. The text is written as
// the view holds it: Latin-1, one byte a character, lines ending in "\n". A file that cannot be written whole is
// reported in a box that is not waited for, so received text goes on reaching the view and the log meanwhile.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/ports/LogUi.h"
#include "core/ports/Shell.h"

namespace q7400 {

// The file dialog's request: a save dialog for text files, proposing "Q7400-view.txt".
FileChooserRequest SaveViewRequest();

// Writes text to path, replacing what the file held. False when it could not be written whole, with error saying
// which file and why ("The view could not be saved to \"/x/y.txt\": No such file or directory").
bool WriteViewFile(const std::string& path, std::string_view text, std::string& error);

// The whole command: the file dialog, then the text the view shows once it has closed (text() is asked only
// when a file was chosen), written to the chosen file; a failure in a box titled title.
void SaveView(FileChooser& chooser, WindowShell& shell, const std::string& title,
              const std::function<std::string()>& text);

}  // namespace q7400
