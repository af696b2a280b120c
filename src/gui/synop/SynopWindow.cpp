/*
 * Builds the SYNOP component's window and keeps its list in step with what it holds. addReport
 * turns each decoded report into a row inserted at the top of the list and pushes the report onto
 * the front of reports_, so list row i is always reports_[i]; the oldest are dropped from both
 * once there are more than kMaxReports. A single-shot timer started by addReport batches the
 * costly column fitting and, while followNewest_ is set, selects row 0 and shows its groups.
 * Changing the current row fills the groups table through showDetail; Copy and Export CSV build
 * their text from reports_ through csv() or a single row.
 */
#include "gui/synop/SynopWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/synop/SynopFormat.h"
#include "core/synop/SynopWords.h"

namespace q7400::synop {

namespace {

// The length is passed explicitly, so a NUL inside the string does not cut the text short, and
// each byte becomes one Latin-1 character.
QString l1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The flags leave out ItemIsEditable, so every cell in both tables can be selected but never
// edited.
QTableWidgetItem* item(const QString& text) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return it;
}

}  // namespace

SynopWindow::SynopWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("SynopWindow"));
    setWindowTitle(QStringLiteral("SYNOP decoder"));
    list_ = new QTableWidget(0, 10, this);
    list_->setObjectName(QStringLiteral("reports"));
    // A ship's position stands next to its call sign and time, where it is seen without scrolling.
    list_->setHorizontalHeaderLabels({"Received", "Station / ship", "Day / hour", "Position", "Wind", "T / Td",
                                      "Pressure", "Visibility", "Weather", "Cloud"});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    // resizeColumnsToContents measures only this many rows; new rows go in at row 0, so these are
    // the newest.
    list_->horizontalHeader()->setResizeContentsPrecision(kFittedRows);
    detail_ = new QTableWidget(0, 5, this);
    detail_->setObjectName(QStringLiteral("groups"));
    detail_->setHorizontalHeaderLabels({"Section", "Received", "Read as", "State", "Meaning"});
    detail_->verticalHeader()->hide();
    detail_->horizontalHeader()->setStretchLastSection(true);

    auto* copyButton = new QPushButton(QStringLiteral("Copy"), this);
    auto* exportButton = new QPushButton(QStringLiteral("Export CSV..."), this);
    status_ = new QLabel(QStringLiteral("No reports yet"), this);
    status_->setObjectName(QStringLiteral("count"));
    auto* top = new QHBoxLayout;
    top->addWidget(copyButton);
    top->addWidget(exportButton);
    top->addStretch();
    top->addWidget(status_);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(list_);
    split->addWidget(detail_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split);
    resize(900, 560);

    // Fitting the columns measures the cells of many rows; under a flood of reports that, done for each report,
    // held the terminal's window for seconds. New reports are shown at once; the columns are fitted (to the
    // newest rows, at the top) and the newest report's groups shown at most a few times a second.
    refreshTimer_ = new QTimer(this);
    // The timer is started only when it is idle (see addReport), so a burst is timed from its
    // first report: reports at 0, 100 and 250 ms give one refresh at 300 ms, not three.
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshDelayMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });

    // A row of -1 (no current row) reaches showDetail, which then leaves the groups table empty.
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { showDetail(row); });
    // Until a report is picked the newest one is shown; picking the top row follows the newest again.
    connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { followNewest_ = row == 0; });
    connect(copyButton, &QPushButton::clicked, this, [this] { copy(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
}

void SynopWindow::setHostName(const QString& name) {
    host_ = name;
    setWindowTitle(name.isEmpty() ? QStringLiteral("SYNOP decoder") : QStringLiteral("SYNOP decoder - ") + name);
}

void SynopWindow::addReport(Report report, const QDateTime& received) {
    const Fields& f = report.fields;
    QString dayHour;
    // Both day and hour are needed, or the cell stays empty; day 5 and hour 6 give "05 / 06:00".
    if (f.day && f.hour) {
        dayHour =
            QStringLiteral("%1 / %2:00").arg(*f.day, 2, 10, QLatin1Char('0')).arg(*f.hour, 2, 10, QLatin1Char('0'));
    }
    // The ten cells follow the order of the header labels; the receive time is shown in UTC.
    const QStringList cells = {received.toUTC().toString(QStringLiteral("HH:mm:ss")),
                               l1(f.station) + (report.nil ? QStringLiteral(" NIL") : QString()),
                               dayHour,
                               l1(positionWords(f)),
                               l1(windWords(f)),
                               l1(temperatureWords(f)),
                               l1(pressureWords(f)),
                               l1(visibilityWords(f)),
                               l1(weatherWords(f)),
                               l1(cloudWords(f))};
    // Inserting at row 0 here and calling push_front below keeps row indices and deque indices the
    // same.
    list_->insertRow(0);
    for (int c = 0; c < cells.size(); ++c) {
        list_->setItem(0, c, item(cells[c]));
    }
    // The tooltip goes on the station cell and only when a group was repaired or could not be
    // decoded.
    if (report.repaired || report.undecodable) {
        list_->item(0, 1)->setToolTip(
            QStringLiteral("%1 repaired, %2 undecodable groups").arg(report.repaired).arg(report.undecodable));
    }
    reports_.push_front(Entry{std::move(report), received});
    // Each pop_back is paired with removing the last row, so the list and reports_ stay the same
    // length; the 2001st report drops the oldest.
    while (reports_.size() > kMaxReports) {
        reports_.pop_back();
        list_->removeRow(list_->rowCount() - 1);
    }
    status_->setText(reports_.size() == 1 ? QStringLiteral("1 report")
                                          : QStringLiteral("%1 reports").arg(reports_.size()));
    // Restarting a running timer would put the refresh off for as long as reports keep arriving,
    // so a running timer is left alone.
    if (!refreshTimer_->isActive()) {
        refreshTimer_->start();
    }
}

void SynopWindow::refresh() {
    // This is the expensive step that the timer batches.
    list_->resizeColumnsToContents();
    if (followNewest_ && list_->rowCount() > 0) {
        // The blocker stops selectRow from firing currentCellChanged while it is in scope and
        // restores signals when it ends, so showDetail runs once, explicitly.
        const QSignalBlocker quiet(list_);  // the groups are shown once, below
        list_->selectRow(0);
        showDetail(0);
    }
}

void SynopWindow::showDetail(int row) {
    // The table is cleared first, so an out-of-range row, including -1, leaves it empty rather
    // than showing stale groups.
    detail_->setRowCount(0);
    if (row < 0 || static_cast<std::size_t>(row) >= reports_.size()) {
        return;
    }
    const Report& r = reports_[static_cast<std::size_t>(row)].report;
    detail_->setRowCount(static_cast<int>(r.groups.size()));
    int i = 0;
    for (const Group& g : r.groups) {
        QString meaning = l1(g.meaning);
        // Notes are appended in a fixed order: meaning M with repair R and alternatives A and B
        // reads "M (repaired: R) (may be A, B)".
        if (!g.repair.empty()) {
            meaning += QStringLiteral(" (repaired: ") + l1(g.repair) + QStringLiteral(")");
        }
        if (!g.alternatives.empty()) {
            QStringList alts;
            for (const auto& a : g.alternatives) {
                alts << l1(a);
            }
            meaning += QStringLiteral(" (may be ") + alts.join(QStringLiteral(", ")) + QStringLiteral(")");
        }
        const QStringList cells = {QString::number(g.section), l1(g.received), l1(g.text), l1(stateName(g.state)),
                                   meaning};
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = item(cells[c]);
            // Column 3 is State. The colour is picked by the state's integer value, so the state
            // must be 0 to 3 to index the four colours.
            if (c == 3) {
                static const QColor kColours[] = {QColor(0xd8, 0xf0, 0xd8), QColor(0xff, 0xf0, 0xb0),
                                                  QColor(0xff, 0xc8, 0xc8), QColor(0xe4, 0xe4, 0xe4)};
                it->setBackground(kColours[static_cast<int>(g.state)]);
            }
            detail_->setItem(i, c, it);
        }
        ++i;
    }
    detail_->resizeColumnsToContents();
}

std::string SynopWindow::csv() const {
    // Every line has the receive time in front of the CSV fields, so "received" heads the header
    // line.
    std::string out = "received," + csvHeader() + "\n";
    for (const Entry& e : reports_) {
        // Rows come in deque order, newest first, with the receive time in UTC ISO 8601 form.
        out += e.received.toUTC().toString(Qt::ISODate).toStdString() + "," + toCsvRow(e.report) + "\n";
    }
    return out;
}

void SynopWindow::copy() {
    // With a valid current row only that report is copied, with its own header line; with no
    // current row every listed report is copied.
    const int row = list_->currentRow();
    std::string text;
    if (row >= 0 && static_cast<std::size_t>(row) < reports_.size()) {
        const Entry& e = reports_[static_cast<std::size_t>(row)];
        text = "received," + csvHeader() + "\n" + e.received.toUTC().toString(Qt::ISODate).toStdString() + "," +
               toCsvRow(e.report) + "\n";
    } else {
        text = csv();
    }
    // The text is turned back into Latin-1 characters, one per byte, matching how the cells show
    // it.
    QApplication::clipboard()->setText(l1(text));
}

void SynopWindow::exportCsv() {
    // The suggested name is "<host>-synop.csv", or "synop.csv" when no host name is set; an empty
    // result means the dialog was cancelled.
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export CSV"),
        (host_.isEmpty() ? QStringLiteral("synop") : host_ + QStringLiteral("-synop")) + QStringLiteral(".csv"),
        QStringLiteral("CSV files (*.csv)"));
    if (name.isEmpty()) {
        return;
    }
    QFile file(name);
    const std::string data = csv();
    // A failed open or a short write shows Qt's error text in the status label and returns; the
    // file is closed when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) {
        status_->setText(QStringLiteral("Export failed: ") + file.errorString());
        return;
    }
    // The count covers every listed report, since csv() writes them all.
    status_->setText(QStringLiteral("%1 reports exported").arg(reports_.size()));
}

}  // namespace q7400::synop
