// The maker's toolkit reaching into the game built on it: must not build.
#include "src/Puzzle/Level.h"
#include "src/Toolkit/Core/Utils.h"
