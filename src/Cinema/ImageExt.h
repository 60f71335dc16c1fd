#pragma once
#include "engine/ui/Fwd.h"
// The one image operation the capture cursor needs.
namespace engine {}

namespace Cinema {

class ImageExt {
public:
    ImageExt() = delete;
    // Keeps the image's red, green and blue and sets its alpha, unclamped.
    static void SetAlpha(engine::Image& image, float alpha);
};

}  // namespace Cinema
