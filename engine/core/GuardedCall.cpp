/*
 * Rethrows the error being handled to sort it by type, then logs it for GuardedCall.
 */
#include "engine/core/GuardedCall.h"

#include <exception>

#include "engine/core/Log.h"

namespace engine {

void LogCaughtError(const Component* where) {
    try {
        // With no error being handled, this calls std::terminate.
        throw;
    } catch (const std::exception& error) {
        LogException(error, where);
    } catch (...) {
        LogException(std::runtime_error("a value that is not an exception was thrown"), where);
    }
}

}  // namespace engine
