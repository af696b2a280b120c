/*
 * Converts the main window's twip layout to pixels and places windows on screen. TwipScale rounds
 * in both directions, and the memory-button and frame helpers correct for rounding so that the
 * second row of buttons never overlaps the first. TerminalViewPlace and PlaceSynopWindow size
 * windows from stored values with defaults. KeepOnScreen chooses the best screen for a window and
 * moves it so it lies inside that screen.
 */
#include "core/window/Geometry.h"

#include <algorithm>
#include <cmath>

namespace q7400 {

int TwipScale::toPixels(int twips) const {
    // lround rounds half away from zero, so a conversion can be off by up to half a pixel each
    // way.
    return static_cast<int>(std::lround(twips / twipsPerPixel()));
}

int TwipScale::toTwips(int pixels) const {
    return static_cast<int>(std::lround(pixels * twipsPerPixel()));
}

PixelRect MemoryButtonPixels(int i, const TwipScale& scale) {
    const TwipRect t = layout::MemoryButton(i);
    PixelRect p{scale.toPixels(t.left), scale.toPixels(t.top), scale.toPixels(t.width), scale.toPixels(t.height)};
    if (i >= 8) {
        // After rounding, button i could start above the bottom of button i - 8 in the row above,
        // so its top is pushed down to that bottom. For i from 8 to 15 this recurses one level
        // only.
        p.top = std::max(p.top, MemoryButtonPixels(i - 8, scale).bottom());
    }
    return p;
}

int FrameHeightPixels(const TwipScale& scale) {
    // The frame grows to at least the bottom of button 15 so the pushed-down second row still fits
    // inside it.
    return std::max(scale.toPixels(layout::kFrame.height), MemoryButtonPixels(15, scale).bottom());
}

std::optional<TwipRect> TerminalViewPlace(int innerWidth, int innerHeight, int frameHeight, int statusBarHeight) {
    // The view fills what remains between the frame and the status bar. A negative height or width
    // gives nullopt instead of an inverted rectangle.
    const int height = innerHeight - statusBarHeight - frameHeight;
    if (height < 0 || innerWidth < 0) {
        return std::nullopt;
    }
    return TwipRect{0, frameHeight, innerWidth, height};
}

TwipRect PlaceSynopWindow(const StoredSynopPlace& stored, const TwipRect& mainWindow, int screenWidth,
                          int screenHeight) {
    TwipRect r;
    // A missing stored left defaults to 100. A missing stored top defaults to the main window's
    // top.
    r.left = stored.left.value_or(100);
    r.top = stored.top.value_or(mainWindow.top);
    // A stored corner within 100 of the screen edge, or beyond it, is reset to its default. For
    // example, with screen width 19200, a left of 19150 becomes 100.
    if (r.left > screenWidth - 100) {
        r.left = 100;
    }
    if (r.top > screenHeight - 100) {
        r.top = mainWindow.top;
    }
    r.width = stored.width.value_or(mainWindow.width);
    r.height = stored.height.value_or(mainWindow.height);
    // Sizes that would not fit within the screen minus 100 fall back to the main window's size
    // instead of being shrunk.
    if (r.width > screenWidth - 100) {
        r.width = mainWindow.width;
    }
    if (r.height > screenHeight - 100) {
        r.height = mainWindow.height;
    }
    return r;
}

namespace {

long long Overlap(const TwipRect& a, const TwipRect& b) {
    // The overlap is worked out in long long so the product of width and height cannot overflow
    // int. A negative width or height means no overlap and gives 0.
    const long long w = std::min<long long>(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const long long h = std::min<long long>(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far the window's top-left corner lies from the screen (0 inside it).
long long Distance(const TwipRect& window, const TwipRect& screen) {
    const long long dx =
        std::max<long long>({0, screen.left - window.left, window.left - (screen.left + screen.width)});
    const long long dy = std::max<long long>({0, screen.top - window.top, window.top - (screen.top + screen.height)});
    // The squared distance is enough for comparing screens, so no square root is taken.
    return dx * dx + dy * dy;
}

// A window at least as long as the screen is aligned to the screen's start. Otherwise it is
// clamped so its whole length fits. For example, a window at 900 with length 300 on a screen from
// 0 with length 1000 moves to 700.
int Clamp(int start, int length, int screenStart, int screenLength) {
    if (length >= screenLength) {
        return screenStart;
    }
    return std::clamp(start, screenStart, screenStart + screenLength - length);
}

}  // namespace

TwipPoint KeepOnScreen(const TwipRect& window, const std::vector<TwipRect>& screens) {
    // With no screens known, the window keeps its own position.
    if (screens.empty()) {
        return TwipPoint{window.left, window.top};
    }
    const TwipRect* best = &screens.front();
    // Starting at -1 means the first screen is always taken. After that, only a larger overlap
    // replaces it, so on equal positive overlaps the earlier screen stays.
    long long bestOverlap = -1;
    long long bestDistance = 0;
    for (const TwipRect& s : screens) {
        const long long overlap = Overlap(window, s);
        const long long distance = Distance(window, s);
        // When no screen overlaps the window, the screen nearest its top-left corner wins.
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &s;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return TwipPoint{Clamp(window.left, window.width, best->left, best->width),
                     Clamp(window.top, window.height, best->top, best->height)};
}

}  // namespace q7400
