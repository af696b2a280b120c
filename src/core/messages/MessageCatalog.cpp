/*
 * Reads the message database for listing, searching, marking and export. A MessageFilter and
 * MessageSort become SQL in steps: sortsAge picks the plan, where builds the conditions and the
 * texts to bind, OrderBy adds the order, and readRow maps each result row to a MessageRow. Search
 * uses two parts: the FTS5 table messages_text supplies candidates from SearchQuery, and
 * q7400_contains, registered by the constructor on this connection only, checks each word and
 * allows one error mark. Parameters follow one numbering: ?1 is the age, the texts start at ?2,
 * and rows puts limit and offset after them.
 */
#include "core/messages/MessageCatalog.h"

#include <ctime>
#include <ostream>

#include <sqlite3.h>

#include "core/messages/Database.h"

namespace q7400::messages {

namespace {

constexpr std::int64_t kHourMs = 60 * 60 * 1000;

// readRow reads these by position 0 to 15, and forEachRow appends text as column 16, so a change
// here must change both.
constexpr const char* kColumns =
    "id, received_ms, last_heard_ms, kind, identity, station, subject, number, error_share, repeats, first_line, "
    "complete, opened, kept, garbled_header, corrects_id";

const char* OrderColumn(SortColumn c) {
    switch (c) {
        case SortColumn::Received:
            return "received_ms";
        case SortColumn::LastHeard:
            return "last_heard_ms";
        case SortColumn::Station:
            return "station";
        case SortColumn::Subject:
            return "subject";
        case SortColumn::Number:
            return "number";
        case SortColumn::Identity:
            return "identity";
        case SortColumn::ErrorShare:
            return "error_share";
        case SortColumn::Repeats:
            return "repeats";
        case SortColumn::FirstLine:
            return "first_line";
    }
    // Reached only for a value outside the enum, which then sorts by reception time.
    return "received_ms";
}

// How a list sorted by time finds its rows when it has an age. Walking the received index (newest first) gives a
// page as soon as it has enough rows, and the whole list in one walk of every row; finding the age's rows
// through the last-heard index and sorting them costs what the age holds. The walk wins unless the age holds
// few of the rows, where it would pass over most of them for nothing.
// sortAge: the age's rows are found and sorted (MessageCatalog::sortsAge).
bool WalksIndex(const MessageSort& sort, bool sortAge) {
    return !sortAge && (sort.column == SortColumn::Received || sort.column == SortColumn::LastHeard);
}

// The id in the same direction breaks ties, so rows with equal keys keep one order across
// LIMIT/OFFSET pages and none is shown twice or skipped; e.g. "ORDER BY +received_ms DESC, id
// DESC".
std::string OrderBy(const MessageSort& sort, bool sortAge) {
    const char* dir = sort.descending ? " DESC" : " ASC";
    // "+" keeps the planner off the received index, so that it takes the last-heard one.
    const char* unary = sortAge && sort.column == SortColumn::Received ? "+" : "";
    return std::string(" ORDER BY ") + unary + OrderColumn(sort.column) + dir + ", id" + dir;
}

// Upper-case letters only, each once, as an SQL list of quoted letters ("'A','E'"), or "" when none.
std::string LetterList(std::string_view letters) {
    // Lower case is folded first, so "eAa?" gives "'E','A'"; an empty result tells where to add no
    // condition for that list.
    std::string out;
    bool seen[26] = {};
    for (char c : letters) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z' || seen[c - 'A']) {
            continue;
        }
        seen[c - 'A'] = true;
        out += out.empty() ? "'" : ",'";
        out += c;
        out += '\'';
    }
    return out;
}

// Splits on blanks, tabs, CR and LF; empty or all-blank text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

// An FTS5 string: in double quotes, a quote doubled.
std::string Quoted(std::string_view s) {
    // E.g. AB"C becomes "AB""C", so any received character can be matched as a literal phrase.
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// Quotes a field only when it holds a comma, quote, CR or LF, doubling quotes inside.
std::string CsvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(s);
    }
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// Received text is shown as Latin-1; JSON carries it as the same characters.
std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Four decimals, e.g. 1/24 gives "0.0417".
std::string Share(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", share);
    return buf;
}

}  // namespace

