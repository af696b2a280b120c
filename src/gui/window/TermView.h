// txtTerm: the read-only terminal view (a plain-text editor, which lays out only what is shown). It applies the
// renderer's appends (text in a colour, bold or not) at the end of its document, merging consecutive appends of one
// format and writing them on a short timer so that a burst of received text costs one document edit; it reports the
// user's keys, clicks and selection changes to ViewInteractions.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTimer>
#include <QVector>

#include "core/ports/View.h"
#include "core/window/ViewInteractions.h"

namespace q7400 {

class TermScrollBar;

class TermView : public QPlainTextEdit, public TerminalView {
    Q_OBJECT
public:
    explicit TermView(QWidget* parent = nullptr);

    void setInteractions(ViewInteractions* interactions) { interactions_ = interactions; }
    // The display's pause: while paused, written text does not pull the view to its end.
    void setPause(const DisplayPause* pause) { pause_ = pause; }

    // TerminalView
    void append(std::string_view text, Colour colour, bool bold) override;
    void appendKeepAttributes(std::string_view text) override;
    std::size_t length() const override { return length_; }
    void clear() override;

    // Writes what is waiting into the document now.
    void flush();
    // The view's text as shown once everything waiting is written (for tests and the clipboard logic).
    QString plainTextNow();
    void moveCaretToEnd();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A run of one format in pendingText_: from the end of the run before it to `end`.
    struct Run {
        quint32 key;  // format key (see formatOf)
        std::size_t end;
    };
    void queue(std::string_view text, quint32 key);
    // Starts the flush timer unless a flush is already due. Asked at every piece of text: the flag answers
    // without a call into the timer.
    void scheduleFlush();
    static quint32 keyOf(Colour colour, bool bold);
    const QTextCharFormat& formatOf(quint32 key);
    void onSelectionChanged();

    ViewInteractions* interactions_ = nullptr;
    const DisplayPause* pause_ = nullptr;
    std::string pendingText_;  // what waits to be written, Latin-1, in one buffer
    QVector<Run> pending_;
    bool clearPending_ = false;
    quint32 lastKey_ = 0;
    // The few formats the renderer uses, built once (colour as 0xRRGGBB, bold in bit 24).
    QHash<quint32, QTextCharFormat> formats_;
    std::size_t length_ = 0;
    QTimer flushTimer_;
    bool flushDue_ = false;               // flushTimer_ runs: set when it starts, cleared by flush()
    TermScrollBar* scrollBar_ = nullptr;  // owned by the view
    bool movingCaret_ = false;            // inside moveCaretToEnd
    bool trimming_ = false;               // the view is being emptied (past its limit)
};

// Key code and shift state of a Qt key event in the terms of ViewInteractions: letters as their upper-case
// code, Pause 19, Escape 27, space 32; shift state bit 1 Shift, 2 Ctrl, 4 Alt.
int KeyCodeOf(const QKeyEvent* event);
int ShiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace q7400
