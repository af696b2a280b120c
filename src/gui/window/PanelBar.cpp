#include "gui/window/PanelBar.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include <algorithm>

namespace q7400 {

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

namespace {

// A panel whose width never follows its text: its width is fixed, or it is the bar's one stretching panel and
// takes whatever the fixed ones leave. Its size hints are taken from the font, not measured on the text, so a
// panel updated ten times a second (the Text panel) costs no text measuring when the bar is laid out again.
class FixedPanel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        return QSize(minimumWidth(), fontMetrics().height() + 2 * margin() + m.top() + m.bottom())
            .expandedTo(minimumSize());
    }
};

}  // namespace

PanelBar::PanelBar(const QVector<PanelDef>& panels, int charWidthPx, QWidget* parent) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto stretching =
        std::count_if(panels.begin(), panels.end(), [](const PanelDef& def) { return def.stretch != 0; });
    for (const PanelDef& def : panels) {
        QLabel* label =
            def.stretch == 0 || stretching == 1 ? new FixedPanel(def.text, this) : new QLabel(def.text, this);
        label->setObjectName(def.key);
        label->setToolTip(def.tooltip);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        // The panel itself takes no mouse events: the bar reports them with the panel's key.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    return p && !p->isHidden();
}

QString PanelBar::keyAt(const QPoint& pos) const {
    for (QLabel* p : panels_) {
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
    const bool click = !key.isEmpty() && key == pressedKey_;
    pressedKey_.clear();
    event->accept();
    if (click) {
        emit panelClicked(key);
    }
}

}  // namespace q7400
