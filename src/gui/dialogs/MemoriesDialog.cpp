/*
 * Shows sixteen memory rows and returns them edited. Each row has a hexadecimal Num button, four
 * SteppedList spin boxes over the mode, speed, shift and mark entry lists, and a comment field.
 * The constructor fills every row through showRow, and form() reads all rows back into a new
 * MemoriesForm. A Num button copies its row, lets FillRowFromDecoder change it from the decoder
 * status, and shows the result, or beeps if no status frame has been seen. The dialog keeps
 * references to the lists and the decoder status, so both must outlive it.
 */
#include "gui/dialogs/MemoriesDialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace q7400 {

namespace {

// Reads each byte as one character. Entry bytes above 0x7F become U+0080..U+00FF instead of being
// decoded as UTF-8.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SteppedList::SteppedList(const std::vector<ListEntry>& entries, QWidget* parent) : QSpinBox(parent) {
    for (const ListEntry& e : entries) {
        texts_.push_back(Latin1(e.text));
    }
    // With no entries the range is 0..0, not 0..-1, and position 0 then shows an empty text. Five
    // entries give 0..4.
    setRange(0, static_cast<int>(qMax<qsizetype>(texts_.size(), 1)) - 1);
    setWrapping(false);
    setAccelerated(false);
    // The user steps, never types.
    lineEdit()->setReadOnly(true);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    int widest = 0;
    for (const QString& t : texts_) {
        widest = qMax(widest, static_cast<int>(t.size()));
    }
    // Room for the widest entry, so that every one shows whole.
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(widest + 1, QLatin1Char('W'))) + 24);
}

// A value with no entry shows nothing, which is what an empty list shows at 0.
QString SteppedList::textFromValue(int value) const {
    return value >= 0 && value < texts_.size() ? texts_.at(value) : QString();
}

// Text that matches no entry keeps the current position instead of jumping. If two entries have
// the same text, the first one wins.
int SteppedList::valueFromText(const QString& text) const {
    const auto at = texts_.indexOf(text);
    return at < 0 ? value() : static_cast<int>(at);
}

// Only an exact entry text is accepted. There is no Intermediate state, so partial text is
// refused.
QValidator::State SteppedList::validate(QString& text, int& /*pos*/) const {
    return texts_.contains(text) ? QValidator::Acceptable : QValidator::Invalid;
}

MemoriesDialog::MemoriesDialog(const MemoryLists& lists, const MemoriesForm& form, const DecoderStatus& decoder,
                               std::function<void()> beep, QWidget* parent)
    : QDialog(parent), lists_(lists), decoder_(decoder), beep_(std::move(beep)) {
    setObjectName(QStringLiteral("MemOpt"));
    setWindowTitle(QStringLiteral("Memories"));
    setModal(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const char* headers[] = {"N", "Mode", "Speed", "Shift", "Mark", "Comments"};
    for (int c = 0; c < 6; ++c) {
        grid->addWidget(new QLabel(QString::fromLatin1(headers[c]), this), 0, c);
    }
    const std::vector<ListEntry>* columns[4] = {&lists_.mode, &lists_.speed, &lists_.shift, &lists_.mark};
    const char* columnNames[4] = {"Mode", "Speed", "Shift", "Mark"};
    // Row 0 of the grid holds the headers, so memory n goes in grid row n + 1.
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // The caption is the row in one upper-case hex digit, so row 10 shows "A" and row 15 shows
        // "F".
        auto* num = new QPushButton(QString::number(n, 16).toUpper(), this);
        num->setObjectName(QStringLiteral("Num%1").arg(n));
        num->setToolTip(QString::fromLatin1(kNumToolTip));
        // A focused Num button does not become the default, so Enter still presses OK.
        num->setAutoDefault(false);
        num->setFixedWidth(num->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 8);
        // n is captured by value, so each button fills only its own row.
        connect(num, &QPushButton::clicked, this, [this, n] { fillFromDecoder(n); });
        nums_[i] = num;
        grid->addWidget(num, n + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto* l = new SteppedList(*columns[c], this);
            l->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(columnNames[c])).arg(n));
            l->setFont(fixed);
            lists4_[i][static_cast<std::size_t>(c)] = l;
            grid->addWidget(l, n + 1, c + 1);
        }
        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("Text%1").arg(n));
        text->setFont(fixed);
        // Matches the cut that showRow makes on stored comments.
        text->setMaxLength(static_cast<int>(kMaxCommentLength));
        text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('W'))));
        comments_[i] = text;
        connect(text, &QLineEdit::textEdited, this, [this] { showCommentNote(); });
        grid->addWidget(text, n + 1, 5);
        // This runs after all of the row's widgets exist and are stored, because showRow reads
        // them from lists4_ and comments_.
        showRow(n, form[i]);
    }
    grid->setColumnStretch(5, 1);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    // Says so when a comment holds characters the settings store cannot keep (it keeps Latin-1): they are
    // stored as "?".
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("CommentNote"));
    note_->setWordWrap(true);
    note_->hide();

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(note_);
    top->addSpacing(6);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    // Opens in the middle of the screen.
    adjustSize();
    // adjustSize has already fixed the size, so the dialog's centre is placed on the centre of the
    // primary screen's available area. With no primary screen the position is not changed.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Checks rows in order and reports only the first character above 0xFF in the first comment that
