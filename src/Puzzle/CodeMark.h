#pragma once
// A white shape on a walker and on its goal that tells codes apart without their colours (for
// players who cannot tell red from green): a ball, a block, a diamond or a disc, by code, in the
// same turn as the code colours. The level builder shapes it when it places the walker or goal.
#include <cstdint>

#include "engine/core/Component.h"

namespace MorvanePuzzle {

class CodeMark final : public engine::Component {
public:
    ENGINE_COMPONENT(CodeMark)
    static constexpr int kShapeCount = 4;

    // Shapes the mesh renderer on this object for `code` (codes from 0; kShapeCount and more
    // start again). InvalidOperationError when the object has no mesh renderer.
    void SetCode(std::int32_t code);

    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    float _size = 0.28f;  // designer setting: the mark's size in its parent's units
};

}  // namespace MorvanePuzzle
