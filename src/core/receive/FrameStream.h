// The received bytes cut into text and status frames. A status frame is collected from an SOH (an automatic
// frame) or from the moment a status request goes out (an answer) until the collection holds a complete frame
// (found by FindStatusFrame); the text around the frame is handed on as the text it is, in the order received.
// A collection that holds no frame two seconds after its first byte, or past 256 KiB, is handed on as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/OptionRecord.h"
#include "core/ports/Clock.h"
#include "core/receive/StatusFrame.h"

namespace q7400 {

class FrameStream {
public:
    // Collection of a status frame is given up when no frame was found this long after it began, or once this
    // many bytes were collected without a frame. An answer comes behind at most what the decoder had sent
    // before the request and the kernel still held (its terminal buffers take 64 KiB at most): four times that
    // is ample, and text behind a lost answer under a flood is not held longer than that.
    static constexpr std::int64_t kFrameTimeoutMs = 2000;
    static constexpr std::size_t kMaxFrameCollection = std::size_t{256} << 10;

    class Sink {
    public:
        virtual ~Sink() = default;
        // Received text, as received, in order. A long collection comes in one piece.
        virtual void text(std::string_view raw) = 0;
        // A complete status frame in the collection, where the location says.
        virtual void frame(std::string_view collection, const FrameLocation& where) = 0;
        // An SOH began a collection: the decoder sends status frames by itself.
        virtual void automaticFrameStarts() = 0;
    };

    FrameStream(const OptionRecord& options, const Clock& clock, Sink& sink)
        : options_(options), clock_(clock), sink_(sink) {}

    // Received bytes (no NUL among them).
    void Feed(std::string_view raw);
    // A status request is about to go out: its answer is collected. Each request is awaited: when a second one
    // went out before the first answer came, the text after the first answer is collected for the second.
    void ExpectAnswer();
    // The port was closed: what was collected goes on as text; no answer is awaited any more.
    void Abandon();
    // A collection overdue is settled even when nothing more arrives.
    void Tick();

    bool Collecting() const { return collecting_; }
    const std::string& Collection() const { return collection_; }

private:
    void startCollection(std::string_view fromSoh);
    // Looks for the frame in the collection and, once found or overdue, hands on the frame and the text around it.
    void settle();

    const OptionRecord& options_;
    const Clock& clock_;
    Sink& sink_;
    bool collecting_ = false;
    std::string collection_;
    int answersAwaited_ = 0;    // status requests sent and not yet answered
    std::int64_t startMs_ = 0;  // when the present collection began
    // No "PRN=" starts before this index of the present collection: each chunk added to a long collection (a
    // status request that nothing answers while text streams in) is searched alone, not the whole collection.
    std::size_t searchedTo_ = 0;
};

}  // namespace q7400
