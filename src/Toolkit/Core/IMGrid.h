#pragma once
// Immediate-mode debug buttons laid on the screen divided into a grid of cells.
#include <functional>
#include <string_view>

namespace Olvarn {

class IMGrid {
public:
    using ForeachDelegate = std::function<void(int x, int y)>;

    IMGrid(int width, int height) : _width(width), _height(height) {}

    // Screen width / columns and screen height / rows in pixels, read at each access.
    [[nodiscard]] float _gridWidth() const noexcept;
    [[nodiscard]] float _gridHeight() const noexcept;

    // x from 0 to columns - 1 (outer), y from 0 to rows - 1 (inner).
    void Foreach(const ForeachDelegate& callback) const;
    // A button filling cell (x, y), counted from the top-left; calls `onClick` (when given) on
    // the frame it is clicked. Only inside an immediate-mode screen's draw callback
    // (InvalidOperationError elsewhere).
    void Button(int x, int y, std::string_view label, const std::function<void()>& onClick) const;

    int _width;
    int _height;
};

}  // namespace Olvarn
