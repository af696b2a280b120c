#include "core/receive/Renderer.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/receive/DisplayText.h"

namespace q7400 {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

constexpr std::uint32_t bit(int index) {
    return std::uint32_t{1} << index;
}

}  // namespace

Renderer::Renderer(const OptionRecord& options, const Clock& clock, TerminalView& view, LogFileManager& log)
    : options_(options), clock_(clock), view_(view), log_(log) {
    buildRunEnds();  // the CR ends a run with no entry in the table too
}

void Renderer::Reset() {
    State& rx = rx_;
    rx.LastChars = {kCr, kCr};
    rx.AtLineStart = rx.LineBreakOwed = rx.OwedBreakDeferred = rx.AtWordStart = rx.NewLineDue = true;
    // No word has matched yet: a full-word keyword's beginning as the first word is no keyword.
    rx.InMessage = rx.MatchInProgress = rx.WordMatched = rx.AtWordEnd = false;
    rx.PendingText.clear();
}

void Renderer::Render(std::string& buffer) {
    LogFileManager::Batch batch(log_);
    RemoveChar(buffer, kLf);
    if (buffer.empty()) {
        return;
    }
    refreshScanMasks();
    // Every character goes through the renderer in this call: a character held back by the scan or one that
    // completes a match does not hold up the ones behind it.
    // The buffer's storage is taken and the storage of the chunk before given back in its place, so that text
    // arriving chunk after chunk reuses two buffers instead of allocating one each time.
    std::string chunk = std::move(buffer);
    buffer = std::move(spareChunk_);
    buffer.clear();
    std::string_view rest(chunk);
    while (!rest.empty()) {
        // Ordinary text on which no entry can start a match is taken as a whole; any other character takes
        // the full step.
        const std::size_t run = plainRunLength(rest);
        if (run > 0) {
            takePlainRun(rest.substr(0, run));
            rest.remove_prefix(run);
        } else {
            renderChar(rest.front());
            rest.remove_prefix(1);
        }
    }
    flushPlain();
    spareChunk_ = std::move(chunk);
}

// The length of the plain text at the front of text: the characters that the full step (renderChar) would
// only hand on as ordinary text, changing no entry and no flag beyond those takePlainRun sets. That holds while
// the renderer is idle (nothing held, no line start or line break due, no keyword just matched, no entry
// part-way through a match) and the characters bring no match that gets past an entry's third character or
// completes. A CR ends the run: the full step hands it on like any other character but writes no CR, and the
// character after it starts a line. An entry that matches its first character, or its first two, and then
// fails only holds the text for a character or two: the full step then resets it, does not try it again on the
// failing character, and hands the held text on. The scan tries an entry on its first character when the
// entry is active in the present mode, a word-start or full-word entry only at a word start and ZCZC only at a
// line start (unless it may be anywhere); while text is held, a word or line start stays in force.
std::size_t Renderer::plainRunLength(std::string_view text) const {
    const State& rx = rx_;
    const char prev = rx.LastChars[1];
    if (!rx.PendingText.empty() || rx.NewLineDue || rx.LineBreakOwed || rx.WordMatched || prev == kCr ||
        (inProgressMask_ & scanMask_) != 0) {
        return 0;
    }
    // The text before the first place where a run could end is taken up to its last character that surely goes
    // out (a space, mostly) without following the entries character by character; the step by step search
    // starts behind it and ends a little past that place.
    const std::size_t end = firstPossibleRunEnd(text);
    const std::size_t skip = surelyPlainPrefix(text, end);
    const bool atWordStart = skip > 0 ? text[skip - 1] == ' ' : rx.AtWordStart || prev == ' ';
    const bool atLineStart = skip > 0 ? false : rx.AtLineStart;
    const std::size_t window = std::min(text.size(), end + 3) - skip;
    return skip + plainRunStepwise(text.substr(skip, window), atWordStart, atLineStart);
}

