// The log file manager against real files in a temporary folder: interactive and automatic opening, the
// replace question, the caption, closing, the editor, one write per chunk and failing writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/log/EditorChoice.h"
#include "core/log/LogFileManager.h"
#include "core/window/WindowTitle.h"
#include "support/Doubles.h"
#include "support/Files.h"
#include "support/TempStore.h"

namespace q7400::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary workspace, fakes for the shell, chooser, controls and clock,
// and a LogFileManager wired to them. Members are built in declaration order, so the workspace is
// entered before the others exist, caption is built after shell, and log is built last.
class LogTest : public ::testing::Test {
protected:
    // The fixed clock makes the proposed and automatic file names predictable; title() reads back
    // whatever application title the WindowTitle builds after SetPromVers(1).
    LogTest() {
        caption.SetPromVers(1);
        clock.now = {2026, 12, 7, 9, 5, 32};
    }
    std::string title() const { return caption.applicationTitle(); }

    // store is declared before dir, so the folder exists and has been entered as the current
    // directory before dir copies its path.
    struct Workspace {
        TempStore store;
        Workspace() { store.enter(); }
        const fs::path dir{store.dir()};
    } ws;
    FakeShell shell;
    WindowTitle caption{shell};
    FakeChooser chooser;
    FakeLogControls controls;
    FakeClock clock;
    LogFileManager log{shell, caption, chooser, controls, clock};
};

TEST_F(LogTest, InteractiveOpenCreatesTheFileAndShowsItInTheCaption) {
    fs::create_directory(ws.dir / "Data");
    const std::string path = (ws.dir / "Data" / "new.log").string();
    chooser.answers.push_back(path);
    log.LogOpen(false);
    ASSERT_EQ(chooser.requests.size(), 1u);
    const FileChooserRequest& r = chooser.requests[0];
    EXPECT_EQ(r.title, "Open Q7400 V7 Terminal 1.4.3 Log File");
    EXPECT_EQ(r.filter, "Log Files (*.LOG)|*.log|All Files (*.*)|*.*");
    // The initial folder is the current directory plus "/Data"; the next test shows it is offered
    // even where no such folder exists.
    EXPECT_EQ(r.initialDir, ws.dir.string() + "/Data");
    // Built from the fake clock down to the minute, without seconds and without an extension.
    EXPECT_EQ(r.proposedName, "Q7400-261207-0905");
    EXPECT_TRUE(log.IsOpen());
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.Path(), path);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(shell.caption, title() + " - Data/new.log");
    EXPECT_EQ(controls.logOpen, true);
    EXPECT_EQ(controls.editEnabled, true);
    EXPECT_EQ(fs::current_path(), ws.dir);  // the chooser does not move the current directory
    // The explicit length keeps the embedded NUL; CR LF, a non-ASCII byte and the NUL must reach
    // the file unchanged, and outside a Batch the write reaches the disk before LogWrite returns.
    log.LogWrite(std::string("A\r\n\xe9\x00Z", 6));
    EXPECT_EQ(ReadFile(path), std::string("A\r\n\xe9\x00Z", 6));  // raw bytes, at once outside a batch
}

