#pragma once
// Component and settings asset types with one field of every kind the visitor knows, shared by the
// data-file tests and the data-file fuzz target.
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace assets_test {

enum class Mode { Idle, Walk, Run };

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

inline void RegisterTestTypes() {
    engine::ComponentTypes::Register<Marker>();
    engine::ComponentTypes::Register<Beacon>();
    engine::SettingsAssetTypes::Register<Palette>();
}

}  // namespace assets_test