// Where a plain run could end at the earliest: at a CR, at the character of a one-character entry, or where the
// first three characters of an entry (both of a two-character one) begin. Whatever the word and line starts and
// whatever is held, no entry gets past its third character or completes before that place, so every character
// before it that goes out goes out as plain text. Each place is tested on its own, with no state carried from
// one character to the next; the last two characters, whose followers have not come yet, are not tested.
inline std::size_t Renderer::firstPossibleRunEnd(std::string_view text) const {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i + 2 < n; ++i) {
        if ((runEnds_.first[s[i]] & runEnds_.second[s[i + 1]] & runEnds_.third[s[i + 2]]) != 0) {
            return i;
        }
    }
    return n < 2 ? 0 : n - 2;
}

// The length of the text up to its last character before end that goes out whatever came before it: one that
// begins no entry and cannot continue one begun on the character before it. The renderer is idle behind it.
inline std::size_t Renderer::surelyPlainPrefix(std::string_view text, std::size_t end) const {
    for (std::size_t q = end; q > 0; --q) {
        const auto cur = static_cast<unsigned char>(text[q - 1]);
        const std::uint32_t before = q > 1 ? firstChars_.entries[static_cast<unsigned char>(text[q - 2])] : 0;
        if (((firstChars_.entries[cur] | (before & secondChars_.entries[cur])) & scanMask_) == 0) {
            return q;
        }
    }
    return 0;
}

// The plain run at the front of text, followed character by character from an idle renderer with the given word
// and line starts.
inline std::size_t Renderer::plainRunStepwise(std::string_view text, bool atWordStart, bool atLineStart) const {
    std::uint32_t started = 0;     // entries that matched their first character on the character before
    std::uint32_t matchedTwo = 0;  // entries that matched their second character on the character before
    std::size_t plain = 0;         // characters known to go out as plain text
    // One step per character, with no branch on how an ordinary character falls (one that starts an entry is
    // frequent and unpredictable): only the rare ends of a run branch. The four masks are held in locals so that
    // no table look-up lies in the chain from one character's state to the next.
    const std::uint32_t midWord = startable_[false][false];
    const std::uint32_t wordStart = startable_[true][false];
    const std::uint32_t lineStart = startable_[false][true];
    const std::uint32_t wordAndLineStart = startable_[true][true];
    for (std::size_t n = 0; n < text.size(); ++n) {
        const auto cur = static_cast<unsigned char>(text[n]);
        const std::uint32_t startable =
            atLineStart ? (atWordStart ? wordAndLineStart : lineStart) : (atWordStart ? wordStart : midWord);
        const std::uint32_t starts = firstChars_.entries[cur] & startable & ~(started | matchedTwo);
        const std::uint32_t seconds = secondChars_.entries[cur] & started;
        if ((thirdChars_.entries[cur] & matchedTwo) != 0 || (seconds & pairMask_) != 0 || (starts & shortMask_) != 0) {
            break;
        }
        // The character and any held before it go out as plain text when no entry is part-way through a match.
        const bool handedOn = (starts | seconds) == 0;
        plain = handedOn ? n + 1 : plain;
        if (cur == kCr) {
            break;  // the character after a line end starts a line, which takes the full step
        }
        atWordStart = cur == ' ' || (atWordStart && !handedOn);
        atLineStart = atLineStart && !handedOn;
        started = starts;
        matchedTwo = seconds;
    }
    return plain;
}

// What the full step does with each character of a plain run (see plainRunLength), for the whole run at once.
void Renderer::takePlainRun(std::string_view run) {
    State& rx = rx_;
    rx.LastChars[0] = run.size() > 1 ? run[run.size() - 2] : rx.LastChars[1];
    rx.LastChars[1] = run.back();
    rx.MatchInProgress = rx.AtWordEnd = rx.OwedBreakDeferred = false;
    rx.AtLineStart = rx.AtWordStart = false;
    plainRun_.append(run.back() == kCr ? run.substr(0, run.size() - 1) : run);  // a line end is not written
}

void Renderer::flushPlain() {
    if (!plainRun_.empty()) {
        writePlain(plainRun_);
        plainRun_.clear();  // the allocation is kept for the next run
    }
}

