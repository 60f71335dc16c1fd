/*
 * Keeps one map from type name to factory, through which components are registered, looked up and
 * made by name.
 */
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <map>

#include "engine/core/Transform.h"

namespace engine {
namespace {
// Built on first use, so registration does not depend on the order of static initialisation. The
// transparent std::less<> lets a string_view be looked up without building a string.
std::map<std::string, ComponentTypes::Factory, std::less<>>& Factories() {
    static std::map<std::string, ComponentTypes::Factory, std::less<>> factories;
    return factories;
}
}  // namespace

void ComponentTypes::Register(std::string_view name, Factory factory) {
    Factories().emplace(std::string(name), std::move(factory));
}

std::unique_ptr<Component> ComponentTypes::Create(std::string_view name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}

bool ComponentTypes::Has(std::string_view name) {
    return Factories().contains(name);
}

std::vector<std::string> ComponentTypes::Names() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : Factories()) names.push_back(name);
    return names;
}

}  // namespace engine
