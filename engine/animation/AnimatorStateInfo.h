#pragma once
// A snapshot of one state playing on an animator layer.
#include <cstdint>
#include <string_view>

namespace engine {

// A default one (nameHash 0) stands for "no state".
struct AnimatorStateInfo {
    std::int32_t nameHash = 0;  // Animator::StringToHash of the state's name
    // Playing time over the clip's length; not wrapped: 2.5 is halfway through the third loop.
    float normalizedTime = 0;
    float length = 0;  // seconds of one pass of the clip (1 for a state without keys)
    float speed = 1;   // the state's speed
    bool loop = false;

    // Whether this is the state of that name.
    [[nodiscard]] bool IsName(std::string_view name) const noexcept;
};

}  // namespace engine
