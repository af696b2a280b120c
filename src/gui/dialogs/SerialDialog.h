// The "CommPort Properties" dialog's widgets (object name ComOpt): the port list with its marks, the speed, the
// connection preferences (data bits, parity, stop bits), the flow control, "&OK" (Enter) and "&Cancel". Under the port
// list it shows the device the selected port leads to, and an editable field to lead it to another (a link in the
// ports folder, written on OK; Cancel leaves every port as it was). The rules are SerialDialogLogic's; refusals are
// shown through the given message function.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>
#include <string>

#include "core/dialogs/SerialDialogLogic.h"

namespace q7400 {

class SerialDialog : public QDialog {
    Q_OBJECT
public:
    // Shows a warning box with the program's title.
    using Warn = std::function<void(const std::string& text)>;
    // OK: the caller applies the edited form (and stores it once applied); the dialog closes when it says so,
    // and otherwise shows its refusal and stays open.
    using Apply = std::function<SerialApplyResult(const SerialForm& form)>;

    SerialDialog(SerialControl& control, std::string prefix, Apply apply, Warn warn, QWidget* parent = nullptr);

    // The form as the controls show it now.
    SerialForm form() const;

    QComboBox* portList() const { return port_; }
    QComboBox* speedList() const { return speed_; }
    QComboBox* dataBitsList() const { return dataBits_; }
    QComboBox* parityList() const { return parity_; }
    QComboBox* stopBitsList() const { return stopBits_; }
    QRadioButton* flowButton(int i) const { return flow_.at(static_cast<std::size_t>(i)); }
    QPushButton* okButton() const { return ok_; }
    QLabel* deviceLabel() const { return device_; }
    // The editable "Map COMn to:" field of the selected port.
    QComboBox* mapField() const { return mapTo_; }

private:
    void loadPropertySettings();
    void showPorts(int select);
    void showDevice();
    void fillMapDevices();
    void okClicked();

    SerialControl& control_;
    std::string prefix_;
    Apply apply_;
    Warn warn_;
    SerialForm loaded_;
    QComboBox* port_ = nullptr;
    QComboBox* speed_ = nullptr;
    QComboBox* dataBits_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* stopBits_ = nullptr;
    std::array<QRadioButton*, 4> flow_{};
    QLabel* device_ = nullptr;
    QLabel* mapLabel_ = nullptr;
    QComboBox* mapTo_ = nullptr;
    bool showing_ = false;  // the field is being filled, not edited
    QPushButton* ok_ = nullptr;
};

}  // namespace q7400
