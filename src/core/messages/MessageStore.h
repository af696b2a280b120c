// Keeps the finished messages in the message database, one row per message identity.
//
// The receive side hands over its display text and events (the MessageFeed calls), which only appends them to a
// buffer; a writer thread (at the lowest priority) finds the messages in them (MessageRecorder), and commits what
// has queued up in one short transaction, applying the repeat rules to each message inside it, and reports each
// result through the commit callback (on the writer thread: the caller marshals it to its own). Finished messages
// may also be handed over whole (submit()). While text pours in faster than any radio sends it the writer waits
// for the pause after it (kSettle, at most kMostDelay). Several stores (terminals on
// other ports) may write the same file at once: SQLite's locks, a busy timeout and a retry keep their
// messages apart and let one terminal's copy count as a repeat of another's.
//
// When the database cannot be written (disk full, a lock held too long), the messages wait in the queue, at
// most StoreSettings::maxWaiting of them, and are written as soon as a write succeeds again: when the next
// message ends, on applySettings(), or every retryMs. Past maxWaiting the oldest waiting message is dropped and
// reported. Text the writer has not looked at yet waits too, at most kMaxWaitingText bytes on each side of the
// hand-over (a writer starved that long): past it the text goes, a message open then ends incomplete, and the loss
// is reported. A database found damaged while writing is kept aside and replaced, as at open.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/messages/Database.h"
#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageRecorder.h"
#include "core/ports/TextConsumers.h"

namespace q7400::messages {

// The message centre's settings in one record. The store itself uses the repeat window, the retention and the
// bounds; NEW and the error marks belong to the catalog (Catalog()) and the recorder, which take them from here.
struct StoreSettings {
    std::int64_t repeatWindowHours = 72;  // a copy heard within this long of the kept one is a repeat
    std::int64_t newHours = 24;           // a message not opened is NEW this long after it was received
    std::int64_t retentionDays = 30;      // messages not marked Keep and not heard for longer are purged
    std::string marks = std::string(kDefaultErrorMarks);
    std::size_t maxWaiting = 10000;  // finished messages held in memory while the database cannot be written
    std::int64_t retryMs = 5000;     // how often a write that failed is tried again
    std::int64_t purgeEveryMs = 60 * 60 * 1000;
    // The most pages the database may grow to (PRAGMA max_page_count); 0: as large as the disk allows.
    std::int64_t maxPageCount = 0;
    // Each commit reaches the disk before the next message is taken (synchronous FULL). Off (NORMAL) only for
    // generators of test databases: a crash of the program still loses nothing, a power cut may.
    bool syncEachCommit = true;

    CatalogSettings Catalog() const { return {newHours, marks}; }
};

// What became of one committed message.
struct Commit {
    std::int64_t id = 0;                     // the row: the new one, or the one the message repeats
    bool isNew = true;                       // false: a repeat of a message kept less than the repeat window ago
    bool textReplaced = false;               // a repeat with fewer errors: its text is now the kept copy
    std::optional<std::int64_t> correctsId;  // a WMO correction or amendment: the row it corrects
    Identity identity;
    std::int64_t receivedMs = 0;       // this copy
    std::int64_t firstReceivedMs = 0;  // the row's first copy
    std::int64_t repeats = 0;          // copies after the first, this one included
    double errorShare = 0;             // of this copy
    bool complete = false;             // this copy
    // A new search-and-rescue (subject D) message: the caller sounds the alarm.
    bool RaisesAlarm() const { return isNew && identity.kind == IdentityKind::Navtex && identity.subject == 'D'; }
};

// UTC in ms since 1970.
std::int64_t SystemNowMs();

class MessageStore final : public MessageFeed {
public:
    // The most messages one transaction commits.
    static constexpr std::size_t kMaxBatch = 256;
    // While text or messages keep coming less than kSettle apart, the writer waits for a pause, at most
    // kMostDelay, and then writes the messages it found: a burst is received at full speed and written after it,
    // not beside it. At the line rate each message is written kSettle after it ends. Text pouring in faster than
    // any radio sends it (more than kFloodBytes within kFloodWindow: a replayed file, a pseudo-terminal) counts as
    // coming until kFloodHold after it, so that a short hold-up of the receive side in the middle of a flood
    // (a view write, the scheduler) is not taken for its end.
    static constexpr std::chrono::milliseconds kSettle{50};
    static constexpr std::chrono::milliseconds kMostDelay{1000};
    static constexpr std::size_t kFloodBytes = 4096;
    static constexpr std::chrono::milliseconds kFloodWindow{250};
    static constexpr std::chrono::milliseconds kFloodHold{300};
    // How often the writer takes the received text while it waits for the pause.
    static constexpr std::chrono::milliseconds kScanEvery{10};
    // The most received text that waits on each side for the writer to look at it (hours at the line rate).
    static constexpr std::size_t kMaxWaitingText = 4 * 1024 * 1024;

    using CommitCallback = std::function<void(const Commit&)>;
    using NoticeCallback = std::function<void(const Notice&)>;
    using Clock = std::function<std::int64_t()>;

    // now gives the time for NEW, the retention and the purge (the messages carry their own times).
    MessageStore(StoreSettings settings, CommitCallback onCommit, NoticeCallback onNotice = {},
                 Clock now = SystemNowMs);
    ~MessageStore();
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // Opens or makes the database (see OpenDatabase), purges it and starts the writer. The notice of the opening,
    // if any, is returned and also given to the notice callback. Call once.
    std::optional<Notice> open(const std::string& path);

