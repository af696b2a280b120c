/*
 * Builds the alarm bar's wording for a search-and-rescue commit and wraps a MessageStore so that
 * it is closed exactly once, whether by an explicit close or by the destructor.
 */
#include "core/messages/MessageCentre.h"

#include <utility>

namespace q7400::messages {

std::string AlarmText(const Commit& commit) {
    const std::string when = IsoUtc(commit.receivedMs);  // "2026-12-13T13:10:00Z"
    std::string text = "SEARCH AND RESCUE message " + commit.identity.Text();
    if (commit.identity.station != 0) {
        text += std::string(" from station ") + commit.identity.station;
    }
    // Slices the ISO text into date and hours:minutes, so "2026-12-13T13:10:00Z" reads "2026-12-13
    // 13:10".
    return text + ", received " + when.substr(0, 10) + " " + when.substr(11, 5) + " UTC";
}

MessageCentre::MessageCentre(StoreSettings settings, MessageStore::CommitCallback onCommit,
                             MessageStore::NoticeCallback onNotice, MessageStore::Clock now)
    : settings_(std::move(settings)), store_(settings_, std::move(onCommit), std::move(onNotice), std::move(now)) {}

MessageCentre::~MessageCentre() {
    close(SystemNowMs());
}

std::optional<Notice> MessageCentre::open(const std::string& path) {
    return store_.open(path);
}

std::size_t MessageCentre::close(std::int64_t utcMs) {
    if (closed_) {
        return 0;
    }
    // Set before the store is flushed, so the destructor's later call returns 0 without touching
    // the store again.
    closed_ = true;
    store_.connectionClosed(utcMs);  // a message still open ends
    return store_.close();
}

void MessageCentre::applySettings(const StoreSettings& settings) {
    // The copy kept here is what settings() reports.
    settings_ = settings;
    store_.applySettings(settings_);
}

}  // namespace q7400::messages
