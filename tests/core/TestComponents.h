/*
 * Provides the components that the core tests attach to their objects. Recorder makes the order of
 * hooks visible through a journal the test owns, and Settings holds data for copying, searching
 * and messaging.
 */
#pragma once
// Small components shared by the core tests.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace core_test {

// Appends "<name>.<hook>" to a shared journal for every hook it receives.
class Recorder final : public engine::Component {
public:
    ENGINE_COMPONENT(Recorder)
    std::vector<std::string>* journal = nullptr;
    std::string label;

    // Does nothing while no journal is set. The journal is not owned and must outlive the
    // recorder, whose last entry comes when it is destroyed.
    void Note(const char* hook) {
        if (journal) journal->push_back(label + "." + hook);
    }
    void OnCreated() override { Note("created"); }
    void OnEnabled() override { Note("enabled"); }
    void OnDisabled() override { Note("disabled"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { Note("frame"); }
    void OnAfterFrame() override { Note("after"); }
    void OnDestroyed() override { Note("destroyed"); }
};

// Not a Component itself, so that searches by interface can be tested.
class ISpeaker {
public:
    virtual ~ISpeaker() = default;
    [[nodiscard]] virtual std::string Say() const = 0;
};

// Saved fields of every kind, plus a run-time field that copies must not inherit.
class Settings final : public engine::Component, public ISpeaker {
public:
    ENGINE_COMPONENT(Settings)
    std::int32_t _count = 3;
    float _speed = 1.5f;
    std::string _label = "default";
    engine::Vec3 _offset{0, 0, 0};
    engine::Color _tint = engine::Color::White();
    std::vector<std::int32_t> _values;
    engine::Handle<engine::Transform> _target;
    engine::Handle<Settings> _peer;
    std::vector<engine::Handle<engine::SceneObject>> _objects;
    int runTimeCounter = 0;

    // Names the fields that count as saved. runTimeCounter is left out, which is why copies start
    // with 0; a new field that copies should keep needs a line here.
    void VisitFields(engine::FieldVisitor& v) override {
        v("_count", _count);
        v("_speed", _speed);
        v("_label", _label);
        v("_offset", _offset);
        v("_tint", _tint);
        v("_values", _values);
        v("_target", _target);
        v("_peer", _peer);
        v("_objects", _objects);
    }
    std::string Say() const override { return _label; }
    bool HandleMessage(std::string_view message) override {
        if (message != "Bump") return false;
        // Counts the calls, so a test can tell that each component was reached.
        ++runTimeCounter;
        return true;
    }
};

}  // namespace core_test
