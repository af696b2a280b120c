/*
 * Builds a red bar that starts hidden, with a bold, wrapping plain-text label and an Acknowledge
 * button, and drives a repeating bell timer. raiseAlarm puts the text in the label and the
 * tooltip. Only a hidden bar is then shown, raised and made to ring at once, after which the timer
 * emits ring every kBellIntervalMs. Acknowledge stops the timer and hides the bar before emitting
 * acknowledged.
 */
#include "gui/window/AlarmBar.h"

#include <QHBoxLayout>

namespace q7400 {

AlarmBar::AlarmBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("AlarmBar"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(200, 0, 0));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("AlarmText"));
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);  // the whole alarm is read, however narrow the window
    acknowledge_ = new QPushButton(QStringLiteral("Ac&knowledge"), this);
    acknowledge_->setObjectName(QStringLiteral("Acknowledge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(label_, 1);
    row->addWidget(acknowledge_);
    bell_.setInterval(kBellIntervalMs);
    connect(&bell_, &QTimer::timeout, this, &AlarmBar::ring);
    connect(acknowledge_, &QPushButton::clicked, this, [this] {
        clearAlarm();
        emit acknowledged();
    });
    hide();
}

void AlarmBar::raiseAlarm(const QString& text) {
    label_->setText(text);
    setToolTip(text);
    // A bar already standing only takes the new text: the bell keeps its running interval and does
    // not ring again at once.
    if (isHidden()) {
        show();
        raise();
        bell_.start();
        emit ring();
    }
}

void AlarmBar::clearAlarm() {
    bell_.stop();
    hide();
}

}  // namespace q7400
