#pragma once
// Which OpenGL a window's context speaks: desktop OpenGL 3.3 core, or OpenGL ES 3.0 (what phones
// and WebGL 2 give). The back end draws the same frame with the same shaders on either.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class GlApi : std::uint8_t { Core33, Es3 };

// "core33" or "es3", as --gl and MORVANE_GL spell them.
[[nodiscard]] constexpr const char* GlApiName(GlApi api) noexcept {
    return api == GlApi::Es3 ? "es3" : "core33";
}
// The API a name stands for; nullopt for anything else.
[[nodiscard]] constexpr std::optional<GlApi> ParseGlApi(std::string_view name) noexcept {
    if (name == "core33") return GlApi::Core33;
    if (name == "es3") return GlApi::Es3;
    return std::nullopt;
}

}  // namespace engine
