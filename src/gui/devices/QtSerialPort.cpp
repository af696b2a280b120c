#include "gui/devices/QtSerialPort.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/link/PortDevices.h"
#include "core/model/Text.h"

namespace q7400 {

namespace {

std::optional<QtSerialPort::ErrorCounts> readDriverCounts(int fd) {
    serial_icounter_struct ic{};
    if (::ioctl(fd, TIOCGICOUNT, &ic) != 0) {
        errno = 0;            // the serial library reads errno for its own errors later
        return std::nullopt;  // ENOTTY on a pseudo-terminal, EINVAL on drivers that keep no counts
    }
    QtSerialPort::ErrorCounts c;
    c.frame = static_cast<std::uint32_t>(ic.frame);
    c.overrun = static_cast<std::uint32_t>(ic.overrun);
    c.bufOverrun = static_cast<std::uint32_t>(ic.buf_overrun);
    c.parity = static_cast<std::uint32_t>(ic.parity);
    return c;
}

// The slave side of a Unix 98 pseudo-terminal (majors 136 to 143).
bool OnPseudoTerminal(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
           major(st.st_rdev) <= 143;
}

}  // namespace

QtSerialPort::QtSerialPort(std::string portPrefix, QObject* parent)
    : QObject(parent), countSource_(readDriverCounts), prefix_(std::move(portPrefix)) {
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
    second_.setInterval(1000);
    connect(&second_, &QTimer::timeout, this, &QtSerialPort::onSecond);
    readRest_.setSingleShot(true);
    readRest_.setInterval(readPauseMs_);
    connect(&readRest_, &QTimer::timeout, this, &QtSerialPort::resumeReading);
}

void QtSerialPort::setReadPauseMs(int ms) {
    readPauseMs_ = std::max(ms, 0);
    readRest_.setInterval(readPauseMs_);
    if (readPauseMs_ == 0 && readResting_) {
        resumeReading();
    }
}

QtSerialPort::~QtSerialPort() {
    disconnect(&port_, nullptr, this, nullptr);
    port_.close();
}

bool QtSerialPort::ParseSettings(std::string_view text, LineSettings& out, std::string& error) {
    std::string_view fields[4];
    std::size_t count = 0;
    std::string_view rest = text;
    for (;;) {
        std::size_t comma = rest.find(',');
        if (count == 4) {
            count = 5;
            break;
        }
        fields[count++] = TrimSpaces(rest.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    auto refuse = [&](const std::string& why) {
        error = "Invalid port settings \"" + std::string(text) + "\": " + why;
        return false;
    };
    if (count != 4) {
        return refuse("expected speed,parity,data bits,stop bits");
    }
    LineSettings s;
    auto [end, ec] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), s.speed);
    if (ec != std::errc() || end != fields[0].data() + fields[0].size() || s.speed < 50 || s.speed > 4000000) {
        return refuse("speed");
    }
    if (fields[1].size() != 1) {
        return refuse("parity");
    }
    char p = fields[1][0];
    if (p >= 'A' && p <= 'Z') {
        p = static_cast<char>(p - 'A' + 'a');
    }
    if (std::string_view("eonms").find(p) == std::string_view::npos) {
        return refuse("parity");
    }
    s.parity = p;
    if (fields[2].size() != 1 || fields[2][0] < '5' || fields[2][0] > '8') {
        return refuse("data bits");
    }
    s.dataBits = fields[2][0] - '0';
    if (fields[3] == "1") {
        s.stopBits = 1;
    } else if (fields[3] == "2") {
        s.stopBits = 2;
    } else {
        return refuse("stop bits (1 or 2)");
    }
    out = s;
    return true;
}

std::string QtSerialPort::settings() const {
    return std::to_string(line_.speed) + "," + line_.parity + "," + std::to_string(line_.dataBits) + "," +
           std::to_string(line_.stopBits);
}

bool QtSerialPort::setSettings(std::string_view text, std::string& error) {
    LineSettings parsed;
    if (!ParseSettings(text, parsed, error)) {
        return false;
    }
    const LineSettings old = line_;
    line_ = parsed;
    if (!applyLineSettings(error)) {
        line_ = old;
        std::string ignored;
        applyLineSettings(ignored);
        return false;
    }
    return true;
}

bool QtSerialPort::setHandshaking(int mode, std::string& error) {
    if (mode < 0 || mode > 3) {
        error = "Invalid handshaking " + std::to_string(mode) + " (0 none, 1 Xon/Xoff, 2 RTS, 3 Xon/RTS)";
        return false;
    }
    const int old = handshaking_;
    handshaking_ = mode;
    if (!applyFlowControl(error)) {
        handshaking_ = old;
        std::string ignored;
        applyFlowControl(ignored);
        return false;
    }
    return true;
}

bool QtSerialPort::setPortNumber(int number, std::string& error) {
    if (port_.isOpen()) {
        error = "Port already open";
        return false;
    }
    if (number < 1) {
        error = "Invalid port number " + std::to_string(number);
        return false;
    }
    portNumber_ = number;
    return true;
}

std::string QtSerialPort::deviceDescription() const {
    if (port_.isOpen()) {
        return openShown_;
    }
    return portDevice(prefix_ + std::to_string(portNumber_)).shown;
}

int QtSerialPort::ProbePort(std::string_view name, std::string* reason) {
    if (reason != nullptr) {
        reason->clear();
    }
    const PortDevice dev = ResolvePortDevice(name, prefix_);
    if (dev.path.empty()) {
        return kPortMissing;
    }
    if (port_.isOpen() && dev.path == openPath_) {
        return kPortBusy;
    }
    return ProbeDevice(dev.path, reason);
}

PortDevice QtSerialPort::portDevice(const std::string& name) const {
    if (!deviceOverride_.empty()) {
        return PortDevice{deviceOverride_, name + " -> " + deviceOverride_};
    }
    return ResolvePortDevice(name, prefix_);
}

bool QtSerialPort::open(std::string& error) {
    const std::string name = prefix_ + std::to_string(portNumber_);
    if (port_.isOpen()) {
        error = name + " (" + openPath_ + "): port already open";
        return false;
    }
    const PortDevice dev = portDevice(name);
    if (dev.path.empty()) {
        error = dev.shown;
        return false;
    }
    port_.setPortName(QString::fromStdString(dev.path));
    if (!port_.open(QIODevice::ReadWrite)) {
        error = name + " (" + dev.path + "): ";
        if (port_.error() == QSerialPort::PermissionError) {
            error += RefusedOpenText(dev.path, port_.errorString().toStdString());
        } else {
            error += port_.errorString().toStdString();
        }
        port_.clearError();
        return false;
    }
    openPath_ = dev.path;
    openShown_ = dev.shown;
    losing_ = false;
    std::string why;
    if (!applyLineSettings(why) || !applyFlowControl(why)) {
        error = name + " (" + dev.path + "): " + why;
        close();
        return false;
    }
    std::optional<ErrorCounts> counts;
    if (countSource_) {
        counts = countSource_(static_cast<int>(port_.handle()));
    }
    countsUsable_ = counts.has_value();
    lastCounts_ = counts.value_or(ErrorCounts{});
    second_.start();
    updateReading();  // input held by the link waits from the start
    return true;
}

void QtSerialPort::close() {
    closeDevice();
}

void QtSerialPort::closeDevice() {
    second_.stop();
    readRest_.stop();
    readResting_ = false;
    readNotifier_ = nullptr;
    if (port_.isOpen()) {
        port_.close();
    }
    port_.clearError();
    openPath_.clear();
    openShown_.clear();
    countsUsable_ = false;
}

bool QtSerialPort::isOpen() const {
    return port_.isOpen();
}

bool QtSerialPort::write(std::string_view bytes) {
    if (!port_.isOpen()) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(bytes.data(), size) != size) {
        return false;
    }
    // Out now, so the pause that follows is measured from the moment the command left.
    port_.flush();
    return true;
}

