// The log file manager: opens one log file (chosen in a dialog or named automatically in Data/), appends to
// it exactly the bytes it is given, closes it, and keeps the caption and the log controls in step. Output is
// collected while a batch is open (one received chunk) and handed to the OS in one write when it ends.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/ports/Clock.h"
#include "core/ports/LogUi.h"
#include "core/ports/Shell.h"

namespace q7400 {

class LogFileManager {
public:
    // Text kept while the log cannot be written; beyond this the newest text is dropped.
    static constexpr std::size_t kMaxUnwritten = 1024 * 1024;

    LogFileManager(WindowShell& shell, Caption& caption, FileChooser& chooser, LogControls& controls,
                   const Clock& clock);
    ~LogFileManager();
    LogFileManager(const LogFileManager&) = delete;
    LogFileManager& operator=(const LogFileManager&) = delete;

    // Opens a log: automatic names it Q7400-YYMMDD-hhmm.log in Data/ without a question; otherwise the user
    // chooses it.
    void LogOpen(bool automatic);
    // Opens the log at a path named on the command line, as if it had been chosen in the file dialog (an
    // existing file brings the "Replace existing file" question).
    void LogOpenAt(const std::string& path);
    void LogClose();
    // Appends text to the open log; nothing while none is open. Outside a batch it reaches the OS at once.
    // Inside a batch, with room and no failure under way, the text is only collected: that is every piece of
    // received text, so it is done here without a call.
    void LogWrite(std::string_view text) {
        if (batchDepth_ > 0 && fd_ >= 0 && !failing_ && pending_.size() + text.size() <= kMaxUnwritten) {
            pending_.append(text);
            return;
        }
        writeOrKeep(text);
    }
    // Opens the log in the user's editor.
    void LogEdit();
    // Hands everything collected to the OS now (one write). A failing write asks Retry/Cancel once per
    // failure episode and keeps the text for the next attempt.
    void Flush();

    bool IsOpen() const { return fd_ >= 0; }
    // The path the open log was opened by ("" while none is open), and the name chosen or built last.
    const std::string& Path() const { return logPath_; }
    const std::string& FileName() const { return logFileName_; }
    // Bytes collected or kept after a failure and not yet written.
    std::size_t UnwrittenBytes() const { return pending_.size(); }
    // "Q7400-YYMMDD-hhmm.log" for the clock's present time.
    std::string AutomaticFileName() const;
    // The folder of the automatic log for the "LogFolder" setting: "Data" (under the folder the terminal started
    // in) when empty, a leading "~" the home folder.
    static std::string AutomaticFolder(const std::string& setting);
    void SetAutomaticFolder(std::string setting) { automaticFolder_ = std::move(setting); }

    // While at least one batch is alive LogWrite only collects; the outermost batch's end flushes.
    class Batch {
    public:
        explicit Batch(LogFileManager& log) : log_(log) { ++log_.batchDepth_; }
        ~Batch() {
            if (--log_.batchDepth_ == 0) {
                log_.Flush();
            }
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LogFileManager& log_;
    };

    // The system call that writes the log; replaceable so tests can make writes fail on demand.
    using WriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;
    void SetWriteFunction(WriteFunction write) { write_ = std::move(write); }

private:
    void writeOrKeep(std::string_view text);
    // The request of the file dialog, and the automatic name set as LogFileName.
    FileChooserRequest prepare();
    // The interactive open's checks of a chosen path: false when the user cancels (back to the dialog) or an
    // error ends the open; true with the path to open.
    enum class Choice { Open, Again, Stop };
    Choice check(const std::string& chosen);
    void finishOpen();
    bool openPath(const std::string& path);
    std::string shownPath(const std::string& cwd) const;
    void showError(int err, MsgIcon icon);

    WindowShell& shell_;
    Caption& caption_;
    FileChooser& chooser_;
    LogControls& controls_;
    const Clock& clock_;
    WriteFunction write_;
    int fd_ = -1;
    int batchDepth_ = 0;
    bool failing_ = false;  // a failure episode is under way: no more boxes until a write succeeds
    std::string pending_;
    std::string logFileName_;      // LogFileName: the name chosen in the dialog, or the automatic one
    std::string logPath_;          // LogPath: the path the open log was opened by
    std::string automaticFolder_;  // the "LogFolder" setting
};

}  // namespace q7400
