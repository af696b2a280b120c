/*
 * Presents the result of a message catalog query as a table, keeping only pages of rows in memory.
 * setQuery resets the model with the row count and the first page. update polls the SQLite
 * data_version, and when the version or filter has changed it either inserts a few rows at the
 * top, refreshes in place, or resets. pages_ maps a page number to its rows and a use stamp taken
 * from useClock_. rowAt loads missing pages, and keep evicts the least recently used page once
 * kCachedPages are held. head_ holds the ids of the first rows so that update can tell new rows
 * arrived above them. fail and succeed track error_ and report changes through a queued
 * errorChanged.
 */
#include "gui/messages/MessageListModel.h"

#include <QDateTime>
#include <QFont>
#include <algorithm>
#include <iterator>

#include "core/messages/Identity.h"

namespace q7400 {

using messages::MessageFilter;
using messages::MessageRow;
using messages::MessageSort;
using messages::SortColumn;

namespace {

// Converts with an explicit length, so bytes after an embedded null are kept.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The same query apart from the age's bound, which moves with the clock.
bool SameShape(const MessageFilter& a, const MessageFilter& b) {
    // Only the presence of an age bound is compared. For example, two filters with equal search,
    // subjects and stations whose heardSinceMs values differ still have the same shape.
    return a.search == b.search && a.subjects == b.subjects && a.stations == b.stations &&
           a.heardSinceMs.has_value() == b.heardSinceMs.has_value();
}

}  // namespace

MessageListModel::MessageListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Drops every cached row, the count and the head. The list stays empty until setQuery reads from
// the new catalog.
void MessageListModel::setCatalog(messages::MessageCatalog* catalog) {
    beginResetModel();
    catalog_ = catalog;
    pages_.clear();
    count_ = 0;
    head_.clear();
    endResetModel();
}

void MessageListModel::setQuery(const MessageFilter& filter, const MessageSort& sort) {
    // The reads happen before beginResetModel, so the view never sees a model in reset while
    // queries run. On failure count stays 0 and head stays empty, so the list shows no rows and
    // the error is recorded.
    int count = 0;
    std::vector<MessageRow> head;
    std::int64_t version = -1;
    bool read = false;
    if (catalog_ != nullptr) {
        try {
            // The version first: a commit after it is seen by the next update().
            version = catalog_->db().scalar("PRAGMA data_version");
            count = static_cast<int>(catalog_->count(filter));
            head = catalog_->rows(filter, sort, 0, kPageRows);
            read = true;
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    beginResetModel();
    filter_ = filter;
    sort_ = sort;
    pages_.clear();
    count_ = count;
    dataVersion_ = version;
    // The head ids are taken before head is moved into page 0.
    setHead(head);
    keepFirstPage(std::move(head));  // the page the view asks for next
    endResetModel();
    // Errors are cleared only after a real read. With no catalog, any earlier error text stays.
    if (read) {
        succeed();
    }
}

MessageListModel::Update MessageListModel::update(const MessageFilter& filter,
                                                  const std::function<void()>& beforeReset) {
    // An empty Update means nothing changed. This is returned with no catalog, when nothing needs
    // reading, and on error.
    if (catalog_ == nullptr) {
        return {};
    }
    const bool sameShape = SameShape(filter, filter_);
    const bool sameFilter = sameShape && filter.heardSinceMs == filter_.heardSinceMs;
    try {
        const std::int64_t version = catalog_->db().scalar("PRAGMA data_version");
        // A recorded error forces a reread even with unchanged data, so that a successful read can
        // clear it.
        if (sameFilter && version == dataVersion_ && error_.isEmpty()) {
            return {};
        }
        const int oldCount = count_;
        const int newCount = static_cast<int>(catalog_->count(filter));
        const long delta = static_cast<long>(newCount) - oldCount;
        // Counts on an insertion at the top only if the query shape is the same, no error is
        // pending, and the count grew by no more than kMaxRowsAtTop. Example: 100 rows before and
        // 103 now give delta 3, so k is 3.
        const bool fewAtTop = sameShape && error_.isEmpty() && delta >= 0 && delta <= kMaxRowsAtTop;
        const int k = fewAtTop ? static_cast<int>(delta) : 0;
        // One read serves both: the check of the old head and, when the list is read again, its first page.
        std::vector<MessageRow> head = catalog_->rows(
            filter, sort_, 0, std::max<std::size_t>(static_cast<std::size_t>(k) + head_.size(), kPageRows));
        if (fewAtTop) {
            // Were the new rows all inserted above the old first ones? Then the old head follows them unchanged.
            bool atTop = head.size() >= static_cast<std::size_t>(k) + head_.size();
            // Example: an old head of ids 9, 8, 7 with k = 3 matches only if the rows read are
            // [new, new, new, 9, 8, 7, ...].
            for (std::size_t i = 0; atTop && i < head_.size(); ++i) {
                atTop = head[static_cast<std::size_t>(k) + i].id == head_[i];
            }
            if (atTop) {
                filter_ = filter;
                dataVersion_ = version;
                if (k > 0) {
                    // The insertion is announced before count_ changes and is closed after it, so
                    // views shift their existing rows down by k instead of resetting. Selection
                    // and scroll position survive.
                    beginInsertRows({}, 0, k - 1);
                }
                // Every cached row's position moved by k, so all pages are dropped and only the
                // fresh first page is kept.
                pages_.clear();
                count_ = newCount;
                setHead(head);
                keepFirstPage(std::move(head));
                if (k > 0) {
                    endInsertRows();
                }
                // With no rows, index(count_ - 1, ...) would be -1, so dataChanged is skipped.
                if (count_ > 0) {
                    // Rows may show new values (repeats, a better copy, NEW gone with age); the view asks for the
                    // rows it shows only.
                    emit dataChanged(index(0, 0), index(count_ - 1, ColumnCount - 1));
                }
                succeed();
                // InPlace means the same count and head with a changed version or age bound. In
                // both cases delta is the change in count.
                return {k > 0 ? Change::RowsAtTop : Change::InPlace, k, delta};
            }
        }
        // Runs only on the reset path, before views lose their rows, so the caller can act on the
        // old rows first.
        if (beforeReset) {
            beforeReset();
        }
        beginResetModel();
        filter_ = filter;
        dataVersion_ = version;
        pages_.clear();
        count_ = newCount;
        setHead(head);
        keepFirstPage(std::move(head));
        endResetModel();
        succeed();
        return {Change::Reset, 0, delta};
    } catch (const std::exception& e) {
        // Model state is left untouched by a failed read. The error is recorded and the caller
        // sees no change.
        fail(e);
        return {};
    }
}

void MessageListModel::setHead(const std::vector<MessageRow>& rows) {
    head_.clear();
    // Keeps at most kHeadRows ids, in row order. Fewer are kept when the list is shorter.
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(kHeadRows); ++i) {
        head_.push_back(rows[i].id);
    }
}

void MessageListModel::keepFirstPage(std::vector<MessageRow> rows) {
    // update may read more than a page, so the extra rows are cut off. An empty result is not
    // stored, and page 0 is then loaded on demand if rows exist.
    if (rows.size() > static_cast<std::size_t>(kPageRows)) {
        rows.resize(kPageRows);
    }
    if (!rows.empty()) {
        pages_[0] = Page{std::move(rows), ++useClock_};
    }
}

// Eviction happens only when a new page number is added; replacing a page that is already held
// evicts nothing. The page with the smallest use stamp goes first, found by a linear scan. The
// method is const because it changes only the cache.
void MessageListModel::keep(int page, std::vector<MessageRow> rows) const {
    if (pages_.count(page) == 0) {
        while (pages_.size() >= kCachedPages) {
            auto oldest = pages_.begin();
            for (auto it = pages_.begin(); it != pages_.end(); ++it) {
                if (it->second.used < oldest->second.used) {
                    oldest = it;
                }
            }
            pages_.erase(oldest);
        }
    }
    pages_[page] = Page{std::move(rows), ++useClock_};
}

MessageListModel::Pages::iterator MessageListModel::load(int page) const {
    std::vector<MessageRow> rows;
    try {
        // The page's offset is page * kPageRows, reading at most kPageRows rows.
        rows = catalog_->rows(filter_, sort_, static_cast<std::size_t>(page) * kPageRows, kPageRows);
        succeed();
    } catch (const std::exception& e) {
        // An empty page stands in for it until the list is read again, so that a paint does not ask again for
        // every cell.
        fail(e);
    }
    keep(page, std::move(rows));
    return pages_.find(page);
}

// Looks only in memory, with no load and no new use stamp. Row r sits in page r / kPageRows at
// offset r % kPageRows. The result is null when that page is not held, or when the page is short
// because it is the last one or a failed load.
MessageRow* MessageListModel::cachedRow(int row) const {
    const auto it = pages_.find(row / kPageRows);
    if (it == pages_.end()) {
        return nullptr;
    }
    const auto at = static_cast<std::size_t>(row % kPageRows);
    return at < it->second.rows.size() ? &it->second.rows[at] : nullptr;
}

// Unlike cachedRow, this loads a missing page, with a query that may run during a paint. It also
// marks the page as just used, so it is the last to be evicted.
const MessageRow* MessageListModel::rowAt(int row) const {
    if (row < 0 || row >= count_ || catalog_ == nullptr) {
        return nullptr;
    }
    auto it = pages_.find(row / kPageRows);
    if (it == pages_.end()) {
        it = load(row / kPageRows);
    }
    it->second.used = ++useClock_;
    const auto at = static_cast<std::size_t>(row % kPageRows);
    return at < it->second.rows.size() ? &it->second.rows[at] : nullptr;
}

// Answers only from memory and never queries, returning nullopt for a row whose page is not held.
std::optional<std::int64_t> MessageListModel::cachedId(int row) const {
    if (row < 0 || row >= count_) {
        return std::nullopt;
    }
    if (const MessageRow* r = cachedRow(row)) {
        return r->id;
    }
    return std::nullopt;
}

std::vector<std::int64_t> MessageListModel::idsOf(const std::vector<int>& rows) const {
    std::vector<std::int64_t> ids;
    if (catalog_ == nullptr) {
        return ids;
    }
    ids.reserve(rows.size());
    // Example: rows 4, 5, 6, 9 form runs [4..6] and [9]. An uncached run is read with offset 4 and
    // limit 3. The ids come out in the order of rows. Query errors are not caught here and reach
    // the caller.
    for (std::size_t i = 0; i < rows.size();) {
        // A run of consecutive rows, read in one query unless every one of them is in memory.
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1) {
            ++j;
        }
        bool cached = true;
        for (std::size_t k = i; k < j && cached; ++k) {
            cached = cachedRow(rows[k]) != nullptr;
        }
        if (cached) {
            for (std::size_t k = i; k < j; ++k) {
                ids.push_back(cachedRow(rows[k])->id);
            }
        } else {
            for (const MessageRow& r : catalog_->rows(filter_, sort_, static_cast<std::size_t>(rows[i]), j - i)) {
                ids.push_back(r.id);
            }
        }
        i = j;
    }
    return ids;
}

// Maps each message id to its row number within [from, to), clamped to 0 and count_. The result is
// empty with no catalog, an empty range, or a failed read.
std::unordered_map<std::int64_t, int> MessageListModel::locate(int from, int to) const {
    std::unordered_map<std::int64_t, int> at;
    from = std::max(from, 0);
    to = std::min(to, count_);
    if (catalog_ == nullptr || from >= to) {
        return at;
    }
    // Whole pages, read in one query and kept: the view shows some of these rows next.
    const int first = from / kPageRows;
    // At most kCachedPages / 2 pages are read from the first one, so rows of a longer range past
    // those pages are missing from the map.
    const int last = std::min((to - 1) / kPageRows, first + static_cast<int>(kCachedPages / 2) - 1);
    std::vector<MessageRow> rows;
    try {
        rows = catalog_->rows(filter_, sort_, static_cast<std::size_t>(first) * kPageRows,
                              static_cast<std::size_t>(last - first + 1) * kPageRows);
    } catch (const std::exception& e) {
        fail(e);
        return at;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // If an id appears twice, emplace keeps its first row.
        at.emplace(rows[i].id, first * kPageRows + static_cast<int>(i));
    }
    for (int page = first; page <= last; ++page) {
        const auto begin = static_cast<std::size_t>(page - first) * kPageRows;
        // A short read, for example at the end of the list, leaves the later pages unread and
        // unkept.
        if (begin >= rows.size()) {
            break;
        }
        const auto end = std::min(rows.size(), begin + kPageRows);
        keep(page, std::vector<MessageRow>(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(begin)),
                                           std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(end))));
    }
    return at;
}

