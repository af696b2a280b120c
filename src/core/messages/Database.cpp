#include "core/messages/Database.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace q7400::messages {

namespace {

namespace fs = std::filesystem;

// How long a statement waits for a lock held by another connection before failing as busy.
constexpr int kBusyTimeoutMs = 5000;

// Migration n brings the schema from version n to n + 1. Never edit one that has shipped: add the next.
constexpr const char* kMigrations[] = {
    // 0 -> 1: the messages, their indexes and the trigram index of their text.
    R"sql(
CREATE TABLE messages (
    id             INTEGER PRIMARY KEY,
    kind           INTEGER NOT NULL,            -- 0 no identity, 1 NAVTEX, 2 WMO heading
    identity       TEXT    NOT NULL,            -- B1B2B3B4, the WMO heading with BBB, or ''
    dedup_key      TEXT,                        -- what repeats share; NULL: never a repeat
    station        TEXT    NOT NULL,            -- NAVTEX B1, or ''
    subject        TEXT    NOT NULL,            -- NAVTEX B2, or ''
    number         TEXT    NOT NULL,            -- NAVTEX B3B4, or ''
    bbb            TEXT    NOT NULL,            -- WMO BBB, or ''
    garbled_header INTEGER NOT NULL,            -- a header with an error mark: no identity taken
    received_ms    INTEGER NOT NULL,            -- UTC ms of the first copy
    last_heard_ms  INTEGER NOT NULL,            -- UTC ms of the newest copy
    repeats        INTEGER NOT NULL DEFAULT 0,  -- copies after the first
    error_marks    INTEGER NOT NULL,            -- of the kept copy
    printable      INTEGER NOT NULL,            -- of the kept copy
    error_share    REAL    NOT NULL,            -- error_marks / printable
    complete       INTEGER NOT NULL,            -- the kept copy ended with NNNN
    opened         INTEGER NOT NULL DEFAULT 0,  -- opened in the list: no longer NEW
    kept           INTEGER NOT NULL DEFAULT 0,  -- marked Keep: never purged
    corrects_id    INTEGER,                     -- a WMO correction or amendment: the bulletin it corrects
    first_line     TEXT    NOT NULL,
    text           TEXT    NOT NULL             -- "ZCZC" to "NNNN" as received, "\n" line ends
);
CREATE INDEX messages_by_received ON messages (received_ms, id);
CREATE INDEX messages_by_last_heard ON messages (last_heard_ms);
CREATE INDEX messages_by_key ON messages (dedup_key, last_heard_ms) WHERE dedup_key IS NOT NULL;
CREATE INDEX messages_by_station ON messages (station, received_ms);
CREATE INDEX messages_by_subject ON messages (subject, received_ms);
CREATE VIRTUAL TABLE messages_text USING fts5 (text, content = 'messages', content_rowid = 'id',
                                               tokenize = 'trigram');
CREATE TRIGGER messages_text_insert AFTER INSERT ON messages BEGIN
    INSERT INTO messages_text (rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER messages_text_delete AFTER DELETE ON messages BEGIN
    INSERT INTO messages_text (messages_text, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER messages_text_update AFTER UPDATE OF text ON messages BEGIN
    INSERT INTO messages_text (messages_text, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO messages_text (rowid, text) VALUES (new.id, new.text);
END;
)sql",
};
// Adding a migration without raising kSchemaVersion, or the reverse, fails to compile.
static_assert(std::size(kMigrations) == kSchemaVersion);

}  // namespace

// Names the copy "<path>.damaged-<UTC stamp>", adding "-2", "-3", ... while that name is taken; if
// the main file cannot be renamed it returns "" and leaves everything in place, and the -wal and
// -shm files follow on a best-effort basis.
std::string KeepAside(const std::string& path, std::int64_t nowMs) {
    std::string aside = path + ".damaged-" + CompactUtc(nowMs);
    std::error_code ec;
    // An error from exists sets ec and counts as no such file, which ends the search.
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = path + ".damaged-" + CompactUtc(nowMs) + "-" + std::to_string(n);
    }
    fs::rename(path, aside, ec);
    if (ec) {
        return {};
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + suffix, ignored)) {
            fs::rename(path + suffix, aside + suffix, ignored);
        }
    }
    return aside;
}

