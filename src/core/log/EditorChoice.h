// Which programs "Edit current log file" tries, in order, once the desktop has no editor for text files: the
// user's $VISUAL, then $EDITOR, then the text editors commonly installed. An editor that needs a terminal is
// started in the desktop's terminal emulator. Commands are argument lists (never a shell line), the file one
// argument of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace q7400 {

struct EditorLaunch {
    std::string what;               // for the report: "$VISUAL (vim)", "gedit"
    std::vector<std::string> argv;  // the program and its arguments, the file last
    std::string program;            // the editor's own name ("vim"), a terminal emulator put before it or not
};

// The words of an editor variable: split at blanks, with '...' and "..." keeping blanks ("code --wait").
std::vector<std::string> EditorWords(const std::string& value);

// The launches to try for path. onPath tells whether a program name is found on $PATH (or, given as a path,
// exists); the programs not found are left out, and the terminal editors (vi, nano, ... and the variables'
// editors, which may be either) are started in x-terminal-emulator when there is one.
std::vector<EditorLaunch> EditorLaunches(const std::string& path, const std::string& visual, const std::string& editor,
                                         const std::function<bool(const std::string&)>& onPath);

}  // namespace q7400
