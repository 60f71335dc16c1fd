/*
 * Changes an image's opacity by writing its colour back with another alpha.
 */
#include "src/Cinema/ImageExt.h"

#include "engine/ui/Image.h"

namespace Cinema {

void ImageExt::SetAlpha(engine::Image& image, float alpha) {
    engine::Color color = image.color();
    color.a = alpha;
    image.SetColor(color);
}

}  // namespace Cinema