namespace {

void OpenChecked(sql::Db& db, const std::string& path) {
    db = sql::Db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ConfigureConnection(db);
    db.exec("PRAGMA journal_mode = WAL");
    {
        sql::Stmt check(db, "PRAGMA quick_check");
        // A sound file gives the single row "ok"; any other first row, or no row, is thrown as
        // SQLITE_CORRUPT so OpenDatabase can take its damage path.
        if (!check.step() || check.text(0) != "ok") {
            throw sql::Error(SQLITE_CORRUPT, path + " fails its integrity check");
        }
    }
    // A newer schema is refused rather than used, and the file is not changed.
    if (db.scalar("PRAGMA user_version") > kSchemaVersion) {
        throw sql::Error(SQLITE_CANTOPEN, path + " was written by a newer version of the program (schema " +
                                              std::to_string(db.scalar("PRAGMA user_version")) + ")");
    }
    Migrate(db);
}

// The fallback is a new in-memory database with the current schema, flagged inMemory and carrying
// a DatabaseInMemory notice that quotes why; nothing of it survives the run.
OpenedDatabase InMemory(const std::string& path, const std::string& why) {
    OpenedDatabase out;
    out.db = sql::Db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ConfigureConnection(out.db);
    Migrate(out.db);
    out.inMemory = true;
    out.hasNotice = true;
    out.notice.kind = Notice::Kind::DatabaseInMemory;
    out.notice.path = path;
    out.notice.text = "The message database cannot be used (" + why +
                      "); the messages of this run are kept in memory only and lost when it ends.";
    return out;
}

}  // namespace

std::string DefaultDatabasePath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to
    // $HOME/.local/share, or to ./.local/share without HOME.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr && home[0] != '\0' ? home : ".") / ".local" / "share";
    }
    return (base / "Tolvane Software" / "messages.sqlite").string();
}

void ConfigureConnection(sql::Db& db) {
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    // A finished message is on the disk when its commit returns: messages are few, the cost of a sync is not.
    db.exec("PRAGMA synchronous = FULL");
}

void Migrate(sql::Db& db) {
    // A quick check without a transaction for the common case of a schema that is already current.
    if (db.scalar("PRAGMA user_version") >= kSchemaVersion) {
        return;
    }
    sql::Transaction t(db);
    // Read again under the write lock: another terminal may have migrated meanwhile.
    for (auto v = db.scalar("PRAGMA user_version"); v < kSchemaVersion; ++v) {
        db.exec(kMigrations[v]);
        // user_version is raised after each step, all inside the one transaction that is committed
        // only after the last step.
        db.exec(("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
    }
    t.commit();
}

OpenedDatabase OpenDatabase(const std::string& path, std::int64_t nowMs) {
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent folder; a failure to create the folder is ignored, because
    // the open then reports it.
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
    }
    OpenedDatabase out;
    try {
        OpenChecked(out.db, path);
        return out;
    } catch (const sql::Error& e) {
        // The failed connection is closed before the file is renamed or made anew.
        out.db.close();
        // Only damage moves the file aside; any other error leaves the file untouched and the run
        // uses memory.
        if (!sql::IsDamage(e.code())) {
            return InMemory(path, e.what());
        }
        const std::string aside = KeepAside(path, nowMs);
        if (aside.empty()) {
            return InMemory(path, std::string(e.what()) + "; it cannot be moved aside");
        }
        out.hasNotice = true;
        out.notice.kind = Notice::Kind::DatabaseReplaced;
        out.notice.path = path;
        out.notice.keptAside = aside;
        out.notice.text = "The message database was damaged (" + std::string(e.what()) + "); it is kept as " + aside +
                          " and a new one was made.";
    }
    // A second try on the new file at path; if it succeeds, out keeps the DatabaseReplaced notice,
    // and if it fails, that notice gives way to the in-memory one.
    try {
        OpenChecked(out.db, path);
        return out;
    } catch (const sql::Error& e) {
        return InMemory(path, e.what());
    }
}

// Never creates the file or migrates it, and accepts only the exact current schema, throwing for
// any other.
sql::Db OpenExistingDatabase(const std::string& path, bool readOnly) {
    sql::Db db(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    ConfigureConnection(db);
    const auto version = db.scalar("PRAGMA user_version");
    if (version != kSchemaVersion) {
        throw sql::Error(SQLITE_CANTOPEN, path + " has schema version " + std::to_string(version) +
                                              ", this program reads " + std::to_string(kSchemaVersion));
    }
    return db;
}

std::string CompactUtc(std::int64_t utcMs) {
    // Whole seconds in UTC, so 0 gives "19700101T000000Z".
    const std::time_t t = static_cast<std::time_t>(utcMs / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace q7400::messages
