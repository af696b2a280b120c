// The message database: where it lives, its schema and its numbered migrations, and how it is opened. A
// file that is not a database or is damaged is kept aside under a time-stamped name and a fresh one made; a
// file that cannot be opened at all (or was written by a newer program) is left alone and the messages of
// this run are kept in memory. Either way the caller gets one notice and reception goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/messages/Sqlite.h"

namespace q7400::messages {

// $XDG_DATA_HOME/Tolvane Software/messages.sqlite ($HOME/.local/share/... when XDG_DATA_HOME is unset or not
// absolute).
std::string DefaultDatabasePath();

// The schema version this program writes (PRAGMA user_version).
inline constexpr int kSchemaVersion = 1;

// Something the operator should hear about, told once when it happens.
struct Notice {
    enum class Kind {
        DatabaseReplaced,  // damaged file kept aside (keptAside), a fresh one made
        DatabaseInMemory,  // cannot open or create the file: this run's messages are not kept after it ends
        WriteWaiting,      // the database cannot be written (disk full...): finished messages wait in memory
        WriteResumed,      // the waiting messages are written
        MessagesDropped,   // more messages waited than the store holds: the oldest (count) were dropped
    };
    Kind kind;
    std::string text;       // one sentence for the operator
    std::string path;       // the database
    std::string keptAside;  // DatabaseReplaced: where the damaged file is now
    std::size_t count = 0;  // WriteWaiting: messages waiting; MessagesDropped: messages dropped
};

struct OpenedDatabase {
    sql::Db db;
    bool inMemory = false;
    bool hasNotice = false;
    Notice notice{};
};

// Opens or creates the database at path (its folder too) in WAL mode with a busy timeout, checks it and
// brings its schema up to kSchemaVersion; nowMs names a damaged file kept aside. Never throws.
OpenedDatabase OpenDatabase(const std::string& path, std::int64_t nowMs);

// Opens an existing database for reading and the operator's changes (opened, Keep) without creating,
// repairing or migrating anything; throws sql::Error.
sql::Db OpenExistingDatabase(const std::string& path, bool readOnly);

// The per-connection settings every connection gets: busy timeout, foreign keys off, synchronous.
void ConfigureConnection(sql::Db& db);

// Applies the migrations above the file's version, in one transaction. Throws sql::Error.
void Migrate(sql::Db& db);

// Moves a damaged database (and its WAL and shared-memory files) aside as PATH.damaged-<UTC time>; returns the
// new name, or "" when it could not be moved.
std::string KeepAside(const std::string& path, std::int64_t nowMs);

// "20261213T101500Z" for a UTC time in ms.
std::string CompactUtc(std::int64_t utcMs);

}  // namespace q7400::messages