void Renderer::renderChar(char cur) {
    State& rx = rx_;
    rx.LastChars[0] = rx.LastChars[1];
    rx.LastChars[1] = cur;
    const char prev = rx.LastChars[0];
    rx.MatchInProgress = false;
    rx.AtWordEnd = (cur == kCr || cur == ' ') && rx.WordMatched;
    if (prev == kCr || prev == ' ') {
        rx.AtWordStart = true;
    }
    // The line end owed after an end marker is left to a CR that follows it, unless characters held before that CR
    // are written first ("NNNNN" then CR: the last N goes on a line of its own, not after the separator).
    rx.OwedBreakDeferred = cur == kCr && rx.LineBreakOwed && rx.PendingText.empty();
    if (prev == kCr) {
        rx.AtLineStart = true;
    }
    if (cur != kCr) {
        rx.PendingText.push_back(cur);
    }
    if (prev == kCr) {
        rx.NewLineDue = true;
    }
    if (scan(cur)) {
        return;
    }
    if (rx.MatchInProgress) {
        return;
    }
    rx.AtLineStart = false;
    rx.AtWordStart = false;
    writeHeld(rx.PendingText);
    rx.WordMatched = false;
    rx.PendingText.clear();
}

void Renderer::writeHeld(std::string_view held) {
    startReceivedText();
    plainRun_ += held;  // ordinary text, written with the run at the next other output
}

// Before received text is written, plain or highlighted: the line break owed after an end marker or a Morse marker,
// and the new line due after a line end.
void Renderer::startReceivedText() {
    State& rx = rx_;
    if (rx.LineBreakOwed && !rx.OwedBreakDeferred) {
        StartNewLine();
        rx.NewLineDue = false;
    }
    if (rx.NewLineDue) {
        StartNewLine();
        rx.NewLineDue = false;
    }
    rx.LineBreakOwed = false;
}

void Renderer::StartNewLine() {
    LogFileManager::Batch batch(log_);
    flushPlain();
    log_.LogWrite("\r\n");
    view_.appendKeepAttributes("\n");
    WriteTimeStamp();
}

void Renderer::WriteTimeStamp() {
    const auto& ts = options_.TimeStamp;
    if (!ts[0] && !ts[1]) {
        return;
    }
    LogFileManager::Batch batch(log_);
    flushPlain();
    // Built in a reused buffer: a burst of lines writes one at every line start.
    stamp_.assign(clock_.timeText());
    stamp_ += ' ';
    if (ts[0]) {
        view_.append(stamp_, kRed, false);
    }
    if (ts[1]) {
        log_.LogWrite(stamp_);
    }
}

void Renderer::writePlain(std::string& text) {
    view_.append(text, kYellow, false);
    if (options_.ConvertEOL) {
        std::replace(text.begin(), text.end(), ';', '=');
    }
    log_.LogWrite(text);
}

void Renderer::WriteHighlighted(std::string_view text, Colour colour) {
    LogFileManager::Batch batch(log_);
    flushPlain();
    view_.append(text, colour, true);
    log_.LogWrite(text);
}

// The time-stamped separator line with the message count, to the view and the log as the separator options
// say; the log's copy ends with logEnd. Built in one reused buffer: "\r\n", the line, logEnd; the view takes
// it from the "\n" without logEnd.
void Renderer::writeSeparator(const char* words, const char* logEnd) {
    std::string& line = separator_;
    line.assign("\r\n");
    line += clock_.timeText();
    line += ' ';
    line += clock_.dateText();
    line += " --------------------- ";
    line += words;
    line += ' ';
    // The count (never negative) with at least four digits, zeros in front.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, messageCount_).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    line.append(length < 4 ? 4 - length : 0, '0');
    line.append(digits, length);
    const std::size_t lineEnd = line.size();
    line += logEnd;
    if (options_.MesgBlocs[0] != 0) {
        view_.append(std::string_view(line).substr(1, lineEnd - 1), kGreen, false);
    }
    if (options_.MesgBlocs[1] != 0) {
        log_.LogWrite(line);
    }
}

