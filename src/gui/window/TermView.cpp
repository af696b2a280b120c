#include "gui/window/TermView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "gui/window/PanelBar.h"

namespace q7400 {

namespace {
// A timed write takes at most so much of what waits. Text arriving faster than kFloodBytes a write (about 180 KB/s,
// more than ten times the fastest serial line) is a flood, a replay or a pseudo-terminal: each write then takes a
// small slice (a few milliseconds of layout and drawing), so that the reading of the port, on the same thread, is
// held up only briefly; the view lags behind and catches up once the flood eases, kCatchUpBytes a write. Nothing is
// dropped but what the view's limit would let go anyway.
constexpr std::size_t kFloodBytes = 16 * 1024;
constexpr std::size_t kFloodSliceBytes = 8 * 1024;
constexpr std::size_t kCatchUpBytes = 512 * 1024;

// The goal of a trim below a limit: a twentieth of it, so that lines go in blocks once in a while rather than
// one at every line that arrives.
constexpr std::size_t TrimGoal(std::size_t limit) {
    return limit - limit / 20;
}

}  // namespace

// The view's vertical scroll bar. Between hold() and release() a change of range or value only marks the bar;
// release() redraws it when it would look different from its last drawing. Once the document is a few screens
// long, a new line moves the slider by less than a pixel, so the bar is not redrawn at every line that arrives.
// When only the slider moved or changed its length, only the rows that can look different are drawn again (see
// SliderRows): the style fills the groove and the slider along their whole length, and the painting library shares
// any fill taller than about a hundred rows out among its threads, which costs more in waking them than the few
// pixels that changed. A young document has a long slider that moves a pixel or two with each line: its middle
// stays as it was.
class TermScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    void hold() { held_ = true; }
    void release() {
        held_ = false;
        if (!changed_) {
            return;
        }
        changed_ = false;
        const Look now = look();
        if (!drawn_.valid || now.atMinimum != drawn_.atMinimum || now.atMaximum != drawn_.atMaximum) {
            update();
        } else if (now.slider != drawn_.slider) {
            update(SliderRows(drawn_.slider, now.slider));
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
    // The rows of the bar that look different when its slider goes from `was` to `is`, across the bar's whole width:
    // those one slider covers and the other does not, and around the ends and the middle of each, where a style
    // draws the slider's frame, its shadow and a grip. Elsewhere along its length a slider looks the same wherever
    // it is. Half the bar's width around each: the frame and shadow reach a pixel or two beyond the slider.
    QRegion SliderRows(const QRect& was, const QRect& is) const {
        const int w = width();
        const int margin = w / 2;
        QRegion rows = QRegion(0, was.top(), w, was.height()).xored(QRegion(0, is.top(), w, is.height()));
        for (const QRect& s : {was, is}) {
            for (const int y : {s.top(), s.center().y(), s.bottom()}) {
                rows += QRect(0, y - margin, w, 2 * margin + 1);
            }
        }
        return rows;
    }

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

QFont TermView::ViewFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed-pitch font has neither kerning nor ligatures for the teleprinter's characters: the text shaper would
    // only put each glyph one cell after the other, which the plain glyph advances do as well, and it took a good
    // part of the time spent laying out and drawing the received text.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

TermView::TermView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("txtTerm"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFont(ViewFont());
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(0, 0, 32));
    p.setColor(QPalette::Text, QColor(255, 255, 0));
    p.setColor(QPalette::Highlight, QColor(90, 90, 160));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    setPalette(p);
    scrollBar_ = new TermScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(scrollBar_);
    lastKey_ = keyOf(kYellow, false);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TermView::onSelectionChanged);
}

void TermView::queue(std::string_view text, quint32 key) {
    if (text.empty()) {
        return;
    }
    arrived_ += text.size();
    pending_.append(text, key);
    scheduleFlush();
}

void TermView::scheduleFlush() {
    flush_.request();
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
    clearPending_ = true;
    scheduleFlush();
}

void TermView::setLineLimit(std::size_t lines) {
    maxLines_ = std::max<std::size_t>(lines, 1);
    maxChars_ = maxLines_ * kCharsPerLine;
    pending_.setKeepLines(maxLines_);
    scrollBar_->hold();
    trim();
    scrollBar_->release();
}

bool TermView::dropHead() {
    // After the write the document has its blocks and one more for every line end written; past the limit the
    // trim keeps the last `goal` of them. When what waits holds `goal` line ends or more, those blocks are all
    // of its own making: the document's text, and what waits up to the line end that begins them, would be laid
    // in only to go at once.
    const std::size_t goal = TrimGoal(maxLines_);
    const std::size_t blocks = clearPending_ ? 1 : static_cast<std::size_t>(document()->blockCount());
    if (pending_.lines() < goal || blocks + pending_.lines() <= maxLines_) {
        return false;
    }
    pending_.keepLastLines(goal - 1);
    return true;
}

bool TermView::trim() {
    QTextDocument* doc = document();
    const auto blocks = static_cast<std::size_t>(doc->blockCount());
    const auto chars = static_cast<std::size_t>(doc->characterCount() - 1);
    if (blocks <= maxLines_ && chars <= maxChars_) {
        return false;
    }
    // Everything before `cut` goes: whole lines, down to both goals, never the last (the line being written).
    int cut = 0;
    const std::size_t lineGoal = TrimGoal(maxLines_);
    if (blocks > lineGoal) {
        cut = doc->findBlockByNumber(static_cast<int>(blocks - lineGoal)).position();
    }
    const std::size_t charGoal = TrimGoal(maxChars_);
    if (chars > charGoal) {
        const int from = static_cast<int>(chars - charGoal);  // what follows it is within the goal
        QTextBlock b = doc->findBlock(from);
        if (b.position() < from) {
            b = b.next();
        }
        cut = std::max(cut, b.isValid() ? b.position() : doc->lastBlock().position());
    }
    cut = std::min(cut, doc->lastBlock().position());
    if (cut <= 0) {
        return false;
    }
    // Paused, the operator reads a place in the text: it keeps its place on the screen while lines above it go.
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const int removedLines = doc->findBlock(cut).firstLineNumber();
    QTextCursor c(doc);
    c.setPosition(cut, QTextCursor::KeepAnchor);
    trimming_ = true;
    c.removeSelectedText();
    trimming_ = false;
    if (paused()) {
        bar->setValue(std::max(0, top - removedLines));
    }
    return true;
}

void TermView::flush() {
    write(pending_.bytes());
}

void TermView::timedWrite() {
    const std::size_t budget = arrived_ > kFloodBytes ? kFloodSliceBytes : kCatchUpBytes;
    write(budget);
    if (!pending_.empty()) {
        scheduleFlush();
    }
}

void TermView::write(std::size_t budget) {
    flush_.done();
    arrived_ = 0;
    if (!clearPending_ && pending_.empty()) {
        return;
    }
    // The scroll bar settles once the text is in and the view is at its end: drawn then, if it looks different.
    scrollBar_->hold();
    // What the trim after this write would take away again is never written.
    if (dropHead() || clearPending_) {
        clearPending_ = false;
        // The selection changes the emptying raises are not the user's: they are not passed on.
        trimming_ = true;
        QPlainTextEdit::clear();
        trimming_ = false;
    }
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // The line that takes the first of the text; it and the lines after it are all the write changes.
    const int firstChanged = doc->blockCount() - 1;
    QTextCursor c(doc);
    // Moved inside the edit block, the cursor leaves its x place unset: finding it would lay out the last line.
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    pending_.take(budget, [&](std::string_view text, std::uint32_t key) {
        c.insertText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), formatOf(key));
    });
    {
        // The plain-text layout asks for the whole view to be drawn again whenever a write holds a line end (most
        // writes at the line rate): its requests are held back here, and only the lines the write changed are
        // drawn again below. The document's new size is passed on, for the scroll bar.
        const QSignalBlocker quiet(layout);
        c.endEditBlock();
    }
    emit layout->documentSizeChanged(layout->documentSize());
    const bool trimmed = trim();  // a trim asks for the whole view itself
    if (!paused()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    scrollBar_->release();
    if (!trimmed) {
        const QTextBlock from = doc->findBlockByNumber(firstChanged);
        const int top =
            from.isValid() ? static_cast<int>(blockBoundingGeometry(from).translated(contentOffset()).top()) : 0;
        QWidget* port = viewport();
        if (top < port->height()) {
            port->update(0, std::max(top, 0), port->width(), port->height() - std::max(top, 0));
        }
    }
}

