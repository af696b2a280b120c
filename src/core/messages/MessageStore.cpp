#include "core/messages/MessageStore.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace q7400::messages {

namespace {

constexpr std::int64_t kHourMs = 60 * 60 * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;
// The longest the writer sleeps between looks at the clock for the hourly purge.
constexpr std::int64_t kPurgeLookMs = 60 * 1000;

// The settings that live in the connection: the size limit and how commits are synced.
void ApplyToConnection(sql::Db& db, const StoreSettings& s) {
    try {
        // 0: no limit of our own (SQLite clamps the value to its own largest).
        const std::int64_t n = s.maxPageCount > 0 ? s.maxPageCount : 4294967294LL;
        db.exec(("PRAGMA max_page_count = " + std::to_string(n)).c_str());
        db.exec(s.syncEachCommit ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    } catch (const sql::Error&) {
        // Guards only; the database works without them.
    }
}

}  // namespace

std::int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

MessageStore::MessageStore(StoreSettings settings, CommitCallback onCommit, NoticeCallback onNotice, Clock now)
    : onCommit_(std::move(onCommit)),
      onNotice_(std::move(onNotice)),
      now_(std::move(now)),
      active_(settings),
      // The writer analyses each message as it ends: it has the time the receive side has not.
      recorder_([this](FinishedMessage&& m) { found_.push_back(std::move(m)); }, settings.marks),
      settings_(std::move(settings)) {}

MessageStore::~MessageStore() {
    close();
}

std::optional<Notice> MessageStore::open(const std::string& path) {
    path_ = path;
    OpenedDatabase opened = OpenDatabase(path, now_());
    db_ = std::move(opened.db);
    inMemory_ = opened.inMemory;
    {
        std::lock_guard lock(mutex_);
        active_ = settings_;
        settingsChanged_ = false;
    }
    recorder_.setMarks(active_.marks);
    ApplyToConnection(db_, active_);
    purge();
    writer_ = std::thread(&MessageStore::run, this);
    if (opened.hasNotice) {
        return opened.notice;
    }
    return std::nullopt;
}

void MessageStore::receivedText(std::string_view display, std::int64_t utcMs) {
    if (!display.empty()) {
        handOver(Received::Kind::Text, display, utcMs);
    }
}

namespace {

std::int64_t SteadyNs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::chrono::steady_clock::time_point SteadyAt(std::int64_t ns) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

}  // namespace

void MessageStore::handOver(Received::Kind kind, std::string_view text, std::int64_t utcMs) {
    using Kind = Received::Kind;
    // Gathered first in the receive side's own buffer.
    std::vector<Received::Event>& events = side_.events;
    bool add = true;
    if (kind == Kind::Tick && !events.empty() && events.back().kind == Kind::Tick) {
        events.back().utcMs = utcMs;  // only the latest tick matters; a quiet station piles up none
        add = false;
    } else if (kind == Kind::Text) {
        noteArrival(text.size());
        if (side_.text.size() + text.size() > kMaxWaitingText) {
            // The writer has been held off for a long time: this text goes, and a message open in it ends where
            // the text broke off.
            lostText_ += text.size();
            kind = Kind::Lost;
            add = events.empty() || events.back().kind != Kind::Lost;
        } else {
            side_.text.append(text);
        }
    }
    if (add) {
        events.push_back({kind, side_.text.size(), utcMs});
        sideWakes_ = sideWakes_ || kind != Kind::Tick;  // a tick only waits: the writer looks at the time itself
    }
    // Then handed over when the writer's lock is free. The writer runs at the lowest priority: waiting for the lock
    // while it holds it could hold the receive side for as long as the scheduler keeps the writer off the
    // processor, which on a busy machine has no bound. What is not handed over now goes with the next text or
    // tick; a mode change or a closed port, rare, waits for the lock.
    std::unique_lock lock(mutex_, std::defer_lock);
    if (kind == Kind::ModeChange || kind == Kind::Closed) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return;
    }
    const bool wakes = sideWakes_;
    if (passAside() && wakes && idle_) {
        idle_ = false;
        lock.unlock();
        wake_.notify_one();
    }
}

