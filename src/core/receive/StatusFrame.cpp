/*
 * Finds a status frame in the collected receiver text and decodes it. FindStatusFrame anchors on a
 * "PRN=" and checks the '/', the ':' and the INP byte at fixed distances from it. It then reads
 * the bytes just before the body to choose the prefix form, and sets r only once the body and the
 * trailer have both arrived. AnswerTrailer settles the one ambiguous prefix by looking at the
 * bytes after the body. DecodeStatusFrame cuts the sixteen fields out of a frame at the r that
 * FindStatusFrame gave. All positions here are 1-based unless named an index.
 */
#include "core/receive/StatusFrame.h"

#include <algorithm>

#include "core/model/Text.h"

namespace q7400 {

namespace {

constexpr char kSoh = '\x01';

// Character at 1-based position pos, or '\0' outside the buffer.
char at(std::string_view buf, std::ptrdiff_t pos) {
    if (pos < 1 || pos > static_cast<std::ptrdiff_t>(buf.size())) {
        return '\0';
    }
    return buf[static_cast<std::size_t>(pos - 1)];
}

bool matchesAt(std::string_view buf, std::ptrdiff_t pos, std::string_view text) {
    if (pos < 1 || pos - 1 + static_cast<std::ptrdiff_t>(text.size()) > static_cast<std::ptrdiff_t>(buf.size())) {
        return false;
    }
    return buf.substr(static_cast<std::size_t>(pos - 1), text.size()) == text;
}

}  // namespace

FrameLocation FindStatusFrame(std::string_view buf, int promVers, bool settle, std::size_t searchFrom) {
    FrameLocation loc;
    const std::size_t prn = buf.find("PRN=", searchFrom);
    if (prn == std::string_view::npos) {
        return loc;
    }
    loc.prnIndex = prn;
    // p is the 1-based position of the 'P', which is body position 116, so r = p - 116; for
    // example, a "PRN=" at index 200 gives p 201 and r 85.
    const auto p = static_cast<std::ptrdiff_t>(prn) + 1;
    // The body would start at or before the buffer's start: nothing before it can be checked yet.
    if (p <= kPrnBodyPosition) {
        return loc;
    }
    const std::size_t slash = buf.find('/', prn);
    // The first '/' after the "PRN=" must be at body position 150 (p + 34). A '/' anywhere else,
    // including an earlier one, rejects this frame without anchoring it.
    if (slash == std::string_view::npos || static_cast<std::ptrdiff_t>(slash) + 1 != p + 34) {
        return loc;
    }
    const std::size_t colon = buf.find(':', slash + 1);
    // The first ':' after that '/' must be at body position 156 (p + 40).
    if (colon == std::string_view::npos || static_cast<std::ptrdiff_t>(colon) + 1 != p + 40) {
        return loc;
    }
    // p - 110 is body position 6, where the INP field starts.
    const char inp = at(buf, p - 110);
    if (inp != ' ' && inp != 'I') {
        return loc;
    }
    loc.anchored = true;
    // These are the lengths by version; every form except None replaces them in the switch below.
    loc.prefixLength = promVers == 0 ? 6 : 1;
    loc.trailerLength = promVers == 0 ? 10 : 2;
    loc.form = FrameForm::None;
    const std::ptrdiff_t r = p - kPrnBodyPosition;
    if (at(buf, r) == kSoh) {
        loc.form = FrameForm::AutomaticStatus;
    } else if (r >= 4 && matchesAt(buf, r - 3, "\r\n\r\n")) {
        // Two CR LF pairs: an answer. With a third pair before them the prefix fits both forms (a V7 answer
        // behind a line end of the text looks like a V5 prefix): the trailer decides, else the chosen version.
        loc.form = FrameForm::AnswerShort;
        // This checks the six characters at r-5..r, and the four-character test above checked
        // r-3..r.
        if (r > 5 && matchesAt(buf, r - 5, "\r\n\r\n\r\n")) {
            // The trailer starts right after body position 159, at 0-based index r + 159. The min
            // keeps the substring start inside the buffer when the body has not fully arrived.
            switch (AnswerTrailer(buf.substr(std::min(buf.size(), static_cast<std::size_t>(r + kFrameBodyLength))),
                                  settle)) {
                case TrailerVerdict::V5:
                    loc.form = FrameForm::AnswerLong;
                    break;
                case TrailerVerdict::V7:
                    break;
                case TrailerVerdict::Undecided:
                    loc.form = promVers == 0 ? FrameForm::AnswerLong : FrameForm::AnswerShort;
                    // r stays -1 while anchored is true, so the caller knows the form but must
                    // wait for more text.
                    return loc;  // not complete until the trailer tells
                case TrailerVerdict::Neither:
                    loc.form = promVers == 0 ? FrameForm::AnswerLong : FrameForm::AnswerShort;
                    break;
            }
        }
    }
    switch (loc.form) {
        case FrameForm::AutomaticStatus:
            loc.prefixLength = 1;
            loc.trailerLength = 2;
            break;
        case FrameForm::AnswerLong:
            loc.prefixLength = 6;
            loc.trailerLength = static_cast<int>(kV5Trailer.size());
            break;
        case FrameForm::AnswerShort:
            loc.prefixLength = 4;
            loc.trailerLength = static_cast<int>(kV7Trailer.size());
            break;
        case FrameForm::None:
            break;
    }
    // The frame is complete when everything from r on covers the body and the trailer. For
    // example, r 85 with a trailer of 5 needs at least 85 + 159 + 5 = 249 characters.
    if (static_cast<std::ptrdiff_t>(buf.size()) - r >= kFrameBodyLength + loc.trailerLength) {
        loc.r = r;
    }
    return loc;
}

TrailerVerdict AnswerTrailer(std::string_view after, bool settle) {
    const std::size_t n5 = std::min(after.size(), kV5Trailer.size());
    // Whatever has arrived is compared with the same length of the V5 trailer; with nothing yet,
    // both sides are empty and compare equal.
    if (after.substr(0, n5) == kV5Trailer.substr(0, n5)) {
        if (n5 == kV5Trailer.size()) {
            return TrailerVerdict::V5;
        }
        // So far both trailers fit (the V7 one is the V5 one's first blanks).
        if (settle && after.size() >= kV7Trailer.size()) {
            return TrailerVerdict::V7;
        }
        return TrailerVerdict::Undecided;
    }
    // This is reached only when the text left the V5 trailer somewhere in its length, for example
    // five blanks followed by a letter, which is a whole V7 trailer.
    if (after.size() >= kV7Trailer.size() && after.substr(0, kV7Trailer.size()) == kV7Trailer) {
        return TrailerVerdict::V7;
    }
    return TrailerVerdict::Neither;
}

bool FormContradictsVersion(FrameForm form, int promVers) {
    switch (form) {
        case FrameForm::AutomaticStatus:
        case FrameForm::AnswerShort:
            // The SOH and short answer forms fit only PromVers 1 and 2.
            return promVers != 1 && promVers != 2;
        case FrameForm::AnswerLong:
            return promVers != 0;
        // None never contradicts, because its lengths already came from the version.
        case FrameForm::None:
            break;
    }
    return false;
}

DecoderStatus DecodeStatusFrame(std::string_view frame, std::ptrdiff_t r, const ParameterTables& tables) {
    DecoderStatus status;
    status.seen = true;
    for (std::size_t i = 0; i < kFrameFields.size(); ++i) {
        const FrameField& f = kFrameFields[i];
        const std::ptrdiff_t start = r + f.bodyPosition;
        std::string_view field;
        // A field whose start lies outside the frame stays empty. substr shortens a field that
        // runs past the end, so a truncated last field is just shorter.
        if (start >= 1 && static_cast<std::size_t>(start) <= frame.size()) {
            field = frame.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(f.length));
        }
        status.fields[i] = std::string(TrimSpaces(field));
    }
    const std::string& mode = status[Field::MOD];
    // find("") is 0, so an empty MOD text matches entry 0.
    for (int k = 0; k <= tables.ModeMax; ++k) {
        if (tables.ModeNames[static_cast<std::size_t>(k)].find(mode) != std::string::npos) {
            status.mode = k;
            break;
        }
    }
    return status;
}

}  // namespace q7400
