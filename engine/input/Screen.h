#pragma once
// The size of the screen the game draws to, in pixels. The windowed host (or the SDL input
// source on a resize) sets it; headless runs keep a scaled portrait phone resolution.
namespace engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;
    static constexpr float kDefaultDpi = 160.f;

    [[nodiscard]] static int width() noexcept;
    [[nodiscard]] static int height() noexcept;
    // Pixels per inch of the display; the default when the platform does not know.
    [[nodiscard]] static float dpi() noexcept;
    // Both sides at least 1; InvalidArgumentError names the bad size.
    static void SetSize(int width, int height);
    // Above 0; InvalidArgumentError otherwise.
    static void SetDpi(float dpi);
    // Whether the platform draws its own pointer over the window (the mouse arrow); a capture
    // cursor that draws a hand hides it. On by default.
    [[nodiscard]] static bool systemPointerVisible() noexcept;
    static void SetSystemPointerVisible(bool visible) noexcept;
    // Back to the headless defaults (tests).
    static void Reset() noexcept;
};

}  // namespace engine
