// Assembles real status frames for tests: a 159-character body with the sixteen fields at their positions,
// "PRN=" at 116, the "/" at 150 and the ":" at 156, wrapped in one of the envelopes.
#pragma once

#include <string>

namespace q7400::test {

struct FrameFields {
    std::string DIV = "OFF";
    std::string INP = "IN 1";
    std::string AGC = "ON";
    std::string REF = "MARK";
    std::string FLT = "MED";
    std::string DEC = "ALL";
    std::string UOS = "USOS";
    std::string MKF = "MK=2125";
    std::string MOD = "BAUDOT";
    std::string SPD = "50";
    std::string SHT = "425";
    std::string INV = "NOR";
    std::string ATC = "ATC";
    std::string ALP = "ITA2";
    std::string PRN = "PRN=00000000";
    std::string SPF = "SP=1700";
};

enum class Envelope { Soh, Long, Short };

inline std::string FrameBody(const FrameFields& f = {}) {
    std::string body(159, ' ');
    auto put = [&body](int pos, int len, const std::string& text) {
        std::string field = text.substr(0, static_cast<std::size_t>(len));
        field.resize(static_cast<std::size_t>(len), ' ');
        body.replace(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len), field);
    };
    put(1, 3, f.DIV);
    put(6, 4, f.INP);
    put(12, 3, f.AGC);
    put(17, 5, f.REF);
    put(23, 3, f.FLT);
    put(27, 3, f.DEC);
    put(30, 4, f.UOS);
    put(59, 7, f.MKF);
    put(81, 10, f.MOD);
    put(91, 4, f.SPD);
    put(97, 5, f.SHT);
    put(103, 3, f.INV);
    put(107, 3, f.ATC);
    put(110, 4, f.ALP);
    put(116, 12, f.PRN);
    put(139, 7, f.SPF);
    body.replace(145, 14, "1207/12 14:05 ");  // positions 146..159: the "/" at 150, the ":" at 156
    return body;
}

inline std::string Frame(Envelope env, const FrameFields& f = {}) {
    switch (env) {
        case Envelope::Soh:
            return "\x01" + FrameBody(f) + "\r\n";
        case Envelope::Long:  // a V5 answer: 8 blanks and CR LF after the body
            return "\r\n\r\n\r\n" + FrameBody(f) + "        \r\n";
        case Envelope::Short:  // a V7 answer: 5 blanks after the body
            return "\r\n\r\n" + FrameBody(f) + "     ";
    }
    return {};
}

}  // namespace q7400::test
