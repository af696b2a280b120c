// The "Memories" dialog's widgets (object name MemOpt): sixteen rows of a Num button, four one-entry stepped lists
// (mode, speed, shift, mark) and a comment box, in a fixed-pitch font, with "OK" (Enter) and "Annuler" (Escape). It
// shows a MemoriesForm and gives the edited copy back; storing is the caller's (MemoriesDialogLogic).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/dialogs/MemoriesDialogLogic.h"

namespace q7400 {

// A list box one entry high: shows one entry and steps through the entries with its arrows (or the arrow
// keys and the wheel); the entry shown is the selected one.
class SteppedList : public QSpinBox {
    Q_OBJECT
public:
    SteppedList(const std::vector<ListEntry>& entries, QWidget* parent);
    int position() const { return value(); }
    void setPosition(int position) { setValue(position); }
    QString entryText() const { return textFromValue(value()); }

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    QStringList texts_;
};

class MemoriesDialog : public QDialog {
    Q_OBJECT
public:
    // The decoder's values from its last status frame (not seen before the first frame: the Num buttons then
    // beep).
    MemoriesDialog(const MemoryLists& lists, const MemoriesForm& form, const DecoderStatus& decoder,
                   std::function<void()> beep, QWidget* parent = nullptr);

    MemoriesForm form() const;

    // Controls, for tests: column 0 mode, 1 speed, 2 shift, 3 mark.
    SteppedList* list(int row, int column) const;
    QLineEdit* comment(int row) const { return comments_.at(static_cast<std::size_t>(row)); }
    // The note under the rows about characters a comment cannot keep.
    QLabel* commentNote() const { return note_; }
    QPushButton* numButton(int row) const { return nums_.at(static_cast<std::size_t>(row)); }
    QPushButton* okButton() const { return ok_; }

private:
    void showCommentNote();
    void showRow(int row, const MemoryRow& values);
    void fillFromDecoder(int row);

    const MemoryLists& lists_;
    const DecoderStatus& decoder_;
    std::function<void()> beep_;
    std::array<QPushButton*, 16> nums_{};
    std::array<std::array<SteppedList*, 4>, 16> lists4_{};
    std::array<QLineEdit*, 16> comments_{};
    QLabel* note_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace q7400
