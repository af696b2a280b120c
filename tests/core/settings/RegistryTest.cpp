// The settings store's contract, against real files in a temporary configuration folder.
#include "core/settings/Registry.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <variant>

#include "core/settings/StoreFixture.h"

namespace q7400::test {
namespace {

using namespace std::string_literals;

using Stored = std::variant<std::string, double, bool>;
using Read = std::variant<std::string, std::int32_t>;

// Sends the stored alternative to the matching `write` overload: text, number or boolean.
bool Write(const RegistryKey& key, std::string_view name, const Stored& value) {
    return std::visit([&](const auto& v) { return key.write(name, v); }, value);
}

Read ReadAs(const RegistryKey& key, std::string_view name, const Read& defaultValue) {
    return std::visit([&](const auto& d) -> Read { return key.read(name, d); }, defaultValue);
}

TEST_F(StoreTest, MissingValueReadsAsTheCallersDefault) {
    auto expectDefaults = [this](const char* situation) {
        SCOPED_TRACE(situation);
        EXPECT_EQ(key().read("Mem0_Cmt", "UNDEF"), "UNDEF");
        EXPECT_EQ(key().read("WaitTime", std::int32_t{10}), 10);
        // The boolean default comes back as 1, whereas a stored true reads as -1 (see the
        // round-trip cases).
        EXPECT_EQ(key().read("LookWords", true), 1);  // a boolean default is an integer read
    };
    // The same defaults must hold in three states: before the vendor folder exists, with the
    // folder but no file, and with a file lacking these values.
    expectDefaults("no vendor folder");
    std::filesystem::create_directories(folder());
    expectDefaults("no file");
    ASSERT_TRUE(key().write("Other", "x"));
    expectDefaults("file without the value");
}

struct RoundTrip {
    const char* what;
    Stored written;
    Read defaultValue;
    Read expected;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.what;
}

class StoreRoundTrip : public StoreTest, public ::testing::WithParamInterface<RoundTrip> {};

// Each case writes to a fresh folder under the name "Value", then reads with a default of the
// expected kind.
TEST_P(StoreRoundTrip, ReadGivesWhatTheRulesSay) {
    const RoundTrip& c = GetParam();
    ASSERT_TRUE(Write(key(), "Value", c.written));
    EXPECT_EQ(ReadAs(key(), "Value", c.defaultValue), c.expected);
}

const std::string k1024(1024, 'x');

// Worked cases. Doubles round half to even: 12.5→12, 13.5→14, -2.5→-2, and -2147483648.5→INT_MIN.
// true is stored as -1. 10.0 read as text gives 0A and three NULs minus the last one. 1145258561
// is 0x44434241, so its little-endian bytes read as "ABCD". "ab" read as a number is 0x6261. Five
// bytes exceed a dword and give the default. Text up to 1024 bytes fits, counting a trailing NUL,
// which is then dropped.
INSTANTIATE_TEST_SUITE_P(
    Contract, StoreRoundTrip,
    ::testing::Values(RoundTrip{"empty string reads as the default", ""s, "UNDEF"s, "UNDEF"s},
                      RoundTrip{"empty string read as a number is zero", ""s, std::int32_t{5}, std::int32_t{0}},
                      RoundTrip{"true", true, std::int32_t{0}, std::int32_t{-1}},
                      RoundTrip{"false", false, std::int32_t{7}, std::int32_t{0}},
                      RoundTrip{"12.5 to even", 12.5, std::int32_t{0}, std::int32_t{12}},
                      RoundTrip{"13.5 to even", 13.5, std::int32_t{0}, std::int32_t{14}},
                      RoundTrip{"-2.5 to even", -2.5, std::int32_t{0}, std::int32_t{-2}},
                      RoundTrip{"below a half", 2.4999, std::int32_t{0}, std::int32_t{2}},
                      RoundTrip{"above a half", 2.5001, std::int32_t{0}, std::int32_t{3}},
                      RoundTrip{"largest", 2147483647.0, std::int32_t{0}, std::numeric_limits<std::int32_t>::max()},
                      RoundTrip{"smallest, rounded to even", -2147483648.5, std::int32_t{0},
                                std::numeric_limits<std::int32_t>::min()},
                      RoundTrip{"text", "Notepad"s, "UNDEF"s, "Notepad"s},
                      RoundTrip{"8-bit text", "M\xe9t\xe9o \xff"s, ""s, "M\xe9t\xe9o \xff"s},
                      RoundTrip{"quotes and backslashes", "a\"b\\c\\"s, ""s, "a\"b\\c\\"s},
                      RoundTrip{"control characters", "a\tb\r\nc"s, ""s, "a\tb\r\nc"s},
                      RoundTrip{"trailing NUL dropped", "abc\0"s, "D"s, "abc"s},
                      RoundTrip{"single NUL reads empty", "\0"s, "D"s, ""s},
                      RoundTrip{"only the last NUL dropped", "ab\0\0"s, "D"s, "ab\0"s},
                      RoundTrip{"1024 bytes fit the buffer", k1024, "D"s, k1024},
                      RoundTrip{"1025 bytes do not", k1024 + "y", "D"s, "D"s},
                      RoundTrip{"1024 bytes with the NUL", k1024.substr(1) + "\0"s, "D"s, k1024.substr(1)},
                      RoundTrip{"number read as text: its bytes", 10.0, "D"s, "\n\0\0"s},
                      RoundTrip{"number read as text, no NUL", 1145258561.0, "D"s, "ABCD"s},
                      RoundTrip{"short text read as a number", "ab"s, std::int32_t{9}, std::int32_t{0x6261}},
                      RoundTrip{"4-byte text read as a number", "\x01\x02\x03\xf4"s, std::int32_t{9},
                                static_cast<std::int32_t>(0xf4030201u)},
                      RoundTrip{"5-byte text read as a number", "abcde"s, std::int32_t{9}, std::int32_t{9}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // character becomes '_'.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) {
            name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        }
        return name;
    });

TEST_F(StoreTest, NumbersOutsideTheIntegerRangeAreNotStored) {
    ASSERT_TRUE(key().write("X", std::int32_t{5}));
    // 2147483647.5 rounds half to even to 2147483648, one past INT_MAX. Like the others, it is
    // refused, and the stored 5 is left unchanged.
    for (double v : {2147483647.5, 3e9, -2147483649.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(key().write("X", v)) << v;
    }
    EXPECT_EQ(key().read("X", std::int32_t{0}), 5);
}

TEST_F(StoreTest, DeleteRemovesTheKeyAndAWriteCreatesItAgain) {
    // With no vendor folder, remove reports failure. Once the folder exists, removing an absent
    // key succeeds.
    EXPECT_FALSE(key().remove()) << "no vendor folder";
    ASSERT_TRUE(key().write("WaitTime", std::int32_t{30}));
    ASSERT_TRUE(key().write("ApplNames", "Notepad"));

    EXPECT_TRUE(key().remove());
    EXPECT_EQ(key().read("WaitTime", std::int32_t{10}), 10);
    EXPECT_EQ(key().read("ApplNames", "none"), "none");
    // Remove deletes the lock file too. A later write creates the key from scratch without the old
    // values.
    EXPECT_TRUE(folderEntries().empty()) << "neither the file nor its lock file stays behind";
    EXPECT_TRUE(key().remove()) << "the folder is there, the key is not";

    ASSERT_TRUE(key().write("X", std::int32_t{7}));
    EXPECT_EQ(key().read("X", std::int32_t{0}), 7);
    EXPECT_EQ(key().read("WaitTime", std::int32_t{10}), 10);
}

TEST_F(StoreTest, EmptyOrUnusableAppKeyTouchesNothing) {
    const RegistryKey none(folder(), "");
    EXPECT_FALSE(none.write("X", std::int32_t{1}));
    EXPECT_FALSE(none.write("X", "text"));
    EXPECT_FALSE(none.remove());
    // With an empty key name, reads give an empty string or 0 and ignore the caller's default.
    // Nothing may be created on disk.
    EXPECT_EQ(none.read("X", "default"), "");
    EXPECT_EQ(none.read("X", std::int32_t{42}), 0);
    EXPECT_FALSE(std::filesystem::exists(folder()));

    // A key name that is not one file name in the vendor folder is refused the same way.
    for (const char* key : {"../Q7400", "a/b", "a\\b", ".", ".."}) {
        // Names that would reach outside the vendor folder are refused. "../Q7400" would otherwise
        // land at root_/Q7400.reg, which is checked below.
        EXPECT_FALSE(RegistryKey(folder(), key).write("X", std::int32_t{1})) << key;
    }
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/Q7400.reg"));
}

TEST_F(StoreTest, ValueNamesAreExactBytesComparedWithoutCase) {
    // "@" and "" are stored as two separate values, and quotes, backslashes, a Latin-1 byte and a
    // space are kept exactly.
    const std::string names[] = {"a\"b\\c", "\\", "Caf\xe9", "with space", "@", ""};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        ASSERT_TRUE(key().write(names[i], static_cast<std::int32_t>(i + 1))) << names[i];
    }
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(key().read(names[i], std::int32_t{0}), static_cast<std::int32_t>(i + 1)) << names[i];
    }
    // In the file, a quote in a name is written as \" and a backslash as \\.
    EXPECT_NE(readFile().find("\n\"a\\\"b\\\\c\"=dword:00000001\n"), std::string::npos) << readFile();

