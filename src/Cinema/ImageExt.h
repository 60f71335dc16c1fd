#pragma once
// The one image operation the capture cursor needs.
namespace engine {
class Image;
}

namespace Cinema {

class ImageExt {
public:
    ImageExt() = delete;
    // Keeps the image's red, green and blue and sets its alpha, unclamped.
    static void SetAlpha(engine::Image& image, float alpha);
};

}  // namespace Cinema
