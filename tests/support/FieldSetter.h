/*
 * Writes one value into a component through the component's own field visitation. SetField wraps
 * the value in a FieldSetter and hands it to VisitFields, which calls back one overload per field;
 * the overload whose field name and type both fit stores the value and raises `found`. The type
 * check is made at compile time from V, so overloads that don't fit V do nothing. SetField then
 * fails the test if nothing was stored, which catches a misspelt name as well as a value of the
 * wrong type.
 */
#pragma once
// Sets a component's saved field by name, as a scene file would (components keep their settings
// private): plain values, a reference (an EngineObject*), or a list of references
// (std::vector<EngineObject*>).
#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace testing_support {

// Holds the name as a view, so the text behind it must outlive the visit.
template <class V>
class FieldSetter final : public engine::FieldVisitor {
public:
    FieldSetter(std::string_view name, V value) : _name(name), _value(std::move(value)) {}
    bool found = false;
    void Visit(std::string_view n, bool& v) override { Assign(n, v); }
    void Visit(std::string_view n, std::int32_t& v) override { Assign(n, v); }
    void Visit(std::string_view n, std::int64_t& v) override { Assign(n, v); }
    void Visit(std::string_view n, float& v) override { Assign(n, v); }
    void Visit(std::string_view n, double& v) override { Assign(n, v); }
    void Visit(std::string_view n, char& v) override { Assign(n, v); }
    void Visit(std::string_view n, std::string& v) override { Assign(n, v); }
    void Visit(std::string_view n, engine::Vec2& v) override { Assign(n, v); }
    void Visit(std::string_view n, engine::Vec3& v) override { Assign(n, v); }
    void Visit(std::string_view n, engine::Vec4& v) override { Assign(n, v); }
    void Visit(std::string_view n, engine::IVec2& v) override { Assign(n, v); }
    void Visit(std::string_view n, engine::IVec3& v) override { Assign(n, v); }
    void VisitEnum(std::string_view n, engine::EnumField& field) override {
        // The branch is compiled only for an enum V, since the cast below would not compile for a
        // type such as std::string. The field receives the number behind the enumerator, and the
        // enum type itself is not compared.
        if constexpr (std::is_enum_v<V>) {
            if (n == _name) {
                field.Set(static_cast<std::int64_t>(_value));
                found = true;
            }
        }
    }
    void Visit(std::string_view n, engine::Quat& v) override { Assign(n, v); }
    void Visit(std::string_view n, engine::Color& v) override { Assign(n, v); }
    void VisitReference(std::string_view n, engine::ReferenceField& field) override {
        if constexpr (std::is_convertible_v<V, engine::EngineObject*>) {
            // The field may refuse the object, and a refusal leaves `found` false, so SetField
            // reports it like an unknown name.
            if (n == _name) found = field.Set(_value);
        }
    }
    void VisitAsset(std::string_view, engine::AssetField&) override {}
    void VisitList(std::string_view n, engine::ListField& field) override {
        if constexpr (std::is_same_v<V, std::vector<engine::EngineObject*>>) {
            if (n != _name) return;
            // The list takes the size of the given vector, so old elements beyond it don't
            // survive. An empty vector empties the list and still counts as found.
            field.Resize(_value.size());
            found = true;
            for (std::size_t i = 0; i < _value.size(); ++i) {
                // Each element is written by a nested setter with an empty name, which matches
                // when the element is visited under an empty name.
                FieldSetter<engine::EngineObject*> element({}, _value[i]);
                field.VisitElement(i, element);
                // One refused element makes the whole list count as not found, though the loop
                // still sets the remaining ones.
                found = found && element.found;
            }
        }
    }
    void VisitStruct(std::string_view, engine::StructField&) override {}

private:
    // Needs exactly the field's type, with no conversion: a float field takes 1.f but not 1, and a
    // string field takes a std::string but not a literal.
    template <class F>
    void Assign(std::string_view n, F& field) {
        if constexpr (std::is_same_v<F, V>) {
            if (n == _name) {
                field = _value;
                found = true;
            }
        }
    }
    std::string_view _name;
    V _value;
};

// ASSERT_TRUE returns from this function only; the calling test carries on after the failure.
template <class V>
void SetField(engine::Component& component, std::string_view name, V value) {
    FieldSetter<V> setter(name, std::move(value));
    component.VisitFields(setter);
    ASSERT_TRUE(setter.found) << name;
}

}  // namespace testing_support
