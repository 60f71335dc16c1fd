// Instancing: deep copy of a scene object tree through the saved-field visitors.
#include <unordered_map>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

using CopyMap = std::unordered_map<const EngineObject*, EngineObject*>;
using Value = std::variant<bool, std::int32_t, std::int64_t, float, double, char, std::string, Vec2,
                           Vec3, Vec4, IVec2, IVec3, Quat, Color, EngineObject*,
                           std::shared_ptr<Asset>, std::size_t>;

// Records every saved field of a component, in visiting order.
class CaptureVisitor final : public FieldVisitor {
public:
    explicit CaptureVisitor(std::vector<Value>& out) : _out(out) {}
    void Visit(std::string_view, bool& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, std::int32_t& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, std::int64_t& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, float& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, double& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, char& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, std::string& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, Vec2& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, Vec3& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, Vec4& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, IVec2& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, IVec3& v) override { _out.emplace_back(v); }
    void VisitEnum(std::string_view, EnumField& f) override { _out.emplace_back(f.Get()); }
    void Visit(std::string_view, Quat& v) override { _out.emplace_back(v); }
    void Visit(std::string_view, Color& v) override { _out.emplace_back(v); }
    // The pointer is recorded as it stands, still aimed at the source's side; ApplyVisitor does
    // the remapping.
    void VisitReference(std::string_view, ReferenceField& f) override {
        _out.emplace_back(f.Get());
    }
    void VisitAsset(std::string_view, AssetField& f) override { _out.emplace_back(f.Get()); }
    // The size goes in ahead of the elements so that ApplyVisitor can resize first. A list of the
    // integers 10, 20, 30 is recorded as four values: 3, 10, 20, 30.
    void VisitList(std::string_view, ListField& f) override {
        _out.emplace_back(f.Size());
        for (std::size_t i = 0; i < f.Size(); ++i) f.VisitElement(i, *this);
    }
    // Members go into the same flat list with no marker, so only the visiting order tells where a
    // struct starts and ends.
    void VisitStruct(std::string_view, StructField& f) override { f.VisitMembers(*this); }

private:
    std::vector<Value>& _out;
};

// Writes recorded fields into a fresh component of the same type, remapping references that
// point inside the copied tree.
class ApplyVisitor final : public FieldVisitor {
public:
    ApplyVisitor(const std::vector<Value>& values, const CopyMap& copies)
        : _values(values), _copies(copies) {}
    void Visit(std::string_view, bool& v) override { v = Next<bool>(); }
    void Visit(std::string_view, std::int32_t& v) override { v = Next<std::int32_t>(); }
    void Visit(std::string_view, std::int64_t& v) override { v = Next<std::int64_t>(); }
    void Visit(std::string_view, float& v) override { v = Next<float>(); }
    void Visit(std::string_view, double& v) override { v = Next<double>(); }
    void Visit(std::string_view, char& v) override { v = Next<char>(); }
    void Visit(std::string_view, std::string& v) override { v = Next<std::string>(); }
    void Visit(std::string_view, Vec2& v) override { v = Next<Vec2>(); }
    void Visit(std::string_view, Vec3& v) override { v = Next<Vec3>(); }
    void Visit(std::string_view, Vec4& v) override { v = Next<Vec4>(); }
    void Visit(std::string_view, IVec2& v) override { v = Next<IVec2>(); }
    void Visit(std::string_view, IVec3& v) override { v = Next<IVec3>(); }
    void VisitEnum(std::string_view, EnumField& f) override { f.Set(Next<std::int64_t>()); }
    void Visit(std::string_view, Quat& v) override { v = Next<Quat>(); }
    void Visit(std::string_view, Color& v) override { v = Next<Color>(); }
    // A target inside the copied tree is swapped for its copy; one outside it, or null, is no key
    // in the map and is passed on unchanged. A component that points at its sibling thus gets a
    // copy that points at the sibling's copy.
    void VisitReference(std::string_view, ReferenceField& f) override {
        EngineObject* target = Next<EngineObject*>();
        auto it = _copies.find(target);
        f.Set(it == _copies.end() ? target : it->second);
    }
    // Only the shared_ptr is copied, so original and copy share one asset.
    void VisitAsset(std::string_view, AssetField& f) override {
        f.Set(Next<std::shared_ptr<Asset>>());
    }
    // The count comes from the recording, and the list is resized to it before its elements are
    // visited. From 3, 10, 20, 30 it takes the 3, makes three slots, and each element visit then
    // takes one value.
    void VisitList(std::string_view, ListField& f) override {
        const auto size = Next<std::size_t>();
        f.Resize(size);
        for (std::size_t i = 0; i < size; ++i) f.VisitElement(i, *this);
    }
    void VisitStruct(std::string_view, StructField& f) override { f.VisitMembers(*this); }

private:
    // Takes the next recorded value and steps on. Values carry no field names, so a component must
    // visit its fields in the same order and with the same types in both passes. A change to the
    // number of visits or to a type can be caught here; two fields of one type that trade places
    // cannot.
    template <class T>
    const T& Next() {
        if (_next >= _values.size()) {
            throw InvalidOperationError(
                "Instantiate: a component visited more fields than it saved");
        }
        // get_if matches the exact alternative and converts nothing: a recorded std::int32_t asked
        // for as std::int64_t gives null, and so an error.
        const T* value = std::get_if<T>(&_values[_next++]);
        if (!value) throw InvalidOperationError("Instantiate: a component's fields changed type");
        return *value;
    }

