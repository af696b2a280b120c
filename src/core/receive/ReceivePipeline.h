// The receive side: each chunk read from the port goes through the frame stream (text and status frames), the
// status decoding, the display conversion and the renderer into the view and the log, and on to the "Text"
// panel, the SYNOP component and the printer. It publishes the decoder's last status and tells the link when a
// frame came and when text arrives. Runs on the window's thread, one chunk at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/log/LogFileManager.h"
#include "core/model/DecoderStatus.h"
#include "core/model/OptionRecord.h"
#include "core/model/ParameterTables.h"
#include "core/ports/Clock.h"
#include "core/ports/Link.h"
#include "core/ports/Panels.h"
#include "core/ports/Shell.h"
#include "core/ports/TextConsumers.h"
#include "core/ports/View.h"
#include "core/receive/DisplayText.h"
#include "core/receive/FrameStream.h"
#include "core/receive/Renderer.h"

namespace q7400 {

class ReceivePipeline final : public ReceiveSide, private FrameStream::Sink {
public:
    // What the receive side works with, owned by the wiring (or a test).
    struct Parts {
        const OptionRecord& options;
        const ParameterTables& tables;
        const Clock& clock;
        TerminalView& view;
        StatusPanels& panels;
        WindowShell& shell;
        Caption& caption;
        SynopFeed& synop;
        PrinterOut& printer;
        MessageFeed& messages;
        LogFileManager& log;
        LinkEvents& link;
    };
    explicit ReceivePipeline(Parts parts);

    // ReceiveSide. Process: zero bytes are skipped; everything logged while a chunk is handled has reached the
    // system when the call returns.
    void Process(std::string_view bytes) override;
    void ExpectAnswer() override { frames_.ExpectAnswer(); }
    void AbandonFrame() override;
    void FrameTick() override;
    void WriteBanner(bool start) override;
    void ModeStepped(int mode) override { setMode(mode); }
    const DecoderStatus& Status() const override { return status_; }
    bool AutomaticStatus() const override { return automaticStatus_; }

    void ConnectionOpened() override { renderer_.ResetMessageCount(); }

    Renderer& renderer() { return renderer_; }
    const Renderer& renderer() const { return renderer_; }
    const FrameStream& frames() const { return frames_; }
    // The display form of one byte, through the line-end machine.
    std::string ConvertChar(unsigned char c) { return display_.ConvertChar(c); }

private:
    // FrameStream::Sink
    void text(std::string_view raw) override;
    void frame(std::string_view collection, const FrameLocation& where) override;
    void automaticFrameStarts() override;

    // One piece of received text: to the SYNOP component, the view and the log, the "Text" panel and the printer.
    void handleText(std::string& raw, std::string& display);
    void showStatus();
    // The renderer's mode, and the message centre told when it changes.
    void setMode(int mode);

    Parts p_;
    DisplayText display_;
    Renderer renderer_;
    FrameStream frames_;
    DecoderStatus status_;
    bool automaticStatus_ = false;
    std::string raw_;
    std::string piece_;
    std::string converted_;
    std::string screen_;     // display text on its way to the renderer
    std::string textPanel_;  // what the "Text" panel shows: the tail of the raw stream
    std::shared_ptr<bool> versionWarningOpen_ = std::make_shared<bool>(false);
};

}  // namespace q7400
