// The terminal's executable: the application object, the composition root, and the event loop.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Terminal.h"

int main(int argc, char* argv[]) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    // --help and --version answer on standard output before any window or display is needed.
    const q7400::RunOptions options = q7400::SplitArguments(args);
    if (options.help || options.version) {
        std::fputs((options.help ? q7400::HelpText() : q7400::VersionText()).c_str(), stdout);
        return 0;
    }
    // Qt's own event dispatcher wakes up more cheaply than the GLib one; at line rate the terminal wakes up
    // for every few received characters.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q7400"));
    QApplication::setDesktopFileName(QStringLiteral("q7400"));
    q7400::Terminal terminal(options);
    if (!terminal.start()) {
        return 0;
    }
    terminal.window().show();
    // The icon theme is read once the window is up, so that it does not delay the first window.
    QTimer::singleShot(0, &terminal.window(),
                       [] { QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("q7400"))); });
    return QApplication::exec();
}
