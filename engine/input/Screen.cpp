/*
 * Holds one screen description for the whole process in file-local variables, so every caller sees
 * the same size, density and insets. The setters check their arguments before storing anything, so
 * a throw leaves the old values in place. Density and safe area are derived on each call, so a
 * resize needs no further update.
 */
#include "engine/input/Screen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
int gWidth = Screen::kDefaultWidth;
int gHeight = Screen::kDefaultHeight;
float gDpi = 0;  // 0: not given
ScreenInsets gInsets;
bool gSystemPointerVisible = true;
}  // namespace

int Screen::width() noexcept {
    return gWidth;
}
int Screen::height() noexcept {
    return gHeight;
}
float Screen::dpi() noexcept {
    if (gDpi > 0) return gDpi;
    // Works in either orientation: 540 x 960 gives 540 / 360 * 160 = 240 pixels per inch.
    return static_cast<float>(std::min(gWidth, gHeight)) / kPhoneShortSideDp * kDpPerInch;
}

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        throw InvalidArgumentError(Str("Screen::SetSize: ", width, " x ", height,
                                       " is not a screen size (both sides must be at least 1)"));
    }
    gWidth = width;
    gHeight = height;
}

void Screen::SetDpi(float dpi) {
    if (!(dpi > 0)) throw InvalidArgumentError(Str("Screen::SetDpi: ", dpi, " must be above 0"));
    gDpi = dpi;
}

ScreenInsets Screen::safeInsets() noexcept {
    return gInsets;
}

void Screen::SetSafeInsets(ScreenInsets insets) {
    for (const float side : {insets.top, insets.bottom, insets.left, insets.right}) {
        // The negated test also refuses NaN; infinity would pass it, hence isfinite.
        if (!(side >= 0) || !std::isfinite(side)) {
            throw InvalidArgumentError(
                Str("Screen::SetSafeInsets: ", side, " is not an inset (pixels, at least 0)"));
        }
    }
    gInsets = insets;
}

Rect Screen::safeArea() noexcept {
    return SafeAreaWithin({gWidth, gHeight});
}

Rect Screen::SafeAreaWithin(Vec2 size) noexcept {
    const float w = std::max(size.x, 1.f), h = std::max(size.y, 1.f);
    // Left and bottom win where insets overlap: with width 100, left 80 and right 50, the right
    // edge becomes max(81, 50) = 81, one pixel wide.
    const float left = std::min(gInsets.left, w - 1), bottom = std::min(gInsets.bottom, h - 1);
    const float right = std::max(left + 1, w - gInsets.right),
                top = std::max(bottom + 1, h - gInsets.top);
    return Rect::FromMinMax({left, bottom}, {right, top});
}

bool Screen::systemPointerVisible() noexcept {
    return gSystemPointerVisible;
}
void Screen::SetSystemPointerVisible(bool visible) noexcept {
    gSystemPointerVisible = visible;
}

void Screen::Reset() noexcept {
    gSystemPointerVisible = true;
    gWidth = kDefaultWidth;
    gHeight = kDefaultHeight;
    gDpi = 0;
    gInsets = {};
}

}  // namespace engine