void QtSerialPort::holdInput(bool held) {
    if (held == held_) {
        return;
    }
    held_ = held;
    if (!held_) {
        // What the serial library read meanwhile goes on now, in one piece.
        deliverReceive();
    }
}

bool QtSerialPort::applyLineSettings(std::string& error) {
    if (!port_.isOpen()) {
        return true;
    }
    const Applying applying(applying_);
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (line_.parity) {
        case 'e':
            parity = QSerialPort::EvenParity;
            break;
        case 'o':
            parity = QSerialPort::OddParity;
            break;
        case 'm':
            parity = QSerialPort::MarkParity;
            break;
        case 's':
            parity = QSerialPort::SpaceParity;
            break;
        default:
            break;
    }
    if (OnPseudoTerminal(static_cast<int>(port_.handle()))) {
        // A pty has no line to format: the kernel keeps 8 data bits whatever is asked, and some kernels refuse
        // parity there. What it takes is set, and the setting is accepted as it stands.
        port_.setBaudRate(line_.speed);
        port_.setDataBits(static_cast<QSerialPort::DataBits>(line_.dataBits));
        port_.setParity(parity);
        port_.setStopBits(line_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        port_.clearError();
        return true;
    }
    const bool ok = port_.setBaudRate(line_.speed) &&
                    port_.setDataBits(static_cast<QSerialPort::DataBits>(line_.dataBits)) && port_.setParity(parity) &&
                    port_.setStopBits(line_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    if (!ok) {
        error = "cannot set " + settings() + ": " + port_.errorString().toStdString();
        port_.clearError();
    }
    return ok;
}

bool QtSerialPort::applyFlowControl(std::string& error) {
    if (!port_.isOpen()) {
        return true;
    }
    const Applying applying(applying_);
    static constexpr QSerialPort::FlowControl kFlow[4] = {QSerialPort::NoFlowControl, QSerialPort::SoftwareControl,
                                                          QSerialPort::HardwareControl, QSerialPort::HardwareControl};
    if (!port_.setFlowControl(kFlow[handshaking_])) {
        error = "cannot set the flow control: " + port_.errorString().toStdString();
        port_.clearError();
        return false;
    }
    if (handshaking_ == 3) {
        // Both at once, which the serial library has no value for: add Xon/Xoff to RTS/CTS on the handle.
        const int fd = static_cast<int>(port_.handle());
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            error = std::string("cannot set Xon/Xoff with RTS: ") + std::strerror(errno);
            return false;
        }
        tio.c_iflag |= IXON | IXOFF | IXANY;
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            error = std::string("cannot set Xon/Xoff with RTS: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

void QtSerialPort::onReadyRead() {
    if (losing_) {
        return;
    }
    // Input coming faster than kRestBelowBytes a rest (a fast line, a backlog) is read on at once: the driver
    // holds only a few kilobytes, and a pseudo-terminal's writer would wait meanwhile.
    const qint64 got = port_.bytesAvailable();
    qint64 sinceMs = std::max(readPauseMs_, 1);  // the first read: as after a quiet spell
    if (lastRead_.isValid()) {
        sinceMs = std::max<qint64>(lastRead_.restart(), 1);
    } else {
        lastRead_.start();
    }
    const bool slow = got * readPauseMs_ < kRestBelowBytes * sinceMs;
    // The first read after a quiet spell may be the start of a flood: rests begin with the second slow read.
    const bool quiet = sinceMs >= 2 * std::max(readPauseMs_, 1);
    const bool trickle = slow && lastReadSlow_ && !quiet;
    lastReadSlow_ = slow;
    deliverReceive();
    if (trickle) {
        restReading();
    }
}

QSocketNotifier* QtSerialPort::readNotifier() {
    const auto fd = static_cast<qintptr>(port_.handle());
    if (readNotifier_.isNull() || readNotifier_->socket() != fd) {
        // The serial library watches the open device with a read notifier of its own, a child of the port.
        readNotifier_ = nullptr;
        const auto children = port_.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly);
        for (QSocketNotifier* n : children) {
            if (n->type() == QSocketNotifier::Read && n->socket() == fd) {
                readNotifier_ = n;
                break;
            }
        }
    }
    return readNotifier_.data();
}

void QtSerialPort::restReading() {
    if (readPauseMs_ == 0 || readResting_ || losing_ || held_ || !port_.isOpen()) {
        return;
    }
    QSocketNotifier* notifier = readNotifier();
    if (notifier == nullptr || !notifier->isEnabled()) {
        return;  // not found, or switched off by the library itself (after a hang-up): left alone
    }
    // What arrives meanwhile stays in the driver and is read in one piece when the rest ends.
    notifier->setEnabled(false);
    readResting_ = true;
    readRest_.start();
}

void QtSerialPort::resumeReading() {
    readRest_.stop();
    if (!readResting_) {
        return;
    }
    readResting_ = false;
    updateReading();
}

void QtSerialPort::updateReading() {
    if (!port_.isOpen() || losing_) {
        return;
    }
    QSocketNotifier* notifier = readNotifier();
    if (notifier != nullptr) {
        // Input (or a hang-up) waiting in the driver makes the notifier fire on the next turn of the event loop
        // once it is on again. A hold does not stop reading: the driver drops what it holds when the device hangs
        // up, the library's buffer keeps it.
        notifier->setEnabled(!readResting_);
    }
}

void QtSerialPort::deliverReceive() {
    if (sink_ == nullptr || held_ || !port_.isOpen()) {
        return;
    }
    const qint64 waiting = port_.bytesAvailable();
    if (waiting > 0) {
        // Straight from the library's buffer: only what is waiting, so a chunk of a few characters costs no
        // buffer of a full read's size.
        chunk_.resize(static_cast<std::size_t>(waiting));
        const qint64 got = port_.read(chunk_.data(), waiting);
        chunk_.resize(static_cast<std::size_t>(std::max<qint64>(got, 0)));
        if (!chunk_.empty()) {
            sink_->bytesReceived(chunk_);
        }
    }
    pollErrorCounts();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || losing_ || !port_.isOpen()) {
        return;
    }
    if (error == QSerialPort::WriteError) {
        port_.clearError();
        raise(kCommErTxFull);
        return;
    }
    if (error == QSerialPort::TimeoutError || error == QSerialPort::UnsupportedOperationError || applying_) {
        // A refused setting is no loss of the device: the call that made it reports it (a pseudo-terminal
        // refuses 7 data bits and parity, and says so here before the setter returns).
        return;
    }
    // A vanished device makes the library report errors over and over while the port stays "open": take the
    // first, and close in a queued call, outside the library's own notification.
    losing_ = true;
    const std::string reason = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                                   ? std::string("the device hung up or was removed")
                                   : port_.errorString().toStdString();
    QMetaObject::invokeMethod(
        this, [this, reason] { lose(reason); }, Qt::QueuedConnection);
}

void QtSerialPort::onSecond() {
    if (!port_.isOpen() || losing_) {
        return;
    }
    pollErrorCounts();
    termios tio{};
    struct stat st {};
    if (::tcgetattr(static_cast<int>(port_.handle()), &tio) != 0 && errno == EIO) {
        losing_ = true;
        lose("the device does not answer");
    } else if (::stat(openPath_.c_str(), &st) != 0) {
        losing_ = true;
        lose("the device is gone");
    }
    emit deviceChecked();
}

void QtSerialPort::pollErrorCounts() {
    if (!countsUsable_ || !port_.isOpen() || !countSource_) {
        return;
    }
    const std::optional<ErrorCounts> now = countSource_(static_cast<int>(port_.handle()));
    if (!now) {
        countsUsable_ = false;
        return;
    }
    const ErrorCounts before = lastCounts_;
    lastCounts_ = *now;
    if (now->frame != before.frame) {
        raise(kCommErFrame);
    }
    if (now->overrun != before.overrun) {
        raise(kCommErOverrun);
    }
    if (now->bufOverrun != before.bufOverrun) {
        raise(kCommErRxOver);
    }
    if (now->parity != before.parity) {
        raise(kCommErRxParity);
    }
}

void QtSerialPort::raise(int event) {
    if (sink_ != nullptr) {
        sink_->lineError(event);
    }
}

void QtSerialPort::lose(const std::string& reason) {
    if (!port_.isOpen()) {
        losing_ = false;
        return;
    }
    // What the library had read (also while input was held) goes on before the loss, so nothing received is lost.
    const QByteArray read = port_.readAll();
    const std::string rest(read.constData(), static_cast<std::size_t>(read.size()));
    const std::string what = openShown_.empty() ? openPath_ : openShown_;
    closeDevice();
    losing_ = false;
    if (sink_ != nullptr) {
        if (!rest.empty()) {
            sink_->bytesReceived(rest);
        }
        sink_->portLost(reason + " (" + what + ")");
    }
}

}  // namespace q7400
