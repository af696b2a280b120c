// What identifies a received message: the NAVTEX header B1B2B3B4 after "ZCZC" (station, subject, number) or
// a WMO abbreviated heading (TTAAii CCCC YYGGgg [BBB]) on its first lines, and how many of its characters the
// decoder could not read. Pure functions on the message text, with "\n" line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace q7400::messages {

// The characters the decoder prints for a character it could not read; none of them exists in the ITA2
// teleprinter alphabet, so in received text they can only be error marks.
inline constexpr std::string_view kDefaultErrorMarks = "*_";

enum class IdentityKind { None, Navtex, Wmo };

struct Identity {
    IdentityKind kind = IdentityKind::None;
    // NAVTEX: the station (B1), the subject (B2), both 'A'..'Z', and the number (B3B4, two digits).
    char station = 0;
    char subject = 0;
    std::string number;
    // WMO: TTAAii CCCC YYGGgg with single blanks, and BBB ("RRA", "CCA", "AAB", "PAA"...) or empty.
    std::string heading;
    std::string bbb;
    // The header had the shape of a NAVTEX header or a WMO heading but an error mark in it: no identity is
    // taken from it (kind None), and the message is never taken for a repeat.
    bool garbledHeader = false;

    // "B1B2B3B4", the WMO heading as received with single blanks (BBB included), or "".
    std::string Text() const;
    friend bool operator==(const Identity&, const Identity&) = default;
};

// Reads the identity of a message whose text starts with "ZCZC". NAVTEX first: after "ZCZC" and blanks a
// letter, a letter and two digits, then a blank or the line end. Otherwise the first line with a WMO
// abbreviated heading among the rest of the ZCZC line and the three lines after it. marks are the error marks.
Identity ParseIdentity(std::string_view text, std::string_view marks = kDefaultErrorMarks);

// What the store de-duplicates on: NAVTEX "B1B2B3B4" (none for number 00, which is never a repeat), WMO
// "TTAAii CCCC YYGGgg" with a correction or amendment's BBB appended (an RRx is the same bulletin); none for
// a message without an identity.
std::optional<std::string> DedupKey(const Identity& identity);

// A correction (CCx) or amendment (AAx): a new version of the bulletin whose key is BaseKey.
bool IsNewVersion(const Identity& identity);
// The bulletin's heading without BBB ("TTAAii CCCC YYGGgg"), for a WMO identity; "" otherwise.
std::string BaseKey(const Identity& identity);

struct ErrorCount {
    std::size_t marks = 0;      // error marks
    std::size_t printable = 0;  // characters other than blanks and line ends (the marks among them)
    double Share() const { return printable == 0 ? 0.0 : static_cast<double>(marks) / static_cast<double>(printable); }
};
ErrorCount CountErrors(std::string_view text, std::string_view marks = kDefaultErrorMarks);

// The NAVTEX subject indicator in words ("navigational warning", ...); "unassigned" for other letters.
std::string_view SubjectName(char subject);
// The subjects that no filter hides: navigational warnings (A, L), meteorological warnings (B), search and
// rescue, piracy and tsunami (D).
bool IsVitalSubject(char subject);

// The first line of the message body: the first line after the ZCZC line (and after the WMO heading line,
// when there is one) that holds more than blanks; at most maxLength bytes.
std::string FirstLine(std::string_view text, const Identity& identity, std::size_t maxLength = 120);

}  // namespace q7400::messages
