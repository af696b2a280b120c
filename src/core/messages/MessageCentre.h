// The message centre as the terminal runs it: the store that finds the messages in the received display text and
// keeps them, behind the receive side's MessageFeed. The receive side only hands the text over; the store's writer
// finds, analyses and commits the messages, and reports each commit and notice on its own thread; the caller hands
// them on to its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/messages/MessageStore.h"
#include "core/ports/TextConsumers.h"

namespace q7400::messages {

// What the alarm bar says of a new search-and-rescue message: "SEARCH AND RESCUE message OD12 from station O,
// received 2026-12-13 13:10 UTC".
std::string AlarmText(const Commit& commit);

class MessageCentre {
public:
    MessageCentre(StoreSettings settings, MessageStore::CommitCallback onCommit,
                  MessageStore::NoticeCallback onNotice = {}, MessageStore::Clock now = SystemNowMs);
    ~MessageCentre();
    MessageCentre(const MessageCentre&) = delete;
    MessageCentre& operator=(const MessageCentre&) = delete;

    // Opens or makes the database; messages finished before are kept waiting and written then. The notice of the
    // opening (a damaged file kept aside, a database only in memory), if any.
    std::optional<Notice> open(const std::string& path);
    // At shut-down: a message still open ends, incomplete, and everything waiting is written. How many messages
    // could not be written. Later calls do nothing.
    std::size_t close(std::int64_t utcMs);

    MessageFeed& feed() { return store_; }
    const MessageStore& store() const { return store_; }
    const StoreSettings& settings() const { return settings_; }
    // New settings: the error marks for the messages that end from now on, the windows for those committed.
    void applySettings(const StoreSettings& settings);

private:
    StoreSettings settings_;
    MessageStore store_;
    bool closed_ = false;
};

}  // namespace q7400::messages
