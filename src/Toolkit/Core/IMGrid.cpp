/*
 * Divides the screen into equal cells and fills them with immediate-mode buttons, working out the
 * cell size afresh for each button so that the layout follows a changed screen size.
 */
#include "src/Toolkit/Core/IMGrid.h"

#include "engine/input/Screen.h"
#include "engine/ui/ImmediateGui.h"

namespace Olvarn {

// Both operands become float before the division, so 1366 pixels over 4 columns give 341.5, not
// 341.
float IMGrid::_gridWidth() const noexcept {
    return static_cast<float>(engine::Screen::width()) / static_cast<float>(_width);
}
float IMGrid::_gridHeight() const noexcept {
    return static_cast<float>(engine::Screen::height()) / static_cast<float>(_height);
}

void IMGrid::Foreach(const ForeachDelegate& callback) const {
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) callback(x, y);
    }
}

void IMGrid::Button(int x, int y, std::string_view label,
                    const std::function<void()>& onClick) const {
    const float width = _gridWidth(), height = _gridHeight();
    if (engine::ImmediateGui::Button(
            {width * static_cast<float>(x), height * static_cast<float>(y), width, height},
            label) &&
        onClick) {
        onClick();
    }
}

}  // namespace Olvarn
