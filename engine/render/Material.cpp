/*
 * Stores a material's colours, keywords and texture mapping, and works out its emission from them.
 * The main colour has a field of its own while the others sit in a list searched by name, so
 * GetColor, SetColor and HasColor each test for the main name first.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

Material::Material(std::string name) : _name(std::move(name)) {}

void MaterialColor::VisitFields(FieldVisitor& visitor) {
    visitor("name", name);
    visitor("value", value);
}

void Material::VisitFields(FieldVisitor& visitor) {
    // These strings are the keys a material resource uses under "fields", so renaming one breaks
    // existing resources. _name is not among them.
    visitor("_color", _color);
    visitor("_colors", _colors);
    visitor("_keywords", _keywords);
    visitor("_mainTexture", _mainTexture);
    visitor("_textureScale", _textureScale);
    visitor("_textureOffset", _textureOffset);
}

std::shared_ptr<Material> Material::Clone() const {
    // Colours and keywords are copied, but the texture pointer is shared with the source. Cloning
    // "Red (Instance)" again keeps that name.
    auto copy = std::make_shared<Material>(*this);
    if (!_name.ends_with(" (Instance)")) copy->_name += " (Instance)";
    return copy;
}

Color Material::GetColor(std::string_view name) const {
    if (name == kMainColor) return _color;
    for (const MaterialColor& entry : _colors) {
        if (entry.name == name) return entry.value;
    }
    return Color::Clear();
}

void Material::SetColor(std::string_view name, Color color) {
    if (name == kMainColor) {
        _color = color;
        return;
    }
    for (MaterialColor& entry : _colors) {
        if (entry.name == name) {
            entry.value = color;
            return;
        }
    }
    _colors.push_back({std::string(name), color});
}

bool Material::HasColor(std::string_view name) const {
    return name == kMainColor ||
           std::any_of(_colors.begin(), _colors.end(),
                       [&](const MaterialColor& entry) { return entry.name == name; });
}

void Material::EnableKeyword(std::string_view keyword) {
    if (!IsKeywordEnabled(keyword)) _keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    // Removes every match, since a loaded list may hold a keyword twice.
    std::erase_if(_keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

Color Material::emission() const {
    // Both spellings are in use by kit code; either switches the standard shader's emission on.
    if (!IsKeywordEnabled(kEmissionKeyword) && !IsKeywordEnabled("EMISSION")) return Color::Clear();
    // "_EmissionColor" wins whenever it is set, even to black. With neither property set the
    // result is clear.
    return HasColor(kEmissionColor) ? GetColor(kEmissionColor) : GetColor("emissionColor");
}

}  // namespace engine
