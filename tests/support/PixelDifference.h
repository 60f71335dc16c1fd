#pragma once
// How far two RGBA8 pictures of the same size are apart: the largest difference of one channel
// of one pixel, where it is, and how many pixels differ at all.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace testing_support {

struct PixelDifference {
    int largest = 0;   // of 255
    int x = 0, y = 0;  // where (y from the top)
    int differing = 0;

    static PixelDifference Between(const std::vector<std::uint8_t>& a,
                                   const std::vector<std::uint8_t>& b, int width) {
        PixelDifference d;
        const std::size_t size = std::min(a.size(), b.size());
        for (std::size_t i = 0; i + 3 < size; i += 4) {
            int pixel = 0;
            for (std::size_t c = 0; c < 4; ++c)
                pixel = std::max(pixel, std::abs(int{a[i + c]} - int{b[i + c]}));
            if (pixel == 0) continue;
            ++d.differing;
            if (pixel <= d.largest) continue;
            d.largest = pixel;
            d.x = static_cast<int>(i / 4) % width;
            d.y = static_cast<int>(i / 4) / width;
        }
        return d;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PixelDifference& d) {
    return out << d.differing << " pixels differ; the most at (" << d.x << ", " << d.y
               << " from the top) by " << d.largest << " of 255";
}

}  // namespace testing_support
