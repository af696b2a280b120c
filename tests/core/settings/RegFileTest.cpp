// Settings files written by hand or by other tools: each value form, Windows exports, lines the store does
// not understand, and damaged files.
#include <algorithm>
#include <sstream>
#include <variant>
#include <vector>

#include "core/settings/RegFile.h"
#include "core/settings/Registry.h"
#include "core/settings/StoreFixture.h"

namespace q7400::test {
namespace {

using namespace std::string_literals;

using Read = std::variant<std::string, std::int32_t>;

struct Expect {
    const char* name;
    Read defaultValue;
    Read expected;
};

// The default's type picks the read: `std::visit` calls the `read` overload for that alternative,
// and the result is wrapped back into `Read`. The comparison therefore checks the alternative as
// well as the value, so a string read can never match an integer expectation.
void ExpectReads(const RegistryKey& key, const std::vector<Expect>& table) {
    for (const Expect& e : table) {
        Read got = std::visit([&](const auto& d) -> Read { return key.read(e.name, d); }, e.defaultValue);
        EXPECT_EQ(got, e.expected) << "value " << e.name;
    }
}

// Splits on '\n' and drops one trailing '\r' from each line, so lines from a CRLF file and from an
// LF rewrite compare alike. A final newline adds no empty line at the end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// UTF-16LE with a byte-order mark, as the Windows registry editor exports.
std::string Utf16(std::u16string_view text) {
    // The bytes FF FE are the little-endian byte-order mark. Each code unit then goes low byte
    // first. A character outside the basic plane, such as U+1F4E1, arrives as two surrogate units.
    std::string out = "\xff\xfe";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// The sample is in CRLF and covers several cases. It has a vendor-level section with its own
// "Other", a comment, and a hex value continued with a trailing backslash. It also has two names
// differing only in case, and a subkey section after the app's own.
const std::string kHandWritten =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software]\r\n"
    "\"Other\"=\"vendor level\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\r\n"
    "; written by hand\r\n"
    "\"Text\"=\"a \\\"quoted\\\" \\\\ path\"\r\n"
    "\"Num\"=dword:0000002A\r\n"
    "\"Neg\"=dword:fffffffe\r\n"
    "\"Nul\"=hex(1):41,42,00\r\n"
    "\"OnlyNul\"=hex(1):00\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Bin\"=hex:01,02\r\n"
    "\"Short\"=hex(4):05,01\r\n"
    "\"Long\"=hex(4):01,00,00,00,00,00,00,00\r\n"
    "\"Quad\"=hex(b):2a,00,00,00,00,00,00,00\r\n"
    "\"Wrapped\"=hex(1):48,65,6c,\\\r\n"
    "  6c,6f\r\n"
    "\"Other\"=\"app level\"\r\n"
    "@=\"default value\"\r\n"
    "\"Dup\"=\"first\"\r\n"
    "\"dup\"=\"second\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400\\Sub]\r\n"
    "\"Text\"=\"not ours\"\r\n";

// Worked reads. dword 0x2A reads as 42, and read as text it gives its four little-endian bytes
// minus the last NUL: '*' and two NULs. fffffffe reads as -2. hex:01,02 read as a number is
// 0x0201. The eight-byte values give the default to an integer read, and seven bytes (eight minus
// the final NUL) to a text read. "" stands for @. The later "dup" line wins, and "Other" takes the
// app section's value over the vendor's.
const std::vector<Expect> kHandWrittenReads = {
    {"Text", "D"s, "a \"quoted\" \\ path"s},
    {"Num", std::int32_t{0}, std::int32_t{42}},
    {"Num", "D"s, "*\0\0"s},
    {"Neg", std::int32_t{0}, std::int32_t{-2}},
    {"Nul", "D"s, "AB"s},
    {"OnlyNul", "D"s, ""s},
    {"Empty", "UNDEF"s, "UNDEF"s},
    {"Bin", std::int32_t{0}, std::int32_t{0x0201}},
    {"Short", std::int32_t{0}, std::int32_t{0x0105}},
    {"Long", std::int32_t{77}, std::int32_t{77}},
    {"Long", "D"s, "\x01\0\0\0\0\0\0"s},
    {"Quad", std::int32_t{77}, std::int32_t{77}},
    {"Wrapped", "D"s, "Hello"s},
    {"Other", "D"s, "app level"s},
    {"", "D"s, "default value"s},
    {"DUP", "D"s, "second"s},
    {"Missing", "D"s, "D"s},
};

TEST_F(StoreTest, HandWrittenRegedit4FileIsReadAndSurvivesARewrite) {
    writeFile(kHandWritten);
    ExpectReads(key(), kHandWrittenReads);

    // The write makes the store rewrite the whole file, so the same reads are checked again. The
    // loop below then checks that lines the store does not own are still there.
    ASSERT_TRUE(key().write("Added", std::int32_t{1}));
    ExpectReads(key(), kHandWrittenReads);
    EXPECT_EQ(key().read("Added", std::int32_t{0}), 1);
    std::vector<std::string> lines = Lines(readFile());
    for (const char* kept : {"; written by hand", "\"Other\"=\"vendor level\"",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400\\Sub]", "\"Text\"=\"not ours\""}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), kept), lines.end()) << kept;
    }
}