    // The same name in another case is the same value, and keeps its first spelling.
    ASSERT_TRUE(key().write("WaitTime", std::int32_t{5}));
    ASSERT_TRUE(key().write("WAITTIME", std::int32_t{6}));
    // Case folding covers the Latin-1 bytes as well: C9 and E9 name the same value. The name keeps
    // its first spelling, so "WAITTIME" never appears in the file.
    ASSERT_TRUE(key().write("CAF\xc9", std::int32_t{7}));
    EXPECT_EQ(key().read("waittime", std::int32_t{0}), 6);
    EXPECT_EQ(key().read("Caf\xe9", std::int32_t{0}), 7);
    std::string text = readFile();
    EXPECT_NE(text.find("\"WaitTime\"=dword:00000006"), std::string::npos) << text;
    EXPECT_EQ(text.find("WAITTIME"), std::string::npos) << text;

    // A name that cannot stand on one line is refused.
    EXPECT_FALSE(key().write("two\nlines", std::int32_t{1}));
    // A newline or NUL in a name could not be written on one line, so both are refused.
    EXPECT_FALSE(key().write("nul\0name"s, std::int32_t{1}));
}

TEST_F(StoreTest, FileHasTheRegedit4Form) {
    ASSERT_TRUE(key().write("ApplNames", "Note \"pad\""));
    ASSERT_TRUE(key().write("WaitTime", std::int32_t{10}));
    ASSERT_TRUE(key().write("Mem0_Cmt", "M\xe9t\xe9o"));
    ASSERT_TRUE(key().write("Keyword0", ""));
    ASSERT_TRUE(key().write("LookWords", true));
    ASSERT_TRUE(key().write("Nul", "A\0"s));
    // Plain ASCII text is quoted. Text with 8-bit bytes or a NUL is written as hex(1) bytes. A
    // dword is eight lowercase hex digits, and true is ffffffff. Values keep their write order,
    // and the file ends with a blank line.
    EXPECT_EQ(readFile(),
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\Q7400]\n"
              "\"ApplNames\"=\"Note \\\"pad\\\"\"\n"
              "\"WaitTime\"=dword:0000000a\n"
              "\"Mem0_Cmt\"=hex(1):4d,e9,74,e9,6f\n"
              "\"Keyword0\"=\"\"\n"
              "\"LookWords\"=dword:ffffffff\n"
              "\"Nul\"=hex(1):41,00\n"
              "\n");
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"Q7400.reg", "Q7400.reg.lock"})) << "no temporary left";
}

