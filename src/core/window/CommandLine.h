// The terminal's command line: its own options "-?" (usage message) and "-clean" (delete the stored
// settings), and the two Linux options "--port DEVICE" and "--log FILE" that name the serial device and the
// log file for one run (used by the benchmark harness and scripts). Plain C++, tested without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace q7400 {

enum class StartAction { Start, Usage, Clean };

struct RunOptions {
    std::string commandLine;             // the remaining command-line text, trimmed (CommandLine)
    std::optional<std::string> device;   // --port DEVICE
    std::optional<std::string> logFile;  // --log FILE
    bool showMessages = false;           // --messages: the Messages window opens with the main window
    bool help = false;                   // --help (-h): the options on standard output, and nothing else
    bool version = false;                // --version: the version on standard output, and nothing else
};

// Splits the program's arguments (without the program name) into the Linux options and the rest of the
// command-line text, which is the remaining arguments joined by blanks and trimmed.
RunOptions SplitArguments(const std::vector<std::string>& args);

// Start-up's decision on the command-line text: "-?" anywhere gives the usage message; "-clean" with no
// other "-" left gives the cleaning; "-clean" with another "-" gives the usage message; anything else
// (including "-CLEAN") a normal start. Case-sensitive.
StartAction DecideStartAction(const std::string& commandLine);

// The usage message, with its CR LF line ends and tabs.
std::string UsageText();
// --help's text: every option, for standard output ("\n" line ends).
std::string HelpText();
// --version's text: "q7400 (Q7400 Terminal) 1.4.3".
std::string VersionText();
// The message shown before the stored settings are deleted.
std::string CleanText();

}  // namespace q7400
