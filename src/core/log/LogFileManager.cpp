/*
 * Manages one append-only log file descriptor. prepare builds the dialog request and the automatic
 * name, check handles a chosen file that already exists, and finishOpen opens the file and updates
 * the caption and controls. Text collects in pending_, and Flush writes it through write_, which
 * the constructor sets to the plain write system call. When writes fail, at most kMaxUnwritten
 * bytes are kept and Retry/Cancel is asked once until a write succeeds; LogClose and the
 * destructor flush before closing.
 */
#include "core/log/LogFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace q7400 {

namespace {

// Doubles the buffer while getcwd reports ERANGE; any other failure gives "", which shownPath
// treats as nothing to shorten by and prepare turns into "/Data".
std::string currentDirectory() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buf.resize(buf.size() * 2);
    }
    // Cuts the oversized buffer back to the terminated string getcwd wrote.
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// Whether the directory is itself a "Data" folder (names compared exactly, as the file system does).
bool endsWithDataFolder(const std::string& dir) {
    constexpr std::string_view kData = "/Data";
    // Matches "/home/u/Data" but neither "/home/u/MyData" nor "/home/u/Data/".
    return dir.size() >= kData.size() && dir.compare(dir.size() - kData.size(), kData.size(), kData) == 0;
}

long systemWrite(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

}  // namespace

LogFileManager::LogFileManager(WindowShell& shell, Caption& caption, FileChooser& chooser, LogControls& controls,
                               const Clock& clock)
    : shell_(shell), caption_(caption), chooser_(chooser), controls_(controls), clock_(clock), write_(systemWrite) {}

LogFileManager::~LogFileManager() {
    if (fd_ >= 0) {
        Flush();
        ::close(fd_);
    }
}

std::string LogFileManager::AutomaticFolder(const std::string& setting) {
    if (setting.empty()) {
        return "Data";
    }
    // "~/" is the home folder, as in a shell.
    if (setting == "~" || setting.rfind("~/", 0) == 0) {
        // With HOME unset or empty the setting is returned unchanged, tilde included; with
        // HOME=/home/u, "~/logs" gives "/home/u/logs".
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') {
            return std::string(home) + setting.substr(1);
        }
    }
    return setting;
}

std::string LogFileManager::AutomaticFileName() const {
    const LocalTime t = clock_.localTime();
    char name[64];
    // Each field is cut to two digits, and the year is shifted into 0..99 even when negative;
    // 2024-03-05 09:07 gives "Q7400-240305-0907.log".
    std::snprintf(name, sizeof name, "Q7400-%02d%02d%02d-%02d%02d.log", ((t.year % 100) + 100) % 100, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100);
    return name;
}

void LogFileManager::showError(int err, MsgIcon icon) {
    shell_.messageBox(std::strerror(err), caption_.applicationTitle(), icon, MsgButtons::Ok);
}

FileChooserRequest LogFileManager::prepare() {
    const std::string cwd = currentDirectory();
    FileChooserRequest request;
    request.initialDir = endsWithDataFolder(cwd) ? cwd : cwd + "/Data";
    request.title = "Open " + caption_.applicationTitle() + " Log File";
    request.filter = "Log Files (*.LOG)|*.log|All Files (*.*)|*.*";
    const std::string autoName = AutomaticFileName();
    // Drops the four characters of ".log".
    request.proposedName = autoName.substr(0, autoName.size() - 4);
    // Holds the automatic name until check replaces it with the chosen path; the automatic open
    // joins it to the folder.
    logFileName_ = autoName;
    return request;
}

LogFileManager::Choice LogFileManager::check(const std::string& chosen) {
    logFileName_ = chosen;
    struct stat st {};
    bool exists = false;
    // A path that exists but is not a regular file, such as a directory, brings no question and
    // goes on to the open, which reports the error.
    if (::stat(logFileName_.c_str(), &st) == 0) {
        exists = S_ISREG(st.st_mode);
    } else if (errno != ENOENT) {
        showError(errno, MsgIcon::Exclamation);
        return Choice::Stop;
    }
    if (exists) {
        const MsgResult answer =
            shell_.messageBox("Replace existing file - " + logFileName_ + "?", caption_.applicationTitle(),
                              MsgIcon::Question, MsgButtons::YesNoCancel);
        // With No the file is kept and, since open uses O_APPEND, appended to; Cancel goes back to
        // the dialog.
        if (answer == MsgResult::Cancel) {
            return Choice::Again;
        }
        if (answer == MsgResult::Yes && ::unlink(logFileName_.c_str()) != 0) {
            showError(errno, MsgIcon::Exclamation);
            return Choice::Stop;
        }
    }
    logPath_ = logFileName_;
    return Choice::Open;
}

void LogFileManager::LogOpen(bool automatic) {
    const FileChooserRequest request = prepare();
    if (!automatic) {
        // Again shows the dialog once more with the same request; closing the dialog or a Stop
        // ends without opening.
        for (;;) {
            const std::optional<std::string> chosen = chooser_.chooseFile(request);
            if (!chosen) {
                return;
            }
            const Choice c = check(*chosen);
            if (c == Choice::Stop) {
                return;
            }
            if (c == Choice::Open) {
                break;
            }
        }
    } else {
        const std::string folder = AutomaticFolder(automaticFolder_);
        std::error_code ec;
        std::filesystem::create_directories(folder,
                                            ec);  // usually there already; a failure that matters shows at the open
        logPath_ = folder + "/" + logFileName_;
    }
    finishOpen();
}