TEST_F(StoreTest, WriteThatDoesNotFitLeavesTheOldFile) {
    ASSERT_TRUE(key().write("ApplNames", "Notepad"));
    const std::string before = readFile();
    pid_t pid = ::fork();
    if (pid == 0) {  // a file size limit stands in for a full disk
        ::signal(SIGXFSZ, SIG_IGN);
        // The child limits file size to 16 bytes past the current file, so the 200-byte value
        // cannot fit. SIGXFSZ is ignored so the write sees an error instead of killing the
        // process. The child exits 0 only if the limit was set and the write reported failure.
        rlimit limit{before.size() + 16, before.size() + 16};
        bool failed = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !key().write("Mem0_Cmt", std::string(200, 'x'));
        ::_exit(failed ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
    // The old file is intact and no temporary file is left, so a failed write must not touch the
    // file in place.
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"Q7400.reg", "Q7400.reg.lock"})) << "no temporary left";
}

TEST_F(StoreTest, RewriteKeepsTheFilesPermissions) {
    ASSERT_TRUE(key().write("X", std::int32_t{1}));
    ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
    ASSERT_TRUE(key().write("X", std::int32_t{2}));
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // Only the permission bits are compared; 07777 masks out the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(StoreTest, KeyThatMayNotBeWrittenReadsAsDefaults) {
    ASSERT_TRUE(key().write("X", std::int32_t{5}));
    const std::string before = readFile();
    // The folder is opened to everyone, so only the file's own mode blocks the child. Even the
    // readable 0444 must read as defaults, because a file this account may not write is treated as
    // unusable.
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);  // only the file's own rights stand in the way
    for (mode_t mode : {0444, 0200, 0000}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(file().c_str(), mode), 0);
        EXPECT_TRUE(runUnprivileged([this] {
            return key().read("X", std::int32_t{9}) == 9 && key().read("X", "text") == "text" &&
                   !key().write("X", std::int32_t{6});
        }));
        EXPECT_EQ(readFile(), before);
    }
    ASSERT_EQ(::chmod(file().c_str(), 0666), 0);
    EXPECT_TRUE(runUnprivileged([this] { return key().read("X", std::int32_t{9}) == 5; }))
        << "the same account reads once it may write";
}

