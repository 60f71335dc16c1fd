#pragma once
// The publisher kit's level-complete banner: shows or hides one UI image by enabling or
// disabling the image component. The banner's own object stays active; it starts hidden.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Fwd.h"

namespace engine {}

namespace Harlune::HyperCasual {

class LevelComplete final : public engine::Component {
public:
    ENGINE_COMPONENT(LevelComplete)

    // Draws the image. NullReferenceError when no image is set.
    void Show();
    // Stops drawing the image. NullReferenceError when no image is set.
    void Hide();

    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void OnFirstFrame() override { Hide(); }

private:
    engine::Handle<engine::Image> image;
};

}  // namespace Harlune::HyperCasual
