#pragma once
// Facts about the running program.
#include <string>

namespace engine {

class Application {
public:
    // The application's identifier in reverse-domain form ("com.morvane.puzzle"); development
    // builds carry "dev" in it. Set once at start-up by the program; the default is the game's.
    [[nodiscard]] static const std::string& identifier() noexcept;
    static void SetIdentifier(std::string identifier);
};

}  // namespace engine
