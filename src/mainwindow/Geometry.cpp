/*
 * Converts between twips and pixels with a TwipScale and turns the main window's twip layout into
 * pixel rectangles. Memory button rectangles and the frame height are worked out in pixels, so
 * rounding cannot make the second row of buttons overlap the first. The terminal view is placed
 * below the frame, and the SYNOP window is placed from stored settings with fallbacks to the main
 * window.
 */
#include "mainwindow/Geometry.h"

#include <algorithm>
#include <cmath>

namespace q7400 {

int TwipScale::toPixels(int twips) const {
    return static_cast<int>(std::lround(twips / twipsPerPixel()));
}

int TwipScale::toTwips(int pixels) const {
    return static_cast<int>(std::lround(pixels * twipsPerPixel()));
}

PixelRect MemoryButtonPixels(int i, const TwipScale& scale) {
    const TwipRect t = layout::MemoryButton(i);
    PixelRect p{scale.toPixels(t.left), scale.toPixels(t.top), scale.toPixels(t.width), scale.toPixels(t.height)};
    // Buttons 8 and up form the row below button i - 8. After rounding, this top is only ever
    // pushed down to that button's bottom edge, never up.
    if (i >= 8) {
        p.top = std::max(p.top, MemoryButtonPixels(i - 8, scale).bottom());
    }
    return p;
}

int FrameHeightPixels(const TwipScale& scale) {
    return std::max(scale.toPixels(layout::kFrame.height), MemoryButtonPixels(15, scale).bottom());
}

std::optional<TwipRect> TerminalViewPlace(int innerWidth, int innerHeight, int frameHeight, int statusBarHeight) {
    const int height = innerHeight - statusBarHeight - frameHeight;
    // A window too small to hold the frame and the status bar gives no place at all rather than a
    // negative height.
    if (height < 0 || innerWidth < 0) {
        return std::nullopt;
    }
    return TwipRect{0, frameHeight, innerWidth, height};
}

TwipRect PlaceSynopWindow(const StoredSynopPlace& stored, const TwipRect& mainWindow, int screenWidth,
                          int screenHeight) {
    TwipRect r;
    r.left = stored.left.value_or(100);
    r.top = stored.top.value_or(mainWindow.top);
    // A stored position within 100 twips of the right or bottom screen edge, or beyond it, falls
    // back to a default. For example, screenWidth 12000 and a stored left of 11950 give a left of
    // 100.
    if (r.left > screenWidth - 100) {
        r.left = 100;
    }
    if (r.top > screenHeight - 100) {
        r.top = mainWindow.top;
    }
    r.width = stored.width.value_or(mainWindow.width);
    r.height = stored.height.value_or(mainWindow.height);
    if (r.width > screenWidth - 100) {
        r.width = mainWindow.width;
    }
    if (r.height > screenHeight - 100) {
        r.height = mainWindow.height;
    }
    return r;
}

}  // namespace q7400
