#pragma once
// The in-game inspector: an immediate-mode window over the game (F2 toggles it) with the scene
// hierarchy, the selected object's components and their saved fields under the designers'
// headings, labels and notes, edited live; each component's commands as buttons; pausing and
// single-frame steps; and, while it is open, every active component's gizmos drawn over the
// world. The game gets no pointer that lies on the window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Key.h"

namespace engine {

class Inspector final : public WorldSystem {
public:
    static constexpr Key kToggleKey = Key::F2;
    static constexpr Key kStepKey = Key::F3;  // one frame while it holds the game

    explicit Inspector(World& world);
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    [[nodiscard]] bool isOpen() const noexcept { return _open; }
    // Closing it lets go of the game if it held it.
    void SetOpen(bool open);
    // The object whose components are shown; nullptr when none (or it was destroyed).
    [[nodiscard]] SceneObject* selected() const noexcept { return _selected.get(); }
    void Select(SceneObject* object);

    // What the last frame showed where, in screen pixels from the lower-left corner (the
    // pointer's space), so scripts can press it as a finger would. Keys: a hierarchy entry by
    // its object's path of names ("Board/Goal 1"); a field's heading, label and note by their
    // text and its editor by "Type._field" (an integer's step buttons add " -" and " +"); a
    // component's command by its name; the tool bar's buttons by their captions.
    struct ShownItem {
        std::string key;
        Rect area;
    };
    [[nodiscard]] const std::vector<ShownItem>& shownItems() const noexcept { return _shown; }
    [[nodiscard]] std::optional<Rect> FindShown(std::string_view key) const;

private:
    void Draw();
    void StopDrawing();
    void DrawToolBar();
    void DrawHierarchy();
    void DrawNode(SceneObject& object, const std::string& path);
    void DrawSelected(SceneObject& object);
    void DrawTransform(Transform& transform);
    void DrawComponent(Component& component);
    void DrawGizmos();
    // Records the immediate-mode item just drawn as shown under `key` (when it is in view).
    void RecordItem(const std::string& key);

    World& _world;
    std::uint32_t _screen = 0;
    bool _open = false;
    bool _gaveTakesPointer = false;
    Handle<SceneObject> _selected;
    Handle<SceneObject> _reveal;  // opened in the hierarchy on the next frame
    std::vector<ShownItem> _shown;
};

}  // namespace engine
