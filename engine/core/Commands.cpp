/*
 * Words the error that CommandRegistry::Run throws when no listed command matches.
 */
#include "engine/core/Commands.h"

namespace engine {

std::string CommandRegistry::NoSuchCommand(std::string_view type, std::string_view name,
                                           const std::vector<std::string>& known) {
    std::string message =
        "'" + std::string(type) + "' has no command '" + std::string(name) + "' (";
    if (known.empty()) message += "it has no commands";
    // Known names A and B give "(commands: 'A', 'B')"; only the first gets the prefix.
    for (std::size_t i = 0; i < known.size(); ++i)
        message += (i ? ", '" : "commands: '") + known[i] + "'";
    return message + ")";
}

}  // namespace engine
