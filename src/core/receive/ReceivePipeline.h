// The receive pipeline: turns received chunks into display text, cuts out and decodes status frames, renders
// the text with line assembly, time stamps, markers and keywords into the terminal view and the log, and
// feeds the "Text" panel, the SYNOP component and the printer. Runs on the UI thread, one chunk at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/ParameterTables.h"
#include "core/log/LogFileManager.h"
#include "core/model/Keywords.h"
#include "core/ports/LinkEvents.h"
#include "core/receive/RxState.h"
#include "core/receive/StatusFrame.h"
#include "core/ports/Ui.h"
#include "core/clock/Clock.h"
#include "core/model/Common.h"

namespace q7400 {

// The interfaces the pipeline draws on, owned by the window (or by a test).
struct ReceiveUi {
    TerminalView& view;
    StatusPanels& panels;
    WindowShell& shell;
    ModeList& modes;
    SynopFeed& synop;
    PrinterOut& printer;
};

// The run-time records the pipeline reads and writes, owned by the composition root.
struct ReceiveRecords {
    OptionRecord& options;
    MainState& main;
    RxState& rx;
    ParameterTables& tables;
    KeywordTable& keywords;
};

class ReceivePipeline {
public:
    // Collection of a status frame is given up when no frame was found this long after it began, or once this
    // many bytes were collected without a frame. An answer comes behind at most what the decoder had sent
    // before the request and the kernel still held (its terminal buffers take 64 KiB at most): four times that
    // is ample, and text behind a lost answer under a flood is not held longer than that.
    static constexpr std::int64_t kFrameTimeoutMs = 2000;
    static constexpr std::size_t kMaxFrameCollection = std::size_t{256} << 10;
    // The view is emptied at the start of a line once it holds more characters than this.
    static constexpr std::size_t kMaxViewLength = 32767;

    ReceivePipeline(ReceiveRecords records, ReceiveUi ui, const Clock& clock, LinkEvents& link, LogFileManager& log);

    // One received chunk, as read from the port. Zero bytes are skipped. Everything logged while it is handled
    // has reached the OS when it returns.
    void Process(std::string_view bytes);
    // A status request went out: its answer is collected as a status frame. Each request is awaited: when a
    // second one went out before the first answer came, the text after the first answer is collected for the
    // second, so that no answer is shown as text while a request may still be answered.
    void ExpectAnswer();
    // The port was closed (or collection is otherwise given up): the collected frame text is released as
    // ordinary received text and InFrame is cleared.
    void AbandonFrame();
    // Called about once a second: a frame collection older than kFrameTimeoutMs is settled even when no more
    // data comes.
    void FrameTick();

    // The display form of one received byte, through the line-end machine (CrLfState).
    std::string ConvertChar(unsigned char c);
    // The version-checked frame search over FrameBuffer; shows the "PROM Version" warning for a complete frame
    // whose form contradicts PromVers (one box at a time, not waited for). With settle the frame is taken with
    // what has arrived; searchFrom as for FindStatusFrame.
    FrameLocation LocateStatusFrame(std::string_view frameBuffer, bool settle = false, std::size_t searchFrom = 0);
    void DecodeStatusFrame(std::string_view frame, std::ptrdiff_t r);
    // Sets a panel to frame[start .. start+length-1] (1-based), spaces trimmed at both ends.
    void SetPanelFromFrame(std::string_view key, Bar bar, std::string_view frame, std::ptrdiff_t start,
                           std::ptrdiff_t length);

    // Rebuilds the application title from PromVers (re-read from the store) and AutoStatus, and sets the
    // caption to it.
    void UpdateCaption();
    const std::string& ApplicationTitle() const { return rec_.main.ApplicationTitle; }

    // Renders (and consumes) buffer, or with reset only resets the renderer's state.
    void RenderText(std::string& buffer, bool reset);
    void StartNewLine();
    void WriteTimeStamp();
    void WritePlainText(std::string& text);
    void WriteHighlighted(std::string_view text, Colour colour);
    void WriteNewMsgBanner();
    void WriteEndMsgBanner(bool countIt);

    // Refills the mode list and rebuilds the marker entries and the stored keywords.
    void BuildMarkerTable();

private:
    void renderChar(char cur);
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
    void appendConverted(unsigned char c, std::string& out);
    void convertInto(std::string_view raw, std::string& display);
    void handleText(std::string& raw, std::string& display);
    // Looks for the awaited frame in the collection and, once found or overdue, decodes it and releases the
    // text around it.
    void settleCollection();
    void writeSignalMessage(std::string_view message);
    void releaseCollected();
    // A status frame's collection begins at an SOH: the caption shows automatic status.
    void startCollection(std::string_view fromSoh);
    // Collected text released as received text: converted and shown, logged, printed and fed as any other.
    void releaseText(std::string_view text);
    void writeSeparator(const char* words, const char* logEnd);

    ReceiveRecords rec_;
    ReceiveUi ui_;
    const Clock& clock_;
    LinkEvents& link_;
    LogFileManager& log_;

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
    // For plain runs and the scan, per pass: the entries the scan looks at (present, within ScanLimit and active
    // in the present mode), the word-start and full-word entries, the message entries that need a line start,
    // the entries shorter than two characters and those of exactly two, and the entries by their second and
    // their third character.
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
    std::string raw_;
    std::string display_;
    std::int64_t frameStartMs_ = 0;  // when the present frame collection began
    int answersAwaited_ = 0;         // status requests sent and not yet answered
    // No "PRN=" starts before this index of the present collection: each chunk added to a long collection (a
    // status request that nothing answers while text streams in) is searched alone, not the whole collection.
    std::size_t frameSearchedTo_ = 0;
    std::shared_ptr<bool> versionWarningOpen_ = std::make_shared<bool>(false);
    std::string plainRun_;
    std::string separator_;
    std::string stamp_;
};

// Removes every occurrence of c from text.
void RemoveChar(std::string& text, char c);
// The index of the first control character (below a space) in text at or after from, or text.size().
std::size_t FindControl(std::string_view text, std::size_t from = 0);

}  // namespace q7400
