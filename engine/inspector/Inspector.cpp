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

// Each live component's gizmos, with a fresh matrix and colour, under `object`.
void DrawGizmosUnder(const SceneObject& object) {
    if (!object.activeInHierarchy()) return;
    for (const auto& component : object.components()) {
        if (!component->isActiveAndEnabled()) continue;
        Gizmos::SetMatrix(Mat4(1));
        Gizmos::SetColor(Color::White());
        Component* drawn = component.get();
        GuardedCall(drawn, [drawn] { drawn->OnDrawGizmos(); });
    }
    for (const auto& child : object.children()) DrawGizmosUnder(*child);
}

}  // namespace

Inspector::Inspector(World& world) : _world(world) {
    _screen = world.System<ImmediateGui>().AddScreen([this] { Draw(); });
}

Inspector::~Inspector() {
    SetOpen(false);
    if (auto* gui = _world.FindSystem<ImmediateGui>()) gui->RemoveScreen(_screen);
}

void Inspector::SetOpen(bool open) {
    if (open == _open) return;
    _open = open;
    auto* gui = _world.FindSystem<ImmediateGui>();
    auto* render = _world.FindSystem<RenderSystem>();
    if (open) {
        // The game keeps the pointers that are not on the window.
        _gaveTakesPointer = !gui->takesPointerFromGame();
        gui->SetTakesPointerFromGame(true);
        render->SetGizmoDrawer([this] { DrawGizmos(); });
        return;
    }
    _shown.clear();
    if (gui && _gaveTakesPointer) gui->SetTakesPointerFromGame(false);
    if (render) render->SetGizmoDrawer({});
}

void Inspector::Select(SceneObject* object) {
    _selected = object;
}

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
    if (Input::KeyDown(kToggleKey)) SetOpen(!_open);
    if (!_open) return;
    _shown.clear();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(kMargin, kMargin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(
        ImVec2(std::min(kPreferredWidth, display.x - 2 * kMargin), display.y * 0.6f),
        ImGuiCond_FirstUseEver);
    bool keepOpen = true;
    if (ImGui::Begin("Inspector (F2)", &keepOpen, ImGuiWindowFlags_NoSavedSettings)) {
        DrawToolBar();
        DrawHierarchy();
        if (SceneObject* object = _selected.get()) DrawSelected(*object);
    }
    ImGui::End();
    if (!keepOpen) SetOpen(false);
}

void Inspector::RecordItem(const std::string& key) {
    if (!ImGui::IsItemVisible()) return;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const float height = ImGui::GetIO().DisplaySize.y;
    _shown.push_back({key, Rect::FromMinMax({min.x, height - max.y}, {max.x, height - min.y})});
}

void Inspector::DrawToolBar() {
    ImGui::Text("frame %lld, %.2f s", static_cast<long long>(_world.time().frameCount),
                _world.time().time);
}

void Inspector::DrawHierarchy() {
    ImGui::Separator();
    ImGui::TextUnformatted("Hierarchy");
    ImGui::BeginChild("hierarchy", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.4f), true);
    for (const Scene* scene : {&_world.activeScene(), &_world.persistentScene()}) {
        for (const auto& root : scene->roots()) {
            if (!root->IsDestroyed()) DrawNode(*root, root->name());
        }
    }
    ImGui::EndChild();
}

void Inspector::DrawNode(SceneObject& object, const std::string& path) {
    ImmediateGui::UseGlyphsOf(object.name());
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_OpenOnArrow;
    if (object.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (_selected.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (_reveal.get() == &object) {
        ImGui::SetNextItemOpen(true);
        _reveal = {};
    }
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name().c_str());
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        Select(&object);
        _reveal = &object;  // selecting an object shows its children from the next frame on
    }
    RecordItem(path);
    if (!open) return;
    for (const auto& child : object.children()) {
        if (!child->IsDestroyed()) DrawNode(*child, path + "/" + child->name());
    }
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
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component& component = *object.components()[i];
        if (component.IsDestroyed() || &component == &object.transform()) continue;
        DrawComponent(component);
    }
    ImGui::EndChild();
}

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
    ImGui::PushID(&component);
    const std::string type = component.typeName();
    const bool open = ImGui::CollapsingHeader(
        type.c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    ImGui::SameLine(ImGui::GetContentRegionMax().x - ImGui::GetFrameHeight());
    bool enabled = component.enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) component.SetEnabled(enabled);
    if (open) {
        FieldEditor editor(type, [this](const std::string& key) { RecordItem(key); });
        component.VisitFields(editor);
        for (const std::string& command : CommandRegistry::Names(component)) {
            ImmediateGui::UseGlyphsOf(command);
            // A command that fails is logged naming the component; the inspector goes on.
            if (ImGui::Button(command.c_str()))
                GuardedCall(&component, [&] { CommandRegistry::Run(component, command); });
            RecordItem(command);
            ImGui::SameLine();
        }
        ImGui::NewLine();
    }
    ImGui::PopID();
}

}  // namespace engine
