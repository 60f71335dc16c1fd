#pragma once
// Saved fields. Each component type lists its saved settings once, in VisitFields; the same list
// drives loading from data files, instancing (copy, remapping references inside the copied tree)
// and debug dumps.
#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

// Type-erased access to one Handle<T> field.
class ReferenceField {
public:
    virtual ~ReferenceField() = default;
    [[nodiscard]] virtual EngineObject* Get() const noexcept = 0;
    [[nodiscard]] virtual bool IsSet() const noexcept = 0;
    // Points the field at `target` (nullptr empties it), or at the component of the field's type
    // on `target` when it is a scene object. False when the target has no such type.
    virtual bool Set(EngineObject* target) = 0;
    [[nodiscard]] virtual std::string TargetTypeName() const = 0;
};

// Type-erased access to one std::shared_ptr<AssetType> field.
class AssetField {
public:
    virtual ~AssetField() = default;
    [[nodiscard]] virtual std::shared_ptr<Asset> Get() const = 0;
    virtual bool Set(std::shared_ptr<Asset> asset) = 0;  // false when of another kind
    [[nodiscard]] virtual std::string AssetTypeName() const = 0;
};

// Type-erased access to one std::vector<T> field; elements are visited with an empty name.
class ListField {
public:
    virtual ~ListField() = default;
    [[nodiscard]] virtual std::size_t Size() const = 0;
    virtual void Resize(std::size_t size) = 0;
    virtual void VisitElement(std::size_t index, FieldVisitor& visitor) = 0;
};

// Names of an enumeration's values, so data files can write "Red" instead of 1. Specialise for
// an enumeration to have its fields saved by name (and its values listed):
//   template <> struct engine::EnumNames<Suit> {
//       static constexpr std::array entries{engine::EnumEntry<Suit>{Suit::Red, "Red"}, ...};
//       static constexpr bool isFlags = true;  // optional: values combine as bits ("Red | Blue")
//   };
// Enumerations without names are saved as their integer.
template <class T>
struct EnumEntry {
    T value;
    std::string_view name;
};
template <class T>
struct EnumNames;

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires {
    EnumNames<T>::entries.size();
};

template <NamedEnum T>
[[nodiscard]] constexpr bool IsFlagsEnum() noexcept {
    if constexpr (requires { EnumNames<T>::isFlags; }) {
        return EnumNames<T>::isFlags;
    } else {
        return false;
    }
}

// Type-erased access to one field of a named enumeration; values widened to 64 bits.
class EnumField {
public:
    virtual ~EnumField() = default;
    [[nodiscard]] virtual std::int64_t Get() const noexcept = 0;
    virtual void Set(std::int64_t value) noexcept = 0;
    [[nodiscard]] virtual std::size_t NameCount() const noexcept = 0;
    [[nodiscard]] virtual std::string_view NameAt(std::size_t index) const noexcept = 0;
    [[nodiscard]] virtual std::int64_t ValueAt(std::size_t index) const noexcept = 0;
    [[nodiscard]] virtual bool IsFlags() const noexcept = 0;
    [[nodiscard]] virtual std::string TypeName() const = 0;
};

// A value type with its own VisitFields(FieldVisitor&) member.
class StructField {
public:
    virtual ~StructField() = default;
    virtual void VisitMembers(FieldVisitor& visitor) = 0;
};

template <class T>
concept VisitableStruct = requires(T& value, FieldVisitor& visitor) {
    value.VisitFields(visitor);
};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {};
template <class T>
struct IsAssetPtr : std::false_type {};
template <class T>
struct IsAssetPtr<std::shared_ptr<T>> : std::is_base_of<Asset, T> {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// What an inspector shows with a field besides its value: the designers' words and how to draw
// it. Every member may be left out.
struct FieldInfo {
    std::string_view heading = {};  // a line shown above the field (and the fields after it)
    std::string_view label = {};    // shown in place of the field's name
    std::string_view note = {};     // shown while the pointer rests on the field
    bool flags = false;  // an enumeration whose values combine as flags: one check box per value
};

// Base of field attributes without data that change how a field is drawn: v("_mask", _mask,
// SomeAttribute{}) or v("_mask", _mask, {.label = "..."}, SomeAttribute{}).
class FieldDrawingAttribute {
public:
    virtual ~FieldDrawingAttribute() = default;
    virtual void Apply(FieldInfo& info) const = 0;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    // The words and drawing hints of the field visited next. Visitors that show no field (data
    // files, instancing) keep this default and never see them.
    virtual void Describe(const FieldInfo& info) { (void)info; }

