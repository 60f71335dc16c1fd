// An engine file reaching up into the game: must not build.
#include "engine/core/SceneObject.h"
#include "src/Puzzle/Level.h"