void MessageListModel::markOpened(int row) {
    MessageRow* r = cachedRow(row);
    // Only a row already in memory can be marked, so a row whose page is not held is left as it
    // is.
    if (r == nullptr || !r->isNew || catalog_ == nullptr) {
        return;  // NEW only until opened: an older row has nothing to lose
    }
    try {
        // The catalog is written before the cached row, so a failed write leaves the row shown as
        // NEW.
        catalog_->markOpened(r->id);
    } catch (const std::exception& e) {
        fail(e);
        return;
    }
    r->isNew = false;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void MessageListModel::setKept(const std::vector<int>& rows, bool kept) {
    if (catalog_ == nullptr || rows.empty()) {
        return;
    }
    // The ids are read before any write. A failing query here throws before the transaction
    // starts.
    const std::vector<std::int64_t> ids = idsOf(rows);
    messages::sql::Db& db = catalog_->db();
    const bool many = ids.size() > 1;
    // With more than one id, the writes run in one transaction, so either every row changes or
    // none does.
    if (many) {
        db.exec("BEGIN IMMEDIATE");  // one write for all of them
    }
    try {
        for (std::int64_t id : ids) {
            catalog_->setKept(id, kept);
        }
        if (many) {
            db.exec("COMMIT");
        }
    } catch (...) {
        // A failure while rolling back is swallowed, so the caller receives the original
        // exception.
        if (many) {
            try {
                db.exec("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    // Cached rows are updated only after the catalog write succeeds. Rows that are not in memory
    // show the new value once their page is read again.
    for (int row : rows) {
        if (MessageRow* r = cachedRow(row)) {
            r->kept = kept;
        }
    }
    // Refreshes the Flags cell of every row from the first to the last given row.
    emit dataChanged(index(rows.front(), Flags), index(rows.back(), Flags));
}

std::size_t MessageListModel::cachedRowCount() const {
    std::size_t n = 0;
    for (const auto& [page, p] : pages_) {
        n += p.rows.size();
    }
    return n;
}

// The model is flat: a valid parent has no children.
int MessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // Every role goes through rowAt, so asking for any cell can load its page. A row that cannot
    // be read shows as empty.
    const MessageRow* r = rowAt(index.row());
    if (r == nullptr) {
        return {};
    }
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case Flags:
                    return FlagsText(*r);
                case Received:
                    return ReceivedText(r->receivedMs);
                case Station:
                    return Latin1(r->station);
                case Subject:
                    return SubjectText(*r);
                case Number:
                    return Latin1(r->number);
                case Errors:
                    return ErrorsText(r->errorShare);
                case Repeats:
                    return QString::number(r->repeats);
                case FirstLine:
                    return Latin1(r->firstLine);
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            switch (column) {
                case Received: {
                    QString tip = QStringLiteral("Received ") + UtcText(r->receivedMs);
                    // The last-heard time is shown only when it differs from the received time.
                    if (r->lastHeardMs != r->receivedMs) {
                        tip += QStringLiteral("\nLast heard ") + UtcText(r->lastHeardMs);
                    }
                    return tip;
                }
                case Subject:
                    return r->identity.empty() ? SubjectText(*r)
                                               : Latin1(r->identity) + QStringLiteral(": ") + SubjectText(*r);
                case Flags:
                    if (r->isNew || r->kept || !r->complete) {
                        QStringList parts;
                        if (r->isNew) {
                            parts << QStringLiteral("NEW: not opened yet");
                        }
                        if (r->kept) {
                            parts << QStringLiteral("Keep: never removed with age");
                        }
                        if (!r->complete) {
                            parts << QStringLiteral("incomplete: ended without NNNN");
                        }
                        return parts.join(QLatin1Char('\n'));
                    }
                    return {};
                case FirstLine:
                    return Latin1(r->firstLine);
                default:
                    return {};
            }
        case Qt::FontRole:
            // NEW rows are bold in every column.
            if (r->isNew) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (column == Number || column == Errors || column == Repeats) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case Qt::UserRole:
            // Gives the message id in every column, as a qint64.
            return QVariant::fromValue(static_cast<qint64>(r->id));
        default:
            return {};
    }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Both arrays are indexed by section, so their order follows the column numbering.
    static const char* const kTitles[] = {"Flags",  "Received", "Station", "Subject",
                                          "Number", "Errors",   "Repeats", "First line"};
    static const char* const kTips[] = {
        "NEW: not opened yet; Keep: never removed with age; incomplete: ended without NNNN",
        "When the first copy was received (local time)",
        "The NAVTEX station (B1)",
        "The NAVTEX subject (B2), or the bulletin's heading",
        "The message number (B3B4)",
        "The share of the kept copy's characters received as error marks",
        "Copies heard after the first",
        "The first line of the message body"};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromLatin1(kTitles[section]);
        case Qt::ToolTipRole:
            return QString::fromLatin1(kTips[section]);
        case Qt::InitialSortOrderRole:
            // Times and counts first from the largest, words from A.
            return QVariant::fromValue(section == Received || section == Errors || section == Repeats
                                           ? Qt::DescendingOrder
                                           : Qt::AscendingOrder);
        default:
            return {};
    }
}

// A column with no SortColumn, such as Flags, is ignored. An unchanged sort skips the query; any
// other sort resets the model through setQuery with the current filter.
void MessageListModel::sort(int column, Qt::SortOrder order) {
    const auto c = SortColumnOf(column);
    if (!c) {
        return;
    }
    const MessageSort s{*c, order == Qt::DescendingOrder};
    if (s.column == sort_.column && s.descending == sort_.descending) {
        return;
    }
    setQuery(filter_, s);
}

std::optional<SortColumn> MessageListModel::SortColumnOf(int column) {
    switch (column) {
        case Received:
            return SortColumn::Received;
        case Station:
            return SortColumn::Station;
        case Subject:
            return SortColumn::Subject;
        case Number:
            return SortColumn::Number;
        case Errors:
            return SortColumn::ErrorShare;
        case Repeats:
            return SortColumn::Repeats;
        case FirstLine:
            return SortColumn::FirstLine;
        default:
            return std::nullopt;
    }
}

// The inverse of SortColumnOf, found by scanning the columns. It returns -1 when no column sorts
// that way.
int MessageListModel::ColumnOf(SortColumn sort) {
    for (int c = 0; c < ColumnCount; ++c) {
        if (SortColumnOf(c) == sort) {
            return c;
        }
    }
    return -1;
}

QString MessageListModel::ReceivedText(std::int64_t utcMs) {
    // Shows local time to the minute, while UtcText gives UTC with seconds for the tooltip.
    return QDateTime::fromMSecsSinceEpoch(utcMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString MessageListModel::UtcText(std::int64_t utcMs) {
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC");
}

QString MessageListModel::SubjectText(const MessageRow& row) {
    // A garbled header is reported ahead of any identity kind.
    if (row.garbledHeader) {
        return QStringLiteral("header garbled");
    }
    switch (row.kind) {
        case messages::IdentityKind::Navtex: {
            // An empty subject shows as '?'. For example, subject "A" gives "A " followed by
            // SubjectName('A').
            const char subject = row.subject.empty() ? '?' : row.subject[0];
            const std::string_view name = messages::SubjectName(subject);
            return QString(QLatin1Char(subject)) + QLatin1Char(' ') +
                   QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        }
        case messages::IdentityKind::Wmo:
            return QStringLiteral("bulletin ") + Latin1(row.identity);
        case messages::IdentityKind::None:
            break;
    }
    return QStringLiteral("no identity");
}

QString MessageListModel::ErrorsText(double share) {
    // Example: a share of 0.125 gives "12.5 %".
    return QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %");
}

QString MessageListModel::FlagsText(const MessageRow& row) {
    QStringList flags;
    if (row.isNew) {
        flags << QStringLiteral("NEW");
    }
    if (row.kept) {
        flags << QStringLiteral("Keep");
    }
    if (!row.complete) {
        flags << QStringLiteral("incomplete");
    }
    // The flags are joined with spaces; a row with none gives an empty string.
    return flags.join(QLatin1Char(' '));
}

void MessageListModel::fail(const std::exception& e) const {
    const QString text = QString::fromLocal8Bit(e.what());
    // Repeating the same error emits nothing, so cells that fail during one paint produce a single
    // signal.
    if (text == error_) {
        return;
    }
    error_ = text;
    // Called while the view paints too: the window hears of it once the paint is done.
    auto* self = const_cast<MessageListModel*>(this);
    QMetaObject::invokeMethod(
        self, [self, text] { emit self->errorChanged(text); }, Qt::QueuedConnection);
}

void MessageListModel::succeed() const {
    // Emits only when an error was recorded, so each success does not signal.
    if (error_.isEmpty()) {
        return;
    }
    error_.clear();
    auto* self = const_cast<MessageListModel*>(this);
    QMetaObject::invokeMethod(
        self, [self] { emit self->errorChanged(QString()); }, Qt::QueuedConnection);
}

}  // namespace q7400
