// q7400-messages run as a program on a database a store wrote (and is still writing): its output formats,
// filters and errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "core/messages/StoreFixture.h"

namespace q7400::messages::test {
namespace {

// Status stays -1 when the tool cannot be started or does not exit normally, so it never matches
// the expected codes 0, 1 or 2.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool with the arguments (each quoted for the shell); standard error joins standard output.
ToolRun Tool(const std::vector<std::string>& args) {
    // Q7400_MESSAGES_EXE is a macro holding the tool's path. Single quotes keep an argument with
    // spaces, such as "gale expected", as one word for the tool.
    std::string command = Q7400_MESSAGES_EXE;
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    // Sending standard error into the pipe lets the error cases find their messages in out.
    command += " 2>&1";
    ToolRun r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return r;
    }
    char buf[4096];
    std::size_t n;
    // fread returns 0 at end of stream, which comes once the tool has exited and closed its
    // output.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    const int status = ::pclose(p);
    // pclose returns a wait status. A tool killed by a signal is reported as -1 rather than by its
    // signal number.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines (or CSV records, with end "\r\n") of the text.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        // When no further end is found, nl is npos and substr takes the rest of the text. So
        // "a\nb\n" and "a\nb" both give {"a", "b"}, and a trailing end adds no empty line.
        const std::size_t nl = text.find(end, start);
        out.push_back(text.substr(start, nl - start));
        start = nl == std::string::npos ? text.size() : nl + end.size();
    }
    return out;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // open returns an optional error, so holding a value means the store failed to open.
        ASSERT_FALSE(h.open(path).has_value());
        // Setting first two hours back puts the messages at first+kHour one hour ago. They then
        // pass --since 1.5, while OA41, 42 hours back, fails --since 24.
        first = SystemNowMs() - 2 * kHour;
        h.commit(Msg("ZCZC OA41\nNAV WARN\nNNNN", first - 40 * kHour));  // heard long ago
        h.commit(Msg("ZCZC OE03\nG*LE EXPECTED\nNNNN", first));
        h.commit(Msg("ZCZC OE03\nGALE EXPECTED\nNNNN", first + kHour));  // a cleaner repeat
        h.commit(Msg("ZCZC PC01\nICE \"NIL\"\nNNNN", first + kHour));
        h.commit(Msg("ZCZC 12\nSMDL01 EDZW 131200  CCA\nAAXX\nNNNN", first + kHour));
        // The store stays open: the tool reads beside a writer.
    }

    TempDir dir;
    std::string path = dir.file("messages.sqlite");
    Harness h;
    std::int64_t first = 0;
};