TEST_F(LogTest, CaptionAndInitialFolderFollowTheCurrentDirectory) {
    struct Case {
        std::string cwd;   // relative to the workspace
        std::string file;  // relative to the workspace
        std::string initialDir;
        std::string shown;
    };
    const std::string w = ws.dir.string();
    // When the current directory is itself called Data the file shows as "./Data/a.log". In a
    // lowercase "data" folder only the file name shows and "/Data" is still appended to the
    // initial folder, because names are compared case-sensitively. Files outside the current
    // directory show in full, including "TT", which merely starts like "T".
    const Case cases[] = {
        {"T/Data", "T/Data/a.log", w + "/T/Data", "./Data/a.log"},
        {"T/data", "T/data/b.log", w + "/T/data/Data", "b.log"},  // names compared exactly
        {"T", "T/Data/c.log", w + "/T/Data", "Data/c.log"},
        {"T", "Other/d.log", w + "/T/Data", w + "/Other/d.log"},
        {"T", "TT/e.log", w + "/T/Data", w + "/TT/e.log"},  // a sibling that only starts like the directory
    };
    for (const Case& c : cases) {
        fs::create_directories(ws.dir / c.cwd);
        fs::create_directories((ws.dir / c.file).parent_path());
        // The loop moves back to the workspace at its end so each case starts from the same place.
        fs::current_path(ws.dir / c.cwd);
        chooser.requests.clear();
        chooser.answers.push_back((ws.dir / c.file).string());
        log.LogOpen(false);
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].initialDir, c.initialDir) << c.cwd;
        EXPECT_EQ(shell.caption, title() + " - " + c.shown) << c.cwd << " " << c.file;
        // Closing must restore the bare title, clear the path and switch off both controls before
        // the next case reopens.
        log.LogClose();
        EXPECT_EQ(shell.caption, title());
        EXPECT_EQ(log.Path(), "");
        EXPECT_EQ(controls.editEnabled, false);
        EXPECT_EQ(controls.logOpen, false);
        fs::current_path(ws.dir);
    }
}

// Each case resets old.log to "OLD". No appends, Yes truncates, and Cancel reopens the chooser and
// asks again, so the last case ends like No.
TEST_F(LogTest, ExistingFileAnswers) {
    const fs::path path = ws.dir / "old.log";
    struct Case {
        std::vector<MsgResult> answers;
        std::string content;  // after writing "NEW"
        int dialogs;
    };
    const Case cases[] = {
        {{MsgResult::No}, "OLDNEW", 1},
        {{MsgResult::Yes}, "NEW", 1},
        {{MsgResult::Cancel, MsgResult::No}, "OLDNEW", 2},
    };
    for (const Case& c : cases) {
        { std::ofstream(path, std::ios::binary) << "OLD"; }
        chooser.requests.clear();
        shell.boxes.clear();
        // One chooser answer per expected dialog, since Cancel on the replace box shows the
        // chooser again.
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            chooser.answers.push_back(path.string());
        }
        shell.answers.assign(c.answers.begin(), c.answers.end());
        log.LogOpen(false);
        EXPECT_EQ(static_cast<int>(chooser.requests.size()), c.dialogs);
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes[0].text, "Replace existing file - " + path.string() + "?");
        EXPECT_EQ(shell.boxes[0].icon, MsgIcon::Question);
        EXPECT_EQ(shell.boxes[0].buttons, MsgButtons::YesNoCancel);
        log.LogWrite("NEW");
        log.LogClose();
        EXPECT_EQ(ReadFile(path), c.content);
    }
}

// Nothing is queued, so the chooser returns no file. The manager must leave the caption alone,
// never touch the controls (the optional stays empty) and show no box.
TEST_F(LogTest, CancelledDialogChangesNothing) {
    log.LogOpen(false);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(shell.caption, title());
    EXPECT_FALSE(controls.editEnabled.has_value());
    EXPECT_TRUE(shell.boxes.empty());
}

// A directory and a path whose parent is missing both fail. Each gives exactly one exclamation box
// and leaves no log open.
TEST_F(LogTest, FailuresToOpenAreReportedAndNoLogIsOpen) {
    fs::create_directory(ws.dir / "adir");
    const std::string cases[] = {(ws.dir / "adir").string(), (ws.dir / "missing" / "x.log").string()};
    for (const std::string& p : cases) {
        shell.boxes.clear();
        chooser.answers.push_back(p);
        log.LogOpen(false);
        EXPECT_FALSE(log.IsOpen()) << p;
        EXPECT_FALSE(log.IsOpen());
        ASSERT_EQ(shell.boxes.size(), 1u) << p;
        EXPECT_EQ(shell.boxes[0].icon, MsgIcon::Exclamation);
        EXPECT_FALSE(shell.boxes[0].text.empty());
        log.LogWrite("x");  // nothing open: nothing written, nothing reported
        EXPECT_EQ(shell.boxes.size(), 1u);
    }
}

