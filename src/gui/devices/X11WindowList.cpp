#include "gui/devices/X11WindowList.h"

#include <QtGui/qguiapplication_platform.h>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <optional>
#include <set>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace q7400 {

namespace {

using XWindow = ::Window;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPoll{10};
constexpr long kNormalState = 1;  // WM_STATE values (ICCCM)
constexpr long kIconicState = 3;
constexpr int kFrameDepth = 4;    // how deep a frame is searched for its client window
constexpr long kSourcePager = 2;  // _NET_ACTIVE_WINDOW source: a pager, which window managers obey

// Catches BadWindow and BadMatch raised on this display by the requests made while it is in place (a window
// that vanished, or one not viewable yet); every other error goes to the handler that was installed before,
// which is Qt's (or the trap around this one). The handler is the previous one again once the trap goes.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        first_ = NextRequest(display_);
        outer_ = current_;
        current_ = this;
        previous_ = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        current_ = outer_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int handle(Display* display, XErrorEvent* error) {
        // Each trap, innermost first; the outermost one's previous handler is the application's.
        for (ErrorTrap* t = current_; t != nullptr; t = t->outer_) {
            if (display == t->display_ && error->serial >= t->first_ &&
                (error->error_code == BadWindow || error->error_code == BadMatch)) {
                return 0;
            }
            if (t->outer_ == nullptr && t->previous_ != nullptr) {
                return t->previous_(display, error);
            }
        }
        return 0;
    }

    static inline ErrorTrap* current_ = nullptr;
    ErrorTrap* outer_ = nullptr;  // a trap around this one
    Display* display_;
    unsigned long first_ = 0;
    XErrorHandler previous_ = nullptr;
};

Atom Intern(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// A 32-bit list property (windows, atoms, cardinals) of the given type; nothing when the window has none or
// has gone.
std::optional<std::vector<unsigned long>> ListProperty(Display* d, XWindow w, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, False, type, &actualType, &format, &items, &after, &data) !=
        Success) {
        return std::nullopt;
    }
    std::optional<std::vector<unsigned long>> out;
    if (data != nullptr && actualType == type && format == 32) {
        // Xlib hands 32-bit items out as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.emplace(values, values + items);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return out;
}

std::string TextProperty(Display* d, XWindow w, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, False, type, &actualType, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
        if (actualType == type && format == 8) {
            out.assign(reinterpret_cast<const char*>(data), items);
        }
        XFree(data);
    }
    return out;
}

struct X11Atoms {
    Atom wmState, netWmName, utf8String, netSupported, netSupportingWmCheck, netClientListStacking, netActiveWindow;
};

X11Atoms& Atoms(Display* d) {
    static X11Atoms a{Intern(d, "WM_STATE"),
                      Intern(d, "_NET_WM_NAME"),
                      Intern(d, "UTF8_STRING"),
                      Intern(d, "_NET_SUPPORTED"),
                      Intern(d, "_NET_SUPPORTING_WM_CHECK"),
                      Intern(d, "_NET_CLIENT_LIST_STACKING"),
                      Intern(d, "_NET_ACTIVE_WINDOW")};
    return a;
}

std::optional<long> WmState(Display* d, XWindow w) {
    const Atom a = Atoms(d).wmState;
    const auto v = ListProperty(d, w, a, a);
    if (!v || v->empty()) {
        return std::nullopt;
    }
    return static_cast<long>(v->front());
}

// The caption: _NET_WM_NAME (UTF-8), else WM_NAME in its own encoding, as UTF-8.
std::string WindowCaption(Display* d, XWindow w) {
    std::string caption = TextProperty(d, w, Atoms(d).netWmName, Atoms(d).utf8String);
    if (!caption.empty()) {
        return caption;
    }
    XTextProperty tp{};
    if (XGetWMName(d, w, &tp) == 0 || tp.value == nullptr) {
        return caption;
    }
    if (tp.encoding == XA_STRING) {
        caption = Latin1ToUtf8(std::string(reinterpret_cast<const char*>(tp.value), tp.nitems));
    } else if (tp.encoding == Atoms(d).utf8String) {
        caption.assign(reinterpret_cast<const char*>(tp.value), tp.nitems);
    } else {
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(d, &tp, &list, &count) >= Success && list != nullptr) {
            for (int i = 0; i < count; ++i) {
                caption += list[i];
            }
            XFreeStringList(list);
        }
    }
    XFree(tp.value);
    return caption;
}