void TermView::resizeEvent(QResizeEvent* event) {
    // The editor keeps the first line in sight where it was: a view following the end, made smaller (the window
    // resized, the alarm bar shown above it), would hide its newest lines until more text came.
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QPlainTextEdit::resizeEvent(event);
    if (atEnd && !paused()) {
        bar->setValue(bar->maximum());
    }
}

QString TermView::plainTextNow() {
    flush();
    return toPlainText();
}

std::string TermView::shownText() const {
    const QString raw = document()->toRawText();
    std::string out(static_cast<std::size_t>(raw.size()), '\0');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char16_t u = raw[i].unicode();
        // Lines are held as paragraph separators; every other character came in as Latin-1.
        out[static_cast<std::size_t>(i)] = u == QChar::ParagraphSeparator ? '\n' : static_cast<char>(u);
    }
    return out;
}

std::pair<int, int> TermView::visibleRange() const {
    const QTextBlock first = firstVisibleBlock();
    const QTextBlock last = cursorForPosition(QPoint(viewport()->width() - 1, viewport()->height() - 1)).block();
    if (!first.isValid() || !last.isValid()) {
        return {0, 0};
    }
    return {first.position(), last.position() + last.length()};
}

void TermView::moveCaretToEnd() {
    // The end is the end of everything the view was given (after a pause, what came meanwhile).
    flush();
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
