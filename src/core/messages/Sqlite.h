// A thin RAII layer over SQLite's C interface: a connection, prepared statements with bound values, and
// errors as exceptions that carry SQLite's result code (so callers can tell a full disk from a damaged file).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace q7400::messages::sql {

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    // The primary result code (SQLITE_FULL, SQLITE_CORRUPT, SQLITE_BUSY...).
    int code() const { return code_ & 0xff; }
    int extendedCode() const { return code_; }

private:
    int code_;
};

// True for the result codes that mean the file is not a usable database.
bool IsDamage(int code);
// True for the result codes that mean the file cannot grow (disk full, size limit, write error).
bool IsNoSpace(int code);
// True for a lock held by another connection.
bool IsBusy(int code);

class Db {
public:
    Db() = default;
    // Opens (flags as sqlite3_open_v2); throws Error.
    Db(const std::string& path, int flags);
    ~Db();
    Db(Db&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Db& operator=(Db&& other) noexcept;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    void close();

    // Runs one or more statements without results; throws Error.
    void exec(const char* sql);
    std::int64_t lastInsertId() const;
    int changes() const;
    // A PRAGMA or query giving one integer.
    std::int64_t scalar(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

class Stmt {
public:
    Stmt(Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Binding (1-based indices as in SQLite); text is copied.
    Stmt& bind(int i, std::int64_t v);
    Stmt& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    Stmt& bind(int i, double v);
    Stmt& bind(int i, std::string_view v);
    Stmt& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
    Stmt& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    Stmt& bindNull(int i);
    template <typename T>
    Stmt& bind(int i, const std::optional<T>& v) {
        return v ? bind(i, *v) : bindNull(i);
    }

    // True while there is a row; throws Error.
    bool step();
    void reset();

    std::int64_t integer(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    bool isNull(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db& db_;
    bool done_ = false;
};

}  // namespace q7400::messages::sql