std::vector<XWindow> Children(Display* d, XWindow w, XWindow* parent = nullptr) {
    XWindow root = 0;
    XWindow up = 0;
    XWindow* children = nullptr;
    unsigned int count = 0;
    std::vector<XWindow> out;
    if (XQueryTree(d, w, &root, &up, &children, &count) != 0) {
        out.assign(children, children + count);
        if (parent != nullptr) {
            *parent = up;
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return out;
}

// The client window inside a window manager's frame: the frame itself or the first window below it that
// carries WM_STATE; nothing when there is none.
std::optional<XWindow> ClientBelow(Display* d, XWindow w, int depth) {
    if (WmState(d, w)) {
        return w;
    }
    if (depth == 0) {
        return std::nullopt;
    }
    for (XWindow child : Children(d, w)) {
        if (auto c = ClientBelow(d, child, depth - 1)) {
            return c;
        }
    }
    return std::nullopt;
}

std::set<unsigned long> OwnWindows() {
    std::set<unsigned long> ids;
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() != nullptr) {
            ids.insert(static_cast<unsigned long>(w->winId()));
        }
    }
    return ids;
}

// Runs the event loop (without user input: no second click may start a second forwarding) for a moment.
void Pause(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool Viewable(Display* d, XWindow w, bool* exists = nullptr) {
    XWindowAttributes a{};
    const bool ok = XGetWindowAttributes(d, w, &a) != 0;
    if (exists != nullptr) {
        *exists = ok;
    }
    return ok && a.map_state == IsViewable;
}

}  // namespace

X11WindowList::X11WindowList() {
    if (auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        display_ = x11->display();
    }
    if (display_ != nullptr) {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) != 0;
    }
}

bool X11WindowList::available() const {
    return display_ != nullptr && xtest_;
}

bool X11WindowList::windowManagerRunning() {
    // The window manager names a window of its own on the root and on that window; a stale root property left
    // by a window manager that has gone names a window that no longer exists or no longer points to itself.
    const X11Atoms& a = Atoms(display_);
    const auto onRoot = ListProperty(display_, DefaultRootWindow(display_), a.netSupportingWmCheck, XA_WINDOW);
    if (!onRoot || onRoot->empty()) {
        return false;
    }
    const auto onCheck = ListProperty(display_, onRoot->front(), a.netSupportingWmCheck, XA_WINDOW);
    return onCheck && !onCheck->empty() && onCheck->front() == onRoot->front();
}

std::vector<TopWindow> X11WindowList::windowsTopmostFirst() {
    std::vector<TopWindow> out;
    if (display_ == nullptr) {
        return out;
    }
    ErrorTrap trap(display_);
    const std::set<unsigned long> own = OwnWindows();
    const XWindow root = DefaultRootWindow(display_);
    if (windowManagerRunning()) {
        if (auto stacking = ListProperty(display_, root, Atoms(display_).netClientListStacking, XA_WINDOW)) {
            // Bottom to top as the window manager lists them.
            for (auto it = stacking->rbegin(); it != stacking->rend(); ++it) {
                XWindowAttributes attrs{};
                if (XGetWindowAttributes(display_, *it, &attrs) == 0) {
                    continue;  // gone since the list was read
                }
                TopWindow t;
                t.id = *it;
                t.caption = WindowCaption(display_, *it);
                t.overrideRedirect = attrs.override_redirect != 0;
                const auto state = WmState(display_, *it);
                if (state) {
                    // A managed window on another desktop is unmapped but stays in the normal state.
                    t.state = *state == kIconicState   ? TopWindow::State::Iconified
                              : *state == kNormalState ? TopWindow::State::Viewable
                                                       : TopWindow::State::Withdrawn;
                } else {
                    t.state = attrs.map_state == IsViewable ? TopWindow::State::Viewable : TopWindow::State::Withdrawn;
                }
                t.own = own.count(t.id) != 0;
                out.push_back(std::move(t));
            }
            return out;
        }
    }
    // No window manager list: the root's children, bottom to top, each possibly a frame around its client.
    const std::vector<XWindow> children = Children(display_, root);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(display_, *it, &attrs) == 0) {
            continue;
        }
        const XWindow client = ClientBelow(display_, *it, kFrameDepth).value_or(*it);
        TopWindow t;
        t.id = client;
        t.caption = WindowCaption(display_, client);
        t.overrideRedirect = attrs.override_redirect != 0;
        if (attrs.map_state == IsViewable) {
            t.state = TopWindow::State::Viewable;
        } else {
            t.state =
                WmState(display_, client) == kIconicState ? TopWindow::State::Iconified : TopWindow::State::Withdrawn;
        }
        t.own = own.count(client) != 0 || own.count(*it) != 0;
        out.push_back(std::move(t));
    }
    return out;
}

