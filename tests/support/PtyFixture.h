// A real pseudo-terminal for serial tests, published as a COM port through a link in a temporary ports
// folder (XDG_CONFIG_HOME points into a temporary folder for the whole test), and a Qt event loop to wait in.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/link/PortDevices.h"
#include "support/TempStore.h"

namespace q7400::test {

inline QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "link_adapter_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until done() holds or timeoutMs passed; returns done().
inline bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    qtApp();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs the event loop for ms milliseconds.
inline void runFor(int ms) {
    runUntil([] { return false; }, ms);
}

class TempConfig {
public:
    TempConfig() : dir_(store_.dir().string()) { std::filesystem::create_directories(PortsFolder()); }
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;
    // A scratch folder of the test's own (the settings folder lies inside it).
    const std::string& dir() const { return dir_; }
    // Points COMn at target.
    void link(const std::string& port, const std::string& target) const {
        const std::string path = PortsFolder() + "/" + port;
        std::filesystem::remove(path);
        std::filesystem::create_symlink(target, path);
    }

private:
    TempStore store_;
    std::string dir_;
};

class Pty {
public:
    Pty() {
        int slave = -1;
        char name[256];
        if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
            slavePath_ = name;
            ::close(slave);  // the port under test opens it again
        }
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool ok() const { return master_ >= 0 && !slavePath_.empty(); }
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }
    void send(const std::string& bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace q7400::test