// No chooser and no replace question are involved. A second automatic open in the same minute
// reaches the same file and appends, so both writes remain.
TEST_F(LogTest, AutomaticLogGoesIntoDataAndAppendsWithinTheSameMinute) {
    log.LogOpen(true);
    ASSERT_TRUE(log.IsOpen());
    EXPECT_EQ(log.FileName(), "Q7400-261207-0905.log");
    EXPECT_EQ(log.Path(), "Data/Q7400-261207-0905.log");
    EXPECT_EQ(shell.caption, title() + " - Data/Q7400-261207-0905.log");
    log.LogWrite("FIRST\r\n");
    log.LogClose();
    log.LogOpen(true);
    log.LogWrite("SECOND");
    log.LogClose();
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_EQ(ReadFile(ws.dir / "Data" / "Q7400-261207-0905.log"), "FIRST\r\nSECOND");
}

// The "LogFolder" setting: the automatic log goes there (made when missing); "~" is the home folder.
TEST_F(LogTest, AutomaticLogGoesIntoTheChosenFolder) {
    // The folder does not exist yet; opening creates it and never makes Data.
    log.SetAutomaticFolder((ws.dir / "station" / "logs").string());
    log.LogOpen(true);
    log.LogWrite("TEXT");
    log.LogClose();
    EXPECT_EQ(ReadFile(ws.dir / "station" / "logs" / "Q7400-261207-0905.log"), "TEXT");
    EXPECT_FALSE(fs::exists(ws.dir / "Data"));

    // HOME may be unset, and then the tilde expansions are not checked.
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    // An empty setting means the relative "Data"; absolute and relative paths pass through
    // unchanged; a lone "~" or a leading "~/" becomes HOME.
    EXPECT_EQ(LogFileManager::AutomaticFolder(""), "Data");
    EXPECT_EQ(LogFileManager::AutomaticFolder("/var/log/q7400"), "/var/log/q7400");
    EXPECT_EQ(LogFileManager::AutomaticFolder("logs"), "logs");
    if (!home.empty()) {
        EXPECT_EQ(LogFileManager::AutomaticFolder("~/q7400 logs"), home + "/q7400 logs");
        EXPECT_EQ(LogFileManager::AutomaticFolder("~"), home);
    }
    EXPECT_EQ(LogFileManager::AutomaticFolder("~user/x"), "~user/x");  // only the user's own home
}

// The stored path is handed to the controls as it is. When the editor fails, one box names the
// path and the reason.
TEST_F(LogTest, EditOpensTheLogInTheEditorAndSaysWhenItCannot) {
    log.LogOpen(true);
    log.LogEdit();
    EXPECT_EQ(controls.edited, std::vector<std::string>{"Data/Q7400-261207-0905.log"});
    controls.editorWorks = false;
    log.LogEdit();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text,
              "No editor could be started for Data/Q7400-261207-0905.log: the desktop has no editor for text files");
}

