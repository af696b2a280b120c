// Turns SIGTERM, SIGINT and SIGHUP into a call on the window's thread (self-pipe watched by a
// QSocketNotifier), so that stopping the program from outside runs the normal shut-down.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace q7400 {

class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; onSignal runs on the window's thread for each signal received.
    explicit ShutdownSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    void readPipe();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace q7400
