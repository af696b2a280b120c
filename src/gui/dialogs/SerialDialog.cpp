/*
 * Builds the modal serial-port properties dialog and keeps its widgets in step with one
 * SerialForm. The constructor creates the drop-downs, the device label, the editable map field and
 * the flow buttons, then wires their signals and calls loadPropertySettings to fill everything
 * from the form loaded for the control and prefix. That form, loaded_, is the shared state:
 * showPorts and showDevice read its port, reason, target and mapTo lists, and typing in the map
 * field writes back into loaded_.mapTo for the selected port. The showing_ flag marks fills done
 * by the code, so they are not taken for user edits. On OK, form() lays the current widget values
 * over loaded_ and hands the result to the apply callback, which decides whether the dialog
 * closes.
 */
#include "gui/dialogs/SerialDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <vector>

#include "core/link/PortDevices.h"

namespace q7400 {

namespace {

// Creates a combo box owned by parent and adds one item per entry in array order. Each item's
// index therefore equals its array index, and the form's speed, data-bits, parity and stop-bits
// values are used directly as these indexes.
template <std::size_t N>
QComboBox* DropDown(const std::array<const char*, N>& entries, const char* name, const char* tip, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QString::fromLatin1(tip));
    for (const char* e : entries) {
        box->addItem(QString::fromLatin1(e));
    }
    return box;
}

// Passes the length explicitly, so the whole std::string is converted, including any bytes after
// an embedded null.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SerialDialog::SerialDialog(SerialControl& control, std::string prefix, Apply apply, Warn warn, QWidget* parent)
    : QDialog(parent), control_(control), prefix_(std::move(prefix)), apply_(std::move(apply)), warn_(std::move(warn)) {
    setObjectName(QStringLiteral("ComOpt"));
    setWindowTitle(QStringLiteral("CommPort Properties"));
    setModal(true);

    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("Port"));
    port_->setToolTip(QString::fromLatin1(kPortToolTip));
    port_->setMinimumContentsLength(6);
    speed_ = DropDown(kSpeedEntries, "Speed", "Set speed", this);
    dataBits_ = DropDown(kDataBitsEntries, "DataBits", "Set data length", this);
    parity_ = DropDown(kParityEntries, "Parity", "Set data parity", this);
    stopBits_ = DropDown(kStopBitsEntries, "StopBits", "Set stop bits", this);