// Without a desktop editor: $VISUAL, $EDITOR, then the editors installed; terminal ones in the terminal emulator.
TEST(EditorChoice, VariablesFirstThenInstalledEditorsTerminalOnesInATerminal) {
    using Argv = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string visual;
        std::string editor;
        std::vector<std::string> installed;
        std::vector<Argv> launches;
    };
    // The variables come first, $VISUAL before $EDITOR, each split into words, followed by the
    // installed editors in a fixed order. Terminal editors are run through the terminal emulator.
    // Without an emulator, the variables' editors run bare and terminal-only installed editors are
    // dropped. An editor that is not installed gives no launch at all.
    const Case cases[] = {
        {"variables, a terminal, installed editors",
         "vim",
         "code --wait",
         {"vim", "code", "x-terminal-emulator", "gedit", "nano"},
         {{"x-terminal-emulator", "-e", "vim", "F"},
          {"x-terminal-emulator", "-e", "code", "--wait", "F"},
          {"gedit", "F"},
          {"x-terminal-emulator", "-e", "nano", "F"}}},
        {"no terminal emulator: the variables' editors as they are, no terminal editors",
         "",
         "'/opt/my editor/ed' -n",
         {"/opt/my editor/ed", "nano", "mousepad"},
         {{"/opt/my editor/ed", "-n", "F"}, {"mousepad", "F"}}},
        {"a window editor named in a variable is not put in a terminal",
         "/usr/bin/kate",
         "",
         {"/usr/bin/kate", "x-terminal-emulator"},
         {{"/usr/bin/kate", "F"}}},
        {"nothing installed", "vim", "nano", {}, {}},
    };
    for (const Case& k : cases) {
        // Only names listed in the case count as installed, so results do not depend on the
        // machine running the test.
        const auto onPath = [&](const std::string& p) {
            return std::find(k.installed.begin(), k.installed.end(), p) != k.installed.end();
        };
        std::vector<Argv> got;
        // "F" stands for the file and is the last word of every argv.
        for (const EditorLaunch& l : EditorLaunches("F", k.visual, k.editor, onPath)) {
            got.push_back(l.argv);
        }
        EXPECT_EQ(got, k.launches) << k.what;
    }
    // Runs of spaces separate words; double and single quotes group words and are removed.
    EXPECT_EQ(EditorWords("  a  \"b c\" 'd' "), (std::vector<std::string>{"a", "b c", "d"}));
    // Each launch carries a label naming its source and the command it came from.
    EXPECT_EQ(EditorLaunches("F", "vim", "", [](const std::string&) { return true; }).front().what, "$VISUAL (vim)");
}

// A write function that counts calls and fails on demand with a chosen error.
struct FlakyWrite {
    // Every call is counted, failed or not, so tests can check how many writes reached the file.
    int calls = 0;
    int failWith = 0;
    // Behaves like write(2): while failWith is nonzero each call sets errno and returns -1,
    // otherwise it passes through to the real write.
    long operator()(int fd, const char* data, std::size_t size) {
        ++calls;
        if (failWith != 0) {
            errno = failWith;
            return -1;
        }
        return ::write(fd, data, size);
    }
};

TEST_F(LogTest, OneWritePerBatch) {
    FlakyWrite w;
    log.SetWriteFunction([&w](int fd, const char* d, std::size_t n) { return w(fd, d, n); });
    log.LogOpen(true);
    {
        // Batches nest. Writes are held until the outermost Batch ends, so 100 one-byte writes in
        // 100 inner batches make no call until outer is destroyed, and then exactly one.
        LogFileManager::Batch outer(log);
        for (int i = 0; i < 100; ++i) {
            LogFileManager::Batch inner(log);
            log.LogWrite("x");
        }
        EXPECT_EQ(w.calls, 0);
    }
    EXPECT_EQ(w.calls, 1);
    // Path() is relative to the current directory, hence joined to the workspace.
    EXPECT_EQ(ReadFile(ws.dir / log.Path()), std::string(100, 'x'));
}