void LogFileManager::LogOpenAt(const std::string& path) {
    // Called to set logFileName_; its request is not used, and a Cancel at the replace question
    // ends the open because there is no dialog to return to.
    prepare();
    if (check(path) == Choice::Open) {
        finishOpen();
    }
}

void LogFileManager::finishOpen() {
    controls_.setEditEnabled(true);
    if (!openPath(logPath_)) {
        return;
    }
    caption_.showLog(shownPath(currentDirectory()));
    controls_.setLogOpen(true);
}

bool LogFileManager::openPath(const std::string& path) {
    // O_APPEND puts every write at the end of an existing file; the 0666 mode is narrowed by the
    // umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        showError(err, MsgIcon::Exclamation);
        return false;
    }
    fd_ = fd;
    // A new file starts with no failure episode and no text left from an earlier one.
    failing_ = false;
    pending_.clear();
    return true;
}

std::string LogFileManager::shownPath(const std::string& cwd) const {
    const std::string& path = logPath_;
    // For example, cwd "/home/u" and path "/home/u/logs/a.log" give "logs/a.log"; a relative path
    // such as "Data/x.log" never matches and is shown as it is.
    if (cwd.empty() || path.compare(0, cwd.size(), cwd) != 0) {
        return path;
    }
    const std::size_t cut = cwd.back() == '/' ? cwd.size() : cwd.size() + 1;
    if (cwd.back() != '/' && (path.size() <= cwd.size() || path[cwd.size()] != '/')) {
        return path;  // a sibling whose name only starts like the current directory
    }
    if (endsWithDataFolder(cwd)) {
        std::string shown = ".";
        // With cwd "/home/u/Data", cwd.size() - 5 is where "/Data" starts, so "/home/u/Data/x.log"
        // is shown as "./Data/x.log".
        shown += std::string_view(path).substr(cwd.size() - 5);
        return shown;
    }
    return path.substr(cut);
}

void LogFileManager::LogClose() {
    if (fd_ >= 0) {
        Flush();
        ::close(fd_);
        fd_ = -1;
    }
    pending_.clear();
    failing_ = false;
    controls_.setLogOpen(false);
    caption_.showLog("");
    logPath_.clear();
    controls_.setEditEnabled(false);
}

void LogFileManager::writeOrKeep(std::string_view text) {
    if (fd_ < 0 || text.empty()) {
        return;
    }
    if (failing_) {
        // While the log cannot be written, text beyond the bound is dropped (the oldest unwritten text is kept,
        // so the file stays continuous up to the gap).
        const std::size_t room = kMaxUnwritten > pending_.size() ? kMaxUnwritten - pending_.size() : 0;
        pending_.append(text.substr(0, std::min(room, text.size())));
    } else {
        pending_.append(text);
        // Flush either empties pending_ or, on failure, cuts it to the bound.
        if (pending_.size() > kMaxUnwritten) {
            Flush();  // a very long batch: write what is collected rather than hold more
        }
    }
    // Inside a batch the text waits for the outermost batch's end or for an explicit Flush.
    if (batchDepth_ == 0) {
        Flush();
    }
}

void LogFileManager::Flush() {
    while (fd_ >= 0 && !pending_.empty()) {
        std::size_t done = 0;
        int err = 0;
        while (done < pending_.size()) {
            // write may take only part of the data, so the loop goes on from done; EINTR is
            // retried, and a zero return counts as EIO so the loop cannot spin.
            const long n = write_(fd_, pending_.data() + done, pending_.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                err = n < 0 ? errno : EIO;
                break;
            }
        }
        // Drops the bytes already written even after a failure, so a retry never writes them
        // twice.
        pending_.erase(0, done);
        if (pending_.empty()) {
            failing_ = false;
            return;
        }
        // Keeps the oldest kMaxUnwritten bytes and drops the rest.
        if (pending_.size() > kMaxUnwritten) {
            pending_.resize(kMaxUnwritten);
        }
        // The text then waits for the next Flush from a later write, a batch end, LogEdit or
        // closing.
        if (failing_) {
            return;  // this failure was reported already; the text waits for the next attempt
        }
        failing_ = true;
        const MsgResult answer = shell_.messageBox(std::strerror(err), caption_.applicationTitle(), MsgIcon::Critical,
                                                   MsgButtons::RetryCancel);
        // Any answer but Retry leaves failing_ set, so later writes collect up to the bound
        // without another box.
        if (answer != MsgResult::Retry) {
            return;
        }
        failing_ = false;  // Retry: try again at once; a new failure asks again
    }
}

void LogFileManager::LogEdit() {
    if (logPath_.empty()) {
        return;
    }
    // Flushed first so the editor shows everything logged so far.
    Flush();
    // A non-empty answer from openInEditor is the reason no editor could be started.
    if (const std::string failed = controls_.openInEditor(logPath_); !failed.empty()) {
        shell_.messageBox("No editor could be started for " + logPath_ + ": " + failed, caption_.applicationTitle(),
                          MsgIcon::Exclamation, MsgButtons::Ok);
    }
}

}  // namespace q7400
