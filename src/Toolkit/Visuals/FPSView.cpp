#include "src/Toolkit/Visuals/FPSView.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "src/Toolkit/Visuals/FPS.h"

namespace Olvarn {

void FPSView::OnFrame() {
    FPS::Update();
    int fps = 0;
    // Short enough for the string's own buffer: showing the figure allocates nothing.
    std::string shown = FPS::TryCurrent(fps) ? "FPS:" + std::to_string(fps) : std::string();
    if (_text->text() != shown) _text->SetText(std::move(shown));
}

}  // namespace Olvarn
