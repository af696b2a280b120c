#include "gui/window/TermView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>

#include "gui/window/PanelBar.h"

namespace q7400 {

namespace {
// Text received is written at most this long after it arrived: ten updates a second read as live text and
// keep the drawing cost small at line rate; text emptied away meanwhile is never laid out.
constexpr int kFlushMs = 100;

}  // namespace

// The view's vertical scroll bar. Between hold() and release() a change of range or value only marks the bar;
// release() redraws it when it would look different from its last drawing. Once the document is a few screens
// long, a new line moves the slider by less than a pixel, so the bar is not redrawn at every line that arrives.
class TermScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    void hold() { held_ = true; }
    void release() {
        held_ = false;
        if (changed_) {
            changed_ = false;
            if (!drawn_.valid || look() != drawn_) {
                update();
            }
        }
    }

protected:
    void sliderChange(SliderChange change) override {
        if (held_ && change != SliderOrientationChange) {
            changed_ = true;
            return;
        }
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
        drawn_ = look();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        bool valid = false;
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        Look l;
        l.valid = true;
        l.slider = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        l.atMinimum = value() == minimum();
        l.atMaximum = value() == maximum();
        return l;
    }

    bool held_ = false;
    bool changed_ = false;
    Look drawn_;
};

quint32 TermView::keyOf(Colour colour, bool bold) {
    return (quint32{colour.r} << 16) | (quint32{colour.g} << 8) | colour.b | (bold ? 1u << 24 : 0u);
}

const QTextCharFormat& TermView::formatOf(quint32 key) {
    auto it = formats_.find(key);
    if (it == formats_.end()) {
        QTextCharFormat f;
        f.setForeground(QColor((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF));
        f.setFontWeight((key >> 24) != 0 ? QFont::Bold : QFont::Normal);
        it = formats_.insert(key, f);
    }
    return *it;
}

int KeyCodeOf(const QKeyEvent* event) {
    const int k = event->key();
    switch (k) {
        case Qt::Key_Pause:
            return keys::kPause;
        case Qt::Key_Escape:
            return keys::kEscape;
        case Qt::Key_Space:
            return keys::kSpace;
        default:
            break;
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        return 'A' + (k - Qt::Key_A);
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        return '0' + (k - Qt::Key_0);
    }
    return 0;
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    int s = 0;
    if (modifiers & Qt::ShiftModifier) {
        s |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        s |= keys::kCtrlMask;
    }
    if (modifiers & Qt::AltModifier) {
        s |= 4;
    }
    return s;
}

TermView::TermView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("txtTerm"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(0, 0, 32));
    p.setColor(QPalette::Text, QColor(255, 255, 0));
    p.setColor(QPalette::Highlight, QColor(90, 90, 160));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    setPalette(p);
    scrollBar_ = new TermScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(scrollBar_);
    lastKey_ = keyOf(kYellow, false);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &TermView::flush);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TermView::onSelectionChanged);
}

void TermView::queue(std::string_view text, quint32 key) {
    if (text.empty()) {
        return;
    }
    length_ += text.size();
    pendingText_.append(text);
    if (!pending_.isEmpty() && pending_.back().key == key) {
        pending_.back().end = pendingText_.size();
    } else {
        pending_.push_back(Run{key, pendingText_.size()});
    }
    scheduleFlush();
}

void TermView::scheduleFlush() {
    if (!flushDue_) {
        flushDue_ = true;
        flushTimer_.start();
    }
}

void TermView::append(std::string_view text, Colour colour, bool bold) {
    lastKey_ = keyOf(colour, bold);
    queue(text, lastKey_);
}

void TermView::appendKeepAttributes(std::string_view text) {
    queue(text, lastKey_);
}

void TermView::clear() {
    // Whatever waits would be written and removed at once: drop it and empty the document at the flush.
    pending_.clear();
    pendingText_.clear();
    clearPending_ = true;
    length_ = 0;
    scheduleFlush();
}

void TermView::flush() {
    flushTimer_.stop();
    flushDue_ = false;
    if (!clearPending_ && pending_.isEmpty()) {
        return;
    }
    // The scroll bar settles once the text is in and the view is at its end: drawn then, if it looks different.
    scrollBar_->hold();
    if (clearPending_) {
        clearPending_ = false;
        // The selection changes the emptying raises are not the user's: they are not passed on.
        trimming_ = true;
        QPlainTextEdit::clear();
        trimming_ = false;
    }
    QTextCursor c(document());
    // Moved inside the edit block, the cursor leaves its x place unset: finding it would lay out the last line.
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    std::size_t start = 0;
    for (const Run& run : pending_) {
        c.insertText(QString::fromLatin1(pendingText_.data() + start, static_cast<qsizetype>(run.end - start)),
                     formatOf(run.key));
        start = run.end;
    }
    c.endEditBlock();
    pending_.clear();
    pendingText_.clear();
    if (pause_ == nullptr || !pause_->paused()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    scrollBar_->release();
}

QString TermView::plainTextNow() {
    flush();
    return toPlainText();
}

void TermView::moveCaretToEnd() {
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    movingCaret_ = true;
    setTextCursor(c);
    movingCaret_ = false;
    // The caret's line in sight is not yet the end of the view: show the end, as the writing of new text does.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TermView::onSelectionChanged() {
    // Moving the caret undoes a selection, and the editor reports that change from inside the move, before it
    // has noted the new selection: passed on, it would ask for the caret at the end again, which reports the
    // same change again, without end. The change a caret move makes is our own and has nothing to copy.
    if (interactions_ != nullptr && !movingCaret_ && !trimming_) {
        interactions_->selectionChanged();
    }
}

void TermView::keyPressEvent(QKeyEvent* event) {
    if (interactions_ != nullptr) {
        interactions_->keyDown(KeyCodeOf(event), ShiftStateOf(event->modifiers()));
    }
    // The key keeps its own effect in the view (Ctrl+A selects, Ctrl+C copies); typing changes nothing.
    QPlainTextEdit::keyPressEvent(event);
}

void TermView::keyReleaseEvent(QKeyEvent* event) {
    if (interactions_ != nullptr && interactions_->keyUp(KeyCodeOf(event), ShiftStateOf(event->modifiers()))) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void TermView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (interactions_ != nullptr) {
        interactions_->doubleClick();
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void TermView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (interactions_ != nullptr) {
        interactions_->mouseUp(ButtonNumber(event->button()));
    }
}

}  // namespace q7400
