/*
 * A window for reading the message database: a paged table fed by MessageListModel, a read-only
 * pane showing the chosen message with its error marks highlighted, a panel of filters and a row
 * of action buttons. Each filter widget leads to applyFilters, which builds a MessageFilter from
 * the widgets, hands it to the model with the model's own sort and then shows the new list from
 * its top. After messages are committed, refresh() asks the model to update and keeps the
 * operator's place: it shifts the scroll bar for rows new at the top, or after a reset it finds
 * the remembered rows again by id with remember() and restore(). The catalog is opened lazily by
 * ensureCatalog, and the model must let go of it before the window dies. Exports and printing read
 * through the catalog, and hooks may replace the file dialog, the printer and the warning box.
 */
#include "gui/messages/MessagesWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "core/messages/Identity.h"
#include "gui/messages/MessageListModel.h"

namespace q7400 {

using messages::MessageFilter;
using messages::MessageRow;

// Picks out the characters the decoder prints for what it could not read.
class ErrorMarkHighlighter : public QSyntaxHighlighter {
public:
    // The format is complete before setMarks, because setMarks rehighlights any text the document
    // already holds.
    ErrorMarkHighlighter(QTextDocument* document, const std::string& marks) : QSyntaxHighlighter(document) {
        format_.setBackground(QColor(0xff, 0xc8, 0x60));
        format_.setForeground(QColor(0xa0, 0x00, 0x00));
        format_.setFontWeight(QFont::Bold);
        setMarks(marks);
    }
    // The marks are taken byte for byte as Latin-1, the same way Latin1() turns message text into
    // characters, so a mark byte matches the character it shows as. rehighlight reformats the
    // whole document at once.
    void setMarks(const std::string& marks) {
        marks_ = QString::fromLatin1(marks.data(), static_cast<qsizetype>(marks.size()));
        rehighlight();
    }
    const QTextCharFormat& markFormat() const { return format_; }

protected:
    // Called for each text block (one line of the plain text). Every character that occurs
    // anywhere in marks_ gets the mark format, one character at a time; with marks_ empty nothing
    // is marked.
    void highlightBlock(const QString& text) override {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (marks_.contains(text[i])) {
                setFormat(static_cast<int>(i), 1, format_);
            }
        }
    }

private:
    QString marks_;
    QTextCharFormat format_;
};