bool MessageStore::passAside(bool beyondBound) {
    if (side_.empty()) {
        return true;
    }
    if (received_.empty()) {
        std::swap(received_, side_);  // the receive side goes on in the buffer the writer emptied before
    } else if (beyondBound || received_.text.size() + side_.text.size() <= kMaxWaitingText) {
        const std::size_t base = received_.text.size();
        received_.text.append(side_.text);
        for (Received::Event e : side_.events) {
            e.end += base;
            received_.events.push_back(e);
        }
        side_.clear();
    } else {
        return false;  // the writer has not taken the last hand-over yet, and it is full: this waits here
    }
    sideWakes_ = false;
    return true;
}

void MessageStore::noteArrival(std::size_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    lastArrivalNs_.store(SteadyNs(now), std::memory_order_relaxed);
    if (now - windowStart_ > kFloodWindow) {
        windowStart_ = now;
        windowBytes_ = 0;
    }
    windowBytes_ += bytes;
    if (windowBytes_ > kFloodBytes) {
        floodUntilNs_.store(SteadyNs(now + kFloodHold), std::memory_order_relaxed);
    }
}

void MessageStore::submit(FinishedMessage message) {
    std::vector<FinishedMessage> one;
    one.push_back(std::move(message));
    submit(one);
}

void MessageStore::submit(std::vector<FinishedMessage>& messages) {
    if (messages.empty()) {
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // The writer is woken only when it may be waiting: with nothing queued, or for the retry of a failed
        // write. Otherwise it takes these messages after the ones before, and a burst of messages costs the
        // receive side no more than the queue.
        wake = (queue_.empty() && !busy_) || blocked_;
        lastArrivalNs_.store(SteadyNs(std::chrono::steady_clock::now()), std::memory_order_relaxed);
        for (FinishedMessage& m : messages) {
            queue_.push_back(std::move(m));
        }
        while (queue_.size() > settings_.maxWaiting) {
            queue_.pop_front();
            ++dropped_;
        }
        retryNow_ = retryNow_ || blocked_;
    }
    messages.clear();
    if (wake) {
        wake_.notify_one();
    }
}

void MessageStore::applySettings(const StoreSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
        settingsChanged_ = true;
    }
    wake_.notify_one();
}

void MessageStore::purgeNow() {
    {
        std::lock_guard lock(mutex_);
        purgeRequested_ = true;
    }
    wake_.notify_one();
}

std::size_t MessageStore::close() {
    {
        std::lock_guard lock(mutex_);
        passAside(true);  // what the receive side still holds goes to the writer first, whatever its size
        stopping_ = true;
        retryNow_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) {
        writer_.join();
    }
    std::unique_lock lock(mutex_);
    // Text handed over to a store that was never opened: its messages are counted with the others not written.
    scan(lock);
    unwritten_ += queue_.size();
    queue_.clear();
    db_.close();
    return unwritten_;
}

std::size_t MessageStore::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + inFlight_;
}

void MessageStore::tell(std::unique_lock<std::mutex>& lock, const Notice& notice) {
    lock.unlock();
    tell(notice);
    lock.lock();
}

void MessageStore::tell(const Notice& notice) {
    if (onNotice_) {
        onNotice_(notice);
    }
}

