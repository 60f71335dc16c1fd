#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

Material::Material(std::string name) : _name(std::move(name)) {
    _colors.emplace_back(std::string(kMainColor), Color::White());
}

std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    if (!_name.ends_with(" (Instance)")) copy->_name += " (Instance)";
    return copy;
}

Color Material::GetColor(std::string_view name) const {
    for (const auto& [key, value] : _colors) {
        if (key == name) return value;
    }
    return Color::Clear();
}

void Material::SetColor(std::string_view name, Color color) {
    for (auto& [key, value] : _colors) {
        if (key == name) {
            value = color;
            return;
        }
    }
    _colors.emplace_back(std::string(name), color);
}

bool Material::HasColor(std::string_view name) const {
    return std::any_of(_colors.begin(), _colors.end(), [&](const auto& entry) { return entry.first == name; });
}

void Material::EnableKeyword(std::string_view keyword) {
    if (!IsKeywordEnabled(keyword)) _keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase_if(_keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

Color Material::emission() const {
    // Both spellings are in use by kit code; either switches the standard shader's emission on.
    if (!IsKeywordEnabled(kEmissionKeyword) && !IsKeywordEnabled("EMISSION")) return Color::Clear();
    return HasColor(kEmissionColor) ? GetColor(kEmissionColor) : GetColor("emissionColor");
}

}  // namespace engine
