// txtTerm: the read-only terminal view (a plain-text editor, which lays out only what is shown). It applies the
// renderer's appends (text in a colour, bold or not) at the end of its document, merging consecutive appends of one
// format and writing them on a short timer so that a burst of received text costs one document edit (a flood is
// written a slice at a time, so that the port is read on); it keeps its newest lines up to its limit (its
// scroll-back), letting the oldest go in blocks; it reports the user's keys, clicks and selection changes to
// ViewInteractions.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTimer>
#include <QVector>
#include <cstddef>
#include <string>
#include <utility>

#include "core/model/OptionRecord.h"
#include "core/ports/View.h"
#include "core/window/PendingText.h"
#include "core/window/ViewInteractions.h"
#include "gui/window/SpacedUpdate.h"

namespace q7400 {

class TermScrollBar;

class TermView : public QPlainTextEdit, public TerminalView {
    Q_OBJECT
public:
    // Writes of received text are at least this far apart: about ten a second read as live text and keep the
    // drawing cost small at line rate; text emptied or trimmed away meanwhile is never laid out. The
    // "Text" panel follows the same pace.
    static constexpr int kFlushMs = 90;
    explicit TermView(QWidget* parent = nullptr);
    // The view's font: the system's fixed-pitch font, drawn without the text shaper.
    static QFont ViewFont();

    void setInteractions(ViewInteractions* interactions) { interactions_ = interactions; }
    // The display's pause: while paused, written text does not pull the view to its end.
    void setPause(const DisplayPause* pause) { pause_ = pause; }

    // TerminalView
    void append(std::string_view text, Colour colour, bool bold) override;
    void appendKeepAttributes(std::string_view text) override;
    void clear() override;

    // The lines the view keeps. Past the limit (or past kCharsPerLine characters a line on average) the oldest
    // lines go, a twentieth of the limit at once, never the line being written. A lower limit applies at once.
    static constexpr std::size_t kCharsPerLine = 128;
    void setLineLimit(std::size_t lines);
    std::size_t lineLimit() const { return maxLines_; }

    // Writes everything waiting into the document now.
    void flush();
    // The view's text as shown once everything waiting is written (for tests and the clipboard logic).
    QString plainTextNow();
    // The text as the document holds it, Latin-1 with "\n" between lines, one byte a document position (what
    // "Save View As..." writes and the find bar searches); what waits to be written is not in it.
    std::string shownText() const;
    // The document positions from the start of the first line in sight to the end of the last one.
    std::pair<int, int> visibleRange() const;
    void moveCaretToEnd();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void queue(std::string_view text, quint32 key);
    // The timer's write: all that waits, or during a flood a slice of it, the timer then started again.
    void timedWrite();
    // Writes what waits, up to about budget bytes of it, into the document.
    void write(std::size_t budget);
    // Asks for a write at the view's pace (nothing more while one is due). Asked at every piece of text.
    void scheduleFlush();
    static quint32 keyOf(Colour colour, bool bold);
    const QTextCharFormat& formatOf(quint32 key);
    void onSelectionChanged();
    // Leaves out of what waits what the trim after the write would take away again at once (whole lines, the
    // document's text with them); true when the document is to be emptied for it.
    bool dropHead();
    // Lets the oldest lines go when the document is past its limits, down to a twentieth below them; true when it
    // let any go.
    bool trim();

    ViewInteractions* interactions_ = nullptr;
    const DisplayPause* pause_ = nullptr;
    bool paused() const { return pause_ != nullptr && pause_->paused(); }
    PendingText pending_{kDefaultViewLines};  // what waits to be written, Latin-1
    bool clearPending_ = false;
    quint32 lastKey_ = 0;
    // The few formats the renderer uses, built once (colour as 0xRRGGBB, bold in bit 24).
    QHash<quint32, QTextCharFormat> formats_;
    std::size_t maxLines_ = kDefaultViewLines;
    std::size_t maxChars_ = kDefaultViewLines * kCharsPerLine;
    SpacedUpdate flush_{kFlushMs, [this] { timedWrite(); }};
    std::size_t arrived_ = 0;             // bytes given since the last write
    TermScrollBar* scrollBar_ = nullptr;  // owned by the view
    bool movingCaret_ = false;            // inside moveCaretToEnd
    bool trimming_ = false;               // the view is being emptied or trimmed
};

// Key code and shift state of a Qt key event in the terms of ViewInteractions: letters as their upper-case
// code, Pause 19, Escape 27, space 32; shift state bit 1 Shift, 2 Ctrl, 4 Alt.
int KeyCodeOf(const QKeyEvent* event);
int ShiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace q7400
