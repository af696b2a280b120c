// The alarm bar: a red bar across the main window above the terminal view that says what arrived (a new
// search-and-rescue message), with an "Acknowledge" button; while it stands it rings the bell every few seconds.
// It takes nothing away from reception: no box, no modal loop.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace q7400 {

class AlarmBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBellIntervalMs = 5000;

    explicit AlarmBar(QWidget* parent);

    // Shows the bar with text (or changes its text) and rings at once and every kBellIntervalMs.
    void raiseAlarm(const QString& text);
    // Hides the bar and stops the bell.
    void clearAlarm();
    bool standing() const { return !isHidden(); }
    QString text() const { return label_->text(); }
    QPushButton* acknowledgeButton() const { return acknowledge_; }

signals:
    // The operator pressed "Acknowledge"; the bar is hidden already.
    void acknowledged();
    // Time for the bell.
    void ring();

private:
    QLabel* label_;
    QPushButton* acknowledge_;
    QTimer bell_;
};

}  // namespace q7400
