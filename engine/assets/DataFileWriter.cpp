// Writing data files: objects, components and settings assets as pretty-printed JSON, read back
// by DataFile.cpp to the same text.
#include <algorithm>

#include "engine/assets/DataFile.h"
#include "engine/assets/internal/DataFileShared.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using datafile_detail::Child;
using datafile_detail::Json;
using datafile_detail::Quote;
using datafile_detail::TemplatePathOf;

// The name of the value, for flags the names of its bits joined by " | "; the integer when no
// names make it up exactly.
Json WriteEnum(const EnumField& field) {
    // An exact match is tried first, so a zero value or a combination that has a name of its own
    // is written by that single name and never split into bits.
    const std::int64_t value = field.Get();
    for (std::size_t i = 0; i < field.NameCount(); ++i) {
        if (field.ValueAt(i) == value) return std::string(field.NameAt(i));
    }
    // With names Red = 1 and Blue = 2, the value 3 gives "Red | Blue"; the value 5 covers just bit
    // 1, so the integer 5 is written and no bit is lost.
    if (field.IsFlags() && value != 0) {
        std::string names;
        std::int64_t covered = 0;
        for (std::size_t i = 0; i < field.NameCount(); ++i) {
            const std::int64_t bits = field.ValueAt(i);
            // A zero entry would match every value, and a name whose bits are already covered adds
            // nothing: after a name for 3, the name for 1 is skipped.
            if (bits != 0 && (value & bits) == bits && (covered & bits) != bits) {
                names += Str(names.empty() ? "" : " | ", field.NameAt(i));
                covered |= bits;
            }
        }
        if (covered == value) return names;
    }
    return value;
}

class Writer;

// Turns visited fields into JSON. With `single` false the output is an object and fields become
// its members by name; with `single` true the output is one list element, so the visited value
// replaces it and the name is ignored.
class FieldWriter final : public FieldVisitor {
public:
    FieldWriter(const Writer& writer, Json& out, std::string pointer, bool single)
        : _writer(writer), _out(out), _pointer(std::move(pointer)), _single(single) {
        // Set before any visit, so a component or struct without fields is written as {} and not
        // as null.
        if (!single) _out = Json::object();
    }

    void Visit(std::string_view name, bool& value) override { Put(name, value); }
    void Visit(std::string_view name, std::int32_t& value) override { Put(name, value); }
    void Visit(std::string_view name, std::int64_t& value) override { Put(name, value); }
    void Visit(std::string_view name, float& value) override { Put(name, value); }
    void Visit(std::string_view name, double& value) override { Put(name, value); }
    void Visit(std::string_view name, char& value) override { Put(name, std::string(1, value)); }
    void Visit(std::string_view name, std::string& value) override { Put(name, value); }
    void Visit(std::string_view name, Vec2& v) override { Put(name, Json::array({v.x, v.y})); }
    void Visit(std::string_view name, Vec3& v) override { Put(name, Json::array({v.x, v.y, v.z})); }
    void Visit(std::string_view name, Vec4& v) override {
        Put(name, Json::array({v.x, v.y, v.z, v.w}));
    }
    void Visit(std::string_view name, IVec2& v) override { Put(name, Json::array({v.x, v.y})); }
    void Visit(std::string_view name, IVec3& v) override {
        Put(name, Json::array({v.x, v.y, v.z}));
    }
    void VisitEnum(std::string_view name, EnumField& field) override {
        Put(name, WriteEnum(field));
    }
    void Visit(std::string_view name, Quat& q) override {
        Put(name, Json::array({q.x, q.y, q.z, q.w}));
    }
    void Visit(std::string_view name, Color& c) override {
        Put(name, Json::array({c.r, c.g, c.b, c.a}));
    }
    void VisitReference(std::string_view name, ReferenceField& field) override;
    void VisitAsset(std::string_view name, AssetField& field) override {
        const std::shared_ptr<Asset> asset = field.Get();
        // An empty field is plain null and passes silently; the warning is for an asset that
        // exists but has no path a reader could load it by.
        if (asset && asset->path().empty()) {
            LogWarning(Str("DataFile: ", PointerOf(name),
                           ": the asset was not loaded from a resource path; written as null"));
        }
        Put(name, asset && !asset->path().empty() ? Json(asset->path()) : Json(nullptr));
    }
    void VisitList(std::string_view name, ListField& field) override {
        Json list = Json::array();
        for (std::size_t i = 0; i < field.Size(); ++i) {
            Json element;
            // Each element gets its own writer in single mode. A list of structs works the same
            // way: VisitStruct builds the members in a nested object writer and its Put then sets
            // the element.
            FieldWriter writer(_writer, element, Child(PointerOf(name), i), true);
            field.VisitElement(i, writer);
            list.push_back(std::move(element));
        }
        Put(name, std::move(list));
    }
    void VisitStruct(std::string_view name, StructField& field) override {
        Json members;
        FieldWriter writer(_writer, members, PointerOf(name), false);
        field.VisitMembers(writer);
        Put(name, std::move(members));
    }

private:
    std::string PointerOf(std::string_view name) const {
        return _single ? _pointer : Child(_pointer, name);
    }
    void Put(std::string_view name, Json value) {
        if (_single) {
            _out = std::move(value);
        } else {
            _out[std::string(name)] = std::move(value);
        }
    }

