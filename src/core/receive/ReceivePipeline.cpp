#include "core/receive/ReceivePipeline.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/settings/Options.h"
#include "core/settings/Registry.h"

namespace q7400 {

namespace {

constexpr char kSoh = '\x01';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::string_view trimSpaces(std::string_view t) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = t.find_last_not_of(' ');
    return t.substr(first, last - first + 1);
}

constexpr std::uint32_t bit(int index) {
    return std::uint32_t{1} << index;
}

}  // namespace

void RemoveChar(std::string& text, char c) {
    // The stretches between occurrences are found with memchr and moved down whole: most texts hold none, and
    // a line-end character comes once a line.
    std::size_t out = text.find(c);
    if (out == std::string::npos) {
        return;
    }
    std::size_t from = out + 1;
    while (from < text.size()) {
        std::size_t next = text.find(c, from);
        if (next == std::string::npos) {
            next = text.size();
        }
        char* const data = text.data();
        std::copy(data + from, data + next, data + out);  // a memmove: out lies before from
        out += next - from;
        from = next + 1;
    }
    text.resize(out);
}

std::size_t FindControl(std::string_view text, std::size_t from) {
    // Eight characters at a time: in a word w, (w - 0x2020...) & ~w & 0x8080... has a bit set exactly when one of
    // its bytes is below 0x20 (a byte from 0x80 up has its top bit set in w, so not in ~w); the word is then
    // searched one byte at a time. Received text is mostly printable, with a line end every line.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + at, sizeof w);
        if (((w - kOnes * 0x20) & ~w & kOnes * 0x80) != 0) {
            break;
        }
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x20) {
        ++at;
    }
    return at;
}

ReceivePipeline::ReceivePipeline(ReceiveRecords records, ReceiveUi ui, const Clock& clock, LinkEvents& link,
                                 LogFileManager& log)
    : rec_(records), ui_(ui), clock_(clock), link_(link), log_(log) {
    buildRunEnds();  // the CR ends a run with no entry in the table too
}

// ---------------------------------------------------------------------------------------------------------
// Stream processor

void ReceivePipeline::appendConverted(unsigned char c, std::string& out) {
    // Display form of the byte: control characters as "<code>", BEL as a beep when MesgBeeps is on.
    char single = '\0';
    bool isSingle = false;
    char code[8];
    std::size_t codeLen = 0;
    if (c == 7) {
        if (rec_.options.MesgBeeps) {
            ui_.shell.beep();
        } else {
            code[0] = '<';
            code[1] = '7';
            code[2] = '>';
            codeLen = 3;
        }
    } else if (c < 32 && c != 10 && c != 13) {
        code[0] = '<';
        char* const end = std::to_chars(code + 1, code + sizeof code - 1, static_cast<unsigned>(c)).ptr;
        *end = '>';
        codeLen = static_cast<std::size_t>(end + 1 - code);
    } else {
        single = static_cast<char>(c);
        isSingle = true;
    }
    const bool isCr = isSingle && single == kCr;
    const bool isLf = isSingle && single == kLf;
    auto emitT = [&] {
        if (isSingle) {
            out.push_back(single);
        } else {
            out.append(code, codeLen);
        }
    };
    // Line-end machine: CR LF becomes one CR; see CrLfState.
    int& s = rec_.main.CrLfState;
    switch (s) {
        case 0:
            if (isCr) {
                s = 1;
            } else {
                emitT();
            }
            break;
        case 1:
            if (isCr) {
                s = 2;
            } else if (isLf) {
                s = 0;
                out.push_back(kCr);
            } else {
                s = 0;
                emitT();
            }
            break;
        case 2:
            if (isCr) {
                s = 0;
                out.push_back(kCr);
            } else if (isLf) {
                s = 3;
            } else {
                s = 0;
                emitT();
            }
            break;
        default:  // 3
            s = 0;
            out.push_back(kCr);
            if (isLf) {
                out.push_back(kCr);
            } else {
                emitT();
            }
            break;
    }
}