// Rounds toward the earlier second for times before 1970: -1 ms gives -1/1000 = 0, minus 1 for the
// negative remainder, so -1 s, 1969-12-31T23:59:59Z.
std::string IsoUtc(std::int64_t utcMs) {
    const std::time_t t = static_cast<std::time_t>(utcMs / 1000 - (utcMs % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Words are ANDed and the terms of one word ORed. "WARNING" (7) splits at 3 into "WAR" OR "NING";
// six is the shortest length whose halves still reach three characters for the trigram index.
// "GALE" with marks "*_" gives "GALE" plus eight variants such as "*ALE" and "G_LE". When every
// word is under three characters the result is "" and where adds no MATCH.
std::string SearchQuery(std::string_view words, std::string_view marks) {
    std::string query;
    for (std::string_view w : Words(words)) {
        if (w.size() < 3) {
            continue;  // the trigram index cannot find it; ContainsWord checks it alone
        }
        std::string group;
        if (w.size() >= 6) {
            // A copy with one character garbled still holds one of the two halves whole.
            const std::size_t h = w.size() / 2;
            group = Quoted(w.substr(0, h)) + " OR " + Quoted(w.substr(h));
        } else {
            // The halves would be too short for the index: the word itself and each variant with one character an
            // error mark.
            group = Quoted(w);
            for (std::size_t i = 0; i < w.size(); ++i) {
                for (char mark : marks) {
                    if (w[i] != mark) {
                        std::string variant(w);
                        variant[i] = mark;
                        group += " OR " + Quoted(variant);
                    }
                }
            }
        }
        query += query.empty() ? "(" : " AND (";
        query += group + ")";
    }
    return query;
}

// Finds the word at any position, not only as a whole word, comparing ASCII letters without case.
// At most one position may differ, and only where the text holds a mark: "GALE" is found in "G*LE"
// but not in "G**E" or "GXLE". An empty word is always found.
bool ContainsWord(std::string_view text, std::string_view word, std::string_view marks) {
    if (word.empty()) {
        return true;
    }
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const bool garbleAllowed = word.size() > 1;  // a word of one character garbled would be any mark at all
    for (std::size_t p = 0; p + word.size() <= text.size(); ++p) {
        bool garbled = false;
        std::size_t k = 0;
        for (; k < word.size(); ++k) {
            const char t = upper(text[p + k]);
            if (t == upper(word[k])) {
                continue;
            }
            if (!garbleAllowed || garbled || marks.find(text[p + k]) == std::string_view::npos) {
                break;
            }
            garbled = true;
        }
        if (k == word.size()) {
            return true;
        }
    }
    return false;
}

// Every word must be found; no words at all gives true.
bool ContainsWords(std::string_view text, std::string_view words, std::string_view marks) {
    for (std::string_view w : Words(words)) {
        if (!ContainsWord(text, w, marks)) {
            return false;
        }
    }
    return true;
}

namespace {

// q7400_contains(text, words, marks): ContainsWords as an SQL function, which checks the index's candidates.
void SqlContains(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A NULL argument becomes an empty view, so NULL search words match every row.
    auto view = [](sqlite3_value* v) {
        const auto* p = sqlite3_value_text(v);
        return p != nullptr ? std::string_view(reinterpret_cast<const char*>(p),
                                               static_cast<std::size_t>(sqlite3_value_bytes(v)))
                            : std::string_view();
    };
    const std::string_view words = view(argv[1]);
    const std::string_view marks = view(argv[2]);
    const std::string_view text = view(argv[0]);
    sqlite3_result_int(ctx, ContainsWords(text, words, marks) ? 1 : 0);
}

}  // namespace

// OpenExistingDatabase may throw sql::Error, as may a failed registration; the function exists
// only on db_, so queries that use where work only through this object.
MessageCatalog::MessageCatalog(const std::string& path, CatalogSettings settings, Clock now, bool readOnly)
    : settings_(std::move(settings)), now_(std::move(now)), db_(OpenExistingDatabase(path, readOnly)) {
    const int rc = sqlite3_create_function_v2(db_.handle(), "q7400_contains", 3,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              SqlContains, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw sql::Error(rc, "cannot register the search function");
    }
}

// The conditions are ANDed. With an age and the search "gale warning": ?1 is the age, ?2 the FTS
// query, ?3 the words and ?4 the marks; if every word were short there would be no FTS query, so
// words and marks would be ?2 and ?3.
MessageCatalog::Where MessageCatalog::where(const MessageFilter& f, bool walkIndex) const {
    Where w;
    std::vector<std::string> conds;
    if (f.heardSinceMs) {
        conds.push_back("last_heard_ms >= ?1");
        w.since = f.heardSinceMs;
    }
    const std::string subjects = LetterList(f.subjects);
    const std::string stations = LetterList(f.stations);
    std::string selection;
    if (!subjects.empty()) {
        selection = "(subject IN (" + subjects + ") OR garbled_header = 1)";
    }
    if (!stations.empty()) {
        selection += (selection.empty() ? "" : " AND ") + std::string("station IN (") + stations + ")";
    }
    if (!selection.empty()) {
        // Vital subjects A, B, D and L always pass the selection. A garbled header passes the
        // subject list but still needs its station in the station list; e.g. subjects "E" and
        // stations "K" keep E from K, any A, and a garbled-header row from K.
        conds.push_back("(subject IN ('A','B','D','L') OR (" + selection + "))");
    }
    if (!Words(f.search).empty()) {
        // The index gives candidates (for words of three characters or more); q7400_contains checks each word,
        // with at most one of its characters received as an error mark.
        const std::string match = SearchQuery(f.search, settings_.marks);
        if (!match.empty()) {
            w.texts.push_back(match);
            // Walking an index in the sort's order, each row's id is looked up in the candidates and the walk stops
            // after the page ("+" keeps the planner from fetching every candidate and sorting them instead).
            conds.push_back(std::string(walkIndex ? "+id" : "id") +
                            " IN (SELECT rowid FROM messages_text WHERE messages_text MATCH ?" +
                            std::to_string(1 + w.texts.size()) + ")");
        }
        w.texts.push_back(f.search);
        w.texts.push_back(settings_.marks);
        conds.push_back("q7400_contains(text, ?" + std::to_string(w.texts.size()) + ", ?" +
                        std::to_string(1 + w.texts.size()) + ")");
    }
    for (std::size_t i = 0; i < conds.size(); ++i) {
        w.sql += (i == 0 ? " WHERE " : " AND ") + conds[i];
    }
    return w;
}

MessageRow MessageCatalog::readRow(const sql::Stmt& s) const {
    MessageRow r;
    r.id = s.integer(0);
    r.receivedMs = s.integer(1);
    r.lastHeardMs = s.integer(2);
    // Column 3 holds the IdentityKind value as an integer.
    r.kind = static_cast<IdentityKind>(s.integer(3));
    r.identity = s.text(4);
    r.station = s.text(5);
    r.subject = s.text(6);
    r.number = s.text(7);
    r.errorShare = s.real(8);
    r.repeats = s.integer(9);
    r.firstLine = s.text(10);
    r.complete = s.integer(11) != 0;
    const bool opened = s.integer(12) != 0;
    // New means unopened and received within newHours of the clock at read time; with newHours 24,
    // an unopened message received 25 hours ago is not new.
    r.isNew = !opened && r.receivedMs > now_() - settings_.newHours * kHourMs;
    r.kept = s.integer(13) != 0;
    r.garbledHeader = s.integer(14) != 0;
    // A NULL corrects_id leaves correctsId empty.
    if (!s.isNull(15)) {
        r.correctsId = s.integer(15);
    }
    return r;
}

namespace {

// Follows where's numbering: the age at 1 only when given, then each text from 2 in order.
void BindWhere(sql::Stmt& s, const std::optional<std::int64_t>& since, const std::vector<std::string>& texts) {
    if (since) {
        s.bind(1, *since);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        s.bind(static_cast<int>(i + 2), texts[i]);
    }
}

}  // namespace

std::vector<MessageRow> MessageCatalog::rows(const MessageFilter& filter, const MessageSort& sort, std::size_t offset,
                                             std::size_t limit) {
    // The same plan goes to where and OrderBy so their "+" choices agree on which index the
    // planner uses.
    const bool plan = sortsAge(filter);
    const Where w = where(filter, WalksIndex(sort, plan));
    // Limit and offset come right after the texts: with three texts at ?2 to ?4, limit is ?5 and
    // offset ?6.
    const int limitIndex = static_cast<int>(w.texts.size() + 2);
    sql::Stmt s(db_, std::string("SELECT ") + kColumns + " FROM messages" + w.sql + OrderBy(sort, plan) + " LIMIT ?" +
                         std::to_string(limitIndex) + " OFFSET ?" + std::to_string(limitIndex + 1));
    BindWhere(s, w.since, w.texts);
    s.bind(limitIndex, static_cast<std::int64_t>(limit)).bind(limitIndex + 1, static_cast<std::int64_t>(offset));
    std::vector<MessageRow> out;
    while (s.step()) {
        out.push_back(readRow(s));
    }
    return out;
}

bool MessageCatalog::sortsAge(const MessageFilter& filter) {
    if (!filter.heardSinceMs) {
        return false;
    }
    // Both counts come from indexes alone: the age's from a range of the last-heard index.
    sql::Stmt inAge(db_, "SELECT count(*) FROM messages WHERE last_heard_ms >= ?1");
    inAge.bind(1, *filter.heardSinceMs);
    const std::int64_t aged = inAge.step() ? inAge.integer(0) : 0;
    const std::int64_t all = db_.scalar("SELECT count(*) FROM messages");
    // The age's rows are sorted when they are under one eighth of all rows: 100 of 1000 gives 800
    // < 1000, sort; 200 of 1000 gives 1600, walk the index.
    return aged * 8 < all;
}

std::size_t MessageCatalog::count(const MessageFilter& filter) {
    // A count has no order and walks nothing, so no "+" is needed.
    const Where w = where(filter, false);
    sql::Stmt s(db_, "SELECT count(*) FROM messages" + w.sql);
    BindWhere(s, w.since, w.texts);
    return s.step() ? static_cast<std::size_t>(s.integer(0)) : 0;
}

std::optional<MessageRow> MessageCatalog::row(std::int64_t id) {
    sql::Stmt s(db_, std::string("SELECT ") + kColumns + " FROM messages WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) {
        return std::nullopt;
    }
    return readRow(s);
}

std::optional<std::string> MessageCatalog::text(std::int64_t id) {
    sql::Stmt s(db_, "SELECT text FROM messages WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) {
        return std::nullopt;
    }
    return s.text(0);
}

// An id with no row changes nothing and reports nothing.
void MessageCatalog::markOpened(std::int64_t id) {
    sql::Stmt s(db_, "UPDATE messages SET opened = 1 WHERE id = ?1");
    s.bind(1, id);
    s.step();
}

void MessageCatalog::setKept(std::int64_t id, bool kept) {
    sql::Stmt s(db_, "UPDATE messages SET kept = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, kept ? 1 : 0);
    s.step();
}

void MessageCatalog::forEachRow(const MessageFilter& filter, const MessageSort& sort,
                                const std::function<void(const MessageRow&, const std::string&)>& each) {
    const bool plan = sortsAge(filter);
    const Where w = where(filter, WalksIndex(sort, plan));
    sql::Stmt s(db_, std::string("SELECT ") + kColumns + ", text FROM messages" + w.sql + OrderBy(sort, plan));
    BindWhere(s, w.since, w.texts);
    while (s.step()) {
        // Column 16 is the text appended after kColumns.
        each(readRow(s), s.text(16));
    }
}

// Messages come in the order of ids, separated by a blank line; an id with no row is skipped and
// adds no separator.
void MessageCatalog::exportText(const std::vector<std::int64_t>& ids, std::ostream& out) {
    bool first = true;
    for (std::int64_t id : ids) {
        if (const auto t = text(id)) {
            out << (first ? "" : "\n") << *t << '\n';
            first = false;
        }
    }
}

void MessageCatalog::exportText(const MessageFilter& filter, const MessageSort& sort, std::ostream& out) {
    bool first = true;
    forEachRow(filter, sort, [&](const MessageRow&, const std::string& t) {
        out << (first ? "" : "\n") << t << '\n';
        first = false;
    });
}

// The row and its text are read by two queries; an id missing from either is left out.
void MessageCatalog::exportCsv(const std::vector<std::int64_t>& ids, std::ostream& out) {
    out << CsvHeader();
    for (std::int64_t id : ids) {
        const auto r = row(id);
        const auto t = text(id);
        if (r && t) {
            out << CsvRecord(*r, *t);
        }
    }
}

void MessageCatalog::exportCsv(const MessageFilter& filter, const MessageSort& sort, std::ostream& out) {
    out << CsvHeader();
    forEachRow(filter, sort, [&](const MessageRow& r, const std::string& t) { out << CsvRecord(r, t); });
}

// CRLF line ends; the column order must match CsvRecord.
std::string CsvHeader() {
    return "received,last_heard,station,subject,number,identity,error_share,repeats,complete,new,kept,first_line,"
           "text\r\n";
}

// Times are ISO UTC to the second, the error share has four decimals, and new is judged by the
// clock when the row was read.
std::string CsvRecord(const MessageRow& r, std::string_view text) {
    std::string out;
    out += IsoUtc(r.receivedMs) + "," + IsoUtc(r.lastHeardMs) + "," + CsvField(r.station) + "," + CsvField(r.subject) +
           "," + CsvField(r.number) + "," + CsvField(r.identity) + "," + Share(r.errorShare) + "," +
           std::to_string(r.repeats) + "," + (r.complete ? "1" : "0") + "," + (r.isNew ? "1" : "0") + "," +
           (r.kept ? "1" : "0") + "," + CsvField(r.firstLine) + "," + CsvField(text) + "\r\n";
    return out;
}

// One object without a line end; unlike CsvRecord it carries no first line and no new flag.
std::string JsonRecord(const MessageRow& r, std::string_view text) {
    std::string out = "{\"identity\": " + JsonString(r.identity) + ", \"station\": " + JsonString(r.station) +
                      ", \"subject\": " + JsonString(r.subject) + ", \"number\": " + JsonString(r.number) +
                      ", \"received\": \"" + IsoUtc(r.receivedMs) + "\", \"last_heard\": \"" + IsoUtc(r.lastHeardMs) +
                      "\", \"repeats\": " + std::to_string(r.repeats) + ", \"error_share\": " + Share(r.errorShare) +
                      ", \"complete\": " + (r.complete ? "true" : "false") +
                      ", \"kept\": " + (r.kept ? "true" : "false") + ", \"text\": " + JsonString(text) + "}";
    return out;
}

}  // namespace q7400::messages
