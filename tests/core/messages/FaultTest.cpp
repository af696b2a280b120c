// The store when things go wrong: a damaged or unusable database, a full disk, a writer that cannot keep up with
// the received text, and two terminals writing the same database at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/messages/StoreFixture.h"
#include "support/Files.h"

namespace q7400::messages::test {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes, std::streamoff at = 0) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) {
        out.open(path, std::ios::binary | std::ios::out);
    }
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A database of a few hundred messages, closed.
void MakeDatabase(const std::string& path) {
    MessageStore store({}, {});
    store.open(path);
    for (int i = 0; i < 300; ++i) {
        store.submit(Msg("ZCZC 1\nMESSAGE " + std::to_string(i) + std::string(200, 'X') + "\nNNNN", kT0 + i));
    }
    EXPECT_EQ(store.close(), 0u);
}

TEST(Faults, ADamagedDatabaseIsKeptAsideAndReplaced) {
    struct Damage {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Damage damages[] = {
        {"not a database", [](const std::string& p) { WriteBytes(p, std::string(8192, 'Q')); }},
        {"a database with its pages overwritten",
         [](const std::string& p) {
             MakeDatabase(p);
             WriteBytes(p, std::string(static_cast<std::size_t>(fs::file_size(p)) - 8192, '\xab'), 8192);
         }},
        {"a truncated database",
         [](const std::string& p) {
             MakeDatabase(p);
             fs::resize_file(p, fs::file_size(p) / 2);
         }},
    };
    for (const Damage& d : damages) {
        TempDir dir;
        const std::string path = dir.file("messages.sqlite");
        d.make(path);
        const std::string before = q7400::test::ReadFile(path);
        Harness h;
        const std::optional<Notice> notice = h.open(path);
        ASSERT_TRUE(notice.has_value()) << d.what;
        EXPECT_EQ(notice->kind, Notice::Kind::DatabaseReplaced) << d.what;
        EXPECT_EQ(notice->path, path);
        EXPECT_EQ(fs::path(notice->keptAside).parent_path(), dir.path());
        EXPECT_EQ(fs::path(notice->keptAside).filename().string().rfind("messages.sqlite.damaged-20261213T", 0), 0u)
            << notice->keptAside;
        EXPECT_EQ(q7400::test::ReadFile(notice->keptAside), before) << d.what;  // kept as it was
        EXPECT_FALSE(h.store.inMemory());
        // Reception goes on, into the new file.
        EXPECT_TRUE(h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0)).isNew);
        h.store.close();
        EXPECT_EQ(Catalog(path).count({}), 1u) << d.what;
        EXPECT_TRUE(h.notices().empty()) << d.what;  // told once, by open's answer
    }
}

TEST(Faults, AnUnusableDatabaseLeavesTheMessagesInMemory) {
    TempDir dir;
    const std::string newer = dir.file("newer.sqlite");
    {
        MakeDatabase(newer);
        sql::Db db(newer, SQLITE_OPEN_READWRITE);
        db.exec("PRAGMA user_version = 99");
    }
    WriteBytes(dir.file("plain-file"), "x");
    fs::create_directories(dir.file("a-folder.sqlite"));
    for (const std::string& path : {newer, dir.file("plain-file/messages.sqlite"), dir.file("a-folder.sqlite")}) {
        Harness h;
        const std::optional<Notice> notice = h.open(path);
        ASSERT_TRUE(notice.has_value()) << path;
        EXPECT_EQ(notice->kind, Notice::Kind::DatabaseInMemory) << path;
        EXPECT_TRUE(h.store.inMemory());
        // Repeats are still recognised for the run.
        EXPECT_TRUE(h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0)).isNew);
        EXPECT_FALSE(h.commit(Msg("ZCZC OA41\nA\nNNNN", kT0 + 1)).isNew);
    }
    // The newer database is left as it was.
    sql::Db db(newer, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 99);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM messages"), 300);
}

// A message of the given number with a text too long to fit in the free room of a page.
FinishedMessage Numbered(std::size_t n, std::size_t size = 3000) {
    return Msg("ZCZC 1\nMESSAGE " + std::to_string(n) + "\n" + std::string(size, 'T') + "\nNNNN",
               kT0 + static_cast<std::int64_t>(n));
}