std::string ReceivePipeline::ConvertChar(unsigned char c) {
    std::string out;
    appendConverted(c, out);
    return out;
}

void ReceivePipeline::convertInto(std::string_view raw, std::string& display) {
    // Outside a line end a run of characters from space up passes unchanged and is copied whole; a control
    // character, and every character while a line end is open, goes through ConvertChar's rules one by one.
    std::size_t at = 0;
    while (at < raw.size()) {
        if (rec_.main.CrLfState == 0) {
            const std::size_t stop = FindControl(raw, at);
            display.append(raw.substr(at, stop - at));
            at = stop;
            if (at == raw.size()) {
                break;
            }
        }
        appendConverted(static_cast<unsigned char>(raw[at]), display);
        ++at;
    }
}

void ReceivePipeline::Process(std::string_view bytes) {
    LogFileManager::Batch batch(log_);
    RxState& rx = rec_.rx;
    MainState& main = rec_.main;

    // Text collected for a frame whose collection was ended from outside (InFrame cleared) is released
    // before anything newer.
    if (!main.InFrame && !rx.FrameBuffer.empty()) {
        releaseCollected();
    }

    raw_.assign(bytes);
    RemoveChar(raw_, '\0');
    if (main.InFrame) {
        // Bytes that go to a frame collection are converted when they are released as text, so that each byte
        // passes the line-end machine (and beeps) once, in the order received.
        if (rx.FrameBuffer.empty()) {
            frameSearchedTo_ = 0;
            if (!raw_.empty()) {
                frameStartMs_ = clock_.monotonicMs();
            }
        }
        rx.FrameBuffer += raw_;
        settleCollection();
        return;
    }
    // The text before an SOH is received text like any other; the frame from the SOH on is collected.
    const std::size_t p = raw_.find(kSoh);
    std::string_view text = raw_;
    if (p != std::string::npos) {
        startCollection(text.substr(p));
        text = text.substr(0, p);
    }
    display_.clear();
    convertInto(text, display_);
    raw_.resize(text.size());
    handleText(raw_, display_);
}

void ReceivePipeline::settleCollection() {
    RxState& rx = rec_.rx;
    MainState& main = rec_.main;
    while (main.InFrame && !rx.FrameBuffer.empty()) {
        // A frame is awaited for a while after its collection began; then what is held is settled with what
        // has arrived (a found answer is decoded, else the text is released), so a lost answer does not keep
        // text from the view for long, while an answer behind a backlog of text is still found.
        const bool overdue =
            clock_.monotonicMs() - frameStartMs_ >= kFrameTimeoutMs || rx.FrameBuffer.size() > kMaxFrameCollection;
        const FrameLocation loc = LocateStatusFrame(rx.FrameBuffer, overdue, frameSearchedTo_);
        // A "PRN=" that starts in the last three characters may still be completing.
        frameSearchedTo_ = loc.prnIndex != std::string_view::npos
                               ? loc.prnIndex
                               : rx.FrameBuffer.size() - std::min<std::size_t>(rx.FrameBuffer.size(), 3);
        if (loc.r < 0) {
            if (!overdue) {
                return;
            }
            // No frame in time: the collection is released as received text, and no answer is awaited any
            // more. A later SOH in it starts a new collection; the text before it is released.
            answersAwaited_ = 0;
            std::string collected = std::move(rx.FrameBuffer);
            rx.FrameBuffer.clear();
            const std::size_t next = collected.find(kSoh, 1);
            if (next != std::string::npos) {
                startCollection(std::string_view(collected).substr(next));
                collected.resize(next);
            } else {
                main.InFrame = false;
            }
            releaseText(collected);
            return;
        }
        link_.EnableMemoryButtons(true);
        main.StatusText = kStatusConnected;
        ui_.panels.setText(Bar::Main, "Status", main.StatusText);
        DecodeStatusFrame(rx.FrameBuffer, loc.r);
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(rx.FrameBuffer.size());
        const std::ptrdiff_t headLen = loc.r - loc.prefixLength;
        const std::ptrdiff_t tailLen = size - loc.r - loc.trailerLength - kFrameBodyLength;
        std::string head = headLen > 0 ? rx.FrameBuffer.substr(0, static_cast<std::size_t>(headLen)) : std::string();
        std::string tail =
            tailLen > 0 ? rx.FrameBuffer.substr(static_cast<std::size_t>(size - tailLen)) : std::string();
        rx.FrameBuffer.clear();
        answersAwaited_ = answersAwaited_ > 0 ? answersAwaited_ - 1 : 0;
        if (answersAwaited_ > 0) {
            // Another request was sent before this answer came: the text after this frame is collected for the
            // next answer, which is looked for at once (it may have come whole).
            releaseText(head);
            rx.FrameBuffer = std::move(tail);
            frameStartMs_ = clock_.monotonicMs();
            frameSearchedTo_ = 0;
            continue;
        }
        main.InFrame = false;
        // The text around the frame reads as it would had the frame not been there: head and tail are one
        // text, converted as any other. An SOH in it starts the next collection.
        head += tail;
        const std::size_t p = head.find(kSoh);
        if (p != std::string::npos) {
            startCollection(std::string_view(head).substr(p));
            head.resize(p);
        }
        releaseText(head);
        return;
    }
}

