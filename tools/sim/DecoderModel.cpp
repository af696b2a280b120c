/*
 * Simulates the decoder side of the serial link. Feed parses each character the terminal sends,
 * updates the mode, the numeric settings (mark, shift, speed) or one of the cycling panel
 * settings, and reports what happened as an Event. Body lays the current state out as a fixed
 * 159-character status line: it asks Field for each panel key, writes the text at its 1-based
 * position, and then adds the level, the PROM label and the clock. Frame wraps that body in the
 * envelope of an answer or of an unprompted frame. The parser state (caret_, pending_, digits_)
 * persists between Feed calls, so a multi-character command may arrive split over several calls.
 */
#include "DecoderModel.h"

#include <cstdio>

namespace q7400::sim {

namespace {

// Cuts the text to width or pads it with spaces, so a field always takes exactly width characters:
// Fit("NAR", 5) gives "NAR  ".
std::string Fit(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// A number that is too wide keeps its last width digits, so 12345 at width 4 gives "2345"; a
// negative value keeps its sign only if it fits.
std::string RightAligned(int value, std::size_t width) {
    std::string s = std::to_string(value);
    if (s.size() >= width) {
        return s.substr(s.size() - width);
    }
    return std::string(width - s.size(), ' ') + s;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Writes text into the 1-based body position pos.
void Put(std::string& body, std::size_t pos, std::string_view text) {
    // Replaces exactly text.size() characters, so the body keeps its length as long as the text
    // ends within it; pos must be at least 1.
    body.replace(pos - 1, text.size(), text);
}

}  // namespace

FrameForm AnswerForm(Prom prom) {
    return prom == Prom::V5 ? FrameForm::AnswerLong : FrameForm::AnswerShort;
}

// The reverse of AnswerForm: V5 gets the short envelope and V7/V7.5 get the long one.
FrameForm WrongAnswerForm(Prom prom) {
    return prom == Prom::V5 ? FrameForm::AnswerShort : FrameForm::AnswerLong;
}

std::string_view PromText(Prom prom) {
    switch (prom) {
        case Prom::V5:
            return "5";
        case Prom::V7:
            return "7";
        case Prom::V75:
            return "7.5";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// tables_ is filled first because its ModeMax bounds the check below; an out-of-range mode leaves
// mode_ at 0.
DecoderModel::DecoderModel(Prom prom, int mode) : prom_(prom), mode_(0) {
    BuildParameterTables(tables_, static_cast<int>(prom));
    if (mode >= 0 && mode <= tables_.ModeMax) {
        mode_ = mode;
    }
    // Panel key, command, field width, the values the command steps through, and the starting value.
    cycles_ = {{
        {"DIV", '\0', 3, {"OFF", "ON"}, 2, 0},
        {"INP", 'F', 4, {"INP1", "INP2", " AUX"}, 3, 0},
        {"AGC", 'G', 3, {"AGC", "MAN"}, 2, 0},
        {"REF", 'H', 5, {"MK-HI", "MK-LO"}, 2, 0},
        {"FLT", 'I', 3, {"MED", "NAR", "WID"}, 3, 0},
        {"DEC", 'S', 3, {"M+S", "MRK", "SPC"}, 3, 0},
        {"UOS", 'R', 4, {"UOS+", "UOS-"}, 2, 0},
        {"INV", 'D', 3, {"NOR", "INV"}, 2, 0},
        {"ATC", 'L', 3, {"ATC", "FIX"}, 2, 0},
        {"ALP", '\\', 4, {"ITA2", "CYRL", "ARAB"}, 3, 0},
        {"PRN", 'X', 12, {"PRN=OFF", "PRN=ALL", "PRN=MSG"}, 3, 0},
    }};
}

// Linear search over the cycles; returns nullptr when no cycle has this key.
DecoderModel::Cycle* DecoderModel::FindCycle(std::string_view key) {
    for (Cycle& c : cycles_) {
        if (c.key == key) {
            return &c;
        }
    }
    return nullptr;
}

const DecoderModel::Cycle* DecoderModel::FindCycle(std::string_view key) const {
    for (const Cycle& c : cycles_) {
        if (c.key == key) {
            return &c;
        }
    }
    return nullptr;
}

// Steps the first cycle bound to command and wraps after count values, so FLT goes MED, NAR, WID,
// MED. DIV's '\0' never matches a fed command, so DIV moves only through "^F" in Feed. A command
// with no cycle changes nothing.
void DecoderModel::StepCycleFor(char command) {
    for (Cycle& c : cycles_) {
        if (c.command == command) {
            c.index = (c.index + 1) % c.count;
            return;
        }
    }
}

int DecoderModel::NextInTable(int current, const std::string* names, std::size_t count) {
    // The next table value above the current one, wrapping to the first; a value set by digits that is not in
    // the table steps to the next table value above it.
    for (std::size_t i = 0; i < count; ++i) {
        int v = std::stoi(names[i]);
        if (v > current) {
            return v;
        }
    }
    // Nothing lies above the current value, so a speed above every table entry wraps to the first
    // entry.
    return std::stoi(names[0]);
}

void DecoderModel::ResetParser() {
    caret_ = false;
    pending_ = Value::None;
    digits_.clear();
}

// Order matters here: a pending numeric value is served first, then a "^" prefix, then the
// single-character commands.
DecoderModel::Event DecoderModel::Feed(unsigned char c) {
    if (pending_ != Value::None) {
        if (c >= '0' && c <= '9') {
            digits_.push_back(static_cast<char>(c));
            // A value is complete after exactly four digits. "a2125" sets mark to 2125, while
            // "a212" stays pending until a fourth digit or a cutting character arrives.
            if (digits_.size() < 4) {
                return Event::None;
            }
            int value = std::stoi(digits_);
            if (pending_ == Value::Mark) {
                mark_ = value;
            } else if (pending_ == Value::Shift) {
                shift_ = value;
            } else {
                speed_ = value;
            }
            ResetParser();
            return Event::Changed;
        }
        // A value cut short is dropped; the character that cut it is a command of its own.
        ResetParser();
    }
    // After "^" only "F" forms a two-character command (it steps DIV). Any other character clears
    // the prefix and is handled as if it had been sent alone.
    if (caret_) {
        caret_ = false;
        if (c == 'F') {
            Cycle* div = FindCycle("DIV");
            // The constructor always lists DIV among the cycles, so this lookup cannot return
            // null.
            div->index = (div->index + 1) % div->count;
            return Event::Changed;
        }
    }
    switch (c) {
        case '^':
            caret_ = true;
            return Event::None;
        case 'A':
            // The mode wraps from ModeMax back to 0.
            mode_ = (mode_ + 1) % modeCount();
            return Event::Changed;
        case 'B':
            speed_ = NextInTable(speed_, tables_.SpeedNames.data(), tables_.SpeedNames.size());
            return Event::Changed;
        case 'C':
            shift_ = NextInTable(shift_, tables_.ShiftNames.data(), tables_.ShiftNames.size());
            return Event::Changed;
        case 'D':
        case 'F':
        case 'G':
        case 'H':
        case 'I':
        case 'L':
        case 'R':
        case 'S':
        case 'X':
        case '\\':
            StepCycleFor(static_cast<char>(c));
            return Event::Changed;
        case 'a':
            pending_ = Value::Mark;
            return Event::None;
        case 'c':
            pending_ = Value::Shift;
            return Event::None;
        case 'd':
            pending_ = Value::Speed;
            return Event::None;
        case 'e':
            return Event::Open;
        case 'f':
            return Event::Close;
        case 'h':
            return Event::StatusRequest;
        default:
            return Event::Unknown;
    }
}

// Cycle keys are checked first, then the numeric fields. An unknown key gives an empty string,
// which Put writes as nothing.
std::string DecoderModel::Field(std::string_view key) const {
    if (const Cycle* c = FindCycle(key)) {
        return Fit(c->values[c->index], c->width);
    }
    if (key == "MKF") {
        return "MK=" + RightAligned(mark_, 4);
    }
    if (key == "SPF") {
        // The space tone lies one shift below the mark tone.
        int space = mark_ - shift_;
        // With mark 2125 and shift 170 this shows "SP=1955"; a shift wider than the mark shows 0
        // rather than a negative tone.
        return "SP=" + RightAligned(space < 0 ? 0 : space, 4);
    }
    if (key == "MOD") {
        return Fit(modeName(), 10);
    }
    if (key == "SPD") {
        return RightAligned(speed_, 4);
    }
    if (key == "SHT") {
        return RightAligned(shift_, 5);
    }
    return {};
}

std::string DecoderModel::Body(const std::tm& clock) const {
    // The body starts as all spaces, so the gaps between fields stay blank.
    std::string body(kBodyLength, ' ');
    static constexpr struct {
        std::size_t pos;
        std::string_view key;
    } kFields[] = {
        {1, "DIV"},  {6, "INP"},  {12, "AGC"}, {17, "REF"},  {23, "FLT"},  {27, "DEC"},  {30, "UOS"},  {59, "MKF"},
        {81, "MOD"}, {91, "SPD"}, {97, "SHT"}, {103, "INV"}, {107, "ATC"}, {110, "ALP"}, {116, "PRN"}, {139, "SPF"},
    };
    // Each field's width keeps it clear of the next one: PRN is 12 wide from 116, so it ends at
    // 127, before the PROM label at 129.
    for (const auto& f : kFields) {
        Put(body, f.pos, Field(f.key));
    }
    // Labels and readings between the fields; none of them holds "PRN=", "/" or ":".
    char level[16];
    // Clamped to two digits, so "LVL=nn" always takes exactly six positions.
    std::snprintf(level, sizeof level, "%02d", level_ < 0 ? 0 : (level_ > 99 ? 99 : level_));
    Put(body, 36, std::string("LVL=") + level);
    Put(body, 44, "SQL=OFF");
    Put(body, 68, "TONE");
    Put(body, 129, Fit(std::string("PROM V") + std::string(PromText(prom_)), 9));
    // The decoder's clock: day/month hour:minute, the "/" at 150 and the ":" at 156.
    char stamp[48];
    // The %100 keeps each part to two digits, so the stamp is always 11 characters and fills
    // positions 148 to 158 of the 159.
    std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d", clock.tm_mday % 100, (clock.tm_mon + 1) % 100,
                  clock.tm_hour % 100, clock.tm_min % 100);
    Put(body, 148, stamp);
    return body;
}

// Frame lengths are 159 plus 6+10 = 175 for AnswerLong, plus 4+5 = 168 for AnswerShort, and plus
// 1+2 = 162 for Automatic.
std::string DecoderModel::Frame(FrameForm form, const std::tm& clock) const {
    switch (form) {
        case FrameForm::AnswerLong:
            return "\r\n\r\n\r\n" + Body(clock) + "        \r\n";
        case FrameForm::AnswerShort:
            return "\r\n\r\n" + Body(clock) + "     ";
        case FrameForm::Automatic:
            return "\x01" + Body(clock) + "  ";
    }
    return {};
}

// Substring match in index order, so the first name that contains the text wins. A blank MOD field
// trims to an empty string, which every name contains, so it gives index 0.
int DecoderModel::LookUpMode(const ParameterTables& tables, std::string_view modText) {
    std::string_view text = Trim(modText);
    for (int k = 0; k <= tables.ModeMax; ++k) {
        if (tables.ModeNames[static_cast<std::size_t>(k)].find(text) != std::string::npos) {
            return k;
        }
    }
    return -1;
}

}  // namespace q7400::sim
