#pragma once
// The engine's named error types. Every bad argument that callers must not pass surfaces as one
// of these at the point of use; nothing is undefined behaviour.
#include <stdexcept>
#include <string>

namespace engine {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#define ENGINE_DEFINE_ERROR(Name)       \
    class Name : public EngineError {   \
    public:                             \
        using EngineError::EngineError; \
    };

ENGINE_DEFINE_ERROR(NullReferenceError)
ENGINE_DEFINE_ERROR(DestroyedObjectError)
ENGINE_DEFINE_ERROR(IndexOutOfRangeError)
ENGINE_DEFINE_ERROR(KeyNotFoundError)
ENGINE_DEFINE_ERROR(InvalidCastError)
ENGINE_DEFINE_ERROR(NotImplementedError)
ENGINE_DEFINE_ERROR(InvalidArgumentError)
ENGINE_DEFINE_ERROR(InvalidOperationError)

#undef ENGINE_DEFINE_ERROR

// Throws IndexOutOfRangeError naming `where` unless 0 <= index < count.
inline void CheckIndex(long long index, long long count, const char* where) {
    if (index < 0 || index >= count) {
        throw IndexOutOfRangeError(std::string(where) + ": index " + std::to_string(index) +
                                   " is outside [0, " + std::to_string(count) + ")");
    }
}

}  // namespace engine
