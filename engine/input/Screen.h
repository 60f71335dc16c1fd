#pragma once
// The size of the screen the game draws to, in pixels, how dense its pixels are and the part of
// it that no notch, rounded corner or home bar covers. The windowed host (or the SDL input source
// on a resize) sets the size; headless runs keep a scaled portrait phone resolution.
#include "engine/core/Rect.h"

namespace engine {

// How far the screen's edges are covered (pixels): a notch at the top, a home bar at the bottom.
struct ScreenInsets {
    float top = 0, bottom = 0, left = 0, right = 0;
    friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

class Screen {
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;
    // A density-independent unit (dp) is 1/160 inch, a pixel of a 160 dpi screen.
    static constexpr float kDpPerInch = 160.f;
    // Where the platform does not give the density, the screen is taken for a phone's, whose
    // short side is this many dp (360 dp: 1080 pixels at 3 pixels per dp, 720 at 2).
    static constexpr float kPhoneShortSideDp = 360.f;

    [[nodiscard]] static int width() noexcept;
    [[nodiscard]] static int height() noexcept;
    // Pixels per inch: as set, else a phone's for this size (see kPhoneShortSideDp).
    [[nodiscard]] static float dpi() noexcept;
    // Pixels per density-independent unit (dp): what a size given in dp is multiplied by.
    [[nodiscard]] static float density() noexcept { return dpi() / kDpPerInch; }
    // Both sides at least 1; InvalidArgumentError names the bad size.
    static void SetSize(int width, int height);
    // Above 0; InvalidArgumentError otherwise.
    static void SetDpi(float dpi);
    // The covered edges (none by default); each at least 0 (InvalidArgumentError otherwise).
    [[nodiscard]] static ScreenInsets safeInsets() noexcept;
    static void SetSafeInsets(ScreenInsets insets);
    // What is left of the screen inside the insets (pixels from the lower left; never smaller
    // than one pixel, where insets would cover it all).
    [[nodiscard]] static Rect safeArea() noexcept;
    // The same for a screen of `size` pixels with the current insets.
    [[nodiscard]] static Rect SafeAreaWithin(Vec2 size) noexcept;
    // Whether the platform draws its own pointer over the window (the mouse arrow); a capture
    // cursor that draws a hand hides it. On by default.
    [[nodiscard]] static bool systemPointerVisible() noexcept;
    static void SetSystemPointerVisible(bool visible) noexcept;
    // Back to the headless defaults (tests).
    static void Reset() noexcept;
};

}  // namespace engine
