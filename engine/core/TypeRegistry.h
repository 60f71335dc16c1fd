#pragma once
// Component types by name, for data files. Each module registers its types once at start-up
// (RegisterXxxTypes functions); registering a name twice keeps the first.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ComponentTypes {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    static void Register() {
        Register(T::kTypeName, [] { return std::make_unique<T>(); });
    }
    static void Register(std::string_view name, Factory factory);
    // A new component of that type, or nullptr for an unknown name.
    [[nodiscard]] static std::unique_ptr<Component> Create(std::string_view name);
    [[nodiscard]] static bool Has(std::string_view name);
    [[nodiscard]] static std::vector<std::string> Names();
};

}  // namespace engine
