#include "core/window/CommandLine.h"

#include "core/model/Text.h"

namespace q7400 {

RunOptions SplitArguments(const std::vector<std::string>& args) {
    RunOptions out;
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--port" || a == "--log") && i + 1 < args.size()) {
            (a == "--port" ? out.device : out.logFile) = args[i + 1];
            ++i;
            continue;
        }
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
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += a;
    }
    out.commandLine = std::string(TrimSpaces(joined));
    return out;
}

StartAction DecideStartAction(const std::string& commandLine) {
    if (commandLine.find("-?") != std::string::npos) {
        return StartAction::Usage;
    }
    const auto at = commandLine.find("-clean");
    if (at == std::string::npos) {
        return StartAction::Start;
    }
    std::string rest = commandLine;
    rest.replace(at, 6, "      ");
    rest = std::string(TrimSpaces(rest));
    return rest.find('-') != std::string::npos ? StartAction::Usage : StartAction::Clean;
}

std::string UsageText() {
    return "Usage:\tq7400 (-clean)\r\n     with\r\n\t-clean  = Registry clean option";
}

std::string CleanText() {
    return "Cleaning registry context\r\nPlease restart application";
}

}  // namespace q7400
