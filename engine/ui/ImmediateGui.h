#pragma once
// Immediate-mode screens (debug panels, quick buttons) drawn over the game each frame. Engine
// and kit code register a draw callback and call the immediate-mode library inside it from their
// .cpp files; game code uses the wrappers below. Screens run in FramePhase::Render, after the
// canvases are built; input comes from the polled pointer (engine/input Input), so screens work
// headless and under scripted input too (the null back end simply draws nothing).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MappedFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Fwd.h"
#include "engine/render/Sprite.h"

namespace engine {

class ImmediateGui final : public WorldSystem {
public:
    explicit ImmediateGui(World& world);
    ~ImmediateGui() override;

    using ScreenId = std::uint32_t;
    // Draws `draw` every frame until removed.
    ScreenId AddScreen(std::function<void()> draw);
    // Draws `draw` in the frames in which `showing` holds, until removed. A frame in which no
    // screen shows anything starts no immediate-mode frame at all.
    ScreenId AddScreen(std::function<void()> draw, std::function<bool()> showing);
    // Draws `draw` every frame while `owner` is active and enabled; dropped once it is destroyed.
    ScreenId AddScreen(const Component& owner, std::function<void()> draw);
    void RemoveScreen(ScreenId id);
    [[nodiscard]] std::size_t screenCount() const noexcept { return _screens.size(); }

    // Whether the last frame's screens hovered or held the pointer.
    [[nodiscard]] bool wantsPointer() const noexcept { return _wantsPointer; }
    // Whether keys went to a text field last frame (so they are no shortcuts meanwhile).
    [[nodiscard]] bool typingIntoField() const noexcept { return _typingIntoField; }
    // Whether a pointer at `screenPoint` (pixels, origin at the lower left) lies on one of the
    // windows the last frame drew (labels aside), or the screens hold a press begun on them. A
    // finger's first touch counts, before any hover has been seen.
    [[nodiscard]] bool HoldsPointerAt(Vec2 screenPoint) const;
    // When on, the pointer system delivers no events to the game below while the screens hold
    // the pointer (a raycaster on the persistent object "Immediate GUI", made with the first
    // screen, takes that pointer then). Off by default: the game keeps every pointer.
    [[nodiscard]] bool takesPointerFromGame() const noexcept { return _takesPointerFromGame; }
    void SetTakesPointerFromGame(bool takes) noexcept { _takesPointerFromGame = takes; }

    // --- Wrappers, valid only inside a screen's draw callback (InvalidOperationError outside).
    // `area` is in pixels from the screen's top-left corner, y down (the layout immediate-mode
    // code is written in). True on the frame the button is clicked.
    static bool Button(Rect area, std::string_view label);
    // The same button filled with `fill` (lighter while hovered or held).
    static bool Button(Rect area, std::string_view label, Color fill);
    // A filled rectangle that takes the pointer over it (nothing below it is pressed).
    static void Panel(Rect area, Color fill);
    // Text only; it takes no pointer input.
    static void Label(Rect area, std::string_view text);
    // A one-line text field named `id` that shows `text` (`hint` while it is empty): a press
    // puts the typing there, up to `maxBytes` of UTF-8 (a longer `text` is kept whole, and
    // takes no more). The edited text comes back on the frame
    // an edit that changed something ends (Return, or a press elsewhere); Escape takes the edit
    // back. One field is edited at a time.
    static std::optional<std::string> TextField(Rect area, std::string_view id,
                                                std::string_view text, std::size_t maxBytes,
                                                std::string_view hint = {});
    // Makes sure the screens' font has every character of `text` (CJK included) from the next
    // frame on; the wrappers do it for their own texts. Characters the font lacks show as '?'.
    static void UseGlyphsOf(std::string_view text);

private:
    struct Screen {
        ScreenId id;
        Handle<Component> owner;
        bool owned;
        bool removed;
        std::function<void()> draw;
        std::function<bool()> showing;  // empty: always
        [[nodiscard]] bool Shows() const;
    };
    void BuildFrame(RenderFrame& frame);
    void EnsureBlocker();
    void RebuildFontIfNeeded();

    World& _world;
    RenderSystem* _render;
    void* _context = nullptr;
    // Boxed, so screens added or removed by a screen's own callback leave the running one alone.
    std::vector<std::unique_ptr<Screen>> _screens;
    ScreenId _nextId = 1;
    bool _building = false;
    bool _wantsPointer = false;
    bool _typingIntoField = false;
    std::uint32_t _editedField = 0;  // the immediate-mode id of the field being edited, or 0
    std::string _fieldEdit;
    bool _builtLastFrame = false;
    int _lastFrameHeight = 0;
    // Characters beyond the default set that the screens have shown, kept sorted.
    std::vector<std::uint32_t> _extraGlyphs;
    bool _fontOutdated = false;
    // The font file, mapped once and read in place by every rebuild of the atlas; none when it
    // cannot be mapped (the built-in font stands in).
    std::unique_ptr<MappedFile> _fontFile;
    bool _takesPointerFromGame = false;
    int _overlayId = 0;
    Handle<SceneObject> _blocker;
};

}  // namespace engine
