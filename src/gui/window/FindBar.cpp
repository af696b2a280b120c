/*
 * Drives a find bar over a TermView: ViewFind holds the searched text and its occurrences, and the
 * bar turns them into the view's selection, scroll position, highlights and count. open flushes
 * the view, marks the bar open and rereads the view's text. A change of query or case searches
 * again from the current occurrence, and Next and Previous step through ViewFind; each of these
 * paths ends in showCurrent. Scrolling and resizing redraw only the highlights, and document
 * changes schedule one reread on a later event-loop turn. Most handlers return early while the bar
 * is closed; findNext and findPrevious open it instead.
 */
#include "gui/window/FindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <string>

namespace q7400 {

namespace {

// ViewFind takes bytes, one per character; the validator below keeps typed text within 1-255,
// which Latin-1 holds.
std::string Latin1(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace

FindBar::FindBar(TermView* view, QWidget* parent) : QFrame(parent), view_(view) {
    setObjectName(QStringLiteral("FindBar"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* label = new QLabel(QStringLiteral("Fi&nd:"), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("FindText"));
    field_->setToolTip(QStringLiteral("Text to find in the view (Enter: next, Shift+Enter: previous)"));
    label->setBuddy(field_);
    // The view holds Latin-1 text only: a character beyond it could never be found.
    field_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x{1}-\\x{ff}]*")), field_));
    previous_ = new QToolButton(this);
    previous_->setObjectName(QStringLiteral("FindPrevious"));
    previous_->setText(QStringLiteral("Previous"));
    previous_->setToolTip(QStringLiteral("Previous occurrence (Shift+F3)"));
    next_ = new QToolButton(this);
    next_->setObjectName(QStringLiteral("FindNext"));
    next_->setText(QStringLiteral("Next"));
    next_->setToolTip(QStringLiteral("Next occurrence (F3)"));
    matchCase_ = new QCheckBox(QStringLiteral("&Match case"), this);
    matchCase_->setObjectName(QStringLiteral("FindMatchCase"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    // Sized for a wide count so that the row does not shift each time the count text changes.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000000 of 0000000+")));
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("FindClose"));
    close_->setText(QStringLiteral("Close"));
    close_->setToolTip(QStringLiteral("Close the find bar and show what came meanwhile (Escape)"));
    for (QToolButton* b : {previous_, next_, close_}) {
        // Tab focus only: a click on a button leaves the focus in the box, where Enter and
        // Shift+Enter keep working.
        b->setFocusPolicy(Qt::TabFocus);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(label);
    row->addWidget(field_, 1);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(matchCase_);
    row->addWidget(count_);
    row->addWidget(close_);

    // Both signals carry an argument that search ignores; it rereads the box and the check box
    // itself.
    connect(field_, &QLineEdit::textChanged, this, &FindBar::search);
    connect(matchCase_, &QCheckBox::toggled, this, &FindBar::search);
    connect(previous_, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next_, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close_, &QToolButton::clicked, this, &FindBar::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Only while the focus is in the bar or one of its children, so Escape pressed in the view is
    // not taken.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::close);
    // The box's filter turns Enter into next or previous; the viewport's turns a resize into new
    // highlights, since the range in sight changes.
    field_->installEventFilter(this);
    viewport_ = view_->viewport();
    viewport_->installEventFilter(this);
    // Highlights cover only what is in sight, so every scroll has them redone.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (open_) {
            highlight();
        }
    });
    // Paused, the view changes only when it is emptied or its limit is lowered; the search follows, once for
    // whatever changed together.
    connect(view_->document(), &QTextDocument::contentsChange, this, [this] {
        // rereadDue_ folds every change made before the queued call runs into one reread; reread
        // clears it first.
        if (open_ && !rereadDue_) {
            rereadDue_ = true;
            QTimer::singleShot(0, this, &FindBar::reread);
        }
    });
    hide();
}

void FindBar::open() {
    if (!open_) {
        if (interactions_ != nullptr) {
            interactions_->findOpened();
        }
        // What the view was given before the pause is written now; from here on the view stands still.
        view_->flush();
        open_ = true;
        show();
        // The main window lays its canvas out again on this signal, giving the bar its room under
        // the view.
        emit shownOrHidden();
        reread();
    }
    // Done even when the bar is open already, so pressing Ctrl+F again selects the text to be
    // typed over.
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void FindBar::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    view_->setExtraSelections({});
    // Read before hide, which moves the focus out of the bar.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    emit shownOrHidden();
    if (interactions_ != nullptr) {
        interactions_->findClosed();
    }
    if (hadFocus) {
        view_->setFocus(Qt::OtherFocusReason);
    }
}

void FindBar::findNext() {
    // A closed bar opens at the occurrence nearest the end of what is in sight; the next key goes on from there.
    if (!open_) {
        open();
        // No step here: the reread in open has already chosen the occurrence at the anchor.
        return;
    }
    find_.next();
    showCurrent();
}

void FindBar::findPrevious() {
    if (!open_) {
        open();
        return;
    }
    find_.previous();
    showCurrent();
}

// With a current occurrence that is still selected, its start; otherwise the second position of
// visibleRange, the end of what is in sight. A view showing positions 1200 to 1800 with no
// selection gives 1800.
std::size_t FindBar::anchor() const {
    const QTextCursor c = view_->textCursor();
    if (find_.hasCurrent() && c.hasSelection()) {
        return static_cast<std::size_t>(c.selectionStart());
    }
    return static_cast<std::size_t>(view_->visibleRange().second);
}

void FindBar::search() {
    if (!open_) {
        return;
    }
    // Keeping the current occurrence's start as the anchor lets the choice begin where the
    // selection stands as the query is typed.
    const std::size_t at = find_.hasCurrent() ? find_.start(find_.current()) : anchor();
    find_.setQuery(Latin1(field_->text()), matchCase_->isChecked(), at);
    showCurrent();
}

void FindBar::reread() {
    rereadDue_ = false;
    if (!open_) {
        return;
    }
    // The whole shown text is handed over again, with the anchor read before the selection
    // changes.
    find_.setText(view_->shownText(), anchor());
    showCurrent();
}

void FindBar::showCurrent() {
    count_->setText(QString::fromStdString(find_.countText()));
    if (find_.hasCurrent()) {
        const auto start = static_cast<int>(find_.start(find_.current()));
        // The selection runs from the occurrence's start for the query's length; setting it as the
        // view's cursor and centring it scrolls the occurrence into sight.
        QTextCursor c(view_->document());
        c.setPosition(start);
        c.setPosition(start + static_cast<int>(find_.length()), QTextCursor::KeepAnchor);
        view_->setTextCursor(c);
        view_->centerCursor();
    } else if (view_->textCursor().hasSelection()) {
        // The occurrence selected before is none now.
        QTextCursor c = view_->textCursor();
        c.clearSelection();
        view_->setTextCursor(c);
    }
    // Redone last, after the scrolling above has changed what is in sight.
    highlight();
}

void FindBar::highlight() {
    QList<QTextEdit::ExtraSelection> marks;
    // An empty query leaves marks empty, so the call below removes any earlier highlights.
    if (!find_.query().empty()) {
        const auto [begin, end] = view_->visibleRange();
        // The occurrences in sight as an index range, first included and last not.
        const auto [first, last] = find_.between(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
        // Black on amber, whatever colour the text has; the current occurrence is the selection, white on blue.
        QTextCharFormat look;
        look.setBackground(QColor(255, 190, 0));
        look.setForeground(Qt::black);
        const auto length = static_cast<int>(find_.length());
        // At most kMaxHighlights marks from first: first 10 and last 5000 mark occurrences 10 to
        // 2009.
        for (std::size_t i = first; i < last && i - first < kMaxHighlights; ++i) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(view_->document());
            mark.cursor.setPosition(static_cast<int>(find_.start(i)));
            mark.cursor.setPosition(static_cast<int>(find_.start(i)) + length, QTextCursor::KeepAnchor);
            mark.format = look;
            marks.push_back(mark);
        }
    }
    view_->setExtraSelections(marks);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if ((key->modifiers() & Qt::ShiftModifier) != 0) {
                findPrevious();
            } else {
                findNext();
            }
            // Consumed, so the line edit does not handle the key itself.
            return true;
        }
    } else if (watched == viewport_ && event->type() == QEvent::Resize && open_) {
        highlight();
    }
    // The resize is only watched, not consumed; it goes on to the viewport.
    return QFrame::eventFilter(watched, event);
}

}  // namespace q7400