std::vector<std::string> FirstLines(const std::vector<Commit>& commits, MessageCatalog& c) {
    std::vector<std::string> out;
    for (const Commit& commit : commits) {
        out.push_back(c.row(commit.id)->firstLine);
    }
    return out;
}

TEST(Faults, OnAFullDiskMessagesWaitAndAreWrittenLater) {
    TempDir dir;
    const std::string path = dir.file("messages.sqlite");
    StoreSettings full;
    full.maxPageCount = 1;  // no page more than the database has (SQLite keeps the limit at its size)
    Harness h(full);
    ASSERT_FALSE(h.open(path).has_value());
    const std::size_t written = h.fillUntilWaiting([](std::size_t i) { return Numbered(i); });
    EXPECT_EQ(h.waitNotice(Notice::Kind::WriteWaiting).count, 1u);
    for (std::size_t i = written + 2; i <= written + 5; ++i) {
        h.submit(Numbered(i));
    }
    EXPECT_EQ(h.store.waiting(), 5u);
    EXPECT_EQ(h.commitCount(), written);

    StoreSettings roomy;  // space returns
    h.store.applySettings(roomy);
    const std::vector<Commit> commits = h.waitCommits(written + 5);
    ASSERT_EQ(commits.size(), written + 5);
    h.waitNotice(Notice::Kind::WriteResumed);
    EXPECT_EQ(h.store.waiting(), 0u);
    EXPECT_EQ(h.store.close(), 0u);
    MessageCatalog c = Catalog(path);
    EXPECT_EQ(c.count({}), written + 5);
    const std::vector<std::string> lines = FirstLines(commits, c);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], "MESSAGE " + std::to_string(i + 1));  // nothing lost, in the order received
    }
    std::size_t waitingNotices = 0;
    for (const Notice& n : h.notices()) {
        waitingNotices += n.kind == Notice::Kind::WriteWaiting ? 1 : 0;
    }
    EXPECT_EQ(waitingNotices, 1u);  // one notice, not one per retry
}

TEST(Faults, WhatWaitsIsBounded) {
    TempDir dir;
    const std::string path = dir.file("messages.sqlite");
    StoreSettings full;
    full.maxPageCount = 1;
    full.maxWaiting = 3;
    Harness h(full);
    h.open(path);
    const std::size_t written = h.fillUntilWaiting([](std::size_t i) { return Numbered(i); });
    for (std::size_t i = written + 2; i <= written + 5; ++i) {
        h.submit(Numbered(i));
    }
    EXPECT_TRUE(h.waitNotices([](const std::vector<Notice>& all) {
        std::size_t dropped = 0;
        for (const Notice& n : all) {
            dropped += n.kind == Notice::Kind::MessagesDropped ? n.count : 0;
        }
        return dropped == 2;
    }));
    EXPECT_EQ(h.store.waiting(), 3u);
    StoreSettings roomy;
    h.store.applySettings(roomy);
    const std::vector<Commit> commits = h.waitCommits(written + 3);
    ASSERT_EQ(commits.size(), written + 3);
    MessageCatalog c = Catalog(path);
    const std::vector<std::string> lines = FirstLines(commits, c);
    // The oldest waiting ones went.
    EXPECT_EQ(lines[written], "MESSAGE " + std::to_string(written + 3));
    EXPECT_EQ(lines.back(), "MESSAGE " + std::to_string(written + 5));
    // Closed while the disk is full: what cannot be written is counted.
    h.store.applySettings(full);
    h.submit(Numbered(100, 1 << 20));
    EXPECT_EQ(h.store.close(), 1u);
}

