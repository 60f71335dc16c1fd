/*
 * Keeps one process-wide string in a function-local static, built on first use, so a returned
 * reference sees later changes.
 */
#include "engine/core/Application.h"

namespace engine {
namespace {
std::string& Identifier() {
    static std::string identifier = "com.morvane.puzzle";
    return identifier;
}
}  // namespace

const std::string& Application::identifier() noexcept {
    return Identifier();
}
void Application::SetIdentifier(std::string identifier) {
    Identifier() = std::move(identifier);
}

}  // namespace engine
