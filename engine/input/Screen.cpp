#include "engine/input/Screen.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
int gWidth = Screen::kDefaultWidth;
int gHeight = Screen::kDefaultHeight;
float gDpi = Screen::kDefaultDpi;
bool gSystemPointerVisible = true;
}  // namespace

int Screen::width() noexcept {
    return gWidth;
}
int Screen::height() noexcept {
    return gHeight;
}
float Screen::dpi() noexcept {
    return gDpi;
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
    gDpi = kDefaultDpi;
}

}  // namespace engine