void MessageStore::run() {
    // The writer gives way to everything else of the program and of the station: the receive side, the window
    // and the X server come first, and the messages are written in the time they leave.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    std::unique_lock lock(mutex_);
    blocked_ = false;
    nextPurgeMs_ = now_() + active_.purgeEveryMs;
    for (;;) {
        auto ready = [&] {
            return stopping_ || settingsChanged_ || purgeRequested_ || dropped_ > 0 || lostText_ > 0 || retryNow_ ||
                   !received_.empty() || (!queue_.empty() && !blocked_);
        };
        std::int64_t sleepMs = blocked_ ? active_.retryMs : std::min(active_.purgeEveryMs, kPurgeLookMs);
        if (recorder_.inMessage() && !blocked_) {
            sleepMs = std::min<std::int64_t>(sleepMs, 1000);  // for the ticks that end it after a silence
        }
        idle_ = true;
        const bool woken = wake_.wait_for(lock, std::chrono::milliseconds(sleepMs), ready);
        idle_ = false;
        if (!woken && blocked_) {
            blocked_ = false;  // time to try the waiting messages again
        }
        if (retryNow_) {
            retryNow_ = false;
            blocked_ = false;
        }
        if (settingsChanged_) {
            settingsChanged_ = false;
            const StoreSettings settings = settings_;
            lock.unlock();
            active_ = settings;
            recorder_.setMarks(active_.marks);
            ApplyToConnection(db_, active_);
            lock.lock();
            blocked_ = false;
        }
        if (dropped_ > 0) {
            Notice n{Notice::Kind::MessagesDropped, {}, path_, {}, dropped_};
            n.text = std::to_string(dropped_) +
                     " finished message(s) could not wait any longer for the message database "
                     "and were dropped (at most " +
                     std::to_string(active_.maxWaiting) + " wait in memory).";
            dropped_ = 0;
            tell(lock, n);
        }
        if (lostText_ > 0) {
            Notice n{Notice::Kind::MessagesDropped, {}, path_, {}, 0};
            n.text = std::to_string((lostText_.exchange(0) + 1023) / 1024) +
                     " KiB of received text could not wait any longer to be searched for messages and were let go "
                     "(the view and the log have it; at most " +
                     std::to_string(kMaxWaitingText / 1024 / 1024) + " MiB wait in memory).";
            tell(lock, n);
        }
        scan(lock);
        settle(lock);
        while (!blocked_ && !queue_.empty()) {
            // What has queued up is committed in one transaction (one trip to the disk): a burst of messages costs
            // one commit, and a single message is committed as soon as it comes.
            std::vector<FinishedMessage> batch;
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            inFlight_ = batch.size();
            busy_ = true;
            lock.unlock();
            std::vector<Commit> commits(batch.size());
            const WriteResult result = write(batch, commits);
            if (result == WriteResult::Written) {
                lock.lock();
                busy_ = false;  // no longer waiting once its commits are told
                inFlight_ = 0;
                lock.unlock();
                if (waitingNoticeGiven_) {
                    waitingNoticeGiven_ = false;
                    tell({Notice::Kind::WriteResumed, "The message database can be written again.", path_, {}, 0});
                }
                if (onCommit_) {
                    for (const Commit& c : commits) {
                        onCommit_(c);
                    }
                }
                lock.lock();
                continue;
            }
            lock.lock();
            busy_ = false;
            inFlight_ = 0;
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                queue_.push_front(std::move(*it));
            }
            while (queue_.size() > active_.maxWaiting) {
                queue_.pop_front();
                ++dropped_;
            }
            blocked_ = true;
            if (!waitingNoticeGiven_ && result == WriteResult::NoSpace) {
                waitingNoticeGiven_ = true;
                Notice n{Notice::Kind::WriteWaiting, {}, path_, {}, queue_.size()};
                n.text =
                    "The message database cannot be written (the disk may be full): finished messages wait in "
                    "memory, at most " +
                    std::to_string(active_.maxWaiting) + ", and are written as soon as it can be again.";
                tell(lock, n);
            }
        }
        if (purgeRequested_ || now_() >= nextPurgeMs_) {
            purgeRequested_ = false;
            lock.unlock();
            purge();
            lock.lock();
        }
        if (stopping_ && received_.empty() && (queue_.empty() || blocked_)) {
            break;
        }
    }
}

