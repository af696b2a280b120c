// The main window's designed geometry in twips (1/1440 inch) and the rules that place things: the control
// table, the conversion to pixels at the screen's logical dpi, the terminal view's resize rule and the
// clamping of the SYNOP window to the screen. Plain C++ so the rules are tested without a display.
#pragma once

#include <optional>
#include <vector>

namespace q7400 {

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

namespace layout {
inline constexpr int kWindowWidth = 9270;
inline constexpr int kWindowHeight = 5790;
// The window's scale unit: one character cell.
inline constexpr int kCharWidth = 120;
inline constexpr int kCharHeight = 240;
inline constexpr TwipRect kToolBar{0, 90, 2400, 390};
inline constexpr TwipRect kLedFrame{60, 75, 240, 240};
inline constexpr TwipRect kInit{2040, 480, 360, 195};
inline constexpr TwipRect kModSel{2520, 528, 1215, 300};
inline constexpr TwipRect kFrame{2400, 0, 6840, 855};
inline constexpr TwipRect kBar0{120, 120, 6675, 315};  // inside Frame
inline constexpr TwipRect kBar1{120, 480, 6675, 315};  // inside Frame
inline constexpr TwipRect kTerm{0, 840, 9255, 4695};
inline constexpr int kStatusBarHeight = 255;
// Default place of the main window when X and Y are not stored.
inline constexpr int kDefaultLeft = 10;
inline constexpr int kDefaultTop = 10;

// Memory button i (0..15): two rows of eight.
constexpr TwipRect MemoryButton(int i) {
    return TwipRect{120 + 240 * (i % 8), i < 8 ? 480 : 672, 240, 195};
}
}  // namespace layout

// Converts between twips and device-independent pixels at a logical dpi (15 twips a pixel at 96 dpi).
class TwipScale {
public:
    explicit TwipScale(double logicalDpi = 96.0) : dpi_(logicalDpi > 0 ? logicalDpi : 96.0) {}
    int toPixels(int twips) const;
    int toTwips(int pixels) const;
    double twipsPerPixel() const { return 1440.0 / dpi_; }

private:
    double dpi_;
};

// A rectangle in device-independent pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int bottom() const { return top + height; }  // the first row below it
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Memory button i (0..15) in pixels. The designed rows meet within a few twips, and the second reaches a little
// below Frame, the top of the terminal view; rounded to pixels, a row could lose its bottom edge to the row or the
// view below it. The second row starts below the first.
PixelRect MemoryButtonPixels(int i, const TwipScale& scale);

// The height of Frame in pixels, which is the terminal view's top: the designed height, or down to the second
// row of memory buttons where that reaches lower, so that the view covers no button.
int FrameHeightPixels(const TwipScale& scale);

// The terminal view's place after a resize of the window's inner area (all in twips): left 0, top the
// height of Frame, full inner width, and the inner height less the bottom status bar and Frame. Nothing
// when that height would be negative: the view then keeps its place and size.
std::optional<TwipRect> TerminalViewPlace(int innerWidth, int innerHeight, int frameHeight, int statusBarHeight);

// Stored values of the SYNOP window's place, each missing (nullopt) or a number of twips.
struct StoredSynopPlace {
    std::optional<int> left, top, width, height;
};

// The SYNOP window's place at start-up: stored values or the main window's, then kept at least 100 twips
// inside the screen's right and bottom edges by falling back to 100 (left) or the main window's values.
TwipRect PlaceSynopWindow(const StoredSynopPlace& stored, const TwipRect& mainWindow, int screenWidth,
                          int screenHeight);

// The main window's place at start-up: the stored left and top, moved as little as needed to keep the window
// (of the given size) on a screen. The screen is the one the window overlaps most, or the one nearest to it
// when it overlaps none; a window larger than that screen is put at its left or top edge. With no screen
// known the stored place stands.
struct TwipPoint {
    int left = 0;
    int top = 0;
    friend bool operator==(const TwipPoint&, const TwipPoint&) = default;
};
TwipPoint KeepOnScreen(const TwipRect& window, const std::vector<TwipRect>& screens);

}  // namespace q7400
