/*
 * Draws the inspector window from a screen callback registered with ImmediateGui for the object's
 * whole life, and gizmos from a RenderSystem callback set only while it is open. Draw polls the
 * toggle key even when closed; when open it rebuilds _shown as the tool bar, hierarchy and
 * component parts record the items they have just drawn. A click in the hierarchy sets _selected,
 * which the lower part of the window reads in the same frame. Opening and closing go through
 * SetOpen, which also lifts the inspector's pause, while the destructor calls only StopDrawing.
 */
#include "engine/inspector/Inspector.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/Commands.h"
#include "engine/core/Component.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/inspector/FieldEditor.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ImmediateGui.h"

namespace engine {
namespace {

constexpr float kMargin = 8.f;
constexpr float kPreferredWidth = 520.f;
constexpr float kHierarchyShare = 0.3f;  // of the window's height; the selected object has the rest

// Each live component's gizmos, with a fresh matrix and colour, under `object`.
void DrawGizmosUnder(const SceneObject& object) {
    // An inactive object ends the walk for its whole subtree.
    if (!object.activeInHierarchy()) return;
    for (const auto& component : object.components()) {
        if (!component->isActiveAndEnabled()) continue;
        // Reset for each component, so a matrix or colour left by one does not carry over to the
        // next.
        Gizmos::SetMatrix(Mat4(1));
        Gizmos::SetColor(Color::White());
        Component* drawn = component.get();
        GuardedCall(drawn, [drawn] { drawn->OnDrawGizmos(); });
    }
    for (const auto& child : object.children()) DrawGizmosUnder(*child);
}

}  // namespace

Inspector::Inspector(World& world) : _world(world) {
    // The callback holds this pointer, so the destructor has to remove the screen.
    _screen = world.System<ImmediateGui>().AddScreen([this] { Draw(); });
}

Inspector::~Inspector() {
    // The world is going: its hold and listeners go with it.
    StopDrawing();
    if (auto* gui = _world.FindSystem<ImmediateGui>()) gui->RemoveScreen(_screen);
}

// A call that changes nothing returns early. Opening twice would otherwise find the pointer
// setting already on, clear _gaveTakesPointer, and leave the setting on after closing.
void Inspector::SetOpen(bool open) {
    if (open == _open) return;
    if (!open) {
        StopDrawing();
        _world.SetPaused(PauseReason::Inspector, false);
        return;
    }
    _open = true;
    // The game keeps the pointers that are not on the window.
    auto& gui = _world.System<ImmediateGui>();
    // True only if this opening turned the setting on; if it was on before, closing leaves it on.
    _gaveTakesPointer = !gui.takesPointerFromGame();
    gui.SetTakesPointerFromGame(true);
    _world.System<RenderSystem>().SetGizmoDrawer([this] { DrawGizmos(); });
}

void Inspector::StopDrawing() {
    if (!_open) return;
    _open = false;
    _shown.clear();
    // Looked up with FindSystem because the destructor also comes here, when the world may have
    // let go of its other systems.
    auto* gui = _world.FindSystem<ImmediateGui>();
    if (gui && _gaveTakesPointer) gui->SetTakesPointerFromGame(false);
    if (auto* render = _world.FindSystem<RenderSystem>()) render->SetGizmoDrawer({});
}

void Inspector::Select(SceneObject* object) {
    _selected = object;
}

// Searches what the latest Draw recorded and returns the first match, so of two siblings with the
// same name the one drawn first is found. Nothing is found while the inspector is closed.
std::optional<Rect> Inspector::FindShown(std::string_view key) const {
    for (const ShownItem& item : _shown) {
        if (item.key == key) return item.area;
    }
    return std::nullopt;
}

void Inspector::DrawGizmos() {
    for (const Scene* scene : {&_world.activeScene(), &_world.persistentScene()}) {
        for (const auto& root : scene->roots()) DrawGizmosUnder(*root);
    }
    Gizmos::SetMatrix(Mat4(1));
}

void Inspector::Draw() {
    // Opening goes on to draw in this same frame; closing returns on the next line.
    if (Input::KeyDown(kToggleKey)) SetOpen(!_open);
    if (!_open) return;
    _shown.clear();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(kMargin, kMargin), ImGuiCond_FirstUseEver);
    // As tall as the screen lets it be: the selected object's components need the room.
    ImGui::SetNextWindowSize(
        ImVec2(std::min(kPreferredWidth, display.x - 2 * kMargin), display.y - 2 * kMargin),
        ImGuiCond_FirstUseEver);
    bool keepOpen = true;
    if (ImGui::Begin("Inspector (F2)", &keepOpen, ImGuiWindowFlags_NoSavedSettings)) {
        DrawToolBar();
        DrawHierarchy();
        if (SceneObject* object = _selected.get()) DrawSelected(*object);
    }
    // End is due even when Begin returns false for a collapsed window.
    ImGui::End();
    // Left until after End, so that closing clears _shown once the window's items have been
    // recorded.
    if (!keepOpen) SetOpen(false);
}

// Reads the last item drawn, so call it before drawing another. ImGui counts y downwards and the
// recorded area upwards: on a display 1080 high, an item from y 100 to 120 is stored as 960 to
// 980.
void Inspector::RecordItem(const std::string& key) {
    if (!ImGui::IsItemVisible()) return;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const float height = ImGui::GetIO().DisplaySize.y;
    _shown.push_back({key, Rect::FromMinMax({min.x, height - max.y}, {max.x, height - min.y})});
}

