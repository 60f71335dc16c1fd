#pragma once
// Data files: templates, scenes and settings assets as JSON documents, read and written through
// each component's saved-field visitor.
//
// An object:
//   {"name": "Board", "active": true, "layer": "Default",
//    "transform": {"position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w],
//                  "scale": [x, y, z]},
//    "components": [{"type": "Goal", "enabled": true, "fields": {"_code": 2}}],
//    "children": [ objects ]}
// Every member may be left out: name "Object", active, layer 0, identity pose, nothing else.
// "layer" is a layer name (or its number 0..31).
//
// Documents: a template is one object (its root); a scene is {"objects": [objects]}; a settings
// asset is {"type": "CursorSetting", "fields": {...}}.
//
// Field values, by the type the component visits: true/false; integers (32 or 64 bits, each
// checked against its range); numbers (float or double); a char as a one-byte string "k";
// strings; vectors [x, y], [x, y, z], [x, y, z, w]; integer vectors [x, y], [x, y, z];
// quaternions as [x, y, z] Euler degrees or [x, y, z, w]; colours as [r, g, b] / [r, g, b, a]
// floats or "#RRGGBB" / "#RRGGBBAA"; boxes as {"center": [x, y, z], "size": [x, y, z]};
// enumerations with engine::EnumNames by name ("Red", flags also "Red | Blue") or integer, others
// as integers; lists as arrays; nested structs as objects. Fields left out keep their defaults.
//
// References (handle fields), resolved after the whole document is built:
//   null                                      empty
//   {"ref": "Board/Goal 1"}                   the object at that path of names, starting at a
//                                             top object of the document (a template's root, or
//                                             one of a scene's objects); the field takes that
//                                             object's component of the field's type
//   {"ref": "Board/Goal 1", "component": "Goal", "index": 1}
//                                             the index-th (default 0) component of that type
//   {"template": "Levels/Level01"}            the root of that template resource
// Asset fields: null, or a resource path ("Sprites/hand").
//
// Bad input (a syntax error, an unknown type, member or field, a value of the wrong type, a
// reference that resolves to nothing) is refused as a whole with ONE line naming the document,
// the JSON pointer inside it and what was wrong:
//   "template 'Levels/Level07.json': /children/3/components/1/fields/_code: expected an integer"
// Nothing half-built is left behind.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"

namespace engine {

// Where in a document a fault lies.
struct DataFilePlace {
    std::string pointer;  // JSON pointer of the bad value ("/fields/seed"); "" when unknown
    int line = 0;         // of a syntax error, from 1; 0 otherwise
    int column = 0;
};

// The one-line refusal of a bad document. Besides the message it says where the fault lies, so
// a reader of a document that holds secrets can name the place without showing the text.
class DataFileError : public EngineError {
public:
    explicit DataFileError(const std::string& message, DataFilePlace place = {})
        : EngineError(message), _place(std::move(place)) {}
    [[nodiscard]] const DataFilePlace& place() const noexcept { return _place; }

private:
    DataFilePlace _place;
};

class DataFile {
public:
    // Objects deeper than this are refused (a runaway document must not exhaust the stack).
    static constexpr int kMaxDepth = 100;

    // --- Reading; `fileName` names the document in messages ("Levels/Level07.json"). ---

    // Builds the template's root object in world.templateStore() (no hooks run there).
    // DataFileError on bad input.
    static SceneObject& ReadTemplate(World& world, std::string_view text,
                                     std::string_view fileName);
    // Builds the scene's objects into the active scene; their hooks run after every object is
    // built and every reference resolved. Returns the new roots. DataFileError on bad input.
    static std::vector<SceneObject*> ReadScene(World& world, std::string_view text,
                                               std::string_view fileName);
    // A settings asset of a type registered with SettingsAssetTypes. DataFileError on bad input.
    static std::shared_ptr<SettingsAsset> ReadSettingsAsset(std::string_view text,
                                                            std::string_view fileName);

    // The same, but bad input is logged as an error and gives nullptr / false.
    static SceneObject* LoadTemplate(World& world, std::string_view text,
                                     std::string_view fileName);
    static bool LoadScene(World& world, std::string_view text, std::string_view fileName);

    // The resource loader of ".json" files: a settings asset when the document has a top-level
    // "type", else a template built in the current world. Throws DataFileError.
    static std::shared_ptr<Asset> DecodeResource(const std::string& fileName, std::string text);

    // --- Writing (debug dumps and round trips), pretty-printed with two-space indents. ---
    // References to objects outside the written tree, and to templates that were not loaded as
    // resources, are written as null with a warning naming the field.

    [[nodiscard]] static std::string WriteTemplate(SceneObject& root);
    [[nodiscard]] static std::string WriteScene(const Scene& scene);
    [[nodiscard]] static std::string WriteSettingsAsset(SettingsAsset& asset);
    // One component entry {"type", "enabled", "fields"} (references written by object name path
    // from the component's root).
    [[nodiscard]] static std::string WriteComponent(Component& component);
};

}  // namespace engine