void Renderer::WriteNewMsgBanner() {
    LogFileManager::Batch batch(log_);
    flushPlain();
    ++messageCount_;
    writeSeparator("NEW MSG", "\r\n");
}

void Renderer::WriteEndMsgBanner(bool countIt) {
    LogFileManager::Batch batch(log_);
    flushPlain();
    if (countIt) {
        ++messageCount_;
    }
    writeSeparator("END MSG", "\r\n\r\n");
}

void Renderer::WriteBanner(bool start, std::string_view mode, std::string_view speed) {
    LogFileManager::Batch batch(log_);
    flushPlain();
    std::string text = clock_.timeText();
    text += ' ';
    text += clock_.dateText();
    text += " =====================";
    text += start ? " START" : " STOP ";
    text += " (";
    text += mode;
    text += ' ';
    text += speed;
    text += ')';
    log_.LogWrite("\r\n" + text + "\r\n");
    view_.append("\n" + text + "\n", kMagenta, false);
    if (!start) {
        Reset();
    }
    view_.setAttributes(kYellow, false);
}

void Renderer::WriteNote(std::string_view text, std::string_view logPrefix) {
    LogFileManager::Batch batch(log_);
    StartNewLine();
    // In the banners' colour: a line of the terminal's own, whatever colour the text before it had.
    view_.append(text, kMagenta, false);
    std::string logged(logPrefix);
    logged += text;
    log_.LogWrite(logged);
    StartNewLine();
}

// ---------------------------------------------------------------------------------------------------------
// Markers and keywords

void Renderer::BuildMarkers() {
    auto fixed = [](const char* text, bool message, bool opens, int filter, std::optional<Colour> colour,
                    std::optional<Colour> morse) {
        MarkerEntry e;
        e.EntryText = text;
        e.EntryIsMessage = message;
        e.EntryOpens = opens;
        e.EntryMode = kModePattern;
        e.EntryModeFilter = filter;
        e.EntryColour = colour;
        e.MorseColour = morse;
        return e;
    };
    auto& k = markers_.Keywords;
    k[0] = fixed("ZCZC", true, true, -1, kMagenta, std::nullopt);
    k[1] = fixed("NNNN", true, false, -1, kMagenta, std::nullopt);
    k[2] = fixed("VVV", false, false, 0, std::nullopt, kMagenta);
    k[3] = fixed("==", false, false, 0, std::nullopt, kMagenta);
    k[4] = fixed("= =", false, false, 0, std::nullopt, kBlue);
    k[5] = fixed("ZZZZ", false, false, -1, kBlue, std::nullopt);
    k[6] = fixed("CQ", false, false, -1, kRed, std::nullopt);
    k[7] = fixed("VVV", false, false, -1, kRed, std::nullopt);

    SetUserKeywords(options_.Keywords);
}

void Renderer::SetUserKeywords(const KeywordSlots& keywords) {
    // Packed from the first user entry in the order of the slots, gaps closed; the entries after the last are
    // emptied.
    auto& k = markers_.Keywords;
    int n = 0;
    for (const KeywordSlot& s : keywords) {
        if (!s.text.empty()) {
            k[static_cast<std::size_t>(kFirstUserEntry + n)] = MakeUserKeyword(s.text, s.mode);
            ++n;
        }
    }
    for (int i = kFirstUserEntry + n; i < kKeywordEntries; ++i) {
        k[static_cast<std::size_t>(i)].reset();
    }
}

