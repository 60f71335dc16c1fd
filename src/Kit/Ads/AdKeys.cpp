/*
 * Creates the ad-key object from the front of the subclass list, so the first registration wins
 * when there are several and later ones are ignored.
 */
#include "src/Kit/Ads/AdKeys.h"

#include "engine/core/Log.h"

namespace Harlune {

template <class B>
std::unique_ptr<B> AdKeys::InstantiateDerivative() {
    const auto& derivatives = DerivedTypes<B>::entries();
    if (!derivatives.empty()) return derivatives.front().create();
    engine::LogError(engine::Str(B::kTypeName, " の派生クラスが見当たりません。"));
    return std::make_unique<B>();
}

std::unique_ptr<AdKeys> AdKeys::Instantiate() {
    return InstantiateDerivative<AdKeys>();
}

}  // namespace Harlune