    device_ = new QLabel(this);
    device_->setObjectName(QStringLiteral("Device"));
    device_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Where the selected port is to lead: any path may be typed (a simulator's or a socat pair's
    // pseudo-terminal), the serial devices present are offered. It takes effect on OK.
    mapTo_ = new QComboBox(this);
    mapTo_->setObjectName(QStringLiteral("MapDevice"));
    mapTo_->setEditable(true);
    // Typed text stays as edit text and is never added to the list. The editTextChanged handler
    // below is what keeps it.
    mapTo_->setInsertPolicy(QComboBox::NoInsert);
    mapTo_->setToolTip(
        QStringLiteral("The device the port leads to: type any path, or choose a serial device "
                       "present on this machine; it takes effect on OK"));
    mapTo_->setMinimumContentsLength(24);
    mapTo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mapLabel_ = new QLabel(this);
    mapLabel_->setBuddy(mapTo_);

    auto* top = new QVBoxLayout(this);
    auto* portForm = new QFormLayout;
    portForm->addRow(QStringLiteral("Port:"), port_);
    portForm->addRow(QStringLiteral("Device:"), device_);
    portForm->addRow(mapLabel_, mapTo_);
    portForm->addRow(QStringLiteral("Speed:"), speed_);
    top->addLayout(portForm);

    auto* prefs = new QGroupBox(QStringLiteral("Connection Preferences"), this);
    prefs->setObjectName(QStringLiteral("fraSettings"));
    auto* prefsForm = new QFormLayout(prefs);
    prefsForm->addRow(QStringLiteral("Data Bits:"), dataBits_);
    prefsForm->addRow(QStringLiteral("Parity:"), parity_);
    prefsForm->addRow(QStringLiteral("Stop Bits:"), stopBits_);
    auto* flowBox = new QGroupBox(QStringLiteral("&Flow Control"), this);
    flowBox->setObjectName(QStringLiteral("fraFlow"));
    auto* flowLayout = new QVBoxLayout(flowBox);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kFlowCaptions[static_cast<std::size_t>(i)]), flowBox);
        b->setObjectName(QStringLiteral("optFlow%1").arg(i));
        b->setToolTip(QString::fromLatin1(kFlowToolTips[static_cast<std::size_t>(i)]));
        flow_[static_cast<std::size_t>(i)] = b;
        flowLayout->addWidget(b);
    }
    auto* frames = new QHBoxLayout;
    frames->addWidget(prefs);
    frames->addWidget(flowBox);
    top->addLayout(frames);

    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &SerialDialog::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A port change refreshes the device label and the map field. While showPorts rebuilds the
    // list, this signal is blocked and showPorts calls showDevice once itself.
    connect(port_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { showDevice(); });
    // Each port's typed path is kept in loaded_.mapTo, so switching to another port and back keeps
    // the edit. Nothing is stored while showing_ is set, or when no port within the loaded lists
    // is selected.
    connect(mapTo_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        const int selected = port_->currentIndex();
        if (!showing_ && selected >= 0 && static_cast<std::size_t>(selected) < loaded_.mapTo.size()) {
            loaded_.mapTo[static_cast<std::size_t>(selected)] = text.toStdString();
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    top->setSizeConstraint(QLayout::SetFixedSize);
    // Tab follows the rows as they stand.
    QWidget* order[] = {port_,    mapTo_,   speed_,   dataBits_, parity_, stopBits_,
                        flow_[0], flow_[1], flow_[2], flow_[3],  ok_,     cancel};
    // Links each widget to the next, so Tab goes from port_ through the list to cancel.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // This runs only after every widget and connection exists, because showPorts and showDevice
    // use port_, mapTo_, ok_ and the labels.
    loadPropertySettings();
    port_->setFocus();
    // Opens in the middle of the screen.
    adjustSize();
    // Centring uses rect() after adjustSize, so the final size is used. With no primary screen,
    // the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void SerialDialog::loadPropertySettings() {
    // Shows the wait cursor while the settings and the device list are read; it is restored at the
    // end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loaded_ = LoadPropertySettings(control_, prefix_);
    // The loaded indexes are used as combo indexes as they stand, so they must follow the order of
    // the entry arrays.
    speed_->setCurrentIndex(loaded_.line.speed);
    dataBits_->setCurrentIndex(loaded_.line.dataBits);
    parity_->setCurrentIndex(loaded_.line.parity);
    stopBits_->setCurrentIndex(loaded_.line.stopBits);
    // loaded_.flow indexes flow_ directly, so it must be 0 to 3.
    flow_[static_cast<std::size_t>(loaded_.flow)]->setChecked(true);
    // The device list is filled first, so the showDevice call made from showPorts sets the
    // selected port's path on top of a complete list.
    fillMapDevices();
    showPorts(loaded_.port);
    QApplication::restoreOverrideCursor();
}

void SerialDialog::showPorts(int select) {
    // Blocks port_'s signals during clear, add and select, so showDevice is not called once for
    // each item.
    const QSignalBlocker block(port_);
    port_->clear();
    for (std::size_t i = 0; i < loaded_.ports.size(); ++i) {
        port_->addItem(QString::fromLatin1(loaded_.ports[i]));
        // reasons runs parallel to ports. A non-empty reason becomes that item's tooltip and an
        // empty one adds none.
        if (!loaded_.reasons[i].empty()) {
            port_->setItemData(static_cast<int>(i), Utf8(loaded_.reasons[i]), Qt::ToolTipRole);
        }
    }
    port_->setCurrentIndex(select);
    ok_->setEnabled(loaded_.okEnabled);
    showDevice();
}

void SerialDialog::showDevice() {
    const int selected = port_->currentIndex();
    const std::size_t at = static_cast<std::size_t>(selected);
    // Covers no selection (-1) and a port with no target. Both show "no device" with a plain label
    // and a disabled map field.
    if (selected < 0 || at >= loaded_.targets.size()) {
        device_->setText(QStringLiteral("no device"));
        mapLabel_->setText(QStringLiteral("&Map to:"));
        mapTo_->setEnabled(false);
        return;
    }
    const std::string path = loaded_.targets[at];
    std::string description;
    std::string serial;
    const QString location = QString::fromStdString(path);
    // Looks for a present serial port at the same system location. If none matches, the
    // description and serial number stay empty.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() == location) {
            description = info.description().toStdString();
            serial = info.serialNumber().toStdString();
            break;
        }
    }
    device_->setText(Utf8(DeviceInfoText(path, description, serial)));
    // A number above zero makes the entry mappable. For example, with prefix_ "COM" and number 3,
    // the label reads "&Map COM3 to:".
    const int number = PortEntryNumber(loaded_.ports[at], prefix_);
    // The --port entry names its device itself and is not mapped.
    mapTo_->setEnabled(number > 0);
    mapLabel_->setText(
        number > 0 ? QStringLiteral("&Map %1 to:").arg(QString::fromStdString(prefix_) + QString::number(number))
                   : QStringLiteral("&Map to:"));
    // Guards the editTextChanged handler, so setting the stored path does not write it back as an
    // edit.
    showing_ = true;
    mapTo_->setEditText(QString::fromStdString(loaded_.mapTo[at]));
    showing_ = false;
}

// Gathers the system location of every present serial port. OrderDeviceChoices then merges these
// with SerialByIdNames() into the field's item list.
void SerialDialog::fillMapDevices() {
    std::vector<std::string> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        devices.push_back(info.systemLocation().toStdString());
    }
    // clear() and addItem on an editable combo can change its edit text; showing_ keeps the
    // handler from storing that change.
    showing_ = true;
    mapTo_->clear();
    for (const std::string& d : OrderDeviceChoices(SerialByIdNames(), devices)) {
        mapTo_->addItem(QString::fromStdString(d));
    }
    showing_ = false;
}

SerialForm SerialDialog::form() const {
    // Starts from loaded_, so values with no widget here, such as the port lists and the per-port
    // mapTo edits, are passed on unchanged.
    SerialForm f = loaded_;
    f.port = port_->currentIndex();
    f.line.speed = speed_->currentIndex();
    f.line.dataBits = dataBits_->currentIndex();
    f.line.parity = parity_->currentIndex();
    f.line.stopBits = stopBits_->currentIndex();
    // FlowChoice follows the checked button, however it was checked (a click, or the arrow keys).
    for (std::size_t i = 0; i < flow_.size(); ++i) {
        if (flow_[i]->isChecked()) {
            f.flow = static_cast<int>(i);
        }
    }
    return f;
}

void SerialDialog::okClicked() {
    // The callback decides the outcome. On close the dialog is accepted; otherwise it stays open,
    // showing the message only when there is one.
    const SerialApplyResult result = apply_(form());
    if (result.close) {
        accept();
        return;
    }
    if (!result.message.empty()) {
        warn_(result.message);
    }
}

}  // namespace q7400
