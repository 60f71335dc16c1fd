/*
 * Keeps one 128-bit generator state for the whole program and derives floats and ints from it.
 * Each draw goes through NextUInt, which advances the state, so results depend on the seed and on
 * the order of calls. There is no locking around the state.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
// xoshiro128** state, seeded through splitmix64.
std::uint32_t g_state[4];

std::uint64_t SplitMix(std::uint64_t& x) noexcept {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint32_t Rotl(std::uint32_t x, int k) noexcept {
    return (x << k) | (x >> (32 - k));
}

// Seeds during static initialisation, since an all-zero state would yield zero forever.
struct DefaultSeed {
    DefaultSeed() { Random::Seed(0x5eed); }
} g_defaultSeed;
}  // namespace

void Random::Seed(std::uint64_t seed) noexcept {
    for (int i = 0; i < 4; i += 2) {
        const std::uint64_t v = SplitMix(seed);
        g_state[i] = static_cast<std::uint32_t>(v);
        g_state[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
}

std::uint32_t Random::NextUInt() noexcept {
    const std::uint32_t result = Rotl(g_state[1] * 5, 7) * 9;
    // Taken before g_state[1] changes below; the update needs the old value.
    const std::uint32_t t = g_state[1] << 9;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = Rotl(g_state[3], 11);
    return result;
}

float Random::Range(float min, float max) noexcept {
    // 24 random bits over [0, 2^24] inclusive make both ends reachable.
    const std::uint32_t bits = NextUInt() % ((1u << 24) + 1);
    // The remainder can be 2^24 itself, which gives exactly 1.
    const float t = static_cast<float>(bits) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

int Random::Range(int min, int max) noexcept {
    // Returns without a draw, so an empty range leaves the sequence where it was.
    if (max <= min) return min;
    // Widened first because max - min can overflow an int. For Range(3, 7) the span is 4, and
    // remainders 0 to 3 give 3 to 6.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    const std::uint64_t wide = (static_cast<std::uint64_t>(NextUInt()) << 32) | NextUInt();
    return static_cast<int>(min + static_cast<std::int64_t>(wide % span));
}

}  // namespace engine
