#pragma once
// The 32 named layers and masks made from their names.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;

class Layers {
public:
    static constexpr int kCount = 32;
    // Names layer `index` (0..31); InvalidArgumentError outside that range or for a name taken
    // by another layer.
    static void Define(int index, std::string_view name);
    // The layer of that name, or -1.
    [[nodiscard]] static int NameToLayer(std::string_view name) noexcept;
    [[nodiscard]] static std::string LayerToName(int index);
    // Mask of the named layers; InvalidArgumentError names an unknown one.
    [[nodiscard]] static LayerMask Mask(std::initializer_list<std::string_view> names);
    [[nodiscard]] static LayerMask Mask(std::span<const std::string> names);
    [[nodiscard]] static LayerMask MaskOf(std::string_view name) { return Mask({name}); }
};

}  // namespace engine