TEST_F(StoreTest, WindowsVersion5ExportIsRead) {
    writeFile(
        Utf16(u"Windows Registry Editor Version 5.00\r\n"
              u"\r\n"
              u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Tolvane Software\\Q7400]\r\n"
              u"\"ApplNames\"=\"Notepad\"\r\n"
              u"\"Mem0_Cmt\"=\"M\u00e9t\u00e9o\"\r\n"
              u"\"Mem1_Cmt\"=\"\u03a9 \U0001F4E1\"\r\n"
              u"\"WaitTime\"=dword:0000001e\r\n"
              u"\"Path\"=hex(2):25,00,54,00,00,00\r\n"
              u"\"Multi\"=hex(7):61,00,00,00,\\\r\n"
              u"  00,00\r\n"
              u"\"Keyword0\"=\"\"\r\n"
              u"\r\n"));
    // "é" fits in one 8-bit byte (E9). "Ω" and the surrogate pair each become a single '?'. The
    // hex(2) and hex(7) bytes are kept as they are. Multi's six bytes lose only their final NUL,
    // giving 'a' and four NULs.
    const std::vector<Expect> reads = {
        {"ApplNames", "D"s, "Notepad"s},
        {"Mem0_Cmt", "UNDEF"s, "M\xe9t\xe9o"s},
        {"Mem1_Cmt", "UNDEF"s, "? ?"s},  // characters beyond Latin-1
        {"WaitTime", std::int32_t{10}, std::int32_t{30}},
        {"Path", "D"s, "%\0T\0\0"s},  // kept as raw bytes
        {"Multi", "D"s, "a\0\0\0\0"s},
        {"Keyword0", "UNDEF"s, "UNDEF"s},
    };
    ExpectReads(key(), reads);

    ASSERT_TRUE(key().write("X", std::int32_t{5}));
    std::string text = readFile();
    // `rfind(..., 0) == 0` is a starts-with test. After any write the file is 8-bit REGEDIT4 with
    // LF endings, and the WOW6432Node section path is kept as read.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Tolvane Software\\Q7400]\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\"Path\"=hex(2):25,00,54,00,00,00\n"), std::string::npos) << text;
    ExpectReads(key(), reads);
    EXPECT_EQ(key().read("X", std::int32_t{0}), 5);
}

TEST_F(StoreTest, LinesNotUnderstoodAreKeptAndReadAsMissing) {
    // Each line here fails as a value for its own reason. They include non-hex dword digits, nine
    // hex digits, a deletion marker, a missing or misplaced closing quote, a bad hex byte, and a
    // continuation with no value after it. All must read as missing.
    const std::vector<std::string> odd = {
        "; comment in the key", "\"Bad\"=dword:xyz",           "\"TooLong\"=dword:123456789",
        "\"Gone\"=-",           "\"Open\"=\"no closing quote", "\"Trail\"=\"text\" junk",
        "\"Broken\"=hex:41,4g", "\"Cut\"=hex:41,\\",           "not a value at all",
    };
    std::string content = "REGEDIT4\n; first comment\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\n";
    for (const std::string& line : odd) {
        content += line + "\n";
    }
    // A "Bad" under another root key must not be mistaken for this key's value.
    content += "\"Good\"=dword:00000003\n\n[HKEY_CURRENT_USER\\Other]\n\"Bad\"=dword:00000009\n";
    writeFile(content);

    ExpectReads(key(), {{"Good", std::int32_t{0}, std::int32_t{3}},
                        {"Bad", std::int32_t{-1}, std::int32_t{-1}},
                        {"TooLong", std::int32_t{-1}, std::int32_t{-1}},
                        {"Gone", "D"s, "D"s},
                        {"Open", "D"s, "D"s},
                        {"Trail", "D"s, "D"s},
                        {"Broken", "D"s, "D"s},
                        {"Cut", "D"s, "D"s}});

    // Changing "Good" rewrites the file. Every odd line, and the comment before the first section,
    // must survive the rewrite verbatim.
    ASSERT_TRUE(key().write("Good", std::int32_t{4}));
    const std::string once = readFile();
    std::vector<std::string> lines = Lines(once);
    for (const std::string& line : odd) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "; first comment"), lines.end());
    EXPECT_EQ(key().read("Good", std::int32_t{0}), 4);
    EXPECT_EQ(key().read("Bad", std::int32_t{-1}), -1) << "the other key's value is not ours";

    // Writing the same value again must produce byte-identical text, so the rewrite is stable once
    // it has run.
    ASSERT_TRUE(key().write("Good", std::int32_t{4}));
    EXPECT_EQ(readFile(), once) << "a rewrite with the same values leaves the file as it was";
}

struct Damage {
    const char* what;
    std::string bytes;
};

