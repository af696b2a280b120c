#include "core/messages/MessageCentre.h"

#include <utility>

namespace q7400::messages {

std::string AlarmText(const Commit& commit) {
    const std::string when = IsoUtc(commit.receivedMs);  // "2026-12-13T13:10:00Z"
    std::string text = "SEARCH AND RESCUE message " + commit.identity.Text();
    if (commit.identity.station != 0) {
        text += std::string(" from station ") + commit.identity.station;
    }
    return text + ", received " + when.substr(0, 10) + " " + when.substr(11, 5) + " UTC";
}

MessageCentre::MessageCentre(StoreSettings settings, MessageStore::CommitCallback onCommit,
                             MessageStore::NoticeCallback onNotice, MessageStore::Clock now)
    : settings_(std::move(settings)),
      store_(settings_, std::move(onCommit), std::move(onNotice), std::move(now)),
      // The receive side only finds the messages; the store's writer analyses them.
      recorder_([this](FinishedMessage&& m) { ended_.push_back(std::move(m)); }, settings_.marks, true) {}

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
    closed_ = true;
    recorder_.flush(utcMs);
    store_.submit(ended_);
    return store_.close();
}

void MessageCentre::applySettings(const StoreSettings& settings) {
    settings_ = settings;
    recorder_.setMarks(settings_.marks);
    store_.applySettings(settings_);
}

}  // namespace q7400::messages