void Inspector::DrawToolBar() {
    // Read once, so the caption, the click and the disabled state agree for this frame even if the
    // button changes the pause.
    const bool holding = _world.pausedBy(PauseReason::Inspector);
    const char* hold = holding ? "Resume" : "Pause";
    if (ImGui::Button(hold)) _world.SetPaused(PauseReason::Inspector, !holding);
    RecordItem(hold);
    ImGui::SameLine();
    ImGui::BeginDisabled(!holding);
    // BeginDisabled blocks the button but not the key, which therefore needs its own test of
    // holding.
    if (ImGui::Button("Step (F3)") || (holding && Input::KeyDown(kStepKey))) _world.StepOneFrame();
    RecordItem("Step (F3)");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Text("frame %lld, %.2f s%s", static_cast<long long>(_world.time().frameCount),
                _world.time().time, _world.paused() ? ", held" : "");
}

void Inspector::DrawHierarchy() {
    ImGui::Separator();
    ImGui::TextUnformatted("Hierarchy");
    ImGui::BeginChild("hierarchy", ImVec2(0, ImGui::GetContentRegionAvail().y * kHierarchyShare),
                      true);
    for (const Scene* scene : {&_world.activeScene(), &_world.persistentScene()}) {
        for (const auto& root : scene->roots()) {
            // A destroyed object can still be listed among the roots, so it is passed over here,
            // as children are in DrawNode.
            if (!root->IsDestroyed()) DrawNode(*root, root->name());
        }
    }
    ImGui::EndChild();
}

// Draws one object and, if its node is open, its children. The path grows by one name per level
// and is the key recorded for the entry.
void Inspector::DrawNode(SceneObject& object, const std::string& path) {
    ImmediateGui::UseGlyphsOf(object.name());
    // Only the arrow opens a node by a single click, which leaves a click on the name free to
    // select.
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_OpenOnArrow;
    if (object.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (_selected.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (_reveal.get() == &object) {
        // Forced open once and then forgotten, so the user can close the node again.
        ImGui::SetNextItemOpen(true);
        _reveal = {};
    }
    // The object's address serves as the ID, so siblings with equal names stay separate nodes.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name().c_str());
    // Must mirror the test above the node, since the colour is popped only if it was pushed. Done
    // before the children, which choose their own colour.
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow also counts as a click on the item and is left out here.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        Select(&object);
        _reveal = &object;  // selecting an object shows its children from the next frame on
    }
    RecordItem(path);
    if (!open) return;
    for (const auto& child : object.children()) {
        if (!child->IsDestroyed()) DrawNode(*child, path + "/" + child->name());
    }
    // Leaves are reported as open too, so they reach this pop as well.
    ImGui::TreePop();
}

void Inspector::DrawSelected(SceneObject& object) {
    ImGui::BeginChild("selected", ImVec2(0, 0), false);
    bool active = object.activeSelf();
    ImmediateGui::UseGlyphsOf(object.name());
    if (ImGui::Checkbox(object.name().c_str(), &active)) object.SetActive(active);
    ImGui::SameLine();
    ImGui::TextDisabled("layer %s", Layers::LayerToName(object.layer()).c_str());
    DrawTransform(object.transform());
    // Goes by index and reads the size on each pass, because a command button in DrawComponent can
    // run component code in the middle of this loop.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component& component = *object.components()[i];
        // The transform already has its own section above.
        if (component.IsDestroyed() || &component == &object.transform()) continue;
        DrawComponent(component);
    }
    ImGui::EndChild();
}

// Edits local values on copies and calls a setter only after an edit, so showing a transform never
// writes to it.
void Inspector::DrawTransform(Transform& transform) {
    if (!ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) return;
    Vec3 position = transform.localPosition();
    if (ImGui::DragFloat3("position", &position.x, 0.01f)) transform.SetLocalPosition(position);
    Vec3 euler = EulerDegreesFromQuat(transform.localRotation());
    if (ImGui::DragFloat3("rotation", &euler.x, 0.5f))
        transform.SetLocalRotation(QuatFromEulerDegrees(euler));
    Vec3 scale = transform.localScale();
    if (ImGui::DragFloat3("scale", &scale.x, 0.01f)) transform.SetLocalScale(scale);
}

void Inspector::DrawComponent(Component& component) {
    // Two components of the same type have the same header and field names; the address keeps
    // their widgets apart.
    ImGui::PushID(&component);
    const std::string type = component.typeName();
    // The overlap flag lets the check box drawn on top of the header receive its own clicks. It
    // sits one frame height, its own width, from the right edge.
    const bool open = ImGui::CollapsingHeader(
        type.c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    ImGui::SameLine(ImGui::GetContentRegionMax().x - ImGui::GetFrameHeight());
    bool enabled = component.enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) component.SetEnabled(enabled);
    if (open) {
        // The commands first, under the header: in reach however many fields follow.
        const std::vector<std::string> commands = CommandRegistry::Names(component);
        for (const std::string& command : commands) {
            ImmediateGui::UseGlyphsOf(command);
            // A command that fails is logged naming the component; the inspector goes on.
            if (ImGui::Button(command.c_str()))
                GuardedCall(&component, [&] { CommandRegistry::Run(component, command); });
            RecordItem(command);
            ImGui::SameLine();
        }
        // Each button asks for the next item on its line, so the row has to be ended before the
        // fields.
        if (!commands.empty()) ImGui::NewLine();
        // A new editor per component, with the type as key prefix: field "_speed" of
        // NavigationAgent is recorded as "NavigationAgent._speed".
        FieldEditor editor(type, [this](const std::string& key) { RecordItem(key); });
        component.VisitFields(editor);
    }
    ImGui::PopID();
}

}  // namespace engine