namespace {

// Used by currentFilter to turn the age box's hours into a time span; for example 6 hours is
// 21,600,000 ms.
constexpr std::int64_t kHourMs = 3'600'000;

// The subjects a NAVTEX header can name, in the order of the check boxes.
constexpr char kSubjects[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J', 'K', 'L', 'V', 'W', 'X', 'Y', 'Z'};

// One byte becomes one character, so the message bytes from the catalog reach the screen unchanged
// in number.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToLatin1(const QString& s) {
    return s.toLatin1().toStdString();
}

// For example, 0 gives "0 messages", 1 gives "1 message" and 12 gives "12 messages".
QString Messages(std::size_t n) {
    return n == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(n);
}

// The list's keys. The view makes the first row current when it takes the focus, without choosing it (choosing
// shows the text and takes NEW away): the first key up or down chooses that row, rather than moving past it. Rows
// are chosen whole, so Home and End go to the first and the last row (as with Ctrl), not along the columns.
class MessageTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // Home or End without Ctrl is sent again as a copy with Ctrl added, keeping the text,
    // auto-repeat and count, so Shift+Home still extends the selection up to the first row. The
    // copy's acceptance is passed back, so the key goes on to the parent only when the view
    // declined it.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
            (event->modifiers() & Qt::ControlModifier) == 0) {
            QKeyEvent rows(event->type(), event->key(), event->modifiers() | Qt::ControlModifier, event->text(),
                           event->isAutoRepeat(), static_cast<quint16>(event->count()));
            QTableView::keyPressEvent(&rows);
            event->setAccepted(rows.isAccepted());
            return;
        }
        // This runs only with no modifiers, so Shift and Ctrl with the arrows keep their usual
        // meaning. Selecting the current row fires selectionChanged, which shows its text through
        // showCurrent; accepting the event keeps the view from also moving the cursor.
        const QModelIndex current = currentIndex();
        if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier &&
            current.isValid() && !selectionModel()->hasSelection()) {
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

// Widgets are built before anything reads them: buildActions fills buttons_, which the actions row
// needs, and buildFilters creates the filter widgets, which the tab order and currentFilter need.
// For that reason ensureCatalog runs last. If the catalog cannot be opened, the window still
// appears with an empty list, and refresh() tries again.
MessagesWindow::MessagesWindow(std::string databasePath, messages::CatalogSettings settings,
                               std::function<std::int64_t()> nowUtcMs, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      path_(std::move(databasePath)),
      settings_(std::move(settings)),
      now_(std::move(nowUtcMs)),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("MessagesWindow"));
    setWindowTitle(QStringLiteral("Messages"));

    model_ = new MessageListModel(this);
    list_ = new MessageTable(this);
    list_->setObjectName(QStringLiteral("list"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTabKeyNavigation(false);
    list_->setWordWrap(false);
    list_->setShowGrid(false);
    list_->setAlternatingRowColors(true);
    // Every row the same height, so that the view never measures rows it does not show.
    QHeaderView* rowsHeader = list_->verticalHeader();
    rowsHeader->hide();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels of padding above the text height; with Fixed mode no row is ever sized to its
    // contents.
    rowsHeader->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = list_->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    // NEW rows are bold: the columns fit them.
    QFont bold = font();
    bold.setBold(true);
    // Each width is measured on a sample as wide as the column's widest expected text, in the bold
    // font, plus 16 pixels for the cell margins. FirstLine, the last column, takes the rest of the
    // width through setStretchLastSection.
    const QFontMetrics fm(bold);
    const int pad = 16;
    list_->setColumnWidth(MessageListModel::Flags, fm.horizontalAdvance(QStringLiteral("NEW Keep")) + pad);
    list_->setColumnWidth(MessageListModel::Received, fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + pad);
    list_->setColumnWidth(MessageListModel::Station, fm.horizontalAdvance(QStringLiteral("Station")) + pad);
    list_->setColumnWidth(MessageListModel::Subject,
                          fm.horizontalAdvance(QStringLiteral("E meteorological forecast")) + pad);
    list_->setColumnWidth(MessageListModel::Number, fm.horizontalAdvance(QStringLiteral("Number")) + pad);
    list_->setColumnWidth(MessageListModel::Errors, fm.horizontalAdvance(QStringLiteral("100.0 %")) + pad);
    list_->setColumnWidth(MessageListModel::Repeats, fm.horizontalAdvance(QStringLiteral("Repeats")) + pad);
    // The indicator is set before the connection below, so the first order never reaches
    // sortChanged. Slots run in the order they were connected, and the view connected its own
    // sorting when sorting was enabled, so the model has already sorted whenever sortChanged runs.
    list_->setSortingEnabled(true);
    header->setSortIndicator(MessageListModel::Received, Qt::DescendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &MessagesWindow::sortChanged);

    // The access key in "&Messages" moves the focus to the list, its buddy.
    auto* listLabel = new QLabel(QStringLiteral("&Messages"), this);
    listLabel->setBuddy(list_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));

    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line of details is cut at the window's edge rather than widening the window.
    details_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Read-only but selectable by mouse and keyboard. Tab leaves the pane rather than being typed,
    // and fixed-width text without wrapping keeps the received lines as they were laid out.
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setTabChangesFocus(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlaceholderText(QStringLiteral("Choose a message in the list to read it here."));
    // Highlights the marks in text_'s document; applySettings changes the marks later.
    highlighter_ = new ErrorMarkHighlighter(text_->document(), settings_.marks);
    auto* textLabel = new QLabel(QStringLiteral("Message te&xt"), this);
    textLabel->setBuddy(text_);

    buildActions();
    QWidget* filters = buildFilters();

    // The buttons keep the order of the definitions in buildActions; Close is left out here and
    // placed after the count, at the right end.
    auto* actionsRow = new QHBoxLayout;
    for (const auto& [action, button] : buttons_) {
        if (action != close_) {
            actionsRow->addWidget(button);
        }
    }
    actionsRow->addStretch();
    actionsRow->addWidget(count_);
    actionsRow->addSpacing(12);
    for (const auto& [action, button] : buttons_) {
        if (action == close_) {
            actionsRow->addWidget(button);
        }
    }

    auto* listBox = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(listLabel);
    listLayout->addWidget(list_);
    auto* textBox = new QWidget(this);
    auto* textLayout = new QVBoxLayout(textBox);
    textLayout->setContentsMargins(0, 0, 0, 0);
    auto* textTitle = new QHBoxLayout;
    textTitle->addWidget(textLabel);
    textTitle->addSpacing(12);
    textTitle->addWidget(details_, 1);
    textLayout->addLayout(textTitle);
    textLayout->addWidget(text_);
    // The list sits above the text, sharing the height 3 to 2; neither pane can be dragged shut.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(listBox);
    split->addWidget(textBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);

    // The filters stand to the right of both panes, and the status line runs across the bottom.
    auto* body = new QHBoxLayout;
    body->addWidget(split, 1);
    body->addWidget(filters);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(actionsRow);
    layout->addLayout(body, 1);
    layout->addWidget(status_);

    // The operator's way through the window: the list, the text, then the filters and the buttons.
    QWidget* previous = list_;
    // Only the list and the text come before the filters. The subject boxes follow kSubjects
    // rather than the order of subjects_; vital boxes are in the chain but take no focus, so Tab
    // passes over them.
    for (QWidget* w : std::initializer_list<QWidget*>{text_, search_, stations_, age_}) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (char s : kSubjects) {
        setTabOrder(previous, subjects_[s]);
        previous = subjects_[s];
    }
    for (QWidget* w : std::initializer_list<QWidget*>{allSubjects_, vitalOnly_}) {
        setTabOrder(previous, w);
        previous = w;
    }
    // The buttons come last, in their row order, Close included.
    for (const auto& [action, button] : buttons_) {
        setTabOrder(previous, button);
        previous = button;
    }
    // The list starts with the focus; the view makes the first row current without choosing it,
    // which MessageTable's arrow keys rely on.
    list_->setFocus();

    // The selection and the current row change through separate signals, so showCurrent runs on
    // both. It does nothing until the current row is also selected, so the second signal of a
    // click is the one that shows the text.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        showCurrent();
        updateActions();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrent(); });
    // Enter chooses the row (when the view only made it current) and goes to its text.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        list_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        text_->setFocus(Qt::OtherFocusReason);
    });
    // An empty error from the model clears the status line, except while readError_ keeps an
    // opening failure on show.
    connect(model_, &MessageListModel::errorChanged, this, [this](const QString& error) {
        showStatus(error.isEmpty() ? QString() : QStringLiteral("The message database cannot be read: ") + error);
    });

    // updateCount runs only when the catalog opened, and updateActions runs either way, so Keep
    // and the exports start disabled on an empty list.
    resize(1120, 720);
    if (ensureCatalog()) {
        updateCount();
    }
    updateActions();
}

