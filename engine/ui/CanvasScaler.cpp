/*
 * Turns a screen size into the number of pixels one canvas unit covers. The mode picks a raw
 * factor and a density-based floor may then raise it, never lower it.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Screen.h"

namespace engine {

float CanvasScaler::ComputeScaleFactor(Vec2 screenSize) const {
    // With a minimum of 0.5 dp and a density of 3 the floor is 1.5, so a raw factor of 1.2 becomes
    // 1.5.
    const float floor = _minimumDpPerUnit > 0 ? _minimumDpPerUnit * Screen::density() : 0.f;
    return std::max(floor, FactorForScreen(screenSize));
}

float CanvasScaler::FactorForScreen(Vec2 screenSize) const {
    if (_uiScaleMode == CanvasScaleMode::ConstantPixelSize)
        return _scaleFactor > 0 ? _scaleFactor : 1.f;
    if (screenSize.x <= 0 || screenSize.y <= 0 || _referenceResolution.x <= 0 ||
        _referenceResolution.y <= 0) {
        return 1.f;
    }
    // Blend in log space, so that matching halfway between a twice-as-wide and a
    // half-as-tall screen gives 1.
    const float logWidth = std::log2(screenSize.x / _referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / _referenceResolution.y);
    const float match = std::clamp(_matchWidthOrHeight, 0.f, 1.f);
    // For an 800x600 reference and a 1600x600 screen the logs are 1 and 0; a match of 0.5 gives
    // 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void CanvasScaler::VisitFields(FieldVisitor& visitor) {
    visitor("_uiScaleMode", _uiScaleMode);
    visitor("_scaleFactor", _scaleFactor);
    visitor("_referenceResolution", _referenceResolution);
    visitor("_matchWidthOrHeight", _matchWidthOrHeight);
    visitor("_minimumDpPerUnit", _minimumDpPerUnit);
}

}  // namespace engine
