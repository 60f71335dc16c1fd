#pragma once
// How full a pool that the game sizes up front has been, so a test can prove that steady play
// never grows it.
#include <cstddef>

namespace engine {

struct PoolUse {
    std::size_t capacity = 0;  // what it holds without growing
    std::size_t peak = 0;      // the most it has held at once
    int growths = 0;           // times it had to grow past its capacity
};

}  // namespace engine
