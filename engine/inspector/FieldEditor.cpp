/*
 * Draws an ImGui editor for each visited field and writes edits back through the reference or
 * field object it was handed. Describe leaves a FieldInfo in _pending; the next Begin consumes it,
 * opens an ID scope, draws heading and label and keeps the note. Finish then records the editor's
 * key, shows the note as a tooltip and adds to _changed. A Begin must be matched by one PopID,
 * which comes from End or, for lists and structs, after their children. _element carries the list
 * position that labels nameless fields, so nested lists and structs save and restore it.
 */
#include "engine/inspector/FieldEditor.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ImmediateGui.h"

namespace engine {
namespace {

const ImVec4 kHeadingColor{0.55f, 0.8f, 1.f, 1.f};

// Null is tested first, because a failed cast of a null pointer would otherwise end in "(object)".
// A component is named by its owner and type: one of type "Door" on "Gate" gives "Gate (Door)".
std::string ObjectLabel(const EngineObject* object) {
    if (!object) return "(none)";
    if (const auto* component = dynamic_cast<const Component*>(object)) {
        return component->sceneObject().name() + " (" + component->typeName() + ")";
    }
    if (const auto* sceneObject = dynamic_cast<const SceneObject*>(object))
        return sceneObject->name();
    return "(object)";
}

void ReadOnlyText(const std::string& text) {
    ImmediateGui::UseGlyphsOf(text);
    // Passed through "%s" so that a percent sign in a name is not read as a format.
    ImGui::TextDisabled("%s", text.c_str());
}

}  // namespace

FieldEditor::FieldEditor(std::string owner, ItemRecorder record)
    : _owner(std::move(owner)), _record(std::move(record)) {}

std::string FieldEditor::Begin(std::string_view name, bool inlineLabel) {
    // Taken and cleared in one step, so that a heading, label or note applies to this field alone
    // and not to the next one visited.
    const FieldInfo info = std::exchange(_pending, {});
    // The editors share labels such as "##value", so ImGui tells them apart only by this scope:
    // the field's name, or the list index when it has none.
    ImGui::PushID(name.empty() ? std::to_string(_element).c_str() : std::string(name).c_str());
    if (!info.heading.empty()) {
        const std::string heading(info.heading);
        ImmediateGui::UseGlyphsOf(heading);
        ImGui::PushStyleColor(ImGuiCol_Text, kHeadingColor);
        ImGui::TextWrapped("%s", heading.c_str());
        ImGui::PopStyleColor();
        _record(heading);
    }
    // Finish reads the note after this call has returned. A nested Begin overwrites it, which is
    // why lists and structs call Finish before visiting their children.
    _note = std::string(info.note);
    // The designers' label wins; without one, a nameless field at index 3 shows "[3]" and a named
    // field shows its name.
    std::string label = !info.label.empty() ? std::string(info.label)
                        : name.empty()      ? "[" + std::to_string(_element) + "]"
                                            : std::string(name);
    ImmediateGui::UseGlyphsOf(label);
    if (!inlineLabel) {
        ImGui::TextWrapped("%s", label.c_str());
        _record(label);
        // A tiny negative width stretches the next item to the right edge; it applies to that one
        // item only.
        ImGui::SetNextItemWidth(-FLT_MIN);
    }
    return label;
}

// Works on the last item ImGui drew, so it must follow the editor with nothing drawn in between.
// An empty name records no key, as for list elements or when the caller has recorded its own.
void FieldEditor::Finish(std::string_view name, bool edited) {
    if (!name.empty()) _record(_owner + "." + std::string(name));
    if (!_note.empty() && ImGui::IsItemHovered()) {
        ImmediateGui::UseGlyphsOf(_note);
        ImGui::SetTooltip("%s", _note.c_str());
    }
    // Gathered over the fields, so an untouched one does not hide an earlier edit.
    _changed = _changed || edited;
}

void FieldEditor::End(std::string_view name, bool edited) {
    Finish(name, edited);
    ImGui::PopID();
}

void FieldEditor::Visit(std::string_view name, bool& value) {
    const std::string label = Begin(name, true);
    const bool edited = ImGui::Checkbox(label.c_str(), &value);
    // The check box is label and editor in one, so its area is recorded under the label here and
    // under the field's key in End.
    _record(label);
    End(name, edited);
}

// Shared by both integer widths. The number box gives up room for two square buttons: with 300
// pixels left, a frame height of 20 and a spacing of 4, it gets 300 - 2 * 24 = 252, and never less
// than one button's width.
template <class Int>
void FieldEditor::VisitInteger(std::string_view name, Int& value) {
    Begin(name);
    // Step buttons of our own, so each is an item a script can press.
    const float button = ImGui::GetFrameHeight();
    const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
    ImGui::SetNextItemWidth(
        std::max(ImGui::GetContentRegionAvail().x - 2 * (button + spacing), button));
    // InputScalar writes through an untyped pointer, so the type has to match the size of Int.
    constexpr ImGuiDataType type = sizeof(Int) == 8 ? ImGuiDataType_S64 : ImGuiDataType_S32;
    bool edited = ImGui::InputScalar("##value", type, &value);
    const std::string key = _owner + "." + std::string(name);
    // Recorded before the buttons are drawn, since each of them becomes the last item in turn.
    if (!name.empty()) _record(key);
    for (const char* step : {"-", "+"}) {
        ImGui::SameLine(0, spacing);
        if (ImGui::Button(step, ImVec2(button, button))) {
            value = static_cast<Int>(value + (*step == '+' ? 1 : -1));
            edited = true;
        }
        if (!name.empty()) _record(key + " " + step);
    }
    // The empty name keeps Finish from recording the "+" button's area under the field's own key.
    End({}, edited);
}

void FieldEditor::Visit(std::string_view name, std::int32_t& value) {
    VisitInteger(name, value);
}
void FieldEditor::Visit(std::string_view name, std::int64_t& value) {
    VisitInteger(name, value);
}

void FieldEditor::Visit(std::string_view name, float& value) {
    Begin(name);
    // Equal limits of 0 leave the value unbounded.
    End(name, ImGui::DragFloat("##value", &value, 0.01f, 0, 0, "%.3f"));
}

void FieldEditor::Visit(std::string_view name, double& value) {
    Begin(name);
    // Steps of 0 leave out ImGui's own step buttons.
    End(name, ImGui::InputDouble("##value", &value, 0, 0, "%.6g"));
}

void FieldEditor::Visit(std::string_view name, char& value) {
    Begin(name);
    // A zero character is shown as an empty text, and clearing the box writes zero back.
    std::string text(value ? 1u : 0u, value);
    // Longer input is dropped: typing "b" after "a" gives "ab", two bytes, and the value stays
    // 'a'. A character that takes several bytes in UTF-8 is refused the same way.
    const bool edited = ImGui::InputText("##value", &text) && text.size() <= 1;
    if (edited) value = text.empty() ? '\0' : text[0];
    End(name, edited);
}

void FieldEditor::Visit(std::string_view name, std::string& value) {
    Begin(name);
    ImmediateGui::UseGlyphsOf(value);
    // Texts of several lines (cell maps) get a box as tall as they are.
    const auto lines = static_cast<float>(std::count(value.begin(), value.end(), '\n') + 1);
    const bool edited = lines > 1 ? ImGui::InputTextMultiline(
                                        "##value", &value,
                                        ImVec2(-FLT_MIN, ImGui::GetTextLineHeight() * (lines + 1)))
                                  : ImGui::InputText("##value", &value);
    End(name, edited);
}

void FieldEditor::Visit(std::string_view name, Vec2& value) {
    Begin(name);
    // ImGui writes consecutive floats from x on, so the vector's components must lie next to each
    // other in order. The other vector and colour editors rely on the same layout.
    End(name, ImGui::DragFloat2("##value", &value.x, 0.01f));
}

void FieldEditor::Visit(std::string_view name, Vec3& value) {
    Begin(name);
    End(name, ImGui::DragFloat3("##value", &value.x, 0.01f));
}

void FieldEditor::Visit(std::string_view name, Vec4& value) {
    Begin(name);
    End(name, ImGui::DragFloat4("##value", &value.x, 0.01f));
}

void FieldEditor::Visit(std::string_view name, IVec2& value) {
    Begin(name);
    End(name, ImGui::DragInt2("##value", &value.x));
}

void FieldEditor::Visit(std::string_view name, IVec3& value) {
    Begin(name);
    End(name, ImGui::DragInt3("##value", &value.x));
}

// Edited as Euler angles in degrees. The quaternion is written only after an edit, so merely
// showing it does not change it by a round trip through angles.
void FieldEditor::Visit(std::string_view name, Quat& value) {
    Begin(name);
    Vec3 euler = EulerDegreesFromQuat(value);
    const bool edited = ImGui::DragFloat3("##value", &euler.x, 0.5f, 0, 0, "%.1f°");
    if (edited) value = QuatFromEulerDegrees(euler);
    End(name, edited);
}

void FieldEditor::Visit(std::string_view name, Color& value) {
    Begin(name);
    // The float flag shows channels as 0 to 1 instead of 0 to 255.
    End(name, ImGui::ColorEdit4("##value", &value.r, ImGuiColorEditFlags_Float));
}

void FieldEditor::VisitEnum(std::string_view name, EnumField& field) {
    // Read before Begin, which clears _pending.
    const bool flags = _pending.flags || field.IsFlags();
    Begin(name);
    std::int64_t value = field.Get();
    bool edited = false;
    if (flags) {
        // One check box per non-zero value; a value is on when all its bits are.
        for (std::size_t i = 0; i < field.NameCount(); ++i) {
            const std::int64_t bits = field.ValueAt(i);
            // A zero value would pass the test below whatever is set, and toggling it would change
            // nothing.
            if (bits == 0) continue;
            bool on = (value & bits) == bits;
            const std::string valueName(field.NameAt(i));
            if (ImGui::Checkbox(valueName.c_str(), &on)) {
                // With value 5, clearing the box for 4 leaves 1. A combined value such as 3 sets
                // or clears both of its bits at once.
                value = on ? (value | bits) : (value & ~bits);
                edited = true;
            }
            if (!name.empty()) _record(_owner + "." + std::string(name) + " " + valueName);
        }
    } else {
        // The number itself stays on show when no name matches; when several names share the
        // value, the last one is shown.
        std::string current = std::to_string(value);
        for (std::size_t i = 0; i < field.NameCount(); ++i) {
            if (field.ValueAt(i) == value) current = std::string(field.NameAt(i));
        }
        if (ImGui::BeginCombo("##value", current.c_str())) {
            for (std::size_t i = 0; i < field.NameCount(); ++i) {
                const std::string valueName(field.NameAt(i));
                if (ImGui::Selectable(valueName.c_str(), field.ValueAt(i) == value)) {
                    value = field.ValueAt(i);
                    edited = true;
                }
            }
            ImGui::EndCombo();
        }
    }
    if (edited) field.Set(value);
    // Flag boxes have recorded their own keys, so the plain key is left out for them.
    End(flags ? std::string_view{} : name, edited);
}

void FieldEditor::VisitReference(std::string_view name, ReferenceField& field) {
    Begin(name);
    // A reference that is set but yields no object is told apart from one that was never set.
    ReadOnlyText(field.IsSet() && !field.Get() ? "(destroyed)" : ObjectLabel(field.Get()));
    End(name, false);
}

void FieldEditor::VisitAsset(std::string_view name, AssetField& field) {
    Begin(name);
    const auto asset = field.Get();
    ReadOnlyText(asset ? asset->name() + " (" + field.AssetTypeName() + ")" : "(none)");
    End(name, false);
}

void FieldEditor::VisitList(std::string_view name, ListField& field) {
    const std::string label = Begin(name, true);
    const std::string title = label + " [" + std::to_string(field.Size()) + "]";
    const bool open = ImGui::TreeNode("##list", "%s", title.c_str());
    _record(label);
    // Called while the tree node is still the last item; the elements drawn below replace both
    // that item and _note.
    Finish(name, false);
    if (open) {
        // Counting restarts at 0 for this list and the outer index comes back afterwards, so a
        // list inside element 2 does not disturb the numbering around it.
        const int outer = std::exchange(_element, 0);
        for (std::size_t i = 0; i < field.Size(); ++i, ++_element) field.VisitElement(i, *this);
        _element = outer;
        ImGui::TreePop();
    }
    // Comes after TreePop, because an open node pushes its own ID on top of the one from Begin.
    ImGui::PopID();
}

void FieldEditor::VisitStruct(std::string_view name, StructField& field) {
    const std::string label = Begin(name, true);
    const bool open = ImGui::TreeNode("##struct", "%s", label.c_str());
    _record(label);
    Finish(name, false);
    if (open) {
        // Members are not list elements, so the index is set aside and restored for the next
        // element of an enclosing list.
        const int outer = std::exchange(_element, -1);
        field.VisitMembers(*this);
        _element = outer;
        ImGui::TreePop();
    }
    ImGui::PopID();
}

}  // namespace engine