// has one. For example, a "€" in row 11 gives "Comment B: ...", while "é" (0xE9) is kept.
void MemoriesDialog::showCommentNote() {
    QString note;
    for (std::size_t i = 0; i < comments_.size() && note.isEmpty(); ++i) {
        for (const QChar c : comments_[i]->text()) {
            if (c.unicode() > 0xFF) {
                note = QStringLiteral("Comment %1: \"%2\" cannot be stored and will be kept as \"?\".")
                           .arg(QString::number(static_cast<int>(i), 16).toUpper(), QString(c));
                break;
            }
        }
    }
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void MemoriesDialog::showRow(int row, const MemoryRow& values) {
    const auto i = static_cast<std::size_t>(row);
    // setPosition goes through QSpinBox::setValue, which clamps to the range. A stored position
    // past the list's end shows the last entry.
    lists4_[i][0]->setPosition(values.mode);
    lists4_[i][1]->setPosition(values.speed);
    lists4_[i][2]->setPosition(values.shift);
    lists4_[i][3]->setPosition(values.mark);
    // The stored comment is cut to kMaxCommentLength bytes, and each byte is read as one Latin-1
    // character.
    comments_[i]->setText(QString::fromLatin1(
        values.comment.data(), static_cast<qsizetype>(std::min(values.comment.size(), kMaxCommentLength))));
}

SteppedList* MemoriesDialog::list(int row, int column) const {
    // at() throws std::out_of_range for a row outside 0..15 or a column outside 0..3.
    return lists4_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

MemoriesForm MemoriesDialog::form() const {
    MemoriesForm f;
    for (std::size_t i = 0; i < 16; ++i) {
        f[i].mode = lists4_[i][0]->position();
        f[i].speed = lists4_[i][1]->position();
        f[i].shift = lists4_[i][2]->position();
        f[i].mark = lists4_[i][3]->position();
        // toLatin1 turns each character it cannot represent into '?', which is what the comment
        // note warns about.
        f[i].comment = comments_[i]->text().toLatin1().toStdString();
    }
    return f;
}

void MemoriesDialog::fillFromDecoder(int row) {
    // Before any status frame, the row is left as it is and the beep callback is called if one was
    // given.
    if (!decoder_.seen) {
        if (beep_) {
            beep_();
        }
        return;
    }
    // Starts from what the row shows now, unsaved edits included, not from the form the dialog was
    // opened with.
    MemoryRow values = form()[static_cast<std::size_t>(row)];
    FillRowFromDecoder(values, lists_, decoder_);
    showRow(row, values);
}

}  // namespace q7400