std::string RunHelper(const std::string& folder, const std::string& args, int* exitCode) {
    // The helper path and folder are single-quoted for the shell. `args` goes in unchanged, so
    // callers quote any argument that contains spaces.
    std::string command = std::string("'") + Q7400_STORE_HELPER + "' '" + folder + "' " + args;
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *exitCode = -1;
        return out;
    }
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    int status = ::pclose(pipe);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST_F(StoreTest, AnotherProcessReadsWhatThisOneWrote) {
    ASSERT_TRUE(key().write("ApplNames", "Notepad"));
    ASSERT_TRUE(key().write("WaitTime", std::int32_t{-45}));
    int rc = 0;
    EXPECT_EQ(RunHelper(folder(), "get-string ApplNames none", &rc), "Notepad");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(RunHelper(folder(), "get-int WaitTime 10", &rc), "-45");
    EXPECT_EQ(RunHelper(folder(), "get-string Missing none", &rc), "none");

    // Writes made by the helper must be seen here, while values written by this process stay
    // intact.
    RunHelper(folder(), "set-string Mem3_Cmt 'RTTY 50'", &rc);
    ASSERT_EQ(rc, 0);
    RunHelper(folder(), "set-int WaitTime 120", &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(key().read("Mem3_Cmt", "UNDEF"), "RTTY 50");
    EXPECT_EQ(key().read("WaitTime", std::int32_t{10}), 120);
    EXPECT_EQ(key().read("ApplNames", ""), "Notepad");
}

// Four processes each write 30 names at once. Every write rewrites the whole file, so the store
// must serialise each read-modify-write. Otherwise one writer's rewrite would drop another's
// values.
TEST_F(StoreTest, ConcurrentWritersKeepEachOthersValues) {
    constexpr int kWriters = 4;
    constexpr int kValues = 30;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kValues; ++i) {
                ok = key().write("P" + std::to_string(w) + "_" + std::to_string(i),
                                 static_cast<std::int32_t>(w * 1000 + i)) &&
                     ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int lost = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            // Writer w's value i is w*1000+i; writer 2's seventh value, for example, is 2006.
            lost += key().read("P" + std::to_string(w) + "_" + std::to_string(i), std::int32_t{-1}) != w * 1000 + i;
        }
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"Q7400.reg", "Q7400.reg.lock"}));
}

TEST(VendorFolder, FollowsXdgConfigHomeOrHome) {
    std::optional<std::string> savedXdg, savedHome;
    if (const char* v = std::getenv("XDG_CONFIG_HOME"))
        savedXdg = v;
    if (const char* v = std::getenv("HOME"))
        savedHome = v;

    ::setenv("HOME", "/home/op", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // XDG_CONFIG_HOME is used only when set and non-empty. Otherwise the folder is $HOME/.config.
    // Both variables are restored afterwards for the tests that follow.
    EXPECT_EQ(VendorFolder(), "/cfg/Tolvane Software");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(VendorFolder(), "/home/op/.config/Tolvane Software");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(VendorFolder(), "/home/op/.config/Tolvane Software");

    auto restore = [](const char* name, const std::optional<std::string>& v) {
        v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    };
    restore("XDG_CONFIG_HOME", savedXdg);
    restore("HOME", savedHome);
}

}  // namespace
}  // namespace q7400::test
