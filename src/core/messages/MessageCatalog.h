// Reads the message database for the Messages window and q7400-messages: pages of rows under a filter and a
// sort, a message's text, the operator's marks (opened, Keep) and exports. It opens its own connection, so it
// reads while a store writes (WAL), from another thread or another process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/messages/Identity.h"
#include "core/messages/Sqlite.h"

namespace q7400::messages {

struct MessageRow {
    std::int64_t id = 0;
    std::int64_t receivedMs = 0;   // UTC ms of the first copy
    std::int64_t lastHeardMs = 0;  // UTC ms of the newest copy
    IdentityKind kind = IdentityKind::None;
    std::string identity;  // B1B2B3B4, the WMO heading with BBB, or ""
    std::string station;   // NAVTEX B1 or ""
    std::string subject;   // NAVTEX B2 or ""
    std::string number;    // NAVTEX B3B4 or ""
    double errorShare = 0;
    std::int64_t repeats = 0;  // copies after the first
    std::string firstLine;
    bool complete = false;
    bool isNew = false;  // not opened, and received less than newHours ago
    bool kept = false;
    bool garbledHeader = false;
    std::optional<std::int64_t> correctsId;
};

// Which rows a list shows. Subjects A, B, D and L pass the subject and station filters whatever they name;
// the age and the search narrow every row.
struct MessageFilter {
    std::optional<std::int64_t> heardSinceMs;  // last heard at or after this UTC ms
    std::string subjects;  // letters; empty: every subject. A header garbled by error marks passes any.
    std::string stations;  // letters; empty: every station
    std::string search;    // words, each found anywhere in the text, one character of it possibly an error mark
};

enum class SortColumn { Received, LastHeard, Station, Subject, Number, Identity, ErrorShare, Repeats, FirstLine };

struct MessageSort {
    SortColumn column = SortColumn::Received;
    bool descending = true;  // newest first by default
};

struct CatalogSettings {
    std::int64_t newHours = 24;
    std::string marks = std::string(kDefaultErrorMarks);
};

class MessageCatalog {
public:
    using Clock = std::function<std::int64_t()>;

    // Opens the database written by a MessageStore (which creates it); throws sql::Error when it cannot be
    // read. readOnly: no marks are changed through this catalog.
    MessageCatalog(const std::string& path, CatalogSettings settings, Clock now, bool readOnly = false);

    // A page of rows: offset rows skipped, at most limit given (std::size_t(-1): all). Ties in the sort are broken by
    // id, so pages never overlap.
    std::vector<MessageRow> rows(const MessageFilter& filter, const MessageSort& sort = {}, std::size_t offset = 0,
                                 std::size_t limit = 100);
    // How many rows the filter lets through.
    std::size_t count(const MessageFilter& filter);

    std::optional<MessageRow> row(std::int64_t id);
    // The kept copy from "ZCZC" to "NNNN" as received, "\n" line ends.
    std::optional<std::string> text(std::int64_t id);

    // Opened in the list: no longer NEW.
    void markOpened(std::int64_t id);
    void setKept(std::int64_t id, bool kept);

    // Every row the filter lets through, in order, with its text.
    void forEachRow(const MessageFilter& filter, const MessageSort& sort,
                    const std::function<void(const MessageRow&, const std::string& text)>& each);

    // The texts one after another, a blank line between them, as received.
    void exportText(const std::vector<std::int64_t>& ids, std::ostream& out);
    void exportText(const MessageFilter& filter, const MessageSort& sort, std::ostream& out);
    // A header line, then one record per message (RFC 4180, CR LF record ends).
    void exportCsv(const std::vector<std::int64_t>& ids, std::ostream& out);
    void exportCsv(const MessageFilter& filter, const MessageSort& sort, std::ostream& out);

    void setSettings(const CatalogSettings& settings) { settings_ = settings; }
    sql::Db& db() { return db_; }

private:
    struct Where {
        std::string sql;
        std::vector<std::string> texts;  // bound in order after the numbers
        std::optional<std::int64_t> since;
    };
    Where where(const MessageFilter& filter, bool walkIndex) const;
    // Whether a list with an age finds the age's rows through the last-heard index and sorts them (when they are
    // few of all), rather than walking the received index.
    bool sortsAge(const MessageFilter& filter);
    MessageRow readRow(const sql::Stmt& s) const;

    CatalogSettings settings_;
    Clock now_;
    sql::Db db_;
};

// The search words as an FTS5 query on the trigram index that finds every message holding them, with at most one
// character of each received as an error mark, and a few more: a word of 6 characters or more by either half, a
// shorter one as itself or with one character a mark; the words ANDed. Words shorter than 3 characters are left
// out (the index cannot find them). The candidates are checked with ContainsWords.
std::string SearchQuery(std::string_view words, std::string_view marks);
// Whether text holds word, in any case, with at most one of its characters received as an error mark (a word of
// one character: exactly).
bool ContainsWord(std::string_view text, std::string_view word, std::string_view marks);
// Whether text holds every blank-separated word of words so.
bool ContainsWords(std::string_view text, std::string_view words, std::string_view marks);

// CSV: the header and one record.
std::string CsvHeader();
std::string CsvRecord(const MessageRow& row, std::string_view text);
// One JSON object on one line (the fields of q7400-messages list --format json).
std::string JsonRecord(const MessageRow& row, std::string_view text);
// "2026-12-13T10:15:00Z"
std::string IsoUtc(std::int64_t utcMs);

}  // namespace q7400::messages
