// The find bar below the terminal view. "&Find..." (Ctrl+F) opens it with the focus in its box; typing searches
// at once, F3 and Enter go to the next occurrence, Shift+F3 and Shift+Enter to the one before (round at either end),
// Escape closes it. The current occurrence is selected and scrolled to, every occurrence in sight is highlighted,
// and the bar counts them ("3 of 17", "No match"). While the bar is open the display is paused through
// ViewInteractions, as by the pause keys: the text searched stands still and what arrives waits for the view
// (the log has it at once); closing the bar shows it. The search itself is ViewFind's.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstddef>

#include "core/window/ViewFind.h"
#include "core/window/ViewInteractions.h"
#include "gui/window/TermView.h"

namespace q7400 {

class FindBar : public QFrame {
    Q_OBJECT
public:
    // Occurrences highlighted at most at once: those in sight, so that a full view with thousands of them draws
    // as fast as one with a few.
    static constexpr std::size_t kMaxHighlights = 2000;

    // The bar watches view: it must go before the view does.
    FindBar(TermView* view, QWidget* parent);

    void setInteractions(ViewInteractions* interactions) { interactions_ = interactions; }

    // Shows the bar (pausing the display) with the focus in its box, its text selected; open already, only that.
    void open();
    // Hides the bar, drops the highlights and ends the pause it made; the focus goes back to the view.
    void close();
    // The next or the previous occurrence; a closed bar opens first.
    void findNext();
    void findPrevious();
    bool isOpen() const { return open_; }

    const ViewFind& find() const { return find_; }
    QLineEdit* field() const { return field_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QLabel* countLabel() const { return count_; }

signals:
    // The bar was shown or hidden: the window gives the view its place again.
    void shownOrHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text looked for or the case rule changed.
    void search();
    // The view's text changed while the bar is open (emptied, trimmed): searched again.
    void reread();
    // Where the current occurrence is to be chosen: at the selected occurrence, else at the end of what is in sight.
    std::size_t anchor() const;
    // Selects the current occurrence, scrolls to it, and shows the count and the highlights.
    void showCurrent();
    void highlight();

    TermView* view_;
    QWidget* viewport_;  // the view's, watched for its size
    ViewInteractions* interactions_ = nullptr;
    ViewFind find_;
    QLineEdit* field_;
    QToolButton* previous_;
    QToolButton* next_;
    QCheckBox* matchCase_;
    QLabel* count_;
    QToolButton* close_;
    bool open_ = false;
    bool rereadDue_ = false;
};

}  // namespace q7400
