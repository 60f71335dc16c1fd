#include "src/Puzzle/CodeMark.h"

#include <array>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace MorvanePuzzle {
namespace {

struct MarkShape {
    engine::PrimitiveType primitive;
    engine::Vec3 euler;  // degrees
    engine::Vec3 scale;  // times the mark's size
};

// Four outlines that stay apart however the walker turns under the camera.
constexpr std::array<MarkShape, CodeMark::kShapeCount> kShapes{{
    {engine::PrimitiveType::Sphere, {0, 0, 0}, {1, 1, 1}},            // ball
    {engine::PrimitiveType::Cube, {0, 0, 0}, {0.85f, 0.85f, 0.85f}},  // block
    {engine::PrimitiveType::Cube,
     {45, 0, 35.26f},
     {0.72f, 0.72f, 0.72f}},  // diamond: a cube on its corner
    {engine::PrimitiveType::Cylinder, {0, 0, 0}, {1.5f, 0.12f, 1.5f}},  // disc
}};

}  // namespace

void CodeMark::SetCode(std::int32_t code) {
    auto* renderer = sceneObject().GetComponent<engine::MeshRenderer>();
    if (!renderer) {
        throw engine::InvalidOperationError(
            engine::Str("CodeMark on '", sceneObject().name(), "': no mesh renderer to shape"));
    }
    const auto index = static_cast<std::size_t>(((code % kShapeCount) + kShapeCount) % kShapeCount);
    const MarkShape& shape = kShapes[index];
    renderer->SetPrimitive(shape.primitive);
    transform().SetLocalEulerAngles(shape.euler);
    transform().SetLocalScale(shape.scale * _size);
}

void CodeMark::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_size", _size);
}

}  // namespace MorvanePuzzle