    virtual void Visit(std::string_view name, bool& value) = 0;
    virtual void Visit(std::string_view name, std::int32_t& value) = 0;
    virtual void Visit(std::string_view name, std::int64_t& value) = 0;
    virtual void Visit(std::string_view name, float& value) = 0;
    virtual void Visit(std::string_view name, double& value) = 0;
    virtual void Visit(std::string_view name, char& value) = 0;
    virtual void Visit(std::string_view name, std::string& value) = 0;
    virtual void Visit(std::string_view name, Vec2& value) = 0;
    virtual void Visit(std::string_view name, Vec3& value) = 0;
    virtual void Visit(std::string_view name, Vec4& value) = 0;
    virtual void Visit(std::string_view name, IVec2& value) = 0;
    virtual void Visit(std::string_view name, IVec3& value) = 0;
    virtual void Visit(std::string_view name, Quat& value) = 0;
    virtual void Visit(std::string_view name, Color& value) = 0;
    virtual void VisitEnum(std::string_view name, EnumField& field) = 0;
    virtual void VisitReference(std::string_view name, ReferenceField& field) = 0;
    virtual void VisitAsset(std::string_view name, AssetField& field) = 0;
    virtual void VisitList(std::string_view name, ListField& field) = 0;
    virtual void VisitStruct(std::string_view name, StructField& field) = 0;

