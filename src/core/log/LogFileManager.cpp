#include "core/log/LogFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace q7400 {

namespace {

std::string currentDirectory() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// Whether the directory is itself a "Data" folder (names compared exactly, as the file system does).
bool endsWithDataFolder(const std::string& dir) {
    constexpr std::string_view kData = "/Data";
    return dir.size() >= kData.size() && dir.compare(dir.size() - kData.size(), kData.size(), kData) == 0;
}

long systemWrite(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

}  // namespace

LogFileManager::LogFileManager(MainState& state, WindowShell& shell, FileChooser& chooser, LogControls& controls,
                               const Clock& clock)
    : state_(state), shell_(shell), chooser_(chooser), controls_(controls), clock_(clock), write_(systemWrite) {}

LogFileManager::~LogFileManager() {
    if (fd_ >= 0) {
        Flush();
        ::close(fd_);
    }
}

std::string LogFileManager::AutomaticFileName() const {
    const LocalTime t = clock_.localTime();
    char name[64];
    std::snprintf(name, sizeof name, "Q7400-%02d%02d%02d-%02d%02d.log", ((t.year % 100) + 100) % 100, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100);
    return name;
}

void LogFileManager::showError(int err, MsgIcon icon) {
    shell_.messageBox(std::strerror(err), state_.ApplicationTitle, icon, MsgButtons::Ok);
}

void LogFileManager::LogOpen(bool automatic) {
    const std::string cwd = currentDirectory();
    FileChooserRequest request;
    request.initialDir = endsWithDataFolder(cwd) ? cwd : cwd + "/Data";
    request.title = "Open " + state_.ApplicationTitle + " Log File";
    request.filter = "Log Files (*.LOG)|*.log|All Files (*.*)|*.*";
    const std::string autoName = AutomaticFileName();
    request.proposedName = autoName.substr(0, autoName.size() - 4);
    state_.LogFileName = autoName;

    if (!automatic) {
        for (;;) {
            const std::optional<std::string> chosen = chooser_.chooseFile(request);
            if (!chosen) {
                return;
            }
            state_.LogFileName = *chosen;
            struct stat st {};
            bool exists = false;
            if (::stat(state_.LogFileName.c_str(), &st) == 0) {
                exists = S_ISREG(st.st_mode);
            } else if (errno != ENOENT) {
                showError(errno, MsgIcon::Exclamation);
                return;
            }
            if (exists) {
                const MsgResult answer =
                    shell_.messageBox("Replace existing file - " + state_.LogFileName + "?", state_.ApplicationTitle,
                                      MsgIcon::Question, MsgButtons::YesNoCancel);
                if (answer == MsgResult::Cancel) {
                    continue;
                }
                if (answer == MsgResult::Yes && ::unlink(state_.LogFileName.c_str()) != 0) {
                    showError(errno, MsgIcon::Exclamation);
                    return;
                }
            }
            state_.LogPath = state_.LogFileName;
            break;
        }
    } else {
        ::mkdir("Data", 0777);  // usually there already; a failure that matters shows at the open
        state_.LogPath = "Data/" + state_.LogFileName;
    }

    controls_.setEditEnabled(true);
    if (!openPath(state_.LogPath)) {
        return;
    }
    shownPath_ = shownPath(currentDirectory());
    ShowCaption();
    controls_.setLogOpen(true);
}

void LogFileManager::ShowCaption() {
    shell_.setCaption(IsOpen() ? state_.ApplicationTitle + " - " + shownPath_ : state_.ApplicationTitle);
}

bool LogFileManager::openPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        showError(err, MsgIcon::Exclamation);
        state_.LogFileNo = 0;
        return false;
    }
    fd_ = fd;
    state_.LogFileNo = 1;
    failing_ = false;
    pending_.clear();
    return true;
}

std::string LogFileManager::shownPath(const std::string& cwd) const {
    const std::string& path = state_.LogPath;
    if (cwd.empty() || path.compare(0, cwd.size(), cwd) != 0) {
        return path;
    }
    const std::size_t cut = cwd.back() == '/' ? cwd.size() : cwd.size() + 1;
    if (cwd.back() != '/' && (path.size() <= cwd.size() || path[cwd.size()] != '/')) {
        return path;  // a sibling whose name only starts like the current directory
    }
    if (endsWithDataFolder(cwd)) {
        std::string shown = ".";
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
    state_.LogFileNo = 0;
    controls_.setLogOpen(false);
    ShowCaption();
    state_.LogPath.clear();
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
        if (pending_.size() > kMaxUnwritten) {
            Flush();  // a very long batch: write what is collected rather than hold more
        }
    }
    if (batchDepth_ == 0) {
        Flush();
    }
}

void LogFileManager::Flush() {
    while (fd_ >= 0 && !pending_.empty()) {
        std::size_t done = 0;
        int err = 0;
        while (done < pending_.size()) {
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
        pending_.erase(0, done);
        if (pending_.empty()) {
            failing_ = false;
            return;
        }
        if (pending_.size() > kMaxUnwritten) {
            pending_.resize(kMaxUnwritten);
        }
        if (failing_) {
            return;  // this failure was reported already; the text waits for the next attempt
        }
        failing_ = true;
        const MsgResult answer =
            shell_.messageBox(std::strerror(err), state_.ApplicationTitle, MsgIcon::Critical, MsgButtons::RetryCancel);
        if (answer != MsgResult::Retry) {
            return;
        }
        failing_ = false;  // Retry: try again at once; a new failure asks again
    }
}

void LogFileManager::LogEdit() {
    if (state_.LogPath.empty()) {
        return;
    }
    Flush();
    if (!controls_.openInEditor(state_.LogPath)) {
        shell_.messageBox("No editor could be started for " + state_.LogPath, state_.ApplicationTitle,
                          MsgIcon::Exclamation, MsgButtons::Ok);
    }
}

}  // namespace q7400