// The model is a child object, deleted by the QWidget base after catalog_ is destroyed as a
// member. Without this call the model would keep a pointer to a freed catalog for that moment.
MessagesWindow::~MessagesWindow() {
    // The model reads through the catalog: it lets go of it first.
    model_->setCatalog(nullptr);
}

// Each definition becomes a QAction with a window-wide shortcut and a push button that triggers
// it. Whenever the action changes, its enabled state and tooltip are copied to the button, which
// is how updateActions reaches the buttons. The member named by d.action receives the action.
void MessagesWindow::buildActions() {
    struct Def {
        QAction** action;
        const char* name;
        const char* text;   // the button's caption with its access key
        QKeySequence keys;  // the shortcut
        const char* tip;
        std::function<void()> run;
    };
    const Def defs[] = {
        {&keep_, "keep", "&Keep", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
         "Keep the selected messages: they are never removed with age (again: no longer kept)",
         [this] { toggleKeep(); }},
        {&exportText_, "exportText", "Export as &text...", QKeySequence(Qt::CTRL | Qt::Key_S),
         "Write the selected messages (when more than one is selected) or every message listed to a text file, as "
         "received",
         [this] { exportAs(false); }},
        {&exportCsv_, "exportCsv", "Export as &CSV...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         "Write the selected messages (when more than one is selected) or every message listed to a CSV file",
         [this] { exportAs(true); }},
        {&print_, "print", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P),
         "Print the selected messages on the terminal's printer", [this] { printSelection(); }},
        {&close_, "close", "C&lose", QKeySequence(Qt::Key_Escape), "Close the window", [this] { close(); }},
    };
    for (const Def& d : defs) {
        auto* action = new QAction(QString::fromLatin1(d.text), this);
        action->setObjectName(QString::fromLatin1(d.name));
        action->setShortcut(d.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // For example, "Close the window (Esc)", with the key written as the platform writes it.
        action->setToolTip(QString::fromLatin1(d.tip) + QStringLiteral(" (") +
                           d.keys.toString(QKeySequence::NativeText) + QStringLiteral(")"));
        addAction(action);
        connect(action, &QAction::triggered, this, d.run);
        auto* button = new QPushButton(action->text(), this);
        button->setObjectName(QString::fromLatin1(d.name) + QStringLiteral("Button"));
        button->setAutoDefault(false);
        button->setToolTip(action->toolTip());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [action, button] {
            button->setEnabled(action->isEnabled());
            button->setToolTip(action->toolTip());
        });
        buttons_.emplace_back(action, button);
        *d.action = action;
    }
    // Find has a shortcut but no button. Selecting the field's text lets new typing replace the
    // old search.
    find_ = new QAction(QStringLiteral("Find"), this);
    find_->setObjectName(QStringLiteral("find"));
    find_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find_->setShortcutContext(Qt::WindowShortcut);
    addAction(find_);
    connect(find_, &QAction::triggered, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
}

