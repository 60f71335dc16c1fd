#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class Canvas;
class Graphic;
class Image;
class LayoutGroup;
class RectTransform;
class Text;
class TextSpriteSource;

}  // namespace engine
