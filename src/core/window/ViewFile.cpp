/*
 * Asks for a file name, then writes the view's text with POSIX open and write, turning any failure
 * into a message that names the file and the system error and is shown in a notice.
 */
#include "core/window/ViewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace q7400 {

FileChooserRequest SaveViewRequest() {
    FileChooserRequest r;
    r.title = "Save View As";
    r.filter = "Text Files (*.txt)|*.txt|All Files (*)|*";
    r.proposedName = "Q7400-view";
    r.defaultExtension = "txt";
    r.save = true;
    return r;
}

bool WriteViewFile(const std::string& path, std::string_view text, std::string& error) {
    auto fail = [&](int err) {
        error = "The view could not be saved to \"" + path + "\": " + std::strerror(err);
        return false;
    };
    // O_TRUNC replaces an existing file's contents; a new file gets mode 0644 less the process
    // umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail(errno);
    }
    std::size_t done = 0;
    // write may store fewer bytes than asked, so it loops; EINTR retries, and a write of zero
    // bytes is reported as EIO so the loop cannot spin.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(err);
        }
        done += static_cast<std::size_t>(n);
    }
    // A full disk or a network file system may only say so when the file is closed.
    if (::close(fd) != 0) {
        return fail(errno);
    }
    return true;
}

void SaveView(FileChooser& chooser, WindowShell& shell, const std::string& title,
              const std::function<std::string()>& text) {
    const std::optional<std::string> path = chooser.chooseFile(SaveViewRequest());
    // No path, or an empty one, is treated as no choice: nothing is written and text() is not
    // called.
    if (!path || path->empty()) {
        return;
    }
    std::string error;
    if (!WriteViewFile(*path, text(), error)) {
        shell.showNotice(error, title, MsgIcon::Exclamation, [] {});
    }
}

}  // namespace q7400