    // The receive side's display text and events, in order, for the writer's recorder. Each returns at once: it
    // never touches the database and never waits for the writer (a mode change or a closed port waits for its
    // lock only). The writer is woken when it sleeps (a tick only waits for it). A closed connection ends a
    // message still open. These calls and close() come from one thread, the receive side's.
    void receivedText(std::string_view display, std::int64_t utcMs) override;
    void modeChanged(std::int64_t utcMs) override { handOver(Received::Kind::ModeChange, {}, utcMs); }
    void tick(std::int64_t utcMs) override { handOver(Received::Kind::Tick, {}, utcMs); }
    void connectionClosed(std::int64_t utcMs) override { handOver(Received::Kind::Closed, {}, utcMs); }

    // Hands a finished message to the writer; returns at once and never touches the database.
    void submit(FinishedMessage message);
    // Hands several, in order, under one lock; the vector is left empty.
    void submit(std::vector<FinishedMessage>& messages);

    // New settings for the messages committed from now on; a failed write is tried again at once.
    void applySettings(const StoreSettings& settings);
    // Purges now rather than at the next hourly purge (done in order with the messages submitted before).
    void purgeNow();

    // Writes what is queued (one more try for what waits on a failed write) and stops the writer. Returns how
    // many messages could not be written.
    std::size_t close();

    // Messages submitted and not yet committed.
    std::size_t waiting() const;
    bool inMemory() const { return inMemory_; }
    const std::string& path() const { return path_; }

private:
    // Text and events handed over by the receive side, in order. A Text event's text ends at `end` in `text`,
    // where the event before it ended; Lost stands for text let go (see kMaxWaitingText).
    struct Received {
        enum class Kind : std::uint8_t { Text, ModeChange, Tick, Closed, Lost };
        struct Event {
            Kind kind;
            std::size_t end;
            std::int64_t utcMs;
        };
        std::string text;
        std::vector<Event> events;
        bool empty() const { return events.empty(); }
        void clear() {
            text.clear();
            events.clear();
        }
    };
    enum class WriteResult { Written, NoSpace, Busy };
    void handOver(Received::Kind kind, std::string_view text, std::int64_t utcMs);
    // Hands what the receive side gathered to the writer (with the lock held): false when the writer has not
    // taken the last hand-over yet and both would not fit in kMaxWaitingText (unless beyondBound: at close).
    bool passAside(bool beyondBound = false);
    // Notes text arriving, for the pause the writer waits for (see kFloodBytes).
    void noteArrival(std::size_t bytes);
    void run();
    // Runs the recorder over what was handed over; the messages it finished join the queue. Called and returns
    // with the lock held.
    void scan(std::unique_lock<std::mutex>& lock);
    // Waits, with the lock held in between, while text or messages keep coming (see kSettle), looking at the text
    // meanwhile.
    void settle(std::unique_lock<std::mutex>& lock);
    // Commits the messages in one transaction, each by the repeat rules; nothing of them when it fails.
    WriteResult write(const std::vector<FinishedMessage>& messages, std::vector<Commit>& commits);
    // One message's rows, inside the caller's transaction.
    void commitMessage(const FinishedMessage& message, Commit& commit);
    void purge();
    void recover(const std::string& why);
    void tell(const Notice& notice);
    // The same from the writer's loop: the lock is let go while the notice is told.
    void tell(std::unique_lock<std::mutex>& lock, const Notice& notice);

    CommitCallback onCommit_;
    NoticeCallback onNotice_;
    Clock now_;
    std::string path_;
    std::atomic<bool> inMemory_ = false;

    // Owned by the writer thread once it runs.
    sql::Db db_;
    StoreSettings active_;
    std::int64_t nextPurgeMs_ = 0;
    bool waitingNoticeGiven_ = false;
    Received scanning_;                   // taken from received_, its room given back at the next swap
    std::vector<FinishedMessage> found_;  // by the recorder in the text being scanned
    MessageRecorder recorder_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<FinishedMessage> queue_;
    Received received_;  // handed over, for the writer to take
    bool idle_ = false;  // the writer sleeps with nothing to do: a hand-over wakes it

    // Owned by the receive side's thread.
    Received side_;                                      // gathered, not yet handed over
    bool sideWakes_ = false;                             // side_ holds more than ticks
    std::chrono::steady_clock::time_point windowStart_;  // of the current kFloodWindow
    std::size_t windowBytes_ = 0;                        // arrived in it

    // Written by the receive side without the lock.
    std::atomic<std::size_t> lostText_ = 0;        // bytes let go since the last report
    std::atomic<std::int64_t> lastArrivalNs_ = 0;  // steady clock: text or a submitted message arrived
    std::atomic<std::int64_t> floodUntilNs_ = 0;   // steady clock: text counts as coming until then
    StoreSettings settings_;
    bool settingsChanged_ = false;
    bool purgeRequested_ = false;
    bool retryNow_ = false;
    bool stopping_ = false;
    bool busy_ = false;         // the writer has messages out of the queue
    std::size_t inFlight_ = 0;  // how many
    bool blocked_ = false;      // the last write failed: the writer waits for a retry before the next
    std::size_t dropped_ = 0;
    std::size_t unwritten_ = 0;
    std::thread writer_;
};

}  // namespace q7400::messages