// Every widget made here leads to applyFilters: the edits after a typing pause or on Enter, and
// the age box and subject boxes at once.
QWidget* MessagesWindow::buildFilters() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    search_ = new QLineEdit(panel);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("words (GALE also finds G*LE)"));
    search_->setClearButtonEnabled(true);
    search_->setToolTip(
        QStringLiteral("Messages holding every word, in any case; one character of each word may have been received "
                       "as an error mark"));
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), panel);
    searchLabel->setBuddy(search_);

    stations_ = new QLineEdit(panel);
    stations_->setObjectName(QStringLiteral("stations"));
    stations_->setPlaceholderText(QStringLiteral("all stations (letters, e.g. OP)"));
    // Only letters are accepted, 26 of them at most. currentFilter upper-cases them, so "op"
    // filters the same as "OP".
    stations_->setMaxLength(26);
    stations_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]*")), stations_));
    stations_->setToolTip(
        QStringLiteral("The stations (B1 letters) to list; the vital subjects of every station stay listed"));
    auto* stationsLabel = new QLabel(QStringLiteral("Statio&ns:"), panel);
    stationsLabel->setBuddy(stations_);

    age_ = new QComboBox(panel);
    age_->setObjectName(QStringLiteral("age"));
    // The hours are stored as each item's data. 0 sets no age limit, and 720 is 30 days of 24
    // hours.
    const std::pair<const char*, int> ages[] = {{"any time", 0},
                                                {"in the last hour", 1},
                                                {"in the last 6 hours", 6},
                                                {"in the last 24 hours", 24},
                                                {"in the last 3 days", 72},
                                                {"in the last 7 days", 168},
                                                {"in the last 30 days", 720}};
    for (const auto& [text, hours] : ages) {
        age_->addItem(QString::fromLatin1(text), hours);
    }
    age_->setToolTip(QStringLiteral("When the newest copy of a message was heard"));
    auto* ageLabel = new QLabel(QStringLiteral("&Heard:"), panel);
    ageLabel->setBuddy(age_);

    auto* group = new QGroupBox(QStringLiteral("Su&bjects"), panel);
    group->setToolTip(
        QStringLiteral("Messages without a NAVTEX subject (bulletins, headers garbled or missing) are listed while "
                       "every subject is checked; a garbled header is listed with any subject"));
    auto* grid = new QVBoxLayout(group);
    grid->setSpacing(2);
    // Vital boxes are checked and disabled, so their letters always stay in the filter's subjects.
    for (char s : kSubjects) {
        const std::string_view name = messages::SubjectName(s);
        auto* box = new QCheckBox(QString(QLatin1Char(s)) + QLatin1Char(' ') +
                                      QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                                  group);
        box->setObjectName(QStringLiteral("subject") + QLatin1Char(s));
        box->setChecked(true);
        if (messages::IsVitalSubject(s)) {
            box->setEnabled(false);
            box->setFocusPolicy(Qt::NoFocus);  // the group's access key goes to the first box that can change
            box->setToolTip(
                QStringLiteral("Navigational warnings (A, L), meteorological warnings (B) and search and "
                               "rescue (D) are vital subjects: they cannot be hidden"));
        }
        connect(box, &QCheckBox::toggled, this, [this] { applyFilters(); });
        grid->addWidget(box);
        subjects_[s] = box;
    }
    allSubjects_ = new QPushButton(QStringLiteral("&All"), group);
    allSubjects_->setObjectName(QStringLiteral("allSubjects"));
    allSubjects_->setToolTip(QStringLiteral("List every subject"));
    vitalOnly_ = new QPushButton(QStringLiteral("&Vital only"), group);
    vitalOnly_->setObjectName(QStringLiteral("vitalOnly"));
    vitalOnly_->setToolTip(QStringLiteral("List the vital subjects only (A, B, D, L)"));
    for (QPushButton* b : {allSubjects_, vitalOnly_}) {
        b->setAutoDefault(false);
    }
    // The blockers live until the inner block ends, so no box's toggled signal runs applyFilters
    // while the boxes change. Without them a single click could read the list again once for each
    // box that changed, up to sixteen times. Vital boxes stay checked in both cases.
    auto setAll = [this](bool all) {
        {
            // One new list for all of them.
            std::vector<std::unique_ptr<QSignalBlocker>> quiet;
            for (auto& [s, box] : subjects_) {
                quiet.push_back(std::make_unique<QSignalBlocker>(box));
                box->setChecked(all || messages::IsVitalSubject(s));
            }
        }
        applyFilters();
    };
    connect(allSubjects_, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(vitalOnly_, &QPushButton::clicked, this, [setAll] { setAll(false); });
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(allSubjects_);
    groupButtons->addWidget(vitalOnly_);
    grid->addLayout(groupButtons);

    auto* form = new QGridLayout;
    form->addWidget(searchLabel, 0, 0);
    form->addWidget(search_, 0, 1);
    form->addWidget(stationsLabel, 1, 0);
    form->addWidget(stations_, 1, 1);
    form->addWidget(ageLabel, 2, 0);
    form->addWidget(age_, 2, 1);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addStretch();
    // Caps the panel's width, so the message panes keep the rest of the window.
    panel->setMaximumWidth(360);

    // Typing waits for a pause; Enter, the age and the subjects apply at once.
    filterTimer_ = new QTimer(this);
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(kFilterDelayMs);
    connect(filterTimer_, &QTimer::timeout, this, [this] { applyFilters(); });
    for (QLineEdit* edit : {search_, stations_}) {
        connect(edit, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
        connect(edit, &QLineEdit::returnPressed, this, [this] { applyFilters(); });
    }
    connect(age_, &QComboBox::currentIndexChanged, this, [this] { applyFilters(); });
    return panel;
}

// The catalog is opened only once. A failure leaves catalog_ null and keeps the reason in
// readError_, where showStatus holds it on screen until an open succeeds. On success the model
// gets the catalog before its query, because the list stays empty until setQuery; the query is
// built from the filter widgets and keeps the model's sort.
bool MessagesWindow::ensureCatalog() {
    if (catalog_) {
        return true;
    }
    try {
        catalog_ = std::make_unique<messages::MessageCatalog>(path_, settings_, now_);
    } catch (const std::exception& e) {
        readError_ = QString::fromLocal8Bit(e.what());
        showStatus(QStringLiteral("The message database cannot be read: ") + readError_);
        return false;
    }
    readError_.clear();
    showStatus(QString());
    MessageFilter filter = currentFilter();
    model_->setCatalog(catalog_.get());
    model_->setQuery(filter, model_->sortOrder());
    return true;
}

// The age is measured back from now_() at each call, so refresh moves the window of time along.
// For example, "in the last 6 hours" at T gives heardSinceMs = T - 21,600,000. Subjects are set
// only when some box is unchecked; with all boxes checked the filter names none. Because the vital
// boxes are always checked, a set subjects string is never empty.
MessageFilter MessagesWindow::currentFilter() const {
    MessageFilter f;
    const int hours = age_->currentData().toInt();
    if (hours > 0) {
        f.heardSinceMs = now_() - hours * kHourMs;
    }
    std::string checked;
    bool all = true;
    for (const auto& [s, box] : subjects_) {
        if (box->isChecked()) {
            checked += s;
        } else {
            all = false;
        }
    }
    if (!all) {
        f.subjects = checked;
    }
    f.stations = ToLatin1(stations_->text().toUpper());
    // simplified() trims the ends and collapses runs of white space, so "  gale   warning "
    // searches for "gale warning".
    f.search = ToLatin1(search_->text().simplified());
    return f;
}

// Without a catalog nothing is read; ensureCatalog later builds its query from the same widgets.
void MessagesWindow::applyFilters() {
    filterTimer_->stop();
    if (!catalog_) {
        return;
    }
    model_->setQuery(currentFilter(), model_->sortOrder());
    listReadAgain();
}

// The flags column has no catalog order. The indicator is put back with the header's signals
// blocked, which keeps both the view's sorting and this slot from running on that change.
void MessagesWindow::sortChanged(int section, Qt::SortOrder) {
    const messages::MessageSort sort = model_->sortOrder();
    if (!MessageListModel::SortColumnOf(section)) {
        // The flags column has no order of its own: the arrow goes back where the list's order is.
        QSignalBlocker quiet(list_->horizontalHeader());
        list_->horizontalHeader()->setSortIndicator(MessageListModel::ColumnOf(sort.column),
                                                    sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    // The view has had the model sort itself.
    listReadAgain();
}

// Called after the model's query changed. The previously shown message is cleared because its row
// may no longer be listed, and the count and actions follow the new row count.
void MessagesWindow::listReadAgain() {
    // A new filter or order shows its list from the top, nothing chosen.
    list_->scrollToTop();
    clearShown();
    updateCount();
    updateActions();
}

// While the window is hidden only stale_ is set, and showEvent catches up. With no catalog yet,
// this tries again to open it. The scroll value is read before update(), which may rebuild the
// rows. The memento is taken inside beforeReset, while the old rows can still be asked for by
// cachedId.
void MessagesWindow::refresh() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    if (!catalog_) {
        if (ensureCatalog()) {
            updateCount();
            updateActions();
        }
        return;
    }
    QScrollBar* bar = list_->verticalScrollBar();
    const int top = bar->value();
    Memento memento;
    const MessageListModel::Update u = model_->update(currentFilter(), [&] { memento = remember(); });
    switch (u.change) {
        case MessageListModel::Change::None:
            return;
        case MessageListModel::Change::InPlace:
            break;
        case MessageListModel::Change::RowsAtTop:
            // At the top the list shows the new rows; further down the rows in view stay in view.
            if (top > 0) {
                // The rows are laid out first so the scroll bar's range includes the inserted rows
                // before its value moves. The scroll value is used as a row: at 120 with 3 new
                // rows it becomes 123, and the same row stays first in view.
                list_->doItemsLayout();
                bar->setValue(top + u.rowsAtTop);
            }
            break;
        case MessageListModel::Change::Reset:
            restore(memento, u.delta);
            break;
    }
    if (shownId_) {
        // The shown message is read again with reread set, so fresh repeats or flags appear and a
        // purged message stays on screen.
        showMessage(*shownId_, true);
    }
    updateCount();
    updateActions();
}

// The scroll bar's value is taken as the first row in view. Only ids already in memory are used,
// through cachedId, so nothing is read just before the list is rebuilt. atTop makes restore go
// back to row 0 whatever has changed.
MessagesWindow::Memento MessagesWindow::remember() const {
    Memento m;
    m.top = list_->verticalScrollBar()->value();
    m.atTop = m.top == 0;
    m.anchor = model_->cachedId(m.top);
    const QModelIndex current = list_->currentIndex();
    if (current.isValid()) {
        m.currentRow = current.row();
        m.current = model_->cachedId(current.row());
    }
    // The chosen rows that were read (the others were never in view); at most as many as are looked for again.
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (m.selected.size() >= static_cast<std::size_t>(kMaxLookedThrough)) {
                return m;
            }
            if (const auto id = model_->cachedId(row)) {
                m.selected.emplace_back(*id, row);
            }
        }
    }
    return m;
}