void ReceivePipeline::ExpectAnswer() {
    ++answersAwaited_;
    rec_.main.InFrame = true;
}

void ReceivePipeline::startCollection(std::string_view fromSoh) {
    MainState& main = rec_.main;
    main.AutoStatus = true;
    UpdateCaption();
    rec_.rx.FrameBuffer.assign(fromSoh);
    frameStartMs_ = clock_.monotonicMs();
    frameSearchedTo_ = 0;
    main.InFrame = true;
}

void ReceivePipeline::handleText(std::string& raw, std::string& display) {
    RxState& rx = rec_.rx;
    MainState& main = rec_.main;
    if (!raw.empty() && main.SynopAvailable && rec_.options.AutoSynop && main.CurrentMode == 1) {
        ui_.synop.feedText(raw);
        raw.clear();
    }
    if (display.empty()) {
        return;
    }
    // Text after a silence long enough for "NO SIGNAL": a line says how long it lasted, before the text.
    const std::string recovered = link_.TextArrives();
    if (!recovered.empty()) {
        writeSignalMessage(recovered);
    }
    // Rendered as it arrives, paused or not: the log has it at once; while the display is paused the view holds
    // what it is given until the pause ends.
    rx.ScreenBuffer += display;
    RenderText(rx.ScreenBuffer, false);

    // "Text" panel: the tail of the raw stream, as wide as the panel.
    const int width = ui_.panels.textPanelWidth();
    std::string panel;
    if (width > 0) {
        // Only the last `width` characters of the panel's text followed by the raw text are kept: a chunk at
        // least as wide as the panel replaces the panel's text with its own tail.
        const auto w = static_cast<std::size_t>(width);
        if (raw.size() < w) {
            panel = ui_.panels.text(Bar::Main, "Text");
        }
        panel.append(std::string_view(raw).substr(raw.size() - std::min(raw.size(), w)));
        if (panel.size() > w) {
            panel.erase(0, panel.size() - w);
        }
    }
    ui_.panels.setText(Bar::Main, "Text", panel);

    ui_.printer.printReceived(display);
}

void ReceivePipeline::writeSignalMessage(std::string_view message) {
    LogFileManager::Batch batch(log_);
    StartNewLine();
    // In the banners' colour: a line of the terminal's own, whatever colour the text before it had.
    ui_.view.append(message, kMagenta, false);
    std::string logged = "**** ";
    logged += message;
    log_.LogWrite(logged);
    StartNewLine();
}

void ReceivePipeline::releaseCollected() {
    std::string raw = std::move(rec_.rx.FrameBuffer);
    rec_.rx.FrameBuffer.clear();
    releaseText(raw);
}