void MessageStore::scan(std::unique_lock<std::mutex>& lock) {
    using Kind = Received::Kind;
    std::size_t found = 0;
    while (!received_.empty()) {
        // The receive side goes on into the buffers this text came out of the time before.
        std::swap(received_, scanning_);
        lock.unlock();
        std::size_t from = 0;
        for (const Received::Event& e : scanning_.events) {
            switch (e.kind) {
                case Kind::Text:
                    recorder_.feed(std::string_view(scanning_.text).substr(from, e.end - from), e.utcMs);
                    break;
                case Kind::ModeChange:
                    recorder_.modeChanged(e.utcMs);
                    break;
                case Kind::Tick:
                    recorder_.tick(e.utcMs);
                    break;
                case Kind::Closed:
                    recorder_.flush(e.utcMs);
                    break;
                case Kind::Lost:
                    recorder_.textLost(e.utcMs);
                    break;
            }
            from = e.end;
        }
        scanning_.clear();
        lock.lock();
        found += found_.size();
        for (FinishedMessage& m : found_) {
            queue_.push_back(std::move(m));
        }
        found_.clear();
        while (queue_.size() > active_.maxWaiting) {
            queue_.pop_front();
            ++dropped_;
        }
    }
    if (found > 0 && blocked_) {
        blocked_ = false;  // a message ended: a failed write is tried again, as for a message submitted whole
    }
}

void MessageStore::settle(std::unique_lock<std::mutex>& lock) {
    if (stopping_ || blocked_ || queue_.empty()) {
        return;
    }
    const auto latest = std::chrono::steady_clock::now() + kMostDelay;
    while (!stopping_) {
        const auto lastArrival = SteadyAt(lastArrivalNs_.load(std::memory_order_relaxed));
        const auto floodUntil = SteadyAt(floodUntilNs_.load(std::memory_order_relaxed));
        const auto until = std::min(std::max(lastArrival + kSettle, floodUntil), latest);
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return;
        }
        // The text is taken meanwhile, so that the receive side goes on in buffers already in use.
        wake_.wait_until(lock, std::min(until, now + kScanEvery));
        scan(lock);
    }
}

MessageStore::WriteResult MessageStore::write(const std::vector<FinishedMessage>& messages,
                                              std::vector<Commit>& commits) {
    for (int attempt = 0;; ++attempt) {
        try {
            sql::Transaction t(db_);
            for (std::size_t i = 0; i < messages.size(); ++i) {
                commitMessage(messages[i], commits[i]);
            }
            t.commit();
            return WriteResult::Written;
        } catch (const sql::Error& e) {
            if (sql::IsDamage(e.code()) && attempt == 0) {
                recover(e.what());
                continue;
            }
            if (sql::IsBusy(e.code())) {
                return WriteResult::Busy;
            }
            return WriteResult::NoSpace;
        }
    }
}

