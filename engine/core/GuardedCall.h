#pragma once
// The one boundary at which an error thrown by game code stops: hooks, routine steps, tween
// callbacks, pointer handlers, animator callbacks, contact hooks, messages and outside-service
// callbacks all run through it. Whatever is thrown, an exception or any other value, is logged
// in one form naming the object and component it came from, and the frame goes on.
#include <type_traits>
#include <utility>

#include "engine/core/Fwd.h"

namespace engine {

// Logs the error being handled in the boundary's form. Call it only inside a catch block.
void LogCaughtError(const Component* where);

// Runs `call()`: true when it returned, false when it threw (what it threw is logged, naming
// the component that `findWhere()` returns when it is set and not destroyed). For callers whose
// component takes a lookup: it is found only when something was thrown.
template <class FindWhere, class Fn>
requires std::is_invocable_r_v<const Component*, FindWhere&>
bool GuardedCall(FindWhere&& findWhere, Fn&& call) {
    try {
        std::forward<Fn>(call)();
        return true;
    } catch (...) {
        LogCaughtError(findWhere());
        return false;
    }
}

// The same, naming `where`.
template <class Fn>
bool GuardedCall(const Component* where, Fn&& call) {
    return GuardedCall([where] { return where; }, std::forward<Fn>(call));
}

}  // namespace engine