    // The one entry point component code uses: v("_levelRoot", _levelRoot).
    template <class T>
    void operator()(std::string_view name, T& value);
    // The same, with what an inspector shows for the field: v("_code", _code, {.label = "..."}).
    template <class T>
    void operator()(std::string_view name, T& value, const FieldInfo& info) {
        Describe(info);
        (*this)(name, value);
    }
    template <class T, std::derived_from<FieldDrawingAttribute> Attribute>
    void operator()(std::string_view name, T& value, const Attribute& attribute) {
        (*this)(name, value, FieldInfo{}, attribute);
    }
    template <class T>
    void operator()(std::string_view name, T& value, FieldInfo info,
                    const FieldDrawingAttribute& attribute) {
        attribute.Apply(info);
        (*this)(name, value, info);
    }
};

// A visitor that ignores every field: derive from it to act on a few fields only (for example to
// set one saved setting by name, the way a data file would).
class PassiveFieldVisitor : public FieldVisitor {
public:
    void Visit(std::string_view, bool&) override {}
    void Visit(std::string_view, std::int32_t&) override {}
    void Visit(std::string_view, std::int64_t&) override {}
    void Visit(std::string_view, float&) override {}
    void Visit(std::string_view, double&) override {}
    void Visit(std::string_view, char&) override {}
    void Visit(std::string_view, std::string&) override {}
    void Visit(std::string_view, Vec2&) override {}
    void Visit(std::string_view, Vec3&) override {}
    void Visit(std::string_view, Vec4&) override {}
    void Visit(std::string_view, IVec2&) override {}
    void Visit(std::string_view, IVec3&) override {}
    void Visit(std::string_view, Quat&) override {}
    void Visit(std::string_view, Color&) override {}
    void VisitEnum(std::string_view, EnumField&) override {}
    void VisitReference(std::string_view, ReferenceField&) override {}
    void VisitAsset(std::string_view, AssetField&) override {}
    void VisitList(std::string_view, ListField&) override {}
    void VisitStruct(std::string_view, StructField&) override {}
};

namespace detail {

// Casts a target object to T: a scene object stands for its component of type T.
template <class T>
T* CastTarget(EngineObject* target);

template <class T>
class TypedReferenceField final : public ReferenceField {
public:
    explicit TypedReferenceField(Handle<T>& handle) : _handle(handle) {}
    EngineObject* Get() const noexcept override { return _handle.object(); }
    bool IsSet() const noexcept override { return _handle.IsSet(); }
    bool Set(EngineObject* target) override {
        if (!target) {
            _handle.Reset();
            return true;
        }
        T* cast = CastTarget<T>(target);
        if (!cast) return false;
        _handle = Handle<T>(cast);
        return true;
    }
    std::string TargetTypeName() const override { return DemangledName(typeid(T)); }

private:
    Handle<T>& _handle;
};

template <NamedEnum T>
class TypedEnumField final : public EnumField {
public:
    explicit TypedEnumField(T& value) : _value(value) {}
    std::int64_t Get() const noexcept override { return static_cast<std::int64_t>(_value); }
    void Set(std::int64_t value) noexcept override { _value = static_cast<T>(value); }
    std::size_t NameCount() const noexcept override { return EnumNames<T>::entries.size(); }
    std::string_view NameAt(std::size_t index) const noexcept override {
        return EnumNames<T>::entries[index].name;
    }
    std::int64_t ValueAt(std::size_t index) const noexcept override {
        return static_cast<std::int64_t>(EnumNames<T>::entries[index].value);
    }
    bool IsFlags() const noexcept override { return IsFlagsEnum<T>(); }
    std::string TypeName() const override { return DemangledName(typeid(T)); }

private:
    T& _value;
};

template <class T>
class TypedAssetField final : public AssetField {
public:
    explicit TypedAssetField(std::shared_ptr<T>& slot) : _slot(slot) {}
    std::shared_ptr<Asset> Get() const override { return _slot; }
    bool Set(std::shared_ptr<Asset> asset) override {
        if (!asset) {
            _slot.reset();
            return true;
        }
        auto cast = std::dynamic_pointer_cast<T>(asset);
        if (!cast) cast = std::dynamic_pointer_cast<T>(AssetConversions::Convert(asset, typeid(T)));
        if (!cast) return false;
        _slot = std::move(cast);
        return true;
    }
    std::string AssetTypeName() const override { return DemangledName(typeid(T)); }

private:
    std::shared_ptr<T>& _slot;
};

template <class T>
class TypedListField final : public ListField {
public:
    static_assert(!std::is_same_v<T, bool>, "use std::vector<char> or a struct, not vector<bool>");
    explicit TypedListField(std::vector<T>& list) : _list(list) {}
    std::size_t Size() const override { return _list.size(); }
    void Resize(std::size_t size) override { _list.resize(size); }
    void VisitElement(std::size_t index, FieldVisitor& visitor) override {
        visitor(std::string_view{}, _list.at(index));
    }

private:
    std::vector<T>& _list;
};

template <class T>
class TypedStructField final : public StructField {
public:
    explicit TypedStructField(T& value) : _value(value) {}
    void VisitMembers(FieldVisitor& visitor) override { _value.VisitFields(visitor); }

private:
    T& _value;
};

}  // namespace detail

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    if constexpr (NamedEnum<T>) {
        detail::TypedEnumField<T> field(value);
        VisitEnum(name, field);
    } else if constexpr (std::is_enum_v<T>) {
        auto raw = static_cast<std::int32_t>(value);
        Visit(name, raw);
        value = static_cast<T>(raw);
    } else if constexpr (IsHandle<T>::value) {
        using Target = std::remove_pointer_t<decltype(value.get())>;
        detail::TypedReferenceField<Target> field(value);
        VisitReference(name, field);
    } else if constexpr (IsAssetPtr<T>::value) {
        detail::TypedAssetField<typename T::element_type> field(value);
        VisitAsset(name, field);
    } else if constexpr (IsVector<T>::value) {
        detail::TypedListField<typename T::value_type> field(value);
        VisitList(name, field);
    } else if constexpr (VisitableStruct<T>) {
        detail::TypedStructField<T> field(value);
        VisitStruct(name, field);
    } else {
        Visit(name, value);
    }
}

}  // namespace engine