void MessageStore::commitMessage(const FinishedMessage& m, Commit& c) {
    const std::optional<std::string> key = DedupKey(m.identity);
    const double share = m.ErrorShare();
    const std::int64_t windowStart = m.receivedMs - active_.repeatWindowHours * kHourMs;
    const std::string firstLine = FirstLine(m.text, m.identity);

    c = Commit{};
    c.identity = m.identity;
    c.receivedMs = m.receivedMs;
    c.firstReceivedMs = m.receivedMs;
    c.errorShare = share;
    c.complete = m.complete;

    if (key) {
        sql::Stmt find(db_,
                       "SELECT id, error_share, complete, repeats, received_ms FROM messages "
                       "WHERE dedup_key = ?1 AND last_heard_ms > ?2 ORDER BY last_heard_ms DESC LIMIT 1");
        find.bind(1, *key).bind(2, windowStart);
        if (find.step()) {
            c.id = find.integer(0);
            c.isNew = false;
            c.repeats = find.integer(3) + 1;
            c.firstReceivedMs = find.integer(4);
            const bool keptComplete = find.integer(2) != 0;
            // The best copy is kept: a complete one before an incomplete one, then the one with fewer errors.
            c.textReplaced = (m.complete && !keptComplete) || (m.complete == keptComplete && share < find.real(1));
            if (c.textReplaced) {
                sql::Stmt update(db_,
                                 "UPDATE messages SET repeats = repeats + 1, last_heard_ms = max(last_heard_ms, ?2), "
                                 "text = ?3, error_marks = ?4, printable = ?5, error_share = ?6, complete = ?7, "
                                 "first_line = ?8 WHERE id = ?1");
                update.bind(1, c.id)
                    .bind(2, m.receivedMs)
                    .bind(3, m.text)
                    .bind(4, static_cast<std::int64_t>(m.errorMarks))
                    .bind(5, static_cast<std::int64_t>(m.printable))
                    .bind(6, share)
                    .bind(7, m.complete ? 1 : 0)
                    .bind(8, firstLine);
                update.step();
            } else {
                sql::Stmt update(db_,
                                 "UPDATE messages SET repeats = repeats + 1, last_heard_ms = max(last_heard_ms, ?2) "
                                 "WHERE id = ?1");
                update.bind(1, c.id).bind(2, m.receivedMs);
                update.step();
            }
            return;
        }
    }
    if (IsNewVersion(m.identity)) {
        sql::Stmt original(db_,
                           "SELECT id FROM messages WHERE dedup_key = ?1 AND last_heard_ms > ?2 "
                           "ORDER BY received_ms DESC, id DESC LIMIT 1");
        original.bind(1, BaseKey(m.identity)).bind(2, windowStart);
        if (original.step()) {
            c.correctsId = original.integer(0);
        }
    }
    sql::Stmt insert(db_,
                     "INSERT INTO messages (kind, identity, dedup_key, station, subject, number, bbb, garbled_header, "
                     "received_ms, last_heard_ms, error_marks, printable, error_share, complete, corrects_id, "
                     "first_line, text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                     "?16)");
    const Identity& id = m.identity;
    const bool navtex = id.kind == IdentityKind::Navtex;
    insert.bind(1, static_cast<int>(id.kind))
        .bind(2, id.Text())
        .bind(3, key)
        .bind(4, navtex ? std::string(1, id.station) : std::string())
        .bind(5, navtex ? std::string(1, id.subject) : std::string())
        .bind(6, id.number)
        .bind(7, id.bbb)
        .bind(8, id.garbledHeader ? 1 : 0)
        .bind(9, m.receivedMs)
        .bind(10, static_cast<std::int64_t>(m.errorMarks))
        .bind(11, static_cast<std::int64_t>(m.printable))
        .bind(12, share)
        .bind(13, m.complete ? 1 : 0)
        .bind(14, c.correctsId)
        .bind(15, firstLine)
        .bind(16, m.text);
    insert.step();
    c.id = db_.lastInsertId();
}

void MessageStore::purge() {
    const std::int64_t now = now_();
    nextPurgeMs_ = now + active_.purgeEveryMs;
    try {
        sql::Transaction t(db_);
        sql::Stmt del(db_, "DELETE FROM messages WHERE kept = 0 AND last_heard_ms < ?1");
        del.bind(1, now - active_.retentionDays * kDayMs);
        del.step();
        if (db_.changes() > 0) {
            db_.exec(
                "UPDATE messages SET corrects_id = NULL WHERE corrects_id IS NOT NULL AND corrects_id NOT IN "
                "(SELECT id FROM messages)");
        }
        t.commit();
    } catch (const sql::Error&) {
        // A purge that cannot be done now (lock, full disk) is done at the next one.
    }
}

void MessageStore::recover(const std::string& why) {
    db_.close();
    const std::int64_t now = now_();
    const std::string aside = KeepAside(path_, now);
    OpenedDatabase opened = OpenDatabase(path_, now);
    db_ = std::move(opened.db);
    inMemory_ = opened.inMemory;
    ApplyToConnection(db_, active_);
    Notice n = opened.notice;
    if (!opened.hasNotice) {
        n.kind = Notice::Kind::DatabaseReplaced;
        n.path = path_;
        n.keptAside = aside;
        n.text = "The message database was found damaged while writing (" + why + ")" +
                 (aside.empty() ? std::string() : "; it is kept as " + aside) + " and a new one was made.";
    }
    tell(n);
}

}  // namespace q7400::messages
