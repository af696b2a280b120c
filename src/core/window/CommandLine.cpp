/*
 * Handles the program's command line. SplitArguments pulls out the Linux-style options and joins
 * the other arguments into one trimmed text. DecideStartAction then reads that text for "-?" and
 * "-clean". The text functions supply the usage box, the --help and --version output, and the
 * cleaning message. UsageText and CleanText use CR LF line ends, while HelpText and VersionText
 * use "\n".
 */
#include "core/window/CommandLine.h"

#include "core/model/Text.h"

namespace q7400 {

RunOptions SplitArguments(const std::vector<std::string>& args) {
    RunOptions out;
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The two-word form takes the next argument only when one exists. A trailing "--port" or
        // "--log" with nothing after it falls through into the joined command-line text. A later
        // occurrence overwrites an earlier one.
        if ((a == "--port" || a == "--log") && i + 1 < args.size()) {
            (a == "--port" ? out.device : out.logFile) = args[i + 1];
            ++i;
            continue;
        }
        // rfind with position 0 only matches at the start, so this is a prefix test. substr(7)
        // skips exactly "--port=", and "--port=" alone gives an empty device.
        if (a.rfind("--port=", 0) == 0) {
            out.device = a.substr(7);
            continue;
        }
        if (a.rfind("--log=", 0) == 0) {
            out.logFile = a.substr(6);
            continue;
        }
        if (a == "--messages") {
            out.showMessages = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        if (a == "--version") {
            out.version = true;
            continue;
        }
        // Every argument not taken above is kept in order, one blank apart, including "-clean",
        // "-?" and unknown options.
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += a;
    }
    out.commandLine = std::string(TrimSpaces(joined));
    return out;
}

StartAction DecideStartAction(const std::string& commandLine) {
    // This is checked first, so "-?" gives the usage box even alongside "-clean".
    if (commandLine.find("-?") != std::string::npos) {
        return StartAction::Usage;
    }
    const auto at = commandLine.find("-clean");
    if (at == std::string::npos) {
        return StartAction::Start;
    }
    std::string rest = commandLine;
    // Six blanks keep the string's length and every other position unchanged. Only the first
    // "-clean" is blanked, so "-clean -clean" still leaves a '-' and gives Usage.
    rest.replace(at, 6, "      ");
    rest = std::string(TrimSpaces(rest));
    // Any remaining '-' means another option, so "-clean -x" gives Usage while "-clean foo" gives
    // Clean.
    return rest.find('-') != std::string::npos ? StartAction::Usage : StartAction::Clean;
}

std::string UsageText() {
    // The written text, then the Linux options, so that the box names every option.
    return "Usage:\tq7400 (-clean)\r\n     with\r\n\t-clean  = Registry clean option\r\n"
           "\t--port DEVICE  = open DEVICE instead of the stored port\r\n"
           "\t--log FILE  = log to FILE\r\n"
           "\t--messages  = open the Messages window too\r\n"
           "\t--help, --version  = print the options or the version and end";
}

std::string HelpText() {
    return "Usage: q7400 [-clean] [-?] [--port DEVICE] [--log FILE] [--messages] [--help] [--version]\n"
           "Console of a receiving station with a Q7400 radio data decoder on a serial port.\n"
           "\n"
           "  -clean           delete the stored settings (after a confirmation box) and end\n"
           "  -?               show the usage box and end\n"
           "  --port DEVICE    open DEVICE for this run instead of the stored port\n"
           "  --log FILE       log to FILE for this run\n"
           "  --messages       open the Messages window with the main window\n"
           "  -h, --help       print this text and end\n"
           "  --version        print the version and end\n"
           "\n"
           "Settings: $XDG_CONFIG_HOME/Tolvane Software/Q7400.reg; messages: $XDG_DATA_HOME/Tolvane "
           "Software/messages.sqlite.\n"
           "See q7400(1).\n";
}

std::string VersionText() {
    // The three version numbers are macros that must be defined at build time. The text is "name
    // (title) major.minor.revision" with a newline.
    return "q7400 (Q7400 Terminal) " + std::to_string(Q7400_VERSION_MAJOR) + "." + std::to_string(Q7400_VERSION_MINOR) +
           "." + std::to_string(Q7400_VERSION_REVISION) + "\n";
}

std::string CleanText() {
    return "Cleaning registry context\r\nPlease restart application";
}

}  // namespace q7400
