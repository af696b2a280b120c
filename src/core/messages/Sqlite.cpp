/*
 * Wraps SQLite's C calls so that each failure becomes an Error carrying the extended result code,
 * and sorts codes by their primary part into damage, no space and busy. Db owns one connection
 * handle and closes it on destruction or move-assignment. Stmt prepares against a Db's handle and
 * finalizes itself, so it must not outlive that Db. Transaction begins with BEGIN IMMEDIATE and
 * rolls back in its destructor unless commit() succeeded.
 */
#include "core/messages/Sqlite.h"

#include <sqlite3.h>

namespace q7400::messages::sql {

namespace {

// With a connection, its own message and extended code are used; without one, only the generic
// text for the given code is available.
[[noreturn]] void Throw(sqlite3* db, int code, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(db != nullptr ? sqlite3_extended_errcode(db) : code, message);
}

}  // namespace

bool IsDamage(int code) {
    // Drops the extended bits, so SQLITE_IOERR_WRITE reduces to SQLITE_IOERR and counts as no
    // space.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool IsNoSpace(int code) {
    code &= 0xff;
    return code == SQLITE_FULL || code == SQLITE_IOERR;
}

bool IsBusy(int code) {
    code &= 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

Db::Db(const std::string& path, int flags) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : rc;
        std::string message =
            "cannot open " + path + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // sqlite3_open_v2 can hand back a handle even on failure; it is closed only after its
        // message has been read.
        close();
        throw Error(code, message);
    }
    // Extended codes are kept in Error, while the predicates above still compare primary codes.
    sqlite3_extended_result_codes(db_, 1);
}

Db::~Db() {
    close();
}

Db& Db::operator=(Db&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

void Db::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Db::exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = err != nullptr ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw Error(sqlite3_extended_errcode(db_), message);
    }
}

std::int64_t Db::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}
int Db::changes() const {
    return sqlite3_changes(db_);
}

std::int64_t Db::scalar(const char* sql) {
    Stmt s(*this, sql);
    // A query with no row reads as 0.
    return s.step() ? s.integer(0) : 0;
}

Stmt::Stmt(Db& db, std::string_view sql) : db_(db.handle()) {
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        Throw(db_, rc, "cannot prepare \"" + std::string(sql.substr(0, 60)) + "\"");
    }
}

Stmt::~Stmt() {
    sqlite3_finalize(stmt_);
}

Stmt& Stmt::bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
}

Stmt& Stmt::bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
}

Stmt& Stmt::bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after binding.
    sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Stmt& Stmt::bindNull(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
}

bool Stmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    Throw(db_, rc, "statement failed");
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    // Clearing too means a parameter not bound again runs as NULL.
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Stmt::integer(int col) const {
    return sqlite3_column_int64(stmt_, col);
}
double Stmt::real(int col) const {
    return sqlite3_column_double(stmt_, col);
}
bool Stmt::isNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::string Stmt::text(int col) const {
    const auto* p = sqlite3_column_text(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p != nullptr ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

Transaction::Transaction(Db& db) : db_(db) {
    // IMMEDIATE takes the write lock at the start, so a busy database fails here rather than
    // partway through.
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        // Errors are ignored here because a destructor must not throw.
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Set only after COMMIT succeeds, so a failed COMMIT is still rolled back by the destructor.
    done_ = true;
}

}  // namespace q7400::messages::sql