TEST_F(LogTest, FailingWritesAskOncePerEpisodeAndKeepTheText) {
    FlakyWrite w;
    log.SetWriteFunction([&w](int fd, const char* d, std::size_t n) { return w(fd, d, n); });
    log.LogOpen(true);
    const fs::path file = ws.dir / log.Path();
    log.LogWrite("OK1 ");
    w.failWith = ENOSPC;
    // The one box of this episode is answered Cancel. The later failing writes show no box and
    // pile up, giving 6 + 3 + 6 = 15 unwritten bytes.
    shell.answers = {MsgResult::Cancel};
    log.LogWrite("LOST? ");
    log.LogWrite("NO ");
    log.LogWrite("NEVER ");
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(shell.boxes[0].buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(shell.boxes[0].text, std::strerror(ENOSPC));
    EXPECT_EQ(log.UnwrittenBytes(), std::string("LOST? NO NEVER ").size());
    w.failWith = 0;
    // The first successful write sends the held text ahead of the new text, in order, and ends the
    // episode.
    log.LogWrite("BACK");
    EXPECT_EQ(ReadFile(file), "OK1 LOST? NO NEVER BACK");
    EXPECT_EQ(log.UnwrittenBytes(), 0u);
    // A new episode asks again; Retry tries at once and succeeds once the medium is back.
    w.failWith = EIO;
    // Retry writes again at once; it fails again, so a second box appears in this episode and
    // Cancel stops the asking.
    shell.answers = {MsgResult::Retry, MsgResult::Cancel};
    log.LogWrite("E2 ");
    EXPECT_EQ(shell.boxes.size(), 3u);  // the first box, then Retry failed again: a second one this episode
    w.failWith = 0;
    shell.answers = {};
    // No answer is needed: the write succeeds, writing "E2 " before "DONE".
    log.LogWrite("DONE");
    EXPECT_EQ(ReadFile(file), "OK1 LOST? NO NEVER BACKE2 DONE");
    EXPECT_EQ(shell.boxes.size(), 3u);
}

TEST_F(LogTest, RetryWritesAtOnce) {
    FlakyWrite w;
    // This write fails only once and then clears failWith. The retry chosen in the box is
    // therefore the second call, and it succeeds without another LogWrite.
    log.SetWriteFunction([&w](int fd, const char* d, std::size_t n) {
        if (w.failWith != 0) {
            w.failWith = 0;  // the medium comes back while the box is up
            errno = ENOSPC;
            ++w.calls;
            return -1L;
        }
        return w(fd, d, n);
    });
    log.LogOpen(true);
    w.failWith = ENOSPC;
    shell.answers = {MsgResult::Retry};
    log.LogWrite("TEXT");
    EXPECT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(w.calls, 2);
    EXPECT_EQ(ReadFile(ws.dir / log.Path()), "TEXT");
}

TEST_F(LogTest, UnwrittenTextIsBounded) {
    FlakyWrite w;
    log.SetWriteFunction([&w](int fd, const char* d, std::size_t n) { return w(fd, d, n); });
    log.LogOpen(true);
    w.failWith = ENOSPC;
    const std::string block(64 * 1024, 'b');
    // 40 × 64 KiB = 2,621,440 bytes are offered. The held text stops at kMaxUnwritten and only one
    // box is shown.
    for (int i = 0; i < 40; ++i) {  // 2.5 MiB offered
        log.LogWrite(block);
    }
    EXPECT_EQ(log.UnwrittenBytes(), LogFileManager::kMaxUnwritten);
    EXPECT_EQ(shell.boxes.size(), 1u);
    w.failWith = 0;
    // After recovery, an explicit Flush writes exactly the capped amount.
    log.Flush();
    EXPECT_EQ(fs::file_size(ws.dir / log.Path()), LogFileManager::kMaxUnwritten);
}

TEST_F(LogTest, LongTextIsWrittenWholeWhileTheLogWorks) {
    log.LogOpen(true);
    // Three times the cap plus 17 bytes, held in a working batch, must all be written: the cap
    // limits only text kept after failures.
    const std::string text(3 * LogFileManager::kMaxUnwritten + 17, 't');
    {
        LogFileManager::Batch batch(log);
        log.LogWrite(text);
        log.LogWrite("END");
    }
    EXPECT_EQ(ReadFile(ws.dir / log.Path()), text + "END");
    EXPECT_TRUE(shell.boxes.empty());
}

// A real device that is always full: the failure is reported once and the log stays open.
TEST_F(LogTest, FullDeviceIsReportedOnce) {
    // Every write to /dev/full fails with ENOSPC; the test is skipped where that device is absent.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    chooser.answers.push_back("/dev/full");
    log.LogOpen(false);
    ASSERT_TRUE(log.IsOpen());
    for (int i = 0; i < 10; ++i) {
        log.LogWrite("line\r\n");
    }
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, std::strerror(ENOSPC));
    EXPECT_TRUE(log.IsOpen());
    // Ten writes of the six-byte "line\r\n" leave 60 bytes held, after a single box.
    EXPECT_EQ(log.UnwrittenBytes(), 60u);
}

}  // namespace
}  // namespace q7400::test
