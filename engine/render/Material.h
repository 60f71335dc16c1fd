#pragma once
// Surface settings a renderer draws with: a main colour, named colour properties, keywords
// (emission), a main texture with its scale and offset. Renderers share a material until code
// asks for their own instance (Renderer::material()). A material is also a settings asset, so
// designers write one as a resource:
//   {"type": "Material", "fields": {"_color": [1, 0, 0], "_keywords": ["_EMISSION"],
//    "_colors": [{"name": "_EmissionColor", "value": [0.2, 0, 0]}], "_mainTexture":
//    "Textures/arrow",
//    "_textureScale": [4, 1]}}
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// A named colour property as saved.
struct MaterialColor {
    std::string name;
    Color value;
    void VisitFields(FieldVisitor& visitor);
};

class Material final : public SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(Material)

    // Names the standard shader reads.
    static constexpr std::string_view kMainColor = "_Color";
    static constexpr std::string_view kEmissionColor = "_EmissionColor";
    static constexpr std::string_view kEmissionKeyword = "_EMISSION";

    // A white, untextured material.
    explicit Material(std::string name = "Default");
    [[nodiscard]] static std::shared_ptr<Material> Create(std::string name = "Default") {
        return std::make_shared<Material>(std::move(name));
    }
    // A copy that changes independently ("<name> (Instance)").
    [[nodiscard]] std::shared_ptr<Material> Clone() const;

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // The main colour, the "_Color" property.
    [[nodiscard]] Color color() const { return GetColor(kMainColor); }
    void SetColor(Color color) { SetColor(kMainColor, color); }

    // Named colour properties. A property never set reads as clear black (0, 0, 0, 0), except
    // "_Color", which starts white.
    [[nodiscard]] Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color color);
    [[nodiscard]] bool HasColor(std::string_view name) const;

    // Keywords switch optional shader features; "_EMISSION" (or "EMISSION") adds the emission
    // colour ("_EmissionColor", or else "emissionColor") to the lit colour.
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    [[nodiscard]] bool IsKeywordEnabled(std::string_view keyword) const;
    [[nodiscard]] const std::vector<std::string>& keywords() const noexcept { return _keywords; }

    // The main texture (nullptr: untextured) and how it maps: uv * scale + offset.
    [[nodiscard]] const std::shared_ptr<Texture>& mainTexture() const noexcept {
        return _mainTexture;
    }
    void SetMainTexture(std::shared_ptr<Texture> texture) { _mainTexture = std::move(texture); }
    [[nodiscard]] Vec2 textureScale() const noexcept { return _textureScale; }
    void SetTextureScale(Vec2 scale) noexcept { _textureScale = scale; }
    [[nodiscard]] Vec2 textureOffset() const noexcept { return _textureOffset; }
    void SetTextureOffset(Vec2 offset) noexcept { _textureOffset = offset; }

    // What the standard shader adds for emission: black unless an emission keyword is on.
    [[nodiscard]] Color emission() const;

    void VisitFields(FieldVisitor& visitor) override;
    [[nodiscard]] const char* assetKind() const noexcept override { return "Material"; }

private:
    std::string _name;
    Color _color = Color::White();
    std::vector<MaterialColor> _colors;
    std::vector<std::string> _keywords;
    std::shared_ptr<Texture> _mainTexture;
    Vec2 _textureScale{1, 1};
    Vec2 _textureOffset{0, 0};
};

}  // namespace engine
