// The text renderer: display text to the decorated view and the log. It assembles lines, starts each with an
// optional time stamp, writes ordinary text in yellow, holds characters back while a marker or keyword may be
// matching them, writes a completed one bold in its colour and frames ZCZC ... NNNN messages with the NEW MSG and
// END MSG separators. It owns the marker and keyword table and the renderer's state between characters, and
// writes the terminal's own lines (banners, the signal message) in the same order as the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/log/LogFileManager.h"
#include "core/model/Keywords.h"
#include "core/model/OptionRecord.h"
#include "core/ports/Clock.h"
#include "core/ports/View.h"

namespace q7400 {

class Renderer {
public:
    Renderer(const OptionRecord& options, const Clock& clock, TerminalView& view, LogFileManager& log);

    // Renders and consumes buffer (display text, line ends as single CR). Every character is rendered before
    // the call returns; characters held by a match in progress wait in the renderer, not in the buffer.
    void Render(std::string& buffer);
    // Starts afresh: the next character starts a new line.
    void Reset();

    void StartNewLine();
    void WriteTimeStamp();
    void WriteHighlighted(std::string_view text, Colour colour);
    void WriteNewMsgBanner();
    void WriteEndMsgBanner(bool countIt);
    // The START or STOP banner line with the decoder's mode and speed; after STOP the renderer starts afresh.
    void WriteBanner(bool start, std::string_view mode, std::string_view speed);
    // A line of the terminal's own between the received lines, in the banners' colour, and in the log after
    // logPrefix ("Signal recovered after 12s", "**** ").
    void WriteNote(std::string_view text, std::string_view logPrefix);

    // The fixed markers and the options' keywords; the positions of every entry start again.
    void BuildMarkers();
    // The user keywords in use now (the Options dialog changes them while it is open).
    void SetUserKeywords(const KeywordSlots& keywords);
    const KeywordTable& Markers() const { return markers_; }

    // The decoder's mode (an index into the mode table): the Morse markers are active only in mode 0.
    int CurrentMode() const { return currentMode_; }
    void SetCurrentMode(int mode) { currentMode_ = mode; }
    // The message count the separators show; counted past 32767 without overflow.
    std::int64_t MessageCount() const { return messageCount_; }
    void ResetMessageCount() { messageCount_ = 0; }
    void SetMessageCount(std::int64_t count) { messageCount_ = count; }
    // A ZCZC has been seen and its NNNN not yet.
    bool InMessage() const { return rx_.InMessage; }
    // Characters held while a match is in progress.
    std::size_t HeldChars() const { return rx_.PendingText.size(); }

private:
    // The renderer's state between characters.
    struct State {
        std::string PendingText;  // characters held back from output since the last flush
        bool AtLineStart = false;
        bool InMessage = false;
        bool LineBreakOwed = false;
        bool OwedBreakDeferred = false;
        bool AtWordStart = false;
        bool WordMatched = false;
        bool AtWordEnd = false;
        bool NewLineDue = false;
        bool MatchInProgress = false;
        std::array<char, 2> LastChars{'\0', '\0'};  // [0] previous character, [1] current one
        int ScanIndex = 0;                          // the entry the scan completed
    };

    void renderChar(char cur);
    // Held characters that turned out to be ordinary text, after the line break owed or due before them.
    void writeHeld(std::string_view held);
    // The line break owed or due before received text that is about to be written.
    void startReceivedText();
    std::size_t plainRunLength(std::string_view text) const;
    // The run search's steps and the scan are defined inline beside their one caller: they are taken once per
    // run or character, and a call each cost more than the work on short text.
    inline std::size_t firstPossibleRunEnd(std::string_view text) const;
    inline std::size_t surelyPlainPrefix(std::string_view text, std::size_t end) const;
    inline std::size_t plainRunStepwise(std::string_view text, bool atWordStart, bool atLineStart) const;
    void takePlainRun(std::string_view run);
    // Ordinary text of consecutive characters is collected and written as one piece before any other output.
    void flushPlain();
    // Ordinary text to the view and the log (where ConvertEOL turns ';' into '=', in text itself), with no
    // flush of the collected run before it.
    void writePlain(std::string& text);
    inline bool scan(char cur);  // true when a completion ended the character
    void keywordCompletion(MarkerEntry& e);
    void messageCompletion(MarkerEntry& e);
    void commonEnd(MarkerEntry& e);
    void refreshScanMasks();
    void buildRunEnds();
    void writeSeparator(const char* words, const char* logEnd);

    const OptionRecord& options_;
    const Clock& clock_;
    TerminalView& view_;
    LogFileManager& log_;
    State rx_;
    KeywordTable markers_;
    int currentMode_ = 0;
    std::int64_t messageCount_ = 0;

    // The entries whose text has a given byte at one position (the first, the second or the third), kept in step
    // with the table at each pass.
    struct CharIndex {
        CharIndex() { byteOf.fill(-1); }
        bool set(int entry, int byte);  // byte -1: the text has no character there; true when that changed
        std::array<std::uint32_t, 256> entries{};
        std::array<int, kKeywordEntries> byteOf{};
    };

    // Quick skip for the scan: entries whose first character is each byte, entries part-way through a match,
    // and full-word entries (which may complete on a word end whatever their position).
    CharIndex firstChars_;
    std::uint32_t inProgressMask_ = 0;
    std::uint32_t fullWordMask_ = 0;
    // For plain runs and the scan, per pass: the entries the scan looks at (present, within the scan's limit and
    // active in the present mode), the word-start and full-word entries, the message entries that need a line
    // start, the entries shorter than two characters and those of exactly two, and the entries by their second
    // and their third character.
    std::uint32_t scanMask_ = 0;
    std::uint32_t wordStartMask_ = 0;
    std::uint32_t lineStartMask_ = 0;
    std::uint32_t shortMask_ = 0;
    std::uint32_t pairMask_ = 0;
    CharIndex secondChars_;
    CharIndex thirdChars_;
    // startable_[at word start][at line start]: the entries the scan looks at, and tries on their first
    // character.
    std::array<std::array<std::uint32_t, 2>, 2> startable_{};
    // Where a plain run could end (see firstPossibleRunEnd): a place is one when the tables of its character and
    // the two after it have a bit in common. Rebuilt when the characters or the masks change.
    struct RunEndTables {
        std::array<std::uint32_t, 256> first{};
        std::array<std::uint32_t, 256> second{};
        std::array<std::uint32_t, 256> third{};
    };
    RunEndTables runEnds_;
    std::string plainRun_;
    std::string spareChunk_;  // storage for the next Render's buffer
    std::string separator_;
    std::string stamp_;
};

}  // namespace q7400
