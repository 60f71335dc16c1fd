#pragma once
// The program's list of subclasses of a base type B, filled at start-up in declaration order,
// so kit code can create the game's subclass without naming it.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Harlune {

template <class B>
class DerivedTypes {
public:
    struct Entry {
        std::type_index type;
        std::unique_ptr<B> (*create)();
    };

    // Appends T; registering a type again keeps its first place.
    template <class T>
    static void Register() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>,
                      "only proper subclasses of the base are listed");
        static_assert(std::is_default_constructible_v<T>, "subclasses are made without arguments");
        for (const Entry& entry : List()) {
            if (entry.type == typeid(T)) return;
        }
        List().push_back({typeid(T), [] { return std::unique_ptr<B>(std::make_unique<T>()); }});
    }
    [[nodiscard]] static const std::vector<Entry>& entries() { return List(); }

private:
    static std::vector<Entry>& List() {
        static std::vector<Entry> list;
        return list;
    }
};

}  // namespace Harlune
