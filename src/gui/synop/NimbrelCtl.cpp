// The component's C operations. A host loads the library and holds one instance of the component; the
// library keeps that instance between OpenSynop and CloseSynop (a C interface has no object to hold it).
#include "gui/synop/NimbrelCtl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "core/synop/SynopStream.h"
#include "gui/synop/SynopWindow.h"

namespace {

using namespace q7400::synop;

// Owns the window and the decoder stream; text fed to the stream comes out as Reports through
// deliver into the window.
class Component {
public:
    // The callback captures this. window_ is declared before stream_, so it is built first and
    // destroyed last, and it exists whenever the stream delivers.
    Component() : stream_([this](Report&& r) { deliver(std::move(r)); }) {}

    SynopWindow& window() { return window_; }
    SynopStream& stream() { return stream_; }

    void setRepair(bool on) {
        // Reading the current options, changing one and setting them back keeps the others as they
        // are.
        StreamOptions o = stream_.options();
        o.repair = on;
        stream_.setOptions(o);
    }
    void setFindByShape(bool on) {
        StreamOptions o = stream_.options();
        // The mapping is inverted: finding reports by shape on means startOnHeader is off.
        o.startOnHeader = !on;
        stream_.setOptions(o);
    }

    // Pixels per twip of the window's screen.
    double dpi() const {
        // Falls back to the primary screen, then to 96 when there is no screen or the value is not
        // positive.
        const QScreen* s = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
        const double d = s ? s->logicalDotsPerInch() : 96.0;
        return d > 0 ? d : 96.0;
    }
    // Both conversions round to the nearest value for non-negative input; at 96 dpi, 100 px gives
    // 1500 twips, and toPixels(1500) gives 100 back.
    std::int32_t toTwips(int px) const { return static_cast<std::int32_t>(px * 1440.0 / dpi() + 0.5); }
    int toPixels(std::int32_t twips) const { return static_cast<int>(twips * dpi() / 1440.0 + 0.5); }

private:
    // The first report shows a hidden window, so it appears without a ForceDecode call.
    void deliver(Report&& r) {
        window_.addReport(std::move(r), QDateTime::currentDateTimeUtc());
        if (!window_.isVisible()) {
            window_.show();
        }
    }

    SynopWindow window_;
    SynopStream stream_;
};

// A function-local static holds the single component, which is null before OpenSynop and after
// CloseSynop.
std::unique_ptr<Component>& instance() {
    static std::unique_ptr<Component> component;
    return component;
}

}  // namespace

std::int32_t OpenSynop(std::int32_t) {
    // Without a QApplication no component is made and 0 is returned, so every later call does
    // nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return 0;  // a window needs the host's widget application
    }
    // A second OpenSynop keeps the existing component and its reports.
    if (!instance()) {
        instance() = std::make_unique<Component>();
    }
    // In this interface -1 stands for true.
    return -1;
}

std::int32_t CloseSynop(std::int32_t) {
    if (auto& c = instance()) {
        // Decoding first may deliver a last report, which shows the window; closing afterwards
        // leaves it closed before the component and its window are freed.
        c->stream().forceDecode();
        c->window().close();
        c.reset();
    }
    return 0;
}

std::int32_t ForceDecode(std::int32_t) {
    if (auto& c = instance()) {
        c->stream().forceDecode();
        c->window().show();
        c->window().raise();
    }
    return 0;
}

std::int32_t GetTop() {
    // Each getter answers 0 when there is no component.
    return instance() ? instance()->toTwips(instance()->window().y()) : 0;
}
std::int32_t GetLeft() {
    return instance() ? instance()->toTwips(instance()->window().x()) : 0;
}
std::int32_t GetWidth() {
    return instance() ? instance()->toTwips(instance()->window().width()) : 0;
}
std::int32_t GetHeight() {
    return instance() ? instance()->toTwips(instance()->window().height()) : 0;
}

std::int32_t SetTop(std::int32_t twips) {
    if (auto& c = instance()) {
        // Only one coordinate changes; the other is read back from the window.
        c->window().move(c->window().x(), c->toPixels(twips));
    }
    return 0;
}

std::int32_t SetLeft(std::int32_t twips) {
    if (auto& c = instance()) {
        c->window().move(c->toPixels(twips), c->window().y());
    }
    return 0;
}

std::int32_t SetWidth(std::int32_t twips) {
    // Sizes of zero or less are ignored.
    if (auto& c = instance(); c && twips > 0) {
        c->window().resize(c->toPixels(twips), c->window().height());
    }
    return 0;
}

std::int32_t SetHeight(std::int32_t twips) {
    if (auto& c = instance(); c && twips > 0) {
        c->window().resize(c->window().width(), c->toPixels(twips));
    }
    return 0;
}

std::int32_t FeedText(char* text) {
    if (auto& c = instance(); c && text) {
        c->stream().feed(text);
    }
    return 0;
}

std::int32_t SetOptionA(std::int32_t on) {
    if (auto& c = instance()) {
        c->setRepair(on != 0);
    }
    return 0;
}

std::int32_t SetHostName(char* name) {
    if (auto& c = instance(); c && name) {
        // Each byte becomes one character, as with the fed text.
        c->window().setHostName(QString::fromLatin1(name));
    }
    return 0;
}

std::int32_t SetOptionB(std::int32_t on) {
    if (auto& c = instance()) {
        c->setFindByShape(on != 0);
    }
    return 0;
}