    // The writer and the output are borrowed: both must outlive this object, and the output may be
    // moved away only after the visit is done.
    const Writer& _writer;
    Json& _out;
    std::string _pointer;
    bool _single;
};

// Writes objects; references are written as paths from the written top objects.
class Writer {
public:
    explicit Writer(std::vector<SceneObject*> tops) : _tops(std::move(tops)) {}

    Json ObjectJson(SceneObject& object, const std::string& pointer) const {
        Json out = Json::object();
        out["name"] = object.name();
        out["active"] = object.activeSelf();
        const std::string layer = Layers::LayerToName(object.layer());
        // A layer without a name comes back as an empty string and is written as its number, which
        // the reader also takes.
        out["layer"] = layer.empty() ? Json(object.layer()) : Json(layer);
        const Transform& t = object.transform();
        const Vec3 p = t.localPosition(), s = t.localScale();
        const Quat r = t.localRotation();
        out["transform"] = {{"position", {p.x, p.y, p.z}},
                            {"rotation", {r.x, r.y, r.z, r.w}},
                            {"scale", {s.x, s.y, s.z}}};
        Json components = Json::array();
        for (const auto& component : object.components()) {
            // The transform is also in the component list but has its own member above. Destroyed
            // components are left out, so `components.size()` counts written entries and is the
            // index the next one takes.
            if (component->IsDestroyed() || component.get() == &object.transform()) continue;
            components.push_back(
                ComponentJson(*component, Child(Child(pointer, "components"), components.size())));
        }
        if (!components.empty()) out["components"] = std::move(components);
        Json children = Json::array();
        for (const auto& child : object.children()) {
            if (child->IsDestroyed()) continue;
            children.push_back(
                ObjectJson(*child, Child(Child(pointer, "children"), children.size())));
        }
        if (!children.empty()) out["children"] = std::move(children);
        return out;
    }

    Json ComponentJson(Component& component, const std::string& pointer) const {
        Json fields;
        FieldWriter writer(*this, fields, Child(pointer, "fields"), false);
        component.VisitFields(writer);
        return {{"type", component.typeName()},
                {"enabled", component.enabled()},
                {"fields", std::move(fields)}};
    }