TEST(Faults, TextTheWriterCannotTakeInTimeIsLetGoAndSaidSo) {
    TempDir dir;
    const std::string path = dir.file("messages.sqlite");
    Harness h;
    // Before the database is open the writer does not run: the text waits for it, up to its bound on each side of
    // the hand-over (what was handed over, and what the receive side holds behind it).
    const std::size_t bound = MessageStore::kMaxWaitingText;
    const std::string opening = "ZCZC OA01\rCUT SHORT\r";
    h.store.receivedText(std::string(bound, 'X'), kT0);
    h.store.receivedText(std::string(bound - opening.size(), 'X'), kT0);
    h.store.receivedText(opening, kT0 + 1000);
    h.store.receivedText("THE REST OF IT\rNNNN\r", kT0 + 2000);  // past both bounds
    h.open(path);
    // What the receive side holds goes over with its next text or tick once the writer has taken the text before
    // it; the message the loss cut then ends.
    const auto guard = std::chrono::steady_clock::now() + kGuard;
    while (h.commitCount() == 0 && std::chrono::steady_clock::now() < guard) {
        h.store.tick(kT0 + 2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(h.commitCount(), 1u);
    h.store.receivedText("ZCZC OA02\rWHOLE\rNNNN\r", kT0 + 3000);
    EXPECT_EQ(h.store.close(), 0u);
    const Notice n = h.waitNotice(Notice::Kind::MessagesDropped);
    EXPECT_NE(n.text.find("1 KiB of received text"), std::string::npos) << n.text;

    // The message the loss cut ended there, incomplete; a ZCZC...NNNN after it is whole.
    MessageCatalog c = Catalog(path);
    MessageSort oldestFirst;
    oldestFirst.descending = false;
    const std::vector<MessageRow> rows = c.rows(MessageFilter{}, oldestFirst, 0, std::size_t(-1));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].identity, "OA01");
    EXPECT_FALSE(rows[0].complete);
    EXPECT_EQ(c.text(rows[0].id).value_or(""), "ZCZC OA01\nCUT SHORT\n");
    EXPECT_EQ(rows[1].identity, "OA02");
    EXPECT_TRUE(rows[1].complete);
}

TEST(Faults, TwoTerminalsWriteTheSameDatabase) {
    TempDir dir;
    const std::string path = dir.file("messages.sqlite");
    Harness a;
    Harness b;
    ASSERT_FALSE(a.open(path).has_value());
    ASSERT_FALSE(b.open(path).has_value());
    constexpr int kOwn = 60;
    constexpr int kShared = 50;
    auto feed = [](Harness& h, char who) {
        for (int i = 0; i < kOwn || i < kShared; ++i) {
            if (i < kOwn) {
                h.submit(
                    Msg(std::string("ZCZC 1\nTERMINAL ") + who + " MESSAGE " + std::to_string(i) + "\nNNNN", kT0 + i));
            }
            if (i < kShared) {
                // The same broadcast heard by both: stations A to E, subject E, numbers 10 to 19.
                const std::string id = std::string{static_cast<char>('A' + i % 5), 'E'} + std::to_string(10 + i / 5);
                h.submit(Msg("ZCZC " + id + "\nFORECAST\nNNNN", kT0 + i));
            }
        }
    };
    std::thread ta(feed, std::ref(a), 'A');
    std::thread tb(feed, std::ref(b), 'B');
    ta.join();
    tb.join();
    const std::vector<Commit> ca = a.waitCommits(kOwn + kShared);
    const std::vector<Commit> cb = b.waitCommits(kOwn + kShared);
    a.store.close();
    b.store.close();

    std::size_t newShared = 0;
    for (const auto* commits : {&ca, &cb}) {
        for (const Commit& c : *commits) {
            newShared += c.identity.kind == IdentityKind::Navtex && c.isNew ? 1 : 0;
        }
    }
    EXPECT_EQ(newShared, static_cast<std::size_t>(kShared));  // each broadcast is new once, a repeat once
    MessageCatalog c = Catalog(path);
    EXPECT_EQ(c.count({}), static_cast<std::size_t>(2 * kOwn + kShared));
    std::int64_t copies = 0;
    for (const MessageRow& r : c.rows({}, {}, 0, 1000)) {
        copies += r.repeats + 1;
    }
    EXPECT_EQ(copies, 2 * (kOwn + kShared));
}

}  // namespace
}  // namespace q7400::messages::test