void ReceivePipeline::releaseText(std::string_view text) {
    // A long collection (up to kMaxFrameCollection) goes through the text path in pieces of the size of an
    // ordinary chunk, as if it had come so: the result is the same, and no copy of the whole collection is made
    // for its display form, the screen buffer and the log. What each piece logs is written before the next.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        if (at > 0) {
            log_.Flush();
        }
        raw_.assign(text.substr(at, kPiece));
        display_.clear();
        convertInto(raw_, display_);
        handleText(raw_, display_);
    }
}

void ReceivePipeline::FrameTick() {
    if (rec_.main.InFrame && !rec_.rx.FrameBuffer.empty() && clock_.monotonicMs() - frameStartMs_ >= kFrameTimeoutMs) {
        Process({});
    }
}

void ReceivePipeline::AbandonFrame() {
    LogFileManager::Batch batch(log_);
    rec_.main.InFrame = false;
    answersAwaited_ = 0;
    if (!rec_.rx.FrameBuffer.empty()) {
        releaseCollected();
    }
}

FrameLocation ReceivePipeline::LocateStatusFrame(std::string_view frameBuffer, bool settle, std::size_t searchFrom) {
    const int promVers = rec_.options.PromVers;
    const FrameLocation loc = FindStatusFrame(frameBuffer, promVers, settle, searchFrom);
    if (loc.anchored) {
        rec_.main.VersionMismatch = FormContradictsVersion(loc.form, promVers);
    }
    if (loc.r >= 0 && rec_.main.VersionMismatch && !*versionWarningOpen_) {
        // The warning does not wait for its OK: reception goes on under it. While it stands, later frames of
        // the same kind add no second box.
        const std::string text = std::string("This seems to be a version ") + (promVers != 0 ? "5" : "7") + " decoder";
        *versionWarningOpen_ = true;
        ui_.shell.showNotice(text, "PROM Version", MsgIcon::Exclamation,
                             [open = versionWarningOpen_] { *open = false; });
    }
    return loc;
}

// ---------------------------------------------------------------------------------------------------------
// Status frame decoder and caption

void ReceivePipeline::SetPanelFromFrame(std::string_view key, Bar bar, std::string_view frame, std::ptrdiff_t start,
                                        std::ptrdiff_t length) {
    std::string_view field;
    if (start >= 1 && length > 0 && static_cast<std::size_t>(start) <= frame.size()) {
        field = frame.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
    }
    ui_.panels.setText(bar, key, trimSpaces(field));
}

void ReceivePipeline::DecodeStatusFrame(std::string_view frame, std::ptrdiff_t r) {
    for (const FrameField& f : kFrameFields) {
        SetPanelFromFrame(f.key, f.bar, frame, r + f.bodyPosition, f.length);
    }
    ParameterTables& t = rec_.tables;
    const std::string mode = ui_.panels.text(Bar::Device1, "MOD");
    for (t.DeviceMode = 0; t.DeviceMode <= t.ModeMax; ++t.DeviceMode) {
        if (t.ModeNames[static_cast<std::size_t>(t.DeviceMode)].find(mode) != std::string::npos) {
            rec_.main.CurrentMode = t.DeviceMode;
            break;
        }
    }
    ui_.shell.setBusyPointer(false);
    for (Bar b : {Bar::Device0, Bar::Device1}) {
        ui_.panels.setBarEnabled(b, true);
        ui_.panels.setBarVisible(b, true);
    }
    if (!rec_.rx.FrameSeen) {
        rec_.rx.FrameSeen = true;
        link_.WriteBanner(true);
    }
}

void ReceivePipeline::UpdateCaption() {
    MainState& main = rec_.main;
    main.ApplicationTitle = "Q7400";
    rec_.options.PromVers = ReadRegValue(kAppKey, "", "PromVers", std::int32_t{0});
    const char* v = "";
    switch (rec_.options.PromVers) {
        case 0:
            v = "5";
            break;
        case 1:
            v = "7";
            break;
        case 2:
            v = "7.5";
            break;
        default:
            break;
    }
    std::string title = std::string("Q7400 V") + v;
    if (main.AutoStatus) {
        title += "-AS";
    }
    title += " Terminal " + std::to_string(Q7400_VERSION_MAJOR) + "." + std::to_string(Q7400_VERSION_MINOR) + "." +
             std::to_string(Q7400_VERSION_REVISION);
    main.ApplicationTitle = title;
    log_.ShowCaption();
}

