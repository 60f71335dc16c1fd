#pragma once
// Where the mix is heard from. The last listener enabled is the one in use; without any, the
// mix is heard from the main camera, and without a camera from the world origin looking along +z.
#include "engine/core/Component.h"

namespace engine {

class AudioListener final : public Component {
public:
    ENGINE_COMPONENT(AudioListener)

    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
