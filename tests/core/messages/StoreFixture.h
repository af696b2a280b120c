// What the store tests share: a temporary folder, a clock the test moves, finished messages made from text,
// and a store whose commits and notices are collected and waited for (never slept for).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageStore.h"

namespace q7400::messages::test {

// 2026-12-13 12:00 UTC
inline constexpr std::int64_t kT0 = 1'797'163'200'000;
inline constexpr std::int64_t kHour = 3'600'000;
// How long a test waits for a commit before it fails (a guard only; commits come in milliseconds).
inline constexpr auto kGuard = std::chrono::seconds(60);

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "q7400-messages-XXXXXX").string();
        const char* made = ::mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        dir_ = made != nullptr ? made : tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// A finished message as the recorder would hand it over; text with "\n" line ends.
inline FinishedMessage Msg(const std::string& text, std::int64_t receivedMs, bool complete = true,
                           std::string_view marks = kDefaultErrorMarks) {
    FinishedMessage m;
    m.text = text;
    m.receivedMs = receivedMs;
    m.endedMs = receivedMs;
    m.complete = complete;
    m.end = complete ? EndReason::Nnnn : EndReason::Silence;
    m.identity = ParseIdentity(text, marks);
    const ErrorCount n = CountErrors(text, marks);
    m.errorMarks = n.marks;
    m.printable = n.printable;
    return m;
}

// A store with a test clock whose commits and notices are collected.
class Harness {
public:
    explicit Harness(StoreSettings settings = {})
        : store(
              settings, [this](const Commit& c) { add(c); },
              [this](const Notice& n) {
                  std::lock_guard lock(mutex_);
                  notices_.push_back(n);
                  changed_.notify_all();
              },
              [this] { return now.load(); }) {}

    std::optional<Notice> open(const std::string& path) { return store.open(path); }
    void submit(const FinishedMessage& m) { store.submit(m); }

    // Waits until n commits have come (a failure after kGuard); returns them all.
    std::vector<Commit> waitCommits(std::size_t n) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kGuard, [&] { return commits_.size() >= n; }))
            << "only " << commits_.size() << " of " << n << " commits came";
        return commits_;
    }
    // Submits one message and returns its commit.
    Commit commit(const FinishedMessage& m) {
        std::size_t before;
        {
            std::lock_guard lock(mutex_);
            before = commits_.size();
        }
        submit(m);
        const std::vector<Commit> all = waitCommits(before + 1);
        return all.size() > before ? all[before] : Commit{};
    }
    // Waits for a notice of the kind.
    Notice waitNotice(Notice::Kind kind) {
        std::unique_lock lock(mutex_);
        Notice found{};
        EXPECT_TRUE(changed_.wait_for(lock, kGuard,
                                      [&] {
                                          for (const Notice& n : notices_) {
                                              if (n.kind == kind) {
                                                  found = n;
                                                  return true;
                                              }
                                          }
                                          return false;
                                      }))
            << "no notice of kind " << static_cast<int>(kind);
        return found;
    }
    // Waits until the notices so far satisfy pred.
    template <typename Pred>
    bool waitNotices(Pred pred) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGuard, [&] { return pred(notices_); });
    }
    // Submits messages made by make(1), make(2), ... each after the one before was committed, until the store says
    // it cannot write; returns how many were committed before.
    template <typename Make>
    std::size_t fillUntilWaiting(Make make) {
        for (std::size_t i = 1; i < 100000; ++i) {
            submit(make(i));
            std::unique_lock lock(mutex_);
            bool waiting = false;
            EXPECT_TRUE(changed_.wait_for(lock, kGuard, [&] {
                for (const Notice& n : notices_) {
                    waiting = waiting || n.kind == Notice::Kind::WriteWaiting;
                }
                return waiting || commits_.size() == i;
            }));
            if (waiting || commits_.size() != i) {
                return commits_.size();
            }
        }
        ADD_FAILURE() << "the store never ran out of space";
        return 0;
    }
    std::vector<Notice> notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    std::size_t commitCount() {
        std::lock_guard lock(mutex_);
        return commits_.size();
    }

private:
    void add(const Commit& c) {
        std::lock_guard lock(mutex_);
        commits_.push_back(c);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Commit> commits_;
    std::vector<Notice> notices_;

public:
    // Last, so that the store (whose writer calls back into the above) closes before they go.
    std::atomic<std::int64_t> now{kT0};
    MessageStore store;
};

inline MessageCatalog Catalog(const std::string& path, std::int64_t now = kT0) {
    return MessageCatalog(path, CatalogSettings{}, [now] { return now; });
}

}  // namespace q7400::messages::test