void Renderer::refreshScanMasks() {
    const auto& k = markers_.Keywords;
    // The last entry the scan looks at: the message markers only, or with LookWords every entry. Set for the
    // pass, since LookWords changes only between passes.
    const int scanLimit = options_.LookWords ? kKeywordEntries - 1 : 1;
    const std::array<std::uint32_t, 3> runEndMasks{scanMask_, shortMask_, pairMask_};
    bool charsChanged = false;
    inProgressMask_ = fullWordMask_ = 0;
    scanMask_ = wordStartMask_ = lineStartMask_ = shortMask_ = pairMask_ = 0;
    for (int i = 0; i < kKeywordEntries; ++i) {
        const auto& slot = k[static_cast<std::size_t>(i)];
        int first = -1;
        int second = -1;
        int third = -1;
        if (slot) {
            const std::string& text = slot->EntryText;
            if (!text.empty()) {
                first = static_cast<unsigned char>(text[0]);
            }
            if (text.size() > 1) {
                second = static_cast<unsigned char>(text[1]);
            } else {
                shortMask_ |= bit(i);
            }
            if (text.size() > 2) {
                third = static_cast<unsigned char>(text[2]);
            } else if (text.size() == 2) {
                pairMask_ |= bit(i);
            }
            if (slot->EntryPos != 1) {
                inProgressMask_ |= bit(i);
            }
            if (slot->EntryMode == kModeFullWord) {
                fullWordMask_ |= bit(i);
            }
            const bool inMode = slot->EntryModeFilter == -1 || slot->EntryModeFilter == currentMode_;
            if (i <= scanLimit && inMode) {
                scanMask_ |= bit(i);
            }
            if (slot->EntryIsMessage) {
                if (slot->EntryOpens && options_.MesgBlocs[0] != 2) {
                    lineStartMask_ |= bit(i);
                }
            } else if (slot->EntryMode > 0) {
                wordStartMask_ |= bit(i);
            }
        }
        charsChanged |= firstChars_.set(i, first);
        charsChanged |= secondChars_.set(i, second);
        charsChanged |= thirdChars_.set(i, third);
    }
    if (charsChanged || runEndMasks != std::array<std::uint32_t, 3>{scanMask_, shortMask_, pairMask_}) {
        buildRunEnds();
    }

    // The entries the scan tries on their first character, by whether a word and a line start are in force.
    for (const bool atWordStart : {false, true}) {
        for (const bool atLineStart : {false, true}) {
            startable_[atWordStart][atLineStart] =
                scanMask_ & (atWordStart ? ~0u : ~wordStartMask_) & (atLineStart ? ~0u : ~lineStartMask_);
        }
    }
}

// The tables of firstPossibleRunEnd, from the entries' characters and the pass's masks. An entry the scan looks at
// has its bit in the first table at its first character, in the second at its second (or everywhere when it is
// shorter than two characters) and in the third at its third (or everywhere when shorter than three); one
// character entries and the CR set the top bit, which is set everywhere in the second and third tables.
void Renderer::buildRunEnds() {
    constexpr std::uint32_t kAlways = std::uint32_t{1} << 31;
    static_assert(kKeywordEntries < 31, "the top bit is free");
    for (std::size_t b = 0; b < 256; ++b) {
        const std::uint32_t first = firstChars_.entries[b] & scanMask_;
        runEnds_.first[b] = first | ((first & shortMask_) != 0 || b == static_cast<unsigned char>(kCr) ? kAlways : 0);
        runEnds_.second[b] = secondChars_.entries[b] | kAlways;
        runEnds_.third[b] = thirdChars_.entries[b] | pairMask_ | kAlways;
    }
}

bool Renderer::CharIndex::set(int entry, int byte) {
    int& old = byteOf[static_cast<std::size_t>(entry)];
    if (byte == old) {
        return false;
    }
    if (old >= 0) {
        entries[static_cast<std::size_t>(old)] &= ~bit(entry);
    }
    if (byte >= 0) {
        entries[static_cast<std::size_t>(byte)] |= bit(entry);
    }
    old = byte;
    return true;
}