// Looks for all remembered rows in one window of the new list and reads it in a single locate.
// Each row's window runs from its old place to its old place moved by delta, widened by
// kLookAround on both sides; for example, with delta 3, row 40 is looked for from 40 - kLookAround
// up to 44 + kLookAround. If the combined window is wider than kMaxLookedThrough, only the window
// of the current row (or else the top row) is kept, cut to that width. Rows not found are left
// unselected.
void MessagesWindow::restore(const Memento& m, long delta) {
    QScrollBar* bar = list_->verticalScrollBar();
    std::vector<int> rows;
    if (m.anchor) {
        rows.push_back(m.top);
    }
    if (m.current) {
        rows.push_back(m.currentRow);
    }
    for (const auto& [id, row] : m.selected) {
        rows.push_back(row);
    }
    std::unordered_map<std::int64_t, int> at;
    if (!rows.empty()) {
        // Rows inserted or removed above a row move it by up to delta: it is looked for from its old place to its
        // old place moved by delta, and a little around.
        const long shift = std::clamp<long>(delta, -kMaxLookedThrough, kMaxLookedThrough);
        auto window = [&](int row) {
            return std::pair<long, long>(row + std::min(0L, shift) - kLookAround,
                                         row + std::max(0L, shift) + kLookAround + 1);
        };
        long lo = LONG_MAX;
        long hi = LONG_MIN;
        for (int row : rows) {
            const auto [a, b] = window(row);
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
        if (hi - lo > kMaxLookedThrough) {
            const auto [a, b] = window(m.current ? m.currentRow : m.top);
            lo = a;
            hi = std::min(b, a + kMaxLookedThrough);
        }
        at = model_->locate(static_cast<int>(std::max(0L, lo)), static_cast<int>(std::min<long>(hi, INT_MAX)));
    }
    // restoring_ stops showCurrent from acting on the selection signals fired while the current
    // row and the selection are rebuilt piece by piece.
    restoring_ = true;
    if (m.current) {
        if (const auto it = at.find(*m.current); it != at.end()) {
            // NoUpdate makes the row current without selecting it; only the remembered rows are
            // selected.
            list_->selectionModel()->setCurrentIndex(model_->index(it->second, 0), QItemSelectionModel::NoUpdate);
        }
    }
    QItemSelection selection;
    for (const auto& [id, row] : m.selected) {
        if (const auto it = at.find(id); it != at.end()) {
            selection.select(model_->index(it->second, 0), model_->index(it->second, 0));
        }
    }
    if (!selection.isEmpty()) {
        list_->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    restoring_ = false;
    // The rows are laid out before scrolling so the scroll bar's range fits the new row count.
    // When the anchor row is not found, the old value is used.
    list_->doItemsLayout();
    if (m.atTop) {
        bar->setValue(0);
    } else if (m.anchor && at.count(*m.anchor) != 0) {
        bar->setValue(at[*m.anchor]);
    } else {
        bar->setValue(m.top);
    }
}

// Acts only when the current row is also selected, so a row the view merely made current shows
// nothing. The id and the NEW flag are copied before markOpened, since the row pointer from rowAt
// is good only until the next read. A NEW row that is already shown is read again so its details
// lose the NEW flag.
void MessagesWindow::showCurrent() {
    if (restoring_) {
        return;
    }
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), {})) {
        return;  // made current by the view, not chosen
    }
    const MessageRow* row = model_->rowAt(current.row());
    if (row == nullptr) {
        return;
    }
    const std::int64_t id = row->id;
    const bool wasNew = row->isNew;
    model_->markOpened(current.row());
    if (shownId_ != id || wasNew) {
        showMessage(id, shownId_ == id);
    }
}

