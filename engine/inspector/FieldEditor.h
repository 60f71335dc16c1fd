#pragma once
// Draws a component's saved fields with the immediate-mode library and writes edits straight
// into them: each under its designers' heading, label and note (FieldInfo), enumerations as a
// choice or, for flags, one check box per value; references and assets by name. Internal to
// the inspector; valid only while an immediate-mode window is being built.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Fields.h"

namespace engine {

class FieldEditor final : public FieldVisitor {
public:
    // Called right after an item is drawn, with the key it is known by (Inspector::ShownItem).
    using ItemRecorder = std::function<void(const std::string& key)>;

    // `owner` prefixes the editors' keys ("Goal" gives "Goal._code").
    FieldEditor(std::string owner, ItemRecorder record);

    // True when a field was changed by the last visit.
    [[nodiscard]] bool changed() const noexcept { return _changed; }

    void Describe(const FieldInfo& info) override { _pending = info; }
    void Visit(std::string_view name, bool& value) override;
    void Visit(std::string_view name, std::int32_t& value) override;
    void Visit(std::string_view name, std::int64_t& value) override;
    void Visit(std::string_view name, float& value) override;
    void Visit(std::string_view name, double& value) override;
    void Visit(std::string_view name, char& value) override;
    void Visit(std::string_view name, std::string& value) override;
    void Visit(std::string_view name, Vec2& value) override;
    void Visit(std::string_view name, Vec3& value) override;
    void Visit(std::string_view name, Vec4& value) override;
    void Visit(std::string_view name, IVec2& value) override;
    void Visit(std::string_view name, IVec3& value) override;
    void Visit(std::string_view name, Quat& value) override;
    void Visit(std::string_view name, Color& value) override;
    void VisitEnum(std::string_view name, EnumField& field) override;
    void VisitReference(std::string_view name, ReferenceField& field) override;
    void VisitAsset(std::string_view name, AssetField& field) override;
    void VisitList(std::string_view name, ListField& field) override;
    void VisitStruct(std::string_view name, StructField& field) override;

private:
    // Draws the heading and label of the field; `inline` leaves the label to the editor itself
    // (check boxes, tree nodes). Returns the label shown.
    std::string Begin(std::string_view name, bool inlineLabel = false);
    // Records the editor just drawn (its key, its note); End also closes the field.
    void Finish(std::string_view name, bool edited);
    void End(std::string_view name, bool edited);
    template <class Int>
    void VisitInteger(std::string_view name, Int& value);

    std::string _owner;
    ItemRecorder _record;
    FieldInfo _pending;
    std::string _note;
    int _element = -1;  // the list index of the element visited next, -1 outside lists
    bool _changed = false;
};

}  // namespace engine
