#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class GlRenderBackend;
class Light;
class LineRenderer;
class Material;
class Mesh;
class ParticleSystem;
struct RenderFrame;
class RenderSystem;
class Renderer;
class SpriteRenderer;
class Texture;

}  // namespace engine
