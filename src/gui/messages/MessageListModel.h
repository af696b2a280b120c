// The Messages window's list: the rows of the message database under a filter and a sort, read a page at a time
// as the view asks for them, never the whole list. A few pages stay in memory, the least recently used leave.
// After messages are committed, update() reads the list again as cheaply as it can: rows that are new at the top
// of the list are inserted there (the view keeps its selection and moves it down), anything else resets the list
// and the window finds what it showed again by id.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/messages/MessageCatalog.h"

namespace q7400 {

class MessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Flags, Received, Station, Subject, Number, Errors, Repeats, FirstLine, ColumnCount };
    static constexpr int kPageRows = 200;
    static constexpr std::size_t kCachedPages = 32;
    // The ids of this many rows at the top of the list are kept, to recognise rows inserted above them.
    static constexpr int kHeadRows = 50;
    // More new rows than this at once and the list is read again from scratch.
    static constexpr int kMaxRowsAtTop = 500;

    explicit MessageListModel(QObject* parent = nullptr);

    // The catalog the rows come from (nullptr: none); the list is empty until setQuery().
    void setCatalog(messages::MessageCatalog* catalog);
    // A new filter or sort: the list is read again from its top.
    void setQuery(const messages::MessageFilter& filter, const messages::MessageSort& sort);
    const messages::MessageFilter& filter() const { return filter_; }
    const messages::MessageSort& sortOrder() const { return sort_; }

    enum class Change {
        None,       // nothing was committed since the list was read
        InPlace,    // the same rows in the same places; some may show new values (a repeat counted)
        RowsAtTop,  // rowsAtTop rows were inserted at the top, the others kept their order
        Reset,      // the list was read again; delta: rows now minus rows before
    };
    struct Update {
        Change change = Change::None;
        int rowsAtTop = 0;
        long delta = 0;
    };
    // Reads the list again after messages were committed, with the filter of now (an age moves with the clock; the
    // other fields are those of setQuery). beforeReset runs when the list is about to be read from scratch, while
    // the rows read so far can still be asked for.
    Update update(const messages::MessageFilter& filter, const std::function<void()>& beforeReset = {});

    // The row, its page read when needed; nullptr past the end or when the database cannot be read. The pointer
    // is good until the next read.
    const messages::MessageRow* rowAt(int row) const;
    // The row's id when its page is in memory (nothing is read).
    std::optional<std::int64_t> cachedId(int row) const;
    // The ids of the rows (in ascending order), reading the ones not in memory in runs.
    std::vector<std::int64_t> idsOf(const std::vector<int>& rows) const;
    // Where the rows of [from, to) of the list are, by id: the pages holding them are read in one query (at most
    // half the pages kept) and kept.
    std::unordered_map<std::int64_t, int> locate(int from, int to) const;

    // The operator's marks, written to the database and shown at once.
    void markOpened(int row);
    void setKept(const std::vector<int>& rows, bool kept);

    // Rows held in memory (the pages read and kept).
    std::size_t cachedRowCount() const;
    // Why the database could not be read, or "".
    const QString& error() const { return error_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts by the column's catalog order; the flags column has none and is not sorted by.
    void sort(int column, Qt::SortOrder order) override;

    // The catalog's order of a column; none for the flags column.
    static std::optional<messages::SortColumn> SortColumnOf(int column);
    // The column showing a catalog order, or -1.
    static int ColumnOf(messages::SortColumn sort);

    // What the cells show.
    static QString ReceivedText(std::int64_t utcMs);  // local time, "yyyy-MM-dd HH:mm"
    static QString UtcText(std::int64_t utcMs);       // "yyyy-MM-dd HH:mm:ss UTC"
    static QString SubjectText(const messages::MessageRow& row);
    static QString ErrorsText(double share);  // "2.5 %"
    static QString FlagsText(const messages::MessageRow& row);

signals:
    // The database could not be read (text: why), or can be again (text empty).
    void errorChanged(const QString& text);

private:
    struct Page {
        std::vector<messages::MessageRow> rows;
        std::uint64_t used = 0;
    };
    using Pages = std::map<int, Page>;

    Pages::iterator load(int page) const;
    void keep(int page, std::vector<messages::MessageRow> rows) const;
    void keepFirstPage(std::vector<messages::MessageRow> rows);
    messages::MessageRow* cachedRow(int row) const;
    void setHead(const std::vector<messages::MessageRow>& rows);
    void readCount();
    void fail(const std::exception& e) const;
    void succeed() const;

    messages::MessageCatalog* catalog_ = nullptr;
    messages::MessageFilter filter_;
    messages::MessageSort sort_;
    int count_ = 0;
    std::vector<std::int64_t> head_;  // ids of the first rows
    std::int64_t dataVersion_ = -1;
    mutable Pages pages_;
    mutable std::uint64_t useClock_ = 0;
    mutable QString error_;
};

}  // namespace q7400