inline bool Renderer::scan(char cur) {
    State& rx = rx_;
    auto& k = markers_.Keywords;
    // An entry waiting at its first character whose first character is not cur changes nothing; unless a word
    // has just ended (a full-word entry completes then whatever its position), only the entries that start with
    // cur or are part-way through a match need the full step.
    std::uint32_t candidates = firstChars_.entries[static_cast<unsigned char>(cur)] | inProgressMask_;
    if (rx.AtWordEnd) {
        candidates |= fullWordMask_;
    }
    // Passed over, whatever their position: the entries beyond the scan's limit and those of another mode, the message
    // entries that need a line start and the word-start and full-word entries away from one.
    candidates &= startable_[rx.AtWordStart][rx.AtLineStart];
    while (candidates != 0) {
        const int index = __builtin_ctz(candidates);
        candidates &= candidates - 1;
        MarkerEntry& e = *k[static_cast<std::size_t>(index)];
        if (rx.AtWordEnd && rx.WordMatched && e.EntryMode == kModeFullWord) {
            rx.ScanIndex = index;
            rx.WordMatched = false;
            keywordCompletion(e);
            return true;
        }
        const auto len = static_cast<int>(e.EntryText.size());
        if (e.EntryPos < 1 || e.EntryPos > len || e.EntryText[static_cast<std::size_t>(e.EntryPos - 1)] != cur) {
            e.EntryPos = 1;
            inProgressMask_ &= ~bit(index);
            continue;
        }
        if (e.EntryPos < len) {
            ++e.EntryPos;
            rx.MatchInProgress = true;
            inProgressMask_ |= bit(index);
            continue;
        }
        rx.ScanIndex = index;
        if (e.EntryIsMessage) {
            messageCompletion(e);
            return true;
        }
        rx.WordMatched = true;
        if (e.EntryMode != kModeFullWord) {
            keywordCompletion(e);
            return true;
        }
        ++e.EntryPos;
        rx.MatchInProgress = true;
        inProgressMask_ |= bit(index);
    }
    return false;
}

void Renderer::keywordCompletion(MarkerEntry& e) {
    State& rx = rx_;
    startReceivedText();
    // The Morse markers carry their colour in their own slot; they are written bold in it like any keyword.
    const Colour colour = e.EntryColour ? *e.EntryColour : e.MorseColour.value_or(kYellow);
    WriteHighlighted(rx.PendingText, colour);
    // The keyword is on the line now: what begins after it is at neither a line start (a ZCZC right after it is
    // text) nor a word start. An entry that began before the keyword, where it was, goes on.
    const std::uint32_t others = inProgressMask_ & ~bit(rx.ScanIndex);
    if ((others & lineStartMask_) == 0) {
        rx.AtLineStart = false;
    }
    if ((others & wordStartMask_) == 0) {
        rx.AtWordStart = false;
    }
    // With AutoCwLin a Morse marker ends its line: the next text starts a new one.
    rx.LineBreakOwed = !e.EntryColour && e.MorseColour && options_.AutoCwLin;
    commonEnd(e);
}

void Renderer::messageCompletion(MarkerEntry& e) {
    State& rx = rx_;
    // The marker's own characters are the last ones held. Any held before them began a keyword that did not
    // complete (the C of "CNNNN" could have begun CQ): they were received, so they are written as ordinary text
    // where they stood, before the marker. Fewer are held than the marker has when its first characters also
    // completed a keyword ("PAN" in "PANNNN"): the keyword wrote them, and the marker's line shows only the rest,
    // so that no received character is written twice.
    const std::string_view held = rx.PendingText;
    const std::size_t own = std::min(held.size(), e.EntryText.size());
    if (held.size() > own) {
        writeHeld(held.substr(0, held.size() - own));
    }
    const std::string_view marker = held.substr(held.size() - own);
    rx.WordMatched = false;
    const Colour colour = e.EntryColour.value_or(kMagenta);
    if (e.EntryOpens) {
        WriteNewMsgBanner();
        StartNewLine();
        WriteHighlighted(marker, colour);
        rx.InMessage = true;
        rx.LineBreakOwed = false;
    } else {
        StartNewLine();
        WriteHighlighted(marker, colour);
        WriteEndMsgBanner(!rx.InMessage);
        rx.LineBreakOwed = true;
        rx.InMessage = false;
    }
    commonEnd(e);
}

void Renderer::commonEnd(MarkerEntry& e) {
    State& rx = rx_;
    e.EntryPos = 1;
    inProgressMask_ &= ~bit(rx.ScanIndex);
    rx.NewLineDue = false;
    rx.PendingText.clear();
}

}  // namespace q7400
