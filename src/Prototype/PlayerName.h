#pragma once
// Player names, read once from the text resource "Prototype/player_names", one name per line.
#include <string>
#include <vector>

namespace Olvarn::Prototype {

class PlayerName {
public:
    static constexpr const char* kResourcePath = "Prototype/player_names";

    // The first call loads the resource and splits its whole text at every "\n" (empty names
    // stay, so a final line feed gives a last, empty name; a "\r" stays at the end of its name),
    // then unloads the resource. Later calls return the same list. A missing resource throws
    // engine::NullReferenceError (the next call tries again).
    [[nodiscard]] static const std::vector<std::string>& names();

    PlayerName() = delete;
};

}  // namespace Olvarn::Prototype
