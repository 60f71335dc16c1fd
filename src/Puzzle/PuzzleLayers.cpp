/*
 * Gives the puzzle's five named physics layers consecutive indices from 8 and looks them up by
 * name, throwing when a name is not defined.
 */
#include "src/Puzzle/PuzzleLayers.h"

#include "engine/core/Errors.h"

namespace MorvanePuzzle {

void PuzzleLayers::Define() {
    int index = 8;
    for (const char* name : {kFloor, kArea, kIsland, kMorvane, kTouch})
        engine::Layers::Define(index++, name);
}

int PuzzleLayers::Layer(const char* name) {
    const int layer = engine::Layers::NameToLayer(name);
    if (layer < 0)
        throw engine::InvalidOperationError(std::string("the layer '") + name + "' is not defined");
    return layer;
}

}  // namespace MorvanePuzzle