    // A path inside the document is tried first, then a template resource; what neither can name
    // becomes null, with a warning. A null target, or one that is neither a component nor an
    // object, gives null silently.
    Json Reference(EngineObject* target, const std::string& pointer) const {
        if (!target) return nullptr;
        auto* component = dynamic_cast<Component*>(target);
        SceneObject* object =
            component ? &component->sceneObject() : dynamic_cast<SceneObject*>(target);
        if (!object) return nullptr;
        bool ambiguous = false;
        if (std::string path; PathInDocument(*object, path, ambiguous)) {
            if (ambiguous) {
                LogWarning(Str("DataFile: ", pointer, ": the path ", Quote(path),
                               " is ambiguous (objects on it share their names); written as null"));
                return nullptr;
            }
            Json out = {{"ref", path}};
            // A reference to the object itself or to its transform is the path alone; the reader
            // picks the component by the type of the field.
            if (component && component != &object->transform()) {
                out["component"] = component->typeName();
                // Counts live components of the same type name before the target, matching the
                // entries that ObjectJson writes: the third Goal gets 2. The first gets 0, which
                // is the default and left out.
                int index = 0;
                for (const auto& other : object->components()) {
                    if (other.get() == component) break;
                    if (!other->IsDestroyed() &&
                        std::string_view(other->typeName()) == component->typeName())
                        ++index;
                }
                if (index > 0) out["index"] = index;
            }
            return out;
        }
        // The template form names a root, so an object with a parent is not looked up.
        if (const std::string* templatePath =
                object->parent() ? nullptr : TemplatePathOf(*object)) {
            return {{"template", *templatePath}};
        }
        LogWarning(
            Str("DataFile: ", pointer, ": '", object->name(),
                "' is outside the written document and no template resource; written as null"));
        return nullptr;
    }

private:
    // The path of names from a written top object to `object`; false when it is outside. Sets
    // `ambiguous` when a name on the way is shared with a sibling, so the path would not read back.
    bool PathInDocument(const SceneObject& object, std::string& path, bool& ambiguous) const {
        // Climbs from the object to the nearest written top, then walks the chain backwards: for
        // Goal 1 under the top Board it holds Goal 1, Board and gives "Board/Goal 1".
        std::vector<const SceneObject*> chain;
        for (const SceneObject* at = &object; at; at = at->parent()) {
            chain.push_back(at);
            if (std::find(_tops.begin(), _tops.end(), at) == _tops.end()) continue;
            ambiguous = false;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const SceneObject& step = **it;
                path += (path.empty() ? "" : "/") + step.name();
                auto sameName = [&](const SceneObject* other) {
                    return other != &step && !other->IsDestroyed() && other->name() == step.name();
                };
                // A top is compared with the other tops and not with its siblings in the scene,
                // which may lie outside the document.
                if (it == chain.rbegin()) {
                    ambiguous |= std::any_of(_tops.begin(), _tops.end(), sameName);
                } else {
                    for (const auto& sibling : step.parent()->children())
                        ambiguous |= sameName(sibling.get());
                }
            }
            return true;
        }
        return false;
    }

    std::vector<SceneObject*> _tops;
};

void FieldWriter::VisitReference(std::string_view name, ReferenceField& field) {
    Put(name, _writer.Reference(field.Get(), PointerOf(name)));
}

// Bytes that are not valid UTF-8 are replaced; the default handler would throw and lose the whole
// dump. Other non-ASCII text stays as it is and is not escaped.
std::string Dump(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string DataFile::WriteTemplate(SceneObject& root) {
    const Writer writer({&root});
    return Dump(writer.ObjectJson(root, ""));
}

std::string DataFile::WriteScene(const Scene& scene) {
    // All live roots are collected before the first object is written, so that a reference to a
    // later root still finds its path.
    std::vector<SceneObject*> tops;
    for (const auto& root : scene.roots()) {
        if (!root->IsDestroyed()) tops.push_back(root.get());
    }
    const Writer writer(tops);
    Json objects = Json::array();
    for (SceneObject* top : tops)
        objects.push_back(writer.ObjectJson(*top, Child("/objects", objects.size())));
    return Dump(Json{{"objects", std::move(objects)}});
}

std::string DataFile::WriteSettingsAsset(SettingsAsset& asset) {
    // A settings asset has no objects of its own, so its object references become a template path
    // or null.
    const Writer writer({});
    Json fields;
    FieldWriter fieldWriter(writer, fields, "/fields", false);
    asset.VisitFields(fieldWriter);
    return Dump(Json{{"type", asset.typeName()}, {"fields", std::move(fields)}});
}

std::string DataFile::WriteComponent(Component& component) {
    // The top is the root of the whole tree, so references to other objects in it get a path
    // although this one component is all that is written.
    SceneObject& root = component.transform().root().sceneObject();
    const Writer writer({&root});
    return Dump(writer.ComponentJson(component, ""));
}

}  // namespace engine
