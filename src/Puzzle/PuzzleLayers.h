#pragma once
// The physics layers of the level data, by name, and their masks.
#include "engine/core/Layers.h"

namespace MorvanePuzzle {

struct PuzzleLayers {
    static constexpr const char* kFloor = "Floor";
    static constexpr const char* kArea = "Area";
    static constexpr const char* kIsland = "Island";
    static constexpr const char* kMorvane = "Morvane";
    static constexpr const char* kTouch = "Touch";

    // Names the five layers (8..12) once; safe to call again.
    static void Define();
    [[nodiscard]] static int Layer(const char* name);
};

}  // namespace MorvanePuzzle
