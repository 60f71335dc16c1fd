#pragma once
// The one boundary at which an error thrown by game code stops: hooks, routine steps, tween
// callbacks, pointer handlers, animator callbacks, contact hooks, messages and outside-service
// callbacks all run through it. Whatever is thrown, an exception or any other value, is logged
// in one form naming the object and component it came from, and the frame goes on.
#include <utility>

#include "engine/core/Fwd.h"

namespace engine {

// Logs the error being handled in the boundary's form. Call it only inside a catch block.
void LogCaughtError(const Component* where);

// Runs `call()`: true when it returned, false when it threw (what it threw is logged, naming
// `where` when it is set and not destroyed).
template <class Fn>
bool GuardedCall(const Component* where, Fn&& call) {
    try {
        std::forward<Fn>(call)();
        return true;
    } catch (...) {
        LogCaughtError(where);
        return false;
    }
}

}  // namespace engine