// ---------------------------------------------------------------------------------------------------------
// Text renderer

void ReceivePipeline::RenderText(std::string& buffer, bool reset) {
    RxState& rx = rec_.rx;
    if (reset) {
        rx.LastChars = {kCr, kCr};
        rx.AtLineStart = rx.LineBreakOwed = rx.OwedBreakDeferred = rx.AtWordStart = rx.WordMatched = rx.AtWordEnd =
            rx.NewLineDue = true;
        rx.InMessage = rx.MatchInProgress = false;
        rx.PendingText.clear();
        return;
    }
    LogFileManager::Batch batch(log_);
    RemoveChar(buffer, kLf);
    if (buffer.empty()) {
        return;
    }
    refreshScanMasks();
    // Every character goes through the renderer in this call: a character held back by the scan or one that
    // completes a match does not hold up the ones behind it.
    std::string chunk = std::move(buffer);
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
std::size_t ReceivePipeline::plainRunLength(std::string_view text) const {
    const RxState& rx = rec_.rx;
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
inline std::size_t ReceivePipeline::firstPossibleRunEnd(std::string_view text) const {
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
inline std::size_t ReceivePipeline::surelyPlainPrefix(std::string_view text, std::size_t end) const {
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
inline std::size_t ReceivePipeline::plainRunStepwise(std::string_view text, bool atWordStart, bool atLineStart) const {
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
void ReceivePipeline::takePlainRun(std::string_view run) {
    RxState& rx = rec_.rx;
    rx.LastChars[0] = run.size() > 1 ? run[run.size() - 2] : rx.LastChars[1];
    rx.LastChars[1] = run.back();
    rx.MatchInProgress = rx.AtWordEnd = rx.OwedBreakDeferred = false;
    rx.AtLineStart = rx.AtWordStart = false;
    plainRun_.append(run.back() == kCr ? run.substr(0, run.size() - 1) : run);  // a line end is not written
}

void ReceivePipeline::flushPlain() {
    if (!plainRun_.empty()) {
        writePlain(plainRun_);
        plainRun_.clear();  // the allocation is kept for the next run
    }
}

void ReceivePipeline::renderChar(char cur) {
    RxState& rx = rec_.rx;
    rx.LastChars[0] = rx.LastChars[1];
    rx.LastChars[1] = cur;
    const char prev = rx.LastChars[0];
    rx.MatchInProgress = false;
    rx.AtWordEnd = (cur == kCr || cur == ' ') && rx.WordMatched;
    if (prev == kCr || prev == ' ') {
        rx.AtWordStart = true;
    }
    rx.OwedBreakDeferred = cur == kCr && rx.LineBreakOwed;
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
    if (rx.LineBreakOwed && !rx.OwedBreakDeferred) {
        StartNewLine();
        rx.NewLineDue = false;
    }
    if (rx.NewLineDue) {
        StartNewLine();
        rx.NewLineDue = false;
    }
    plainRun_ += rx.PendingText;  // WritePlainText, written with the run at the next other output
    rx.LineBreakOwed = false;
    rx.WordMatched = false;
    rx.PendingText.clear();
}

void ReceivePipeline::StartNewLine() {
    LogFileManager::Batch batch(log_);
    flushPlain();
    if (ui_.view.length() > kMaxViewLength) {
        rec_.main.TrimmingView = true;
        ui_.view.clear();
        rec_.main.TrimmingView = false;
    }
    log_.LogWrite("\r\n");
    ui_.view.appendKeepAttributes("\n");
    WriteTimeStamp();
}

void ReceivePipeline::WriteTimeStamp() {
    const auto& ts = rec_.options.TimeStamp;
    if (!ts[0] && !ts[1]) {
        return;
    }
    LogFileManager::Batch batch(log_);
    flushPlain();
    // Built in a reused buffer: a burst of lines writes one at every line start.
    stamp_.assign(clock_.timeText());
    stamp_ += ' ';
    if (ts[0]) {
        ui_.view.append(stamp_, kRed, false);
    }
    if (ts[1]) {
        log_.LogWrite(stamp_);
    }
}

void ReceivePipeline::WritePlainText(std::string& text) {
    if (text.empty()) {
        return;
    }
    LogFileManager::Batch batch(log_);
    flushPlain();
    writePlain(text);
}

void ReceivePipeline::writePlain(std::string& text) {
    ui_.view.append(text, kYellow, false);
    if (rec_.options.ConvertEOL) {
        std::replace(text.begin(), text.end(), ';', '=');
    }
    log_.LogWrite(text);
}

void ReceivePipeline::WriteHighlighted(std::string_view text, Colour colour) {
    LogFileManager::Batch batch(log_);
    flushPlain();
    ui_.view.append(text, colour, true);
    log_.LogWrite(text);
}

// The time-stamped separator line with the message count, to the view and the log as the separator options
// say; the log's copy ends with logEnd. Built in one reused buffer: "\r\n", the line, logEnd; the view takes
// it from the "\n" without logEnd.
void ReceivePipeline::writeSeparator(const char* words, const char* logEnd) {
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
    const char* end = std::to_chars(digits, digits + sizeof digits, rec_.main.MessageCount).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    line.append(length < 4 ? 4 - length : 0, '0');
    line.append(digits, length);
    const std::size_t lineEnd = line.size();
    line += logEnd;
    if (rec_.options.MesgBlocs[0] != 0) {
        ui_.view.append(std::string_view(line).substr(1, lineEnd - 1), kGreen, false);
    }
    if (rec_.options.MesgBlocs[1] != 0) {
        log_.LogWrite(line);
    }
}

void ReceivePipeline::WriteNewMsgBanner() {
    LogFileManager::Batch batch(log_);
    flushPlain();
    ++rec_.main.MessageCount;
    writeSeparator("NEW MSG", "\r\n");
}

void ReceivePipeline::WriteEndMsgBanner(bool countIt) {
    LogFileManager::Batch batch(log_);
    flushPlain();
    if (countIt) {
        ++rec_.main.MessageCount;
    }
    writeSeparator("END MSG", "\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------------------
// Markers and keywords

void ReceivePipeline::BuildMarkerTable() {
    const ParameterTables& t = rec_.tables;
    const int promVers = rec_.options.PromVers;
    ui_.modes.clear();
    int item = 0;
    for (int j = 0; j <= t.ModeMax; ++j) {
        if (IsHiddenMode(j, promVers)) {
            continue;
        }
        ui_.modes.addItem(item, t.ModeNames[static_cast<std::size_t>(j)], j);
        ++item;
    }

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
    auto& k = rec_.keywords.Keywords;
    k[0] = fixed("ZCZC", true, true, -1, kMagenta, std::nullopt);
    k[1] = fixed("NNNN", true, false, -1, kMagenta, std::nullopt);
    k[2] = fixed("VVV", false, false, 0, std::nullopt, kMagenta);
    k[3] = fixed("==", false, false, 0, std::nullopt, kMagenta);
    k[4] = fixed("= =", false, false, 0, std::nullopt, kBlue);
    k[5] = fixed("ZZZZ", false, false, -1, kBlue, std::nullopt);
    k[6] = fixed("CQ", false, false, -1, kRed, std::nullopt);
    k[7] = fixed("VVV", false, false, -1, kRed, std::nullopt);

    int n = 0;
    for (int d = 0; d < kUserKeywords; ++d) {
        std::string v = ReadRegValue(kAppKey, "", KeywordValueName(d), std::string());
        if (v.empty()) {
            continue;
        }
        const std::int32_t m = ReadRegValue(kAppKey, "", KeymodeValueName(d), std::int32_t{0});
        k[static_cast<std::size_t>(kFirstUserEntry + n)] = MakeUserKeyword(std::move(v), m);
        ++n;
    }
    // The user entries the store no longer fills are emptied: a keyword typed in the options dialog and then
    // cancelled is not highlighted any more.
    for (int i = kFirstUserEntry + n; i < kKeywordEntries; ++i) {
        k[static_cast<std::size_t>(i)].reset();
    }
}

void ReceivePipeline::refreshScanMasks() {
    const auto& k = rec_.keywords.Keywords;
    // The last entry the scan looks at: the message markers only, or with LookWords every entry. Set for the
    // pass, since LookWords changes only between passes.
    const int scanLimit = rec_.rx.ScanLimit = rec_.options.LookWords ? kKeywordEntries - 1 : 1;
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
            const bool inMode = slot->EntryModeFilter == -1 || slot->EntryModeFilter == rec_.main.CurrentMode;
            if (i <= scanLimit && inMode) {
                scanMask_ |= bit(i);
            }
            if (slot->EntryIsMessage) {
                if (slot->EntryOpens && rec_.options.MesgBlocs[0] != 2) {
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
void ReceivePipeline::buildRunEnds() {
    constexpr std::uint32_t kAlways = std::uint32_t{1} << 31;
    static_assert(kKeywordEntries < 31, "the top bit is free");
    for (std::size_t b = 0; b < 256; ++b) {
        const std::uint32_t first = firstChars_.entries[b] & scanMask_;
        runEnds_.first[b] = first | ((first & shortMask_) != 0 || b == static_cast<unsigned char>(kCr) ? kAlways : 0);
        runEnds_.second[b] = secondChars_.entries[b] | kAlways;
        runEnds_.third[b] = thirdChars_.entries[b] | pairMask_ | kAlways;
    }
}

bool ReceivePipeline::CharIndex::set(int entry, int byte) {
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

inline bool ReceivePipeline::scan(char cur) {
    RxState& rx = rec_.rx;
    auto& k = rec_.keywords.Keywords;
    // An entry waiting at its first character whose first character is not cur changes nothing; unless a word
    // has just ended (a full-word entry completes then whatever its position), only the entries that start with
    // cur or are part-way through a match need the full step.
    std::uint32_t candidates = firstChars_.entries[static_cast<unsigned char>(cur)] | inProgressMask_;
    if (rx.AtWordEnd) {
        candidates |= fullWordMask_;
    }
    // Passed over, whatever their position: the entries beyond ScanLimit and those of another mode, the message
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

void ReceivePipeline::keywordCompletion(MarkerEntry& e) {
    RxState& rx = rec_.rx;
    if (rx.NewLineDue) {
        StartNewLine();
    }
    // The Morse markers carry their colour in their own slot; they are written bold in it like any keyword.
    const Colour colour = e.EntryColour ? *e.EntryColour : e.MorseColour.value_or(kYellow);
    WriteHighlighted(rx.PendingText, colour);
    // With AutoCwLin a Morse marker ends its line: the next text starts a new one.
    rx.LineBreakOwed = !e.EntryColour && e.MorseColour && rec_.options.AutoCwLin;
    commonEnd(e);
}

void ReceivePipeline::messageCompletion(MarkerEntry& e) {
    RxState& rx = rec_.rx;
    rx.WordMatched = false;
    const Colour colour = e.EntryColour.value_or(kMagenta);
    if (e.EntryOpens) {
        WriteNewMsgBanner();
        StartNewLine();
        WriteHighlighted(e.EntryText, colour);
        rx.InMessage = true;
        rx.LineBreakOwed = false;
    } else {
        StartNewLine();
        WriteHighlighted(e.EntryText, colour);
        WriteEndMsgBanner(!rx.InMessage);
        rx.LineBreakOwed = true;
        rx.InMessage = false;
    }
    commonEnd(e);
}

void ReceivePipeline::commonEnd(MarkerEntry& e) {
    RxState& rx = rec_.rx;
    rx.ScanPattern = e.EntryText;  // the completed entry's pattern
    e.EntryPos = 1;
    inProgressMask_ &= ~bit(rx.ScanIndex);
    rx.NewLineDue = false;
    rx.PendingText.clear();
}

}  // namespace q7400