TEST_F(ToolTest, ListsAsJson) {
    const ToolRun r = Tool({"--db", path, "list", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // Five commits give four records because the two OE03 copies merge into one.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // Newest first; ties (the same second) by the order kept.
    EXPECT_EQ(lines[0],
              "{\"identity\": \"SMDL01 EDZW 131200 CCA\", \"station\": \"\", \"subject\": \"\", \"number\": \"\", "
              "\"received\": \"" +
                  IsoUtc(first + kHour) + "\", \"last_heard\": \"" + IsoUtc(first + kHour) +
                  "\", \"repeats\": 0, \"error_share\": 0.0000, \"complete\": true, \"kept\": false, "
                  "\"text\": \"ZCZC 12\\nSMDL01 EDZW 131200  CCA\\nAAXX\\nNNNN\"}");
    // The merged OE03 keeps the received time of its first copy, but its last_heard and text come
    // from the repeat, and repeats counts the one extra copy.
    EXPECT_EQ(lines[2],
              "{\"identity\": \"OE03\", \"station\": \"O\", \"subject\": \"E\", \"number\": \"03\", "
              "\"received\": \"" +
                  IsoUtc(first) + "\", \"last_heard\": \"" + IsoUtc(first + kHour) +
                  "\", \"repeats\": 1, \"error_share\": 0.0000, \"complete\": true, \"kept\": false, "
                  "\"text\": \"ZCZC OE03\\nGALE EXPECTED\\nNNNN\"}");
    // Only the escaping is checked here: quotes inside the text come out as \" and line breaks as
    // \n.
    EXPECT_NE(lines[1].find("\"text\": \"ZCZC PC01\\nICE \\\"NIL\\\"\\nNNNN\""), std::string::npos) << lines[1];
}

TEST_F(ToolTest, Filters) {
    // Each call lists as CSV and returns the sixth field of every record after the header. It
    // finds that field by skipping five commas, which holds only while the fields before the
    // identity contain none.
    auto identities = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", path, "list", "--format", "csv"});
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> ids;
        const std::vector<std::string> lines = Lines(r.out, "\r\n");  // a record's text holds "\n"
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // received,last_heard,station,subject,number,identity,...
            std::size_t at = 0;
            for (int k = 0; k < 5; ++k) {
                at = lines[i].find(',', at) + 1;
            }
            ids.push_back(lines[i].substr(at, lines[i].find(',', at) - at));
        }
        return ids;
    };
    EXPECT_EQ(identities({}), (std::vector<std::string>{"SMDL01 EDZW 131200 CCA", "PC01", "OE03", "OA41"}));
    EXPECT_EQ(identities({"--since", "24"}), (std::vector<std::string>{"SMDL01 EDZW 131200 CCA", "PC01", "OE03"}));
    EXPECT_EQ(identities({"--subject", "C"}), (std::vector<std::string>{"PC01", "OA41"}));  // A always listed
    EXPECT_EQ(identities({"--station", "P", "--since", "24"}), (std::vector<std::string>{"PC01"}));
    // A lowercase search still finds "GALE EXPECTED", and the merged OE03 gives a single row.
    EXPECT_EQ(identities({"--search", "gale expected"}), (std::vector<std::string>{"OE03"}));
    EXPECT_EQ(identities({"--search", "NAV WARN"}), (std::vector<std::string>{"OA41"}));
}

TEST_F(ToolTest, TextShowAndErrors) {
    // Here --db follows the subcommand, so options are accepted after "list" too. With --since 1.5
    // only PC01 (one hour old) remains among subject C.
    const ToolRun text = Tool({"list", "--db", path, "--subject", "C", "--since", "1.5"});
    ASSERT_EQ(text.status, 0) << text.out;
    ASSERT_EQ(Lines(text.out).size(), 1u) << text.out;
    EXPECT_NE(text.out.find("PC01"), std::string::npos);
    EXPECT_NE(text.out.find("ice report"), std::string::npos);
    EXPECT_NE(text.out.find("ICE \"NIL\""), std::string::npos);
    // The text row begins with the message's number after leading spaces; that word is passed to
    // show.
    const std::size_t digits = text.out.find_first_not_of(' ');
    const std::string id = text.out.substr(digits, text.out.find(' ', digits) - digits);

    const ToolRun show = Tool({"--db", path, "show", id});
    EXPECT_EQ(show.status, 0);
    // show prints the stored text as it is, with a newline added at the end.
    EXPECT_EQ(show.out, "ZCZC PC01\nICE \"NIL\"\nNNNN\n");

    struct Bad {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Exit status 1 means a missing database or message, 2 means a usage error, and 0 is returned
    // for help and version.
    const Bad bads[] = {
        {{"--db", dir.file("none.sqlite"), "list"}, 1, "no message database"},
        {{"--db", path, "show", "99999"}, 1, "no message 99999"},
        {{"--db", path, "show", "x"}, 2, "usage:"},
        {{"--db", path, "list", "--format", "xml"}, 2, "--format"},
        {{"--db", path, "list", "--since", "soon"}, 2, "--since"},
        {{"--db", path, "list", "--since"}, 2, "needs a value"},
        {{"--db", path}, 2, "usage:"},
        {{"--db", path, "list", "--bogus"}, 2, "unknown argument"},
        {{"--help"}, 0, "usage: q7400-messages"},
        {{"--version"}, 0, "q7400-messages 1."},
    };
    for (const Bad& b : bads) {
        const ToolRun r = Tool(b.args);
        EXPECT_EQ(r.status, b.status) << r.out;
        // Each message needs only to appear somewhere in the combined output, not to make it up
        // whole.
        EXPECT_NE(r.out.find(b.says), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace q7400::messages::test
