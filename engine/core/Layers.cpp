/*
 * Keeps one process-wide table of layer names, in which a name's slot is both its layer number and
 * its bit in a mask. Define writes the slots, NameToLayer scans them, and both Mask overloads
 * share one template built on that lookup.
 */
#include "engine/core/Layers.h"

#include <array>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// Built on first call, so static initializers elsewhere can use it too.
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

void Layers::Define(int index, std::string_view name) {
    if (index < 0 || index >= kCount) {
        throw InvalidArgumentError(Str("Layers::Define: layer ", index, " is outside 0..31"));
    }
    const int existing = NameToLayer(name);
    // Giving a layer the name it already has is allowed.
    if (existing >= 0 && existing != index) {
        throw InvalidArgumentError(
            Str("Layers::Define: the name '", name, "' is already layer ", existing));
    }
    Names()[static_cast<std::size_t>(index)] = std::string(name);
}

int Layers::NameToLayer(std::string_view name) noexcept {
    // Unnamed slots hold empty strings, so without this an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i) {
        if (Names()[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

std::string Layers::LayerToName(int index) {
    CheckIndex(index, kCount, "Layers::LayerToName");
    return Names()[static_cast<std::size_t>(index)];
}

namespace {
template <class Names>
LayerMask MaskOfNames(const Names& names) {
    LayerMask mask = 0;
    for (std::string_view name : names) {
        const int layer = Layers::NameToLayer(name);
        if (layer < 0) throw InvalidArgumentError(Str("Layers::Mask: unknown layer '", name, "'"));
        // "Default" and "UI" give 1 | 32 = 33; an empty list gives 0.
        mask |= 1u << layer;
    }
    return mask;
}
}  // namespace

LayerMask Layers::Mask(std::initializer_list<std::string_view> names) {
    return MaskOfNames(names);
}
LayerMask Layers::Mask(std::span<const std::string> names) {
    return MaskOfNames(names);
}

}  // namespace engine