// Reads the row and its text straight from the catalog rather than from the model's pages; the
// text is read only when the row exists. The details join with " | ", for example "<identity> |
// <subject> | received ... UTC | 2 repeats | 2.5 % errors". setPlainText runs only when the
// message or its text changed, because it resets the pane's scroll and selection.
void MessagesWindow::showMessage(std::int64_t id, bool reread) {
    if (!catalog_) {
        return;
    }
    std::optional<MessageRow> row;
    std::optional<std::string> text;
    try {
        row = catalog_->row(id);
        text = row ? catalog_->text(id) : std::nullopt;
    } catch (const std::exception& e) {
        showStatus(QStringLiteral("The message database cannot be read: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    if (!row || !text) {
        if (!reread) {
            clearShown();
        }
        return;  // purged meanwhile: what was shown stays until another message is chosen
    }
    QStringList parts;
    parts << (row->identity.empty() ? QStringLiteral("no identity") : Latin1(row->identity));
    parts << MessageListModel::SubjectText(*row);
    parts << QStringLiteral("received ") + MessageListModel::UtcText(row->receivedMs);
    if (row->lastHeardMs != row->receivedMs) {
        parts << QStringLiteral("last heard ") + MessageListModel::UtcText(row->lastHeardMs);
    }
    parts << (row->repeats == 1 ? QStringLiteral("1 repeat") : QStringLiteral("%1 repeats").arg(row->repeats));
    parts << MessageListModel::ErrorsText(row->errorShare) + QStringLiteral(" errors");
    const QString flags = MessageListModel::FlagsText(*row);
    if (!flags.isEmpty()) {
        parts << flags;
    }
    details_->setText(parts.join(QStringLiteral(" | ")));
    if (shownId_ != id || *text != shownText_) {
        shownId_ = id;
        shownText_ = *text;
        text_->setPlainText(Latin1(shownText_));
    }
}

void MessagesWindow::clearShown() {
    shownId_.reset();
    shownText_.clear();
    text_->clear();
    details_->clear();
}

// For example "0 messages shown" for an empty list, or "no messages" while there is no catalog.
void MessagesWindow::updateCount() {
    if (!catalog_) {
        count_->setText(QStringLiteral("no messages"));
        return;
    }
    count_->setText(Messages(static_cast<std::size_t>(model_->rowCount())) + QStringLiteral(" shown"));
}

// Keep and Print need a selection, while the exports need at least one listed row, since with one
// row selected they write the whole list. Print's tooltip is rebuilt because the branch without a
// printer replaces it.
void MessagesWindow::updateActions() {
    const bool chosen = list_->selectionModel()->hasSelection();
    const bool listed = model_->rowCount() > 0;
    keep_->setEnabled(chosen);
    exportText_->setEnabled(listed);
    exportCsv_->setEnabled(listed);
    if (!hooks_.print) {
        print_->setEnabled(false);
        print_->setToolTip(QStringLiteral("No printer is chosen for the terminal"));
    } else {
        print_->setEnabled(chosen);
        print_->setToolTip(QStringLiteral("Print the selected messages on the terminal's printer (") +
                           print_->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
}

// An empty text cannot clear the status while an opening failure is kept; ensureCatalog clears
// readError_ before it shows an empty status.
void MessagesWindow::showStatus(const QString& text) {
    if (text.isEmpty() && !readError_.isEmpty()) {
        return;  // the database is still missing
    }
    status_->setText(text);
}

// The ranges are expanded row by row, then sorted and made unique, so the result is ascending with
// no duplicates.
std::vector<int> MessagesWindow::selectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// With 3 rows selected of which 2 are kept, all 3 become kept; with all 3 kept, none stay kept. A
// row that cannot be read counts as not kept, and the loop stops at the first row not kept.
void MessagesWindow::toggleKeep() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !catalog_) {
        return;
    }
    // Keep them all, unless they all are kept already: then none.
    bool allKept = true;
    for (int row : rows) {
        const MessageRow* r = model_->rowAt(row);
        allKept = allKept && r != nullptr && r->kept;
        if (!allKept) {
            break;
        }
    }
    try {
        model_->setKept(rows, !allKept);
    } catch (const std::exception& e) {
        warn(QStringLiteral("Keep"),
             QStringLiteral("The messages could not be marked: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    // The shown message is read again so its details show the new flags.
    if (shownId_) {
        showMessage(*shownId_, true);
    }
}

// The title reads, for example, "Export the 12 listed messages as CSV". hooks_.exportPath replaces
// the file dialog when it is set, and no path or an empty one cancels the export. Binary mode
// writes the bytes with no newline translation.
void MessagesWindow::exportAs(bool csv) {
    if (!catalog_) {
        return;
    }
    const std::vector<int> rows = selectedRows();
    // One selected row is where the list's cursor is: the list is exported. Several: those.
    const bool selection = rows.size() > 1;
    const std::size_t n = selection ? rows.size() : static_cast<std::size_t>(model_->rowCount());
    const QString what = selection ? QStringLiteral("the %1 selected").arg(n) : QStringLiteral("the %1 listed").arg(n);
    const QString title = QStringLiteral("Export %1 %2 as %3")
                              .arg(what, n == 1 ? QStringLiteral("message") : QStringLiteral("messages"),
                                   csv ? QStringLiteral("CSV") : QStringLiteral("text"));
    const QString filter = csv ? QStringLiteral("CSV files (*.csv)") : QStringLiteral("Text files (*.txt)");
    std::optional<std::string> path;
    if (hooks_.exportPath) {
        path = hooks_.exportPath(title, filter);
    } else {
        QFileDialog dialog(this, title, csv ? QStringLiteral("messages.csv") : QStringLiteral("messages.txt"), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("txt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().front().toLocal8Bit().toStdString();
        }
    }
    if (!path || path->empty()) {
        return;
    }
    const QString shownPath = QString::fromLocal8Bit(path->c_str());
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (!out) {
        warn(QStringLiteral("Export"),
             QStringLiteral("%1 cannot be written: %2").arg(shownPath, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Selected rows are exported by their ids. The whole list is exported with the model's filter
    // and sort, which are the ones it was read with, not the widgets as they stand now.
    try {
        if (selection) {
            const std::vector<std::int64_t> ids = model_->idsOf(rows);
            csv ? catalog_->exportCsv(ids, out) : catalog_->exportText(ids, out);
        } else if (csv) {
            catalog_->exportCsv(model_->filter(), model_->sortOrder(), out);
        } else {
            catalog_->exportText(model_->filter(), model_->sortOrder(), out);
        }
    } catch (const std::exception& e) {
        warn(QStringLiteral("Export"), QStringLiteral("The messages could not be read for %1: %2")
                                           .arg(shownPath, QString::fromLocal8Bit(e.what())));
        return;
    }
    // Closing flushes what is still buffered, so a write failure is caught here rather than after
    // the status line reports success.
    out.close();
    if (!out) {
        warn(QStringLiteral("Export"), QStringLiteral("%1 could not be written completely: %2")
                                           .arg(shownPath, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    showStatus(QStringLiteral("%1 written to %2").arg(Messages(n), shownPath));
}

// The same text export is built in memory and handed to the print hook, which fills error when it
// returns false.
void MessagesWindow::printSelection() {
    const std::vector<int> rows = selectedRows();
    if (!hooks_.print || rows.empty() || !catalog_) {
        return;
    }
    std::ostringstream text;
    try {
        catalog_->exportText(model_->idsOf(rows), text);
    } catch (const std::exception& e) {
        warn(QStringLiteral("Print"),
             QStringLiteral("The messages could not be read: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    std::string error;
    if (!hooks_.print(text.str(), error)) {
        warn(QStringLiteral("Print"),
             QStringLiteral("The messages were not printed: ") + QString::fromLocal8Bit(error.c_str()));
        return;
    }
    showStatus(Messages(rows.size()) + QStringLiteral(" sent to the printer"));
}

// A warn hook, when set, replaces the message box.
void MessagesWindow::warn(const QString& title, const QString& text) {
    if (hooks_.warn) {
        hooks_.warn(title, text);
    } else {
        QMessageBox::warning(this, title, text);
    }
}

// updateActions enables Print or explains its absence, following the new hook.
void MessagesWindow::setPrintHook(std::function<bool(const std::string&, std::string&)> print) {
    hooks_.print = std::move(print);
    updateActions();
}

// The marks reach the text pane even without a catalog, and settings_ is what ensureCatalog will
// open the catalog with later. With a catalog, the list is read again from the top with the
// current filter widgets.
void MessagesWindow::applySettings(const messages::CatalogSettings& settings) {
    settings_ = settings;
    highlighter_->setMarks(settings_.marks);
    if (catalog_) {
        catalog_->setSettings(settings_);
        model_->setQuery(currentFilter(), model_->sortOrder());
        listReadAgain();
    }
}

// Runs the refresh that was skipped while the window was hidden.
void MessagesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        refresh();
    }
}

}  // namespace q7400