    const std::vector<Value>& _values;
    const CopyMap& _copies;
    // Index of the next value to hand out. It is never reset, so each component needs a new
    // ApplyVisitor.
    std::size_t _next = 0;
};

// A source component and its counterpart, kept until the whole tree exists and fields can be
// copied. Neither pointer owns.
struct CopiedPair {
    Component* source;
    Component* copy;
};

// Copies one object without its children: name, own active flag, layer and empty components. Saved
// fields are not filled in yet; `pairs` lists what is still to be copied, and `copies` maps the
// object as well as its components, so references to either kind can be remapped.
std::unique_ptr<SceneObject> CloneStructure(World& world, const SceneObject& source,
                                            CopyMap& copies, std::vector<CopiedPair>& pairs) {
    auto copy = std::make_unique<SceneObject>(world, source.name());
    copy->SetActive(source.activeSelf());
    copy->SetLayer(source.layer());
    copies.emplace(&source, copy.get());
    for (const auto& component : source.components()) {
        if (component->IsDestroyed()) continue;
        Component* target;
        // The new object already has a transform, so that one is paired up instead of adding a
        // second.
        if (component.get() == &source.transform()) {
            target = &copy->transform();
        } else {
            target = &copy->AddComponent(component->CreateEmpty());
            target->SetEnabled(component->enabled());
        }
        copies.emplace(component.get(), target);
        pairs.push_back({component.get(), target});
    }
    return copy;
}

}  // namespace

// Copies in three stages: structure, saved fields, attachment. Until the attachment the new tree
// is owned by `root` alone, so an error thrown while building or copying fields frees it and
// leaves the parent's and the scene's lists as they were.
SceneObject& World::Instantiate(const SceneObject& original, Transform* parent,
                                bool keepWorldPose) {
    if (original.IsDestroyed()) {
        throw DestroyedObjectError(Str("World::Instantiate: '", original.name(), "' is destroyed"));
    }
    CopyMap copies;
    std::vector<CopiedPair> pairs;
    // Build the whole tree detached (no hooks), then copy fields, then attach.
    struct Builder {
        World& world;
        CopyMap& copies;
        std::vector<CopiedPair>& pairs;
        // Depth first, keeping the order of the children. Being local to a World member, the
        // struct has that member's access to _parent and _children.
        std::unique_ptr<SceneObject> Build(const SceneObject& source) {
            auto copy = CloneStructure(world, source, copies, pairs);
            for (const auto& child : source.children()) {
                // A destroyed child is left out together with everything below it, and gets no map
                // entry.
                if (child->IsDestroyed()) continue;
                auto childCopy = Build(*child);
                childCopy->_parent = copy.get();
                copy->_children.push_back(std::move(childCopy));
            }
            return copy;
        }
    } builder{*this, copies, pairs};
    std::unique_ptr<SceneObject> root = builder.Build(original);

    std::vector<Value> values;
    // Must wait until Build has finished: a component on the root may refer to one on a child, and
    // that child's copy has to be in the map by then.
    for (const CopiedPair& pair : pairs) {
        // One buffer serves all pairs. It is emptied each time because the new ApplyVisitor reads
        // from index 0.
        values.clear();
        CaptureVisitor capture(values);
        pair.source->VisitFields(capture);
        ApplyVisitor apply(values, copies);
        pair.copy->VisitFields(apply);
    }

    // Taken before `root` is moved from; the move changes the owner, not the object's address.
    SceneObject& ref = *root;
    // A parent decides the scene; without one the copy becomes a root of the active scene.
    Scene* scene = parent ? parent->sceneObject()._scene : _activeScene.get();
    ref._parent = parent ? &parent->sceneObject() : nullptr;
    ref.SetSceneRecursive(scene);
    (parent ? parent->sceneObject()._children : scene->_roots).push_back(std::move(root));
    // Done after the parent is set, because the local values that give a certain world pose depend
    // on it. Otherwise the transform keeps what the field copy gave it.
    if (keepWorldPose) {
        ref.transform().SetPositionAndRotation(original.transform().position(),
                                               original.transform().rotation());
    }
    // Left until last, when parent, scene, fields and pose are all in place.
    ref.RefreshActiveInHierarchy();
    return ref;
}

Component* World::CopyOf(const Component& source, SceneObject& copyRoot) const {
    const auto& sourceList = source.sceneObject().components();
    const auto& copyList = copyRoot.components();
    for (std::size_t i = 0; i < sourceList.size() && i < copyList.size(); ++i) {
        if (sourceList[i].get() == &source) return copyList[i].get();
    }
    throw InvalidOperationError("World::Instantiate: the copied component was not found");
}

}  // namespace engine
