#include "core/receive/ReceivePipeline.h"

#include <algorithm>

namespace q7400 {

ReceivePipeline::ReceivePipeline(Parts parts)
    : p_(parts),
      display_(parts.options, parts.shell),
      renderer_(parts.options, parts.clock, parts.view, parts.log),
      frames_(parts.options, parts.clock, *this) {}

void ReceivePipeline::Process(std::string_view bytes) {
    LogFileManager::Batch batch(p_.log);
    raw_.assign(bytes);
    RemoveChar(raw_, '\0');
    frames_.Feed(raw_);
}

void ReceivePipeline::AbandonFrame() {
    LogFileManager::Batch batch(p_.log);
    frames_.Abandon();
    p_.messages.connectionClosed(p_.clock.utcMs());
}

void ReceivePipeline::FrameTick() {
    LogFileManager::Batch batch(p_.log);
    frames_.Tick();
    p_.messages.tick(p_.clock.utcMs());
}

void ReceivePipeline::setMode(int mode) {
    if (mode != renderer_.CurrentMode()) {
        p_.messages.modeChanged(p_.clock.utcMs());
    }
    renderer_.SetCurrentMode(mode);
}

void ReceivePipeline::WriteBanner(bool start) {
    renderer_.WriteBanner(start, status_[Field::MOD], status_[Field::SPD]);
}

void ReceivePipeline::automaticFrameStarts() {
    automaticStatus_ = true;
    p_.caption.automaticStatusSeen();
}

void ReceivePipeline::text(std::string_view raw) {
    // A long collection goes through the text path in pieces of the size of an ordinary chunk, as if it had come
    // so: the result is the same, and no copy of the whole collection is made for its display form. What each
    // piece logs is written before the next.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < raw.size(); at += kPiece) {
        if (at > 0) {
            p_.log.Flush();
        }
        piece_.assign(raw.substr(at, kPiece));
        converted_.clear();
        display_.Convert(piece_, converted_);
        handleText(piece_, converted_);
    }
}

void ReceivePipeline::frame(std::string_view collection, const FrameLocation& where) {
    // The "PROM Version" warning does not wait for its OK: reception goes on under it. While it stands, later
    // frames of the same kind add no second box.
    const int promVers = p_.options.PromVers;
    if (FormContradictsVersion(where.form, promVers) && !*versionWarningOpen_) {
        *versionWarningOpen_ = true;
        p_.shell.showNotice(std::string("This seems to be a version ") + (promVers != 0 ? "5" : "7") + " decoder",
                            "PROM Version", MsgIcon::Exclamation, [open = versionWarningOpen_] { *open = false; });
    }
    status_ = DecodeStatusFrame(collection, where.r, p_.tables);
    if (status_.mode) {
        setMode(*status_.mode);
    }
    showStatus();
    p_.link.FrameDecoded(status_);
}

void ReceivePipeline::showStatus() {
    for (std::size_t i = 0; i < kFrameFields.size(); ++i) {
        p_.panels.setText(kFrameFields[i].bar, kFrameFields[i].key, status_.fields[i]);
    }
    p_.shell.setBusyPointer(false);
    for (Bar b : {Bar::Device0, Bar::Device1}) {
        p_.panels.setBarEnabled(b, true);
        p_.panels.setBarVisible(b, true);
    }
}

void ReceivePipeline::handleText(std::string& raw, std::string& display) {
    if (!raw.empty() && p_.options.AutoSynop && renderer_.CurrentMode() == 1 && p_.synop.feedText(raw)) {
        raw.clear();
    }
    if (display.empty()) {
        return;
    }
    p_.messages.receivedText(display, p_.clock.utcMs());
    // Text after a silence long enough for "NO SIGNAL": a line says how long it lasted, before the text.
    const std::string recovered = p_.link.TextArrives();
    if (!recovered.empty()) {
        renderer_.WriteNote(recovered, "**** ");
    }
    // Rendered as it arrives, paused or not: the log has it at once; while the display is paused the view holds
    // what it is given until the pause ends.
    screen_ += display;
    renderer_.Render(screen_);

    // "Text" panel: the tail of the raw stream, as wide as the panel.
    const int width = p_.panels.textPanelWidth();
    if (width > 0) {
        const auto w = static_cast<std::size_t>(width);
        textPanel_.append(std::string_view(raw).substr(raw.size() - std::min(raw.size(), w)));
        if (textPanel_.size() > w) {
            textPanel_.erase(0, textPanel_.size() - w);
        }
    } else {
        textPanel_.clear();
    }
    p_.panels.setText(Bar::Main, "Text", textPanel_);

    p_.printer.printReceived(display);
}

}  // namespace q7400
