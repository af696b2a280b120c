// The simulated decoder's own state: PROM version, mode cycle, the sixteen reported settings, the command
// parser for the characters the terminal sends, and the status frames that report that state.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "core/model/ParameterTables.h"

namespace q7400::sim {

// PROM versions, numbered as the terminal's PromVers option (0 V5, 1 V7, 2 V7.5).
enum class Prom { V5 = 0, V7 = 1, V75 = 2 };

// How a status frame is wrapped: the answer to "h" of a V5 decoder (three CR LF, 10-character trailer), of a
// V7/V7.5 decoder (two CR LF, 5-character trailer), or a frame the decoder sends by itself (SOH, 2 characters).
enum class FrameForm { AnswerLong, AnswerShort, Automatic };

inline constexpr std::size_t kBodyLength = 159;

// Body positions (1-based) of the fixed characters the terminal anchors a frame on.
inline constexpr std::size_t kPrnPos = 116;
inline constexpr std::size_t kSlashPos = 150;
inline constexpr std::size_t kColonPos = 156;

// The answer form a decoder of this version uses.
FrameForm AnswerForm(Prom prom);
// The answer form of the other generation (V5 <-> V7), used to fake a wrong-version answer.
FrameForm WrongAnswerForm(Prom prom);
// "5", "7" or "7.5".
std::string_view PromText(Prom prom);

class DecoderModel {
public:
    // What a received character did.
    enum class Event {
        None,           // begins or continues a longer command ("^", "a"/"c"/"d" or one of their digits), or ignored
        Changed,        // a setting or the mode changed
        StatusRequest,  // "h"
        Open,           // "e": the terminal starts a connection
        Close,          // "f": the terminal ends a connection
        Unknown,        // not a command of the decoder
    };

    DecoderModel(Prom prom, int mode);

    Event Feed(unsigned char c);
    // Forgets a half-received command (used when the terminal side reopens the line).
    void ResetParser();

    Prom prom() const { return prom_; }
    int mode() const { return mode_; }
    int modeCount() const { return tables_.ModeMax + 1; }
    const std::string& modeName() const { return tables_.ModeNames[static_cast<std::size_t>(mode_)]; }
    const ParameterTables& tables() const { return tables_; }
    int mark() const { return mark_; }
    int shift() const { return shift_; }
    int speed() const { return speed_; }
    // Current text of the field with this panel key ("DIV", "MOD", "PRN", ...), as it stands in the body.
    std::string Field(std::string_view key) const;
    // Signal level shown in the body, 0 to 99.
    void setLevel(int level) { level_ = level; }

    // The 159-character body; the clock (UTC) fills the decoder's date and time at its end.
    std::string Body(const std::tm& clock) const;
    std::string Frame(FrameForm form, const std::tm& clock) const;

    // Finds the mode index whose name is the first to contain text (trimmed, case-sensitive), as the terminal
    // looks a MOD field up; -1 when none does.
    static int LookUpMode(const ParameterTables& tables, std::string_view modText);

private:
    enum class Value { None, Mark, Shift, Speed };
    struct Cycle {
        std::string_view key;
        char command;  // '\0' for DIV, reached by "^F"
        std::size_t width;
        std::array<std::string_view, 4> values;
        std::size_t count;
        std::size_t index;
    };

    Cycle* FindCycle(std::string_view key);
    const Cycle* FindCycle(std::string_view key) const;
    void StepCycleFor(char command);
    static int NextInTable(int current, const std::string* names, std::size_t count);

    Prom prom_;
    ParameterTables tables_;
    int mode_;
    int mark_ = 2125;
    int shift_ = 170;
    int speed_ = 50;
    int level_ = 0;
    std::array<Cycle, 11> cycles_;
    bool caret_ = false;
    Value pending_ = Value::None;
    std::string digits_;
};

}  // namespace q7400::sim