bool X11WindowList::activate(unsigned long window, bool iconified) {
    ErrorTrap trap(display_);
    const X11Atoms& a = Atoms(display_);
    const XWindow root = DefaultRootWindow(display_);
    bool ewmh = false;
    if (windowManagerRunning()) {
        const auto supported = ListProperty(display_, root, a.netSupported, XA_ATOM);
        ewmh = supported && std::find(supported->begin(), supported->end(), a.netActiveWindow) != supported->end();
    }
    if (ewmh) {
        // The window manager switches to the window's desktop, restores it when iconified, raises and focuses it.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = a.netActiveWindow;
        e.xclient.format = 32;
        e.xclient.data.l[0] = kSourcePager;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        if (iconified) {
            XMapRaised(display_, window);
        } else {
            XRaiseWindow(display_, window);
        }
        // Fails (BadMatch) while a window manager without activation has not mapped the window yet: retried
        // by the wait for the focus.
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    }
    return ewmh;
}

bool X11WindowList::hasFocus(unsigned long window) {
    ErrorTrap trap(display_);
    XWindow focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The focus may sit on a window inside the target (a toolkit's focus proxy).
    const XWindow root = DefaultRootWindow(display_);
    for (int depth = 0; focus != 0 && focus != PointerRoot && focus != root && depth < 32; ++depth) {
        if (focus == window) {
            return true;
        }
        XWindow parent = 0;
        Children(display_, focus, &parent);
        focus = parent;
    }
    return false;
}

PasteResult X11WindowList::paste(const TopWindow& window) {
    if (!available()) {
        return PasteResult::NoFocus;
    }
    // The terminal's window, which takes the focus back afterwards, and the X focus as it was.
    QWindow* home = QGuiApplication::focusWindow();
    XWindow before = 0;
    int beforeRevert = RevertToParent;
    XGetInputFocus(display_, &before, &beforeRevert);
    const bool iconified = window.state == TopWindow::State::Iconified;
    // Without the window manager's activation the focus is set again until it holds (a window manager that
    // maps the restored window later refuses the first attempt).
    const bool retryFocus = !activate(window.id, iconified);

    bool exists = true;
    bool focused = false;
    const auto deadline = Clock::now() + kFocusWait;
    for (;;) {
        {
            ErrorTrap trap(display_);
            const bool viewable = Viewable(display_, window.id, &exists);
            if (retryFocus && exists && viewable && !hasFocus(window.id)) {
                XSetInputFocus(display_, window.id, RevertToParent, CurrentTime);
            }
        }
        if (!exists) {
            break;
        }
        if (hasFocus(window.id)) {
            focused = true;
            break;
        }
        if (Clock::now() >= deadline) {
            break;
        }
        Pause(kPoll);
    }

    if (focused) {
        const KeyCode ctrl = XKeysymToKeycode(display_, XK_Control_L);
        const KeyCode v = XKeysymToKeycode(display_, XK_v);
        XTestFakeKeyEvent(display_, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(display_, v, True, CurrentTime);
        XTestFakeKeyEvent(display_, v, False, CurrentTime);
        XTestFakeKeyEvent(display_, ctrl, False, CurrentTime);
        // Delivered to the focused target before the focus moves on.
        XSync(display_, False);
    }

    // The focus back to the terminal.
    if (home != nullptr && home->handle() != nullptr) {
        activate(static_cast<unsigned long>(home->winId()), false);
    } else if (before != 0) {
        ErrorTrap trap(display_);
        XSetInputFocus(display_, before, beforeRevert, CurrentTime);
    }
    XFlush(display_);
    if (!exists) {
        return PasteResult::Vanished;
    }
    return focused ? PasteResult::Pasted : PasteResult::NoFocus;
}

}  // namespace q7400
