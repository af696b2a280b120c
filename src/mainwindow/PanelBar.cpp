/*
 * Shows a row of sunken text panels and turns mouse presses and releases on the bar into signals.
 * Each panel is a QLabel found by a string key kept as its object name. A press records which
 * visible panel is under the pointer and always emits mouseDown with a button number. The
 * following release emits panelClicked only when it lands on that same panel.
 */
#include "mainwindow/PanelBar.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace q7400 {

// Maps the left, right and middle buttons to 1, 2 and 4; any other button gives 0.
int ButtonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

PanelBar::PanelBar(const QVector<PanelDef>& panels, int charWidthPx, QWidget* parent) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const PanelDef& def : panels) {
        auto* label = new QLabel(def.text, this);
        label->setObjectName(def.key);
        label->setToolTip(def.tooltip);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        // The panel itself takes no mouse events: the bar reports them with the panel's key.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Six pixels are added to the text width, so 10 characters at 7 pixels give 76. Panels
        // with no stretch keep exactly that width, while the others may grow from it.
        const int width = def.widthChars * charWidthPx + 6;
        if (def.stretch == 0) {
            label->setFixedWidth(width);
        } else {
            label->setMinimumWidth(width);
        }
        row->addWidget(label, def.stretch);
        panels_.push_back(label);
    }
}

QLabel* PanelBar::panel(const QString& key) const {
    for (QLabel* p : panels_) {
        // This is a linear search by key. When keys are duplicated, the first panel added wins.
        if (p->objectName() == key) {
            return p;
        }
    }
    return nullptr;
}

void PanelBar::setPanelText(const QString& key, const QString& text) {
    if (QLabel* p = panel(key)) {
        p->setText(text);
    }
}

QString PanelBar::panelText(const QString& key) const {
    QLabel* p = panel(key);
    return p ? p->text() : QString();
}

void PanelBar::setPanelVisible(const QString& key, bool visible) {
    if (QLabel* p = panel(key)) {
        p->setVisible(visible);
    }
}

bool PanelBar::panelVisible(const QString& key) const {
    QLabel* p = panel(key);
    // Uses isHidden rather than isVisible, so a panel that was not hidden itself counts as visible
    // even while the bar is not shown.
    return p && !p->isHidden();
}

QString PanelBar::keyAt(const QPoint& pos) const {
    for (QLabel* p : panels_) {
        // Hidden panels are skipped, so the space they left does not match them. Panel geometry is
        // in bar coordinates, the same as the event positions.
        if (!p->isHidden() && p->geometry().contains(pos)) {
            return p->objectName();
        }
    }
    return {};
}

void PanelBar::mousePressEvent(QMouseEvent* event) {
    pressedKey_ = keyAt(event->position().toPoint());
    emit mouseDown(ButtonNumber(event->button()));
    event->accept();
}

void PanelBar::mouseReleaseEvent(QMouseEvent* event) {
    const QString key = keyAt(event->position().toPoint());
    // The press and the release must both land on the same panel. pressedKey_ is cleared on every
    // release, so a release with no matching press never counts as a click.
    const bool click = !key.isEmpty() && key == pressedKey_;
    pressedKey_.clear();
    event->accept();
    if (click) {
        emit panelClicked(key);
    }
}

}  // namespace q7400
