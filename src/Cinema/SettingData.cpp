/*
 * Pairs each cursor setting with the name under which a field visitor sees it. A setting added to
 * the class needs a line here as well, or visitors will pass it by.
 */
#include "src/Cinema/SettingData.h"

namespace Cinema {

void SettingData::VisitFields(engine::FieldVisitor& v) {
    v("normalHand", normalHand);
    v("tapedHand", tapedHand);
    v("DisplayType", DisplayType);
    v("smooth", smooth);
    v("scale", scale);
    v("angle", angle);
    v("flip", flip);
    v("centerAdjustment", centerAdjustment);
    v("center", center);
    v("fadeInSpeed", fadeInSpeed);
    v("fadeOutSpeed", fadeOutSpeed);
    v("delayInSpeed", delayInSpeed);
    v("delayOutSpeed", delayOutSpeed);
    v("backToCenter", backToCenter);
    v("tapedEffect", tapedEffect);
    v("tapedEffectColor", tapedEffectColor);
    v("effectSpeed", effectSpeed);
}

}  // namespace Cinema