// gtest prints the parameter with this, so a failure names the case instead of dumping its bytes.
void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.what;
}

class DamagedFile : public StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, ReadsAsDefaultsAndIsKeptAsideOnTheNextWrite) {
    const std::string& bytes = GetParam().bytes;
    writeFile(bytes);
    // On a damaged file, reads give the caller's default and must not touch the file. The "X"=1
    // inside some samples is not recovered.
    EXPECT_EQ(key().read("X", std::int32_t{3}), 3);
    EXPECT_EQ(key().read("Y", "D"), "D");
    EXPECT_EQ(readFile(), bytes) << "a read changes nothing";

    // The first write succeeds. It moves the damaged file aside and starts a fresh file holding
    // only "Y", which is why X still reads as 3.
    ASSERT_TRUE(key().write("Y", "fresh"));
    EXPECT_EQ(key().read("Y", "D"), "fresh");
    EXPECT_EQ(key().read("X", std::int32_t{3}), 3);

    std::vector<std::string> aside;
    for (const std::string& name : folderEntries()) {
        if (name.rfind("Q7400.reg.damaged-", 0) == 0) {
            aside.push_back(name);
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    // The copy set aside holds the damaged bytes exactly.
    EXPECT_EQ(readFile(folder() + "/" + aside[0]), bytes);

    writeFile(bytes);  // damaged again within the same second: kept under another name
    ASSERT_TRUE(key().write("Y", "again"));
    // The second copy must not replace the first. The four entries are the file, its lock file,
    // and the two damaged copies.
    EXPECT_EQ(folderEntries().size(), 4u);  // file, lock, two damaged copies
}

INSTANTIATE_TEST_SUITE_P(
    Store, DamagedFile,
    ::testing::Values(Damage{"empty", ""}, Damage{"no_header", "[HKEY_LOCAL_MACHINE]\n\"X\"=dword:00000001\n"},
                      Damage{"other_header",
                             "REGEDIT5\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\n"
                             "\"X\"=dword:00000001\n"},
                      Damage{"binary",
                             "\x7f"
                             "ELF\x02\x01\x01\0\0\0"s},
                      Damage{"utf16_odd_length", Utf16(u"Windows Registry Editor Version 5.00\r\n") + "x"},
                      Damage{"utf16_regedit4", Utf16(u"REGEDIT4\r\n")},
                      Damage{"version5_in_8bit", "Windows Registry Editor Version 5.00\r\n"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

TEST_F(StoreTest, DamagedFileThatCannotBeMovedAsideIsNotOverwritten) {
    writeFile("garbage");
    // The file and its lock file may be opened, but nothing in the folder may be renamed.
    std::ofstream(file() + ".lock").close();
    // The file and lock stay openable while the folder forbids renames and new entries. The write
    // runs unprivileged because root ignores these bits. It must fail rather than overwrite what
    // it cannot first move aside. The folder mode is restored before the check so TearDown can
    // delete it.
    ASSERT_EQ(::chmod((file() + ".lock").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(file().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
    EXPECT_TRUE(runUnprivileged([this] { return !key().write("X", std::int32_t{1}); }));
    ::chmod(folder().c_str(), 0755);
    EXPECT_EQ(readFile(), "garbage");
}

// The parser on its own: what it writes it reads back to the same values and the same text.
TEST(RegDocument, WritesWhatItReadsBackUnchanged) {
    RegDocument doc("Q7400");
    // The values cover every type written. These include a one-byte dword, a NUL inside binary, an
    // empty hex(0), an unknown type number and the default name "". `values()` must return them in
    // insertion order.
    const std::vector<std::pair<std::string, RegValue>> values = {
        {"Text", {kRegSz, "plain"}},
        {"Eight", {kRegSz, "\xe9\x80"}},
        {"Empty", {kRegSz, ""}},
        {"Dword", {kRegDword, "\x01\x02\x03\x04"}},
        {"ShortDword", {kRegDword, "\x01"}},
        {"Binary", {kRegBinary, "\0\xff"s}},
        {"None", {kRegNone, ""}},
        {"Odd", {0x12345678u, "z"}},
        {"", {kRegSz, "default"}},
    };
    for (const auto& [name, value] : values) {
        doc.set(name, value);
    }
    std::string text = doc.serialize();
    std::optional<RegDocument> again = RegDocument::Parse(text, "Q7400");
    ASSERT_TRUE(again.has_value()) << text;
    EXPECT_EQ(again->values(), values);
    EXPECT_EQ(again->serialize(), text);
    // An unknown type is written as hex(N) with N in hex. An empty value has nothing after the
    // colon.
    EXPECT_NE(text.find("\"Odd\"=hex(12345678):7a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"None\"=hex(0):\n"), std::string::npos) << text;
    // Parsing under another key name still succeeds, since the result is dereferenced, but the
    // document holds none of this section's values.
    EXPECT_FALSE(RegDocument::Parse(text, "Other")->find("Text")) << "another key's section is not ours";
}

}  // namespace
}  // namespace q7400::test
