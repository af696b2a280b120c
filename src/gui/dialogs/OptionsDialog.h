// The "Options" dialog's widget (object name DecOpt): shows the states that OptionsLogic holds and reports every click,
// edit and focus change to it; it decides nothing itself. "&OK" is the default button, Escape presses
// "&Cancel". Controls carry the dialog's control names (Timestamp0, MesgBlocs1, WaitTimV, Device2, Keys3,
// Mods3, fraKeywords, ...) as object names.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <functional>
#include <optional>

#include "core/dialogs/OptionsLogic.h"

namespace q7400 {

// A check box whose next state on a click is decided by the dialog's rules, not by Qt's own order.
class CycleBox : public QCheckBox {
    Q_OBJECT
public:
    CycleBox(const QString& text, QWidget* parent);
    std::function<void()> onCycle;

protected:
    void nextCheckState() override;
};

// A frame that reports clicks on it.
class ClickFrame : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The no-signal time list: one entry shown, stepped with the arrows.
class StepList : public QSpinBox {
    Q_OBJECT
public:
    explicit StepList(QWidget* parent);
    void setEntries(const std::vector<std::int32_t>& entries);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    std::vector<std::int32_t> entries_;
};

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // The logic is loaded already (its load may have shown the printer's message).
    explicit OptionsDialog(OptionsLogic& logic, QWidget* parent = nullptr);
    ~OptionsDialog() override;
    OptionsDialog(const OptionsDialog&) = delete;
    OptionsDialog& operator=(const OptionsDialog&) = delete;

    // The edited options after OK; nothing after Cancel.
    const std::optional<OptionRecord>& edited() const { return result_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the logic's states in the controls.
    void sync();
    QCheckBox* check(QWidget* parent, const char* name, const char* caption, const char* tip, OptionsLogic::Check box);

    OptionsLogic& logic_;
    std::optional<OptionRecord> result_;
    bool syncing_ = false;

    std::array<QCheckBox*, 2> timestamp_{};
    std::array<CycleBox*, 2> mesgBlocs_{};
    QCheckBox* autoCwLin_ = nullptr;
    QCheckBox* mesgBeeps_ = nullptr;
    QCheckBox* autoLogst_ = nullptr;
    QCheckBox* autoSynop_ = nullptr;
    QCheckBox* convertEOL_ = nullptr;
    QCheckBox* waitTimO_ = nullptr;
    StepList* waitTimV_ = nullptr;
    QCheckBox* bellBeeps_ = nullptr;
    QButtonGroup* device_ = nullptr;
    QLineEdit* applNames_ = nullptr;
    QLineEdit* logFolder_ = nullptr;
    std::array<QComboBox*, 2> printerMap_{};  // "LPT1 to", "LPT2 to"
    QButtonGroup* version_ = nullptr;
    ClickFrame* keywords_ = nullptr;
    std::array<QLineEdit*, 10> keys_{};
    std::array<CycleBox*, 10> mods_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QSpinBox* viewLines_ = nullptr;
};

}  // namespace q7400
