/*
 * Gives the data-file code sample types to work on: two components, a settings asset, a nested
 * struct, and enumerations with and without a name table. Each VisitFields hands key and member
 * pairs to a FieldVisitor, so that one function describes the fields of its type.
 * RegisterTestTypes puts the components and the asset in the engine's registries and belongs
 * before data that names them is read. Marker also records what its created hook saw, in members
 * its VisitFields leaves out.
 */
#pragma once
// Component and settings asset types with one field of every kind the visitor knows, shared by the
// data-file tests and the data-file fuzz target.
#include <array>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Bounds.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace assets_test {

// Has no EnumNames specialization here, unlike Suit and Gait, so the visitor also meets an
// enumeration without names.
enum class Mode { Idle, Walk, Run };
// Saved by name: a flags enumeration and a plain one.
enum class Suit { None = 0, Red = 1, Blue = 2, Green = 4 };
// Starts at 1, so a zero value matches no entry in its name table.
enum class Gait { Slow = 1, Fast = 2 };

}  // namespace assets_test

// The specializations must be declared before Marker::VisitFields first uses these enumerations,
// and outside assets_test, which is why that namespace is closed and reopened around them.
template <>
struct engine::EnumNames<assets_test::Suit> {
    static constexpr std::array entries{
        EnumEntry<assets_test::Suit>{assets_test::Suit::None, "None"},
        EnumEntry<assets_test::Suit>{assets_test::Suit::Red, "Red"},
        EnumEntry<assets_test::Suit>{assets_test::Suit::Blue, "Blue"},
        EnumEntry<assets_test::Suit>{assets_test::Suit::Green, "Green"}};
    // The values are separate bits, so Red with Blue is 1 | 2 = 3, a combination with no entry of
    // its own.
    static constexpr bool isFlags = true;
};
template <>
struct engine::EnumNames<assets_test::Gait> {
    static constexpr std::array entries{
        EnumEntry<assets_test::Gait>{assets_test::Gait::Slow, "Slow"},
        EnumEntry<assets_test::Gait>{assets_test::Gait::Fast, "Fast"}};
};

namespace assets_test {

// A plain struct, not a component: its VisitFields overrides nothing, and Marker reaches it as the
// element type of _spots.
struct Spot {
    engine::Vec2 cell{0, 0};
    std::vector<std::int32_t> tags;
    void VisitFields(engine::FieldVisitor& v) {
        v("cell", cell);
        v("tags", tags);
    }
};

class Marker final : public engine::Component {
public:
    ENGINE_COMPONENT(Marker)
    void VisitFields(engine::FieldVisitor& v) override {
        v("_code", _code);
        v("_speed", _speed);
        v("_on", _on);
        v("_label", _label);
        v("_offset", _offset);
        v("_size", _size);
        v("_plane", _plane);
        v("_turn", _turn);
        v("_tint", _tint);
        v("_mode", _mode);
        v("_target", _target);
        v("_partner", _partner);
        v("_anchor", _anchor);
        v("_partners", _partners);
        v("_spots", _spots);
        v("_notes", _notes);
        v("_serial", _serial);
        v("_weight", _weight);
        v("_key", _key);
        v("_cell", _cell);
        v("_voxel", _voxel);
        v("_area", _area);
        v("_suit", _suit);
        v("_gait", _gait);
    }
    // What the created hook saw: references are resolved before any hook runs.
    void OnCreated() override {
        ++createdCount;
        partnerSetWhenCreated = _partner.IsAlive();
    }

    std::int32_t _code = 0;
    float _speed = 1.f;
    bool _on = false;
    std::string _label;
    engine::Vec3 _offset{0, 0, 0};
    engine::Vec2 _size{1, 1};
    engine::Vec4 _plane{0, 1, 0, 0};
    engine::Quat _turn{1, 0, 0, 0};
    engine::Color _tint = engine::Color::White();
    Mode _mode = Mode::Idle;
    engine::Handle<engine::SceneObject> _target;
    engine::Handle<Marker> _partner;
    engine::Handle<engine::Transform> _anchor;
    std::vector<engine::Handle<Marker>> _partners;
    std::vector<Spot> _spots;
    std::shared_ptr<engine::TextAsset> _notes;
    std::int64_t _serial = 0;
    double _weight = 0;
    char _key = '?';
    engine::IVec2 _cell{0, 0};
    engine::IVec3 _voxel{0, 0, 0};
    engine::Bounds _area;
    Suit _suit = Suit::None;
    Gait _gait = Gait::Slow;

    // Shared by all Markers in the process and never reset here, so a test has to reset it or
    // compare against an earlier reading.
    static inline int createdCount = 0;
    bool partnerSetWhenCreated = false;
};

// A second type, so references can name which component they mean.
class Beacon final : public engine::Component {
public:
    ENGINE_COMPONENT(Beacon)
    void VisitFields(engine::FieldVisitor& v) override { v("_range", _range); }
    float _range = 5.f;
};

class Palette final : public engine::SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(Palette)
    void VisitFields(engine::FieldVisitor& v) override {
        v("_colors", _colors);
        v("_count", _count);
        v("_prefab", _prefab);
        v("_names", _names);
    }
    std::vector<engine::Color> _colors;
    std::int32_t _count = 3;
    engine::Handle<engine::SceneObject> _prefab;
    std::shared_ptr<engine::TextAsset> _names;
};

// Beacon needs registering too, although no field here has its type.
inline void RegisterTestTypes() {
    engine::ComponentTypes::Register<Marker>();
    engine::ComponentTypes::Register<Beacon>();
    engine::SettingsAssetTypes::Register<Palette>();
}

}  // namespace assets_test
