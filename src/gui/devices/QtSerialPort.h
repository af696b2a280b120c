// The serial port on QSerialPort: maps "COM"n to a device, applies the settings string and the four flow
// controls, hands the bytes it reads and the line errors to the link, and closes cleanly (once) when the device
// vanishes while open. While input flows, the driver is read at most every readPauseMs, so a paced line costs a
// few wake-ups a second rather than one per burst of characters.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ports/Serial.h"

namespace q7400 {

class QtSerialPort final : public QObject, public SerialPort {
    Q_OBJECT
public:
    // The driver's line error counters (TIOCGICOUNT).
    struct ErrorCounts {
        std::uint32_t frame = 0;
        std::uint32_t overrun = 0;
        std::uint32_t bufOverrun = 0;
        std::uint32_t parity = 0;
    };
    // Reads the counters of the open device (its file descriptor); nothing when the device cannot count,
    // after which it is not asked again until the next opening.
    using CountSource = std::function<std::optional<ErrorCounts>(int fd)>;

    explicit QtSerialPort(std::string portPrefix = "COM", QObject* parent = nullptr);
    ~QtSerialPort() override;

    // Where the port reports; none until set.
    void setEvents(SerialEvents* events) override { sink_ = events; }
    // Replaces the TIOCGICOUNT reader (tests inject counts this way).
    void setErrorCountSource(CountSource source) { countSource_ = std::move(source); }

    bool open(std::string& error) override;
    void close() override;
    bool isOpen() const override;
    bool write(std::string_view bytes) override;
    void holdInput(bool held) override;
    int portNumber() const override { return portNumber_; }
    bool setPortNumber(int number, std::string& error) override;
    std::string settings() const override;
    bool setSettings(std::string_view settings, std::string& error) override;
    int handshaking() const override { return handshaking_; }
    bool setHandshaking(int mode, std::string& error) override;
    std::string deviceDescription() const override;
    int ProbePort(std::string_view name, std::string* reason) override;

    // A device named on the command line: the port opens it whatever its number maps to ("" for none).
    void setDeviceOverride(std::string path) { deviceOverride_ = std::move(path); }
    const std::string& deviceOverride() const { return deviceOverride_; }

    // How long reading rests after a delivery of a little received input (0: input is read as soon as it
    // arrives). Input arriving meanwhile waits in the driver and is taken in one piece at the end of the rest; the
    // first characters after a quiet spell are read at once, and input coming fast is read without rests.
    void setReadPauseMs(int ms);
    int readPauseMs() const { return readPauseMs_; }

    // The device path of the open port ("" while closed).
    const std::string& openDevice() const { return openPath_; }
    // Reading rests: input arriving now waits in the driver until the rest ends.
    bool resting() const { return readResting_; }
    // Bytes read from the device and not handed on yet (kept while input is held).
    qint64 keptBytes() const { return port_.bytesAvailable(); }

    // Parses "speed,parity,data,stop"; false for a string the port refuses.
    struct LineSettings {
        std::int32_t speed = 4800;  // before any settings are stored: 4800,n,8,1, the dialog's fastest
        char parity = 'n';          // e o n m s
        int dataBits = 8;
        int stopBits = 1;
    };
    static bool ParseSettings(std::string_view text, LineSettings& out, std::string& error);

    // At 4800 baud about 46 characters arrive in this time. It is a little longer than the view's spacing of writes
    // (TermView::kFlushMs), so that a read at line rate finds the view due and both share one wake-up.
    static constexpr int kDefaultReadPauseMs = 95;
    // Reading rests only while input comes slower than this many bytes a rest.
    static constexpr qint64 kRestBelowBytes = 1024;

signals:
    // The once-a-second check of the open device (its error counts, whether it still answers) has run.
    void deviceChecked();

private:
    bool applyLineSettings(std::string& error);
    bool applyFlowControl(std::string& error);
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void onSecond();
    void pollErrorCounts();
    // Reads what waits in the driver and hands it on, unless input is held.
    void deliverReceive();
    void restReading();
    void resumeReading();
    // The read notification on while neither a rest nor a hold keeps it off.
    void updateReading();
    QSocketNotifier* readNotifier();
    void closeDevice();
    void raise(int event);
    void lose(const std::string& reason);

    struct PortDevice portDevice(const std::string& name) const;

    std::string deviceOverride_;
    QSerialPort port_;
    QTimer second_;
    QTimer readRest_;
    QElapsedTimer lastRead_;                  // since the last read notification
    bool lastReadSlow_ = false;               // the last read found input coming slowly
    QPointer<QSocketNotifier> readNotifier_;  // the serial library's own read notification for the open device
    int readPauseMs_ = kDefaultReadPauseMs;
    bool readResting_ = false;  // the read notification is off until readRest_ ends
    bool held_ = false;         // the link holds input: what is read waits in the library's buffer
    SerialEvents* sink_ = nullptr;
    CountSource countSource_;
    std::string prefix_;
    int portNumber_ = 1;
    LineSettings line_;
    int handshaking_ = 0;
    std::string openPath_;
    std::string openShown_;
    std::string chunk_;  // the bytes of one read, kept for its allocation
    bool countsUsable_ = false;
    ErrorCounts lastCounts_;
    bool losing_ = false;    // a loss is being handled; further errors are ignored
    bool applying_ = false;  // line settings are being applied; the errors they raise are theirs
    // Marks the application of line settings for as long as it lives.
    class Applying {
    public:
        explicit Applying(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
        ~Applying() { flag_ = was_; }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;

    private:
        bool& flag_;
        bool was_;
    };
};

}  // namespace q7400
