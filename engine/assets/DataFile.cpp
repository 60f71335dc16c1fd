/*
 * Turns JSON text into templates, scenes and settings assets, and refuses the whole document at
 * the first error, naming the place by JSON pointer or by line and column. Text is parsed into a
 * Json tree; for templates and scenes Builder then creates the objects and components, while
 * FieldReader fills the component fields by name. References wait for a second visit of the same
 * fields, once the objects they may name exist. Pending work points into the Json tree, so the
 * tree has to outlive both passes. Builder destroys what it built unless Commit is reached. The
 * lists of template origins and of templates in progress are static and shared between calls.
 */
#include "engine/assets/DataFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/assets/internal/DataFileShared.h"
#include "engine/core/FileText.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {

// Escapes a key as one step of a JSON pointer, where "/" separates steps and "~" starts an escape:
// "a/b~c" becomes "a~1b~0c". Going character by character keeps the "~" of a fresh escape from
// being escaped again.
std::string EscapePointerToken(std::string_view key) {
    std::string out;
    for (const char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// Which resource path each template root was loaded from.
struct TemplateOrigin {
    // A handle, since an entry can outlive its object; RememberTemplate drops the dead ones.
    Handle<SceneObject> root;
    std::string path;
};
std::vector<TemplateOrigin>& TemplateOrigins() {
    static std::vector<TemplateOrigin> origins;
    return origins;
}

}  // namespace

namespace datafile_detail {

// Text of up to 80 bytes is quoted whole. Longer text is cut so that no UTF-8 character is split:
// text[cut] is the first byte dropped, and while it is a continuation byte (10xxxxxx) the cut
// moves back. With a three-byte character at bytes 79 to 81 the cut goes from 80 to 79, and the
// character is left out entirely.
std::string Quote(std::string_view text) {
    constexpr std::size_t kMax = 80;
    if (text.size() <= kMax) return "'" + PrintableText(text) + "'";
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    return "'" + PrintableText(text.substr(0, cut)) + "...'";
}

std::string Child(const std::string& pointer, std::string_view key) {
    return pointer + "/" + EscapePointerToken(key);
}
// An array index is plain digits, so it needs no escaping.
std::string Child(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

void RememberTemplate(SceneObject& root, std::string path) {
    auto& origins = TemplateOrigins();
    // Sweeping here, on each addition, keeps the list from growing with templates that are gone.
    std::erase_if(origins, [](const TemplateOrigin& o) { return !o.root.IsAlive(); });
    origins.push_back({Handle<SceneObject>(root), std::move(path)});
}

// Finds the entry by object identity, and gives null for an object that is not a remembered root.
// The result points into the shared list, so it holds just until the next RememberTemplate, which
// may erase or move entries.
const std::string* TemplatePathOf(const SceneObject& root) {
    for (const TemplateOrigin& origin : TemplateOrigins()) {
        if (origin.root.get() == &root) return &origin.path;
    }
    return nullptr;
}

}  // namespace datafile_detail

namespace {

using datafile_detail::Child;
using datafile_detail::Json;
using datafile_detail::Quote;

// ---------------------------------------------------------------------------------------------
// Reading

// The document being read: its name for messages and what "ref" paths start at.
struct Document {
    explicit Document(std::string prefixText, bool objects = true)
        : prefix(std::move(prefixText)), hasObjects(objects) {}

    std::string prefix;  // "template 'Levels/Level07.json'"
    // False for a settings asset, where ResolveReference refuses "ref" because there is nothing to
    // search.
    bool hasObjects;
    // In document order. FindByPath starts its search here, and Builder destroys these when a
    // build fails.
    std::vector<SceneObject*> tops;

    // An empty pointer means the whole document and is printed as "/", while the exception keeps
    // it empty. Line and column are 0 because a place in the parsed tree is known by its pointer
    // alone.
    [[noreturn]] void Fail(const std::string& pointer, std::string_view what) const {
        // The pointer and the reason may quote the file's own keys and text.
        throw DataFileError(
            PrintableText(Str(prefix, ": ", pointer.empty() ? "/" : pointer, ": ", what)),
            {.pointer = pointer, .line = 0, .column = 0});
    }
};

Json Parse(const Document& doc, std::string_view text) {
    // The mark goes first, so the error offsets below count from the same start as the text they
    // index.
    text = WithoutByteOrderMark(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // Report a line and column; nlohmann's text already says what it expected.
        std::size_t line = 1, column = 1;
        const std::size_t end =
            std::min<std::size_t>(error.byte > 0 ? error.byte - 1 : 0, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string reason = error.what();
        // Drops the library's own tag and position up to the first ": " after "parse error", since
        // line and column are given here already. If the text has another form, it is kept whole.
        if (const auto at = reason.find(": ", reason.find("parse error"));
            at != std::string::npos) {
            reason = reason.substr(at + 2);
        }
        throw DataFileError(
            PrintableText(Str(doc.prefix, ": line ", line, ", column ", column, ": ", reason)),
            {.pointer = {}, .line = static_cast<int>(line), .column = static_cast<int>(column)});
    } catch (const Json::exception& error) {
        // A number out of range ("1e400"): the library gives no position, its text names the value.
        std::string reason = error.what();
        // Removes the leading "[json.exception...] " tag; text without one stays as it is.
        if (const auto tag = reason.find("] ");
            reason.starts_with("[json.exception.") && tag != std::string::npos) {
            reason = reason.substr(tag + 2);
        }
        throw DataFileError(Str(doc.prefix, ": ", reason));
    }
}

// Refuses a member outside the allowed list, so a misspelt name is reported instead of being
// ignored. Callers have checked that the node is an object. The pointer in the error names the
// unknown member itself.
void CheckMembers(const Document& doc, const Json& object, const std::string& pointer,
                  std::initializer_list<std::string_view> allowed, std::string_view what) {
    for (const auto& [key, value] : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            doc.Fail(Child(pointer, key), Str("unknown member of ", what));
        }
    }
}

// Null means the member is absent. A member written as null still gives a node, so "name": null
// reaches ReadString and is refused, whereas leaving out "name" keeps the default. The pointer
// lives as long as the Json it came from.
const Json* Member(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------------------------
// Values

bool ReadBool(const Document& doc, const Json& node, const std::string& pointer) {
    if (!node.is_boolean()) doc.Fail(pointer, "expected true or false");
    return node.get<bool>();
}

// The parser stores integers without a minus sign as unsigned, and the two kinds are checked
// apart. Read as signed, 18446744073709551615 would turn into -1 and pass the range test. A number
// written as 1.0 is a floating-point node and is refused.
std::int32_t ReadInt(const Document& doc, const Json& node, const std::string& pointer) {
    if (!node.is_number_integer()) doc.Fail(pointer, "expected an integer");
    if (node.is_number_unsigned()) {
        const auto value = node.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT32_MAX)) {
            doc.Fail(pointer, Str("integer ", value, " is outside the 32-bit range"));
        }
        return static_cast<std::int32_t>(value);
    }
    const auto value = node.get<std::int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) {
        doc.Fail(pointer, Str("integer ", value, " is outside the 32-bit range"));
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t ReadInt64(const Document& doc, const Json& node, const std::string& pointer) {
    if (!node.is_number_integer()) doc.Fail(pointer, "expected an integer");
    // An unsigned value above INT64_MAX would wrap to a negative number in the conversion below.
    // Signed nodes fit already.
    if (node.is_number_unsigned() &&
        node.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        doc.Fail(pointer,
                 Str("integer ", node.get<std::uint64_t>(), " is outside the 64-bit range"));
    }
    return node.get<std::int64_t>();
}

double ReadDouble(const Document& doc, const Json& node, const std::string& pointer) {
    // Integers are accepted too, so 3 and 3.0 read alike.
    if (!node.is_number()) doc.Fail(pointer, "expected a number");
    const double value = node.get<double>();
    if (!std::isfinite(value)) doc.Fail(pointer, Str("number ", value, " is not finite"));
    return value;
}

// The size is counted in bytes: "A" passes, while "é" takes two bytes in UTF-8 and is refused.
char ReadChar(const Document& doc, const Json& node, const std::string& pointer) {
    if (!node.is_string() || node.get_ref<const std::string&>().size() != 1) {
        doc.Fail(pointer, "expected a string of one character (one byte)");
    }
    return node.get_ref<const std::string&>()[0];
}

template <int N>
glm::vec<N, int> ReadIVec(const Document& doc, const Json& node, const std::string& pointer) {
    constexpr std::string_view kExpected =
        N == 2 ? "expected integers [x, y]" : "expected integers [x, y, z]";
    // The size is checked before any element is read, so the indexing below stays within the
    // array. A bad element is then reported at its own pointer, such as the parent's pointer
    // followed by "/1" for y.
    if (!node.is_array() || node.size() != N) doc.Fail(pointer, kExpected);
    glm::vec<N, int> out;
    for (int i = 0; i < N; ++i)
        out[i] = ReadInt(doc, node[static_cast<std::size_t>(i)],
                         Child(pointer, static_cast<std::size_t>(i)));
    return out;
}
IVec2 ReadIVec2(const Document& doc, const Json& node, const std::string& pointer) {
    return ReadIVec<2>(doc, node, pointer);
}
IVec3 ReadIVec3(const Document& doc, const Json& node, const std::string& pointer) {
    return ReadIVec<3>(doc, node, pointer);
}

std::string EnumNameList(const EnumField& field) {
    std::string names;
    for (std::size_t i = 0; i < field.NameCount(); ++i)
        names += Str(i ? ", " : "", Quote(field.NameAt(i)));
    return names;
}

// An enumeration value by name ("Red"), for flags also names joined by "|" ("Red | Blue"), or
// its integer.
std::int64_t ReadEnum(const Document& doc, const Json& node, const std::string& pointer,
                      const EnumField& field) {
    // An integer is passed on without a check against the names, so a value that has no name is
    // accepted here.
    if (node.is_number_integer()) return ReadInt64(doc, node, pointer);
    if (!node.is_string())
        doc.Fail(pointer, Str("expected a name of ", field.TypeName(), " or an integer"));
    const std::string& text = node.get_ref<const std::string&>();
    std::int64_t value = 0;
    int parts = 0;
    // Splits at "|" and trims spaces. For "Red|Blue" the first bar is at 3 and the next part
    // starts at 4; the missing second bar counts as the end, 8, so start becomes 9 and the loop
    // stops with two parts. The "<=" gives an empty text or a trailing "|" one more, empty part,
    // which then goes through the name lookup instead of being dropped.
    for (std::size_t start = 0; start <= text.size(); ++parts) {
        const std::size_t bar = std::min(text.find('|', start), text.size());
        std::string_view part = std::string_view(text).substr(start, bar - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        std::size_t i = 0;
        while (i < field.NameCount() && field.NameAt(i) != part) ++i;
        if (i == field.NameCount()) {
            doc.Fail(pointer, Str(Quote(part), " is not a name of ", field.TypeName(), " (",
                                  EnumNameList(field), ")"));
        }
        // With a single part this is simply its value; with several the bits are combined.
        value |= field.ValueAt(i);
        start = bar + 1;
    }
    // Tested after the loop, so an unknown name is reported before the complaint about joining.
    // Parts are counted, not distinct values: "Red|Red" is refused as well unless the type is a
    // flags enumeration.
    if (parts > 1 && !field.IsFlags()) {
        doc.Fail(pointer, Str(field.TypeName(), " is not a flags enumeration: give one name, not ",
                              Quote(text)));
    }
    return value;
}

float ToFloat(const Document& doc, const Json& node, const std::string& pointer,
              std::string_view expected) {
    if (!node.is_number()) doc.Fail(pointer, expected);
    const double value = node.get<double>();
    // Compared as a double before the cast, because converting a double outside the float range is
    // undefined behaviour. 1e39 is refused here, as the largest float is about 3.4e38.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        doc.Fail(pointer, Str("number ", value, " is outside the float range"));
    }
    return static_cast<float>(value);
}

float ReadFloat(const Document& doc, const Json& node, const std::string& pointer) {
    return ToFloat(doc, node, pointer, "expected a number");
}

std::string ReadString(const Document& doc, const Json& node, const std::string& pointer) {
    if (!node.is_string()) doc.Fail(pointer, "expected a string");
    return node.get<std::string>();
}

// An array of `count` numbers (one of `counts`), into `out`.
std::size_t ReadNumbers(const Document& doc, const Json& node, const std::string& pointer,
                        std::initializer_list<std::size_t> counts, float* out,
                        std::string_view expected) {
    // Nothing is written to out until the size has matched, so out needs room for the largest of
    // the counts. The size is returned so that a caller allowing two forms can tell which one was
    // given.
    if (!node.is_array() || std::find(counts.begin(), counts.end(), node.size()) == counts.end()) {
        doc.Fail(pointer, expected);
    }
    for (std::size_t i = 0; i < node.size(); ++i)
        out[i] = ToFloat(doc, node[i], Child(pointer, i), expected);
    return node.size();
}

Vec2 ReadVec2(const Document& doc, const Json& node, const std::string& pointer) {
    float v[2];
    ReadNumbers(doc, node, pointer, {2}, v, "expected [x, y]");
    return {v[0], v[1]};
}
Vec3 ReadVec3(const Document& doc, const Json& node, const std::string& pointer) {
    float v[3];
    ReadNumbers(doc, node, pointer, {3}, v, "expected [x, y, z]");
    return {v[0], v[1], v[2]};
}
Vec4 ReadVec4(const Document& doc, const Json& node, const std::string& pointer) {
    float v[4];
    ReadNumbers(doc, node, pointer, {4}, v, "expected [x, y, z, w]");
    return {v[0], v[1], v[2], v[3]};
}
// The number of elements decides the meaning: [0, 90, 0] is Euler degrees, [0, 0, 0, 1] a
// quaternion with w last.
Quat ReadQuat(const Document& doc, const Json& node, const std::string& pointer) {
    float v[4];
    const std::size_t n =
        ReadNumbers(doc, node, pointer, {3, 4}, v,
                    "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    // This has to return before the code below, as v[3] is not set when three numbers were read.
    if (n == 3) return QuatFromEulerDegrees({v[0], v[1], v[2]});
    // In double: the length of large components would overflow a float.
    if (glm::length(glm::dvec4(v[0], v[1], v[2], v[3])) < 1e-6)
        doc.Fail(pointer, "a quaternion of length zero is no rotation");
    return NormalizedRotation(Quat(v[3], v[0], v[1], v[2]));  // glm takes w first
}

// Gives -1 for a character that is no hex digit. Real digits are 0 to 15, so the caller can test
// for a negative result.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Color ReadColor(const Document& doc, const Json& node, const std::string& pointer) {
    constexpr std::string_view kExpected =
        "expected a colour [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"";
    if (node.is_string()) {
        const std::string& text = node.get_ref<const std::string&>();
        // An accepted text is "#" followed by three or four full pairs, so text[i + 1] in the loop
        // stays inside it.
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#') doc.Fail(pointer, kExpected);
        float channels[4] = {0, 0, 0, 1};
        // i steps over the digit pairs and c over the channels. "#FF8000" gives 255, 128 and 0,
        // that is 1, about 0.502 and 0, and alpha keeps its preset 1.
        for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
            const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0) doc.Fail(pointer, kExpected);
            channels[c] = static_cast<float>(high * 16 + low) / 255.f;
        }
        return {channels[0], channels[1], channels[2], channels[3]};
    }
    // Three numbers leave alpha at 1. Array channels are held to the float range alone, so values
    // above 1 are accepted.
    float v[4] = {0, 0, 0, 1};
    ReadNumbers(doc, node, pointer, {3, 4}, v, kExpected);
    return {v[0], v[1], v[2], v[3]};
}

// ---------------------------------------------------------------------------------------------
// References

SceneObject& FindByPath(const Document& doc, const std::string& path, const std::string& pointer) {
    // Walks the path one name at a time: "Tank/Turret" looks for "Tank" among the document's top
    // objects, then for "Turret" among its children. Each name has to match exactly one object
    // that is not destroyed. As the path is split at each slash, an object with a slash in its own
    // name cannot be reached.
    if (path.empty()) doc.Fail(pointer, "the reference path is empty");
    const SceneObject* at = nullptr;
    std::string walked;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = std::string_view(path).substr(start, slash - start);
        SceneObject* found = nullptr;
        int matches = 0;
        // Counts past the first match, so that two siblings with the same name are reported as
        // ambiguous instead of the first being taken silently.
        auto consider = [&](SceneObject* candidate) {
            if (!candidate->IsDestroyed() && candidate->name() == name) {
                if (!found) found = candidate;
                ++matches;
            }
        };
        if (at) {
            for (const auto& child : at->children()) consider(child.get());
        } else {
            // Just this document's objects are searched, so a reference cannot reach something
            // else that lives in the world.
            for (SceneObject* top : doc.tops) consider(top);
        }
        const std::string where = at ? Quote(walked) : std::string("the document");
        if (matches == 0) {
            doc.Fail(pointer,
                     Str("reference ", Quote(path), " resolves to nothing: ", where,
                         at ? " has no child named " : " has no top object named ", Quote(name)));
        }
        if (matches > 1) {
            doc.Fail(pointer,
                     Str("reference ", Quote(path), " is ambiguous: ", where, " has ", matches,
                         at ? " children named " : " top objects named ", Quote(name)));
        }
        // Holds the path resolved so far, which lets a message name the object where the search
        // stopped.
        walked += (walked.empty() ? "" : "/") + std::string(name);
        at = found;
        // After the last name slash equals the size, so start passes it and the loop ends. A
        // trailing slash leaves start equal to the size, and one more step looks for a child with
        // an empty name.
        start = slash + 1;
    }
    // The path is not empty, so the loop has run at least once, and each turn either set at or
    // threw. The object came from a non-const pointer, so casting const away is allowed.
    return *const_cast<SceneObject*>(at);
}

constexpr std::string_view kExpectedReference =
    "expected a reference: null, {\"ref\": \"path/of/names\"} or {\"template\": \"resource path\"}";

// Sets the field from one of three forms: null clears it, "template" gives the root of a loaded
// template, and "ref" gives an object of this document or one of its components. A Set that
// returns false means the target does not fit the field's type, and becomes an error at this
// pointer.
void ResolveReference(const Document& doc, const Json& node, const std::string& pointer,
                      ReferenceField& field) {
    if (node.is_null()) {
        field.Set(nullptr);
        return;
    }
    if (!node.is_object()) doc.Fail(pointer, kExpectedReference);
    if (const Json* templatePath = Member(node, "template")) {
        // "template" is looked for first and allows no other member, so a node with both
        // "template" and "ref" is refused here.
        CheckMembers(doc, node, pointer, {"template"}, "a template reference");
        const std::string path = ReadString(doc, *templatePath, Child(pointer, "template"));
        std::shared_ptr<Asset> asset;
        try {
            asset = Resources::LoadChecked(path);
        } catch (const KeyNotFoundError&) {
            doc.Fail(pointer, Str("no template resource at ", Quote(path)));
        } catch (const std::exception& error) {
            // An error from loading the other template is reported again under this document's
            // prefix and pointer, so the message also shows which reference led there.
            doc.Fail(pointer, error.what());
        }
        const auto* templ = dynamic_cast<const TemplateAsset*>(asset.get());
        if (!templ) {
            doc.Fail(pointer, Str("resource ", Quote(path), " is a ", asset->assetKind(),
                                  ", not a template"));
        }
        if (!field.Set(templ->root())) {
            doc.Fail(pointer,
                     Str("the root of template ", Quote(path), " has no ", field.TargetTypeName()));
        }
        return;
    }
    const Json* ref = Member(node, "ref");
    if (!ref) doc.Fail(pointer, kExpectedReference);
    CheckMembers(doc, node, pointer, {"ref", "component", "index"}, "a reference");
    // Comes after the template branch, so a settings asset can still refer to templates.
    if (!doc.hasObjects) {
        doc.Fail(pointer, "a settings asset has no objects to refer to (use {\"template\": ...})");
    }
    const std::string path = ReadString(doc, *ref, Child(pointer, "ref"));
    SceneObject& object = FindByPath(doc, path, pointer);
    const Json* componentType = Member(node, "component");
    // Without "component" the field is handed the object itself, and an "index" would have nothing
    // to count.
    if (!componentType) {
        if (Member(node, "index"))
            doc.Fail(Child(pointer, "index"), "an index needs a \"component\" type");
        if (!field.Set(&object))
            doc.Fail(pointer, Str(Quote(path), " has no ", field.TargetTypeName()));
        return;
    }
    const std::string type = ReadString(doc, *componentType, Child(pointer, "component"));
    std::int32_t index = 0;
    if (const Json* indexNode = Member(node, "index")) {
        index = ReadInt(doc, *indexNode, Child(pointer, "index"));
        if (index < 0) doc.Fail(Child(pointer, "index"), "expected an index of 0 or more");
    }
    Component* chosen = nullptr;
    int seen = 0;
    for (const auto& component : object.components()) {
        if (component->IsDestroyed() || type != component->typeName()) continue;
        // The index counts live components whose type name is exactly this one, starting at 0.
        // With index 1 the first match compares 0 and is passed over, and the second compares 1
        // and is taken. Components of other types in between do not count.
        if (seen++ == index) {
            chosen = component.get();
            break;
        }
    }
    if (!chosen) {
        // The number is left out for index 0, which is also what a missing "index" means.
        doc.Fail(pointer, Str(Quote(path), " has no component ", Quote(type),
                              index > 0 ? Str(" number ", index) : std::string()));
    }
    if (!field.Set(chosen)) {
        doc.Fail(pointer, Str("component ", Quote(type), " of ", Quote(path), " is not a ",
                              field.TargetTypeName()));
    }
}

// Loads the asset during the values pass, since it does not depend on the objects of this
// document. Null clears the field, and a Set that returns false is reported as an asset of the
// wrong kind.
void ReadAsset(const Document& doc, const Json& node, const std::string& pointer,
               AssetField& field) {
    if (node.is_null()) {
        field.Set(nullptr);
        return;
    }
    if (!node.is_string()) doc.Fail(pointer, "expected a resource path or null");
    const std::string& path = node.get_ref<const std::string&>();
    std::shared_ptr<Asset> asset;
    try {
        asset = Resources::LoadChecked(path);
    } catch (const KeyNotFoundError&) {
        doc.Fail(pointer, Str("no resource at ", Quote(path)));
    } catch (const std::exception& error) {
        doc.Fail(pointer, error.what());
    }
    if (!field.Set(asset)) {
        doc.Fail(pointer, Str("resource ", Quote(path), " is a ", asset->assetKind(), ", not a ",
                              field.AssetTypeName()));
    }
}

// ---------------------------------------------------------------------------------------------
// The reading visitor. Values and asset fields are read in the first pass, references in a
// second one once the whole document is built (so they can point anywhere in it).

enum class Pass { Values, References };

// A type's VisitFields calls the overload for each field it has, and the reader looks the name up
// in the JSON. A field that the JSON leaves out keeps the value it had. The same visit runs in
// both passes, and each overload acts in just one of them, apart from lists and structs, which
// pass both on to their contents.
class FieldReader final : public FieldVisitor {
public:
    // Reads the members of the JSON object `object` by field name.
    FieldReader(const Document& doc, const Json& object, std::string pointer, Pass pass)
        : _doc(doc), _object(&object), _pointer(std::move(pointer)), _pass(pass) {
        // Uses _pointer because the parameter was moved from in the initializer list.
        if (!object.is_object()) doc.Fail(_pointer, "expected an object of fields");
    }
    // Reads `element` as the one value visited (list elements have no name).
    static FieldReader ForElement(const Document& doc, const Json& element, std::string pointer,
                                  Pass pass) {
        // The extra 0 picks the private constructor, which skips the object check: a list element
        // may be a number, a string or another kind of value.
        return FieldReader(doc, element, std::move(pointer), pass, 0);
    }

    // Every member of the object must be a field the type visited.
    void CheckUnknown() const {
        // A single element has no member names to check. For an object this has to follow the
        // type's VisitFields, because _visited is filled by that visit.
        if (!_object) return;
        for (const auto& [key, value] : _object->items()) {
            if (!_visited.contains(key)) _doc.Fail(Child(_pointer, key), "unknown field");
        }
    }

    void Visit(std::string_view name, bool& value) override { Read(name, value, ReadBool); }
    void Visit(std::string_view name, std::int32_t& value) override { Read(name, value, ReadInt); }
    void Visit(std::string_view name, std::int64_t& value) override {
        Read(name, value, ReadInt64);
    }
    void Visit(std::string_view name, float& value) override { Read(name, value, ReadFloat); }
    void Visit(std::string_view name, double& value) override { Read(name, value, ReadDouble); }
    void Visit(std::string_view name, char& value) override { Read(name, value, ReadChar); }
    void Visit(std::string_view name, std::string& value) override {
        Read(name, value, ReadString);
    }
    void Visit(std::string_view name, Vec2& value) override { Read(name, value, ReadVec2); }
    void Visit(std::string_view name, Vec3& value) override { Read(name, value, ReadVec3); }
    void Visit(std::string_view name, Vec4& value) override { Read(name, value, ReadVec4); }
    void Visit(std::string_view name, IVec2& value) override { Read(name, value, ReadIVec2); }
    void Visit(std::string_view name, IVec3& value) override { Read(name, value, ReadIVec3); }
    void Visit(std::string_view name, Quat& value) override { Read(name, value, ReadQuat); }
    void Visit(std::string_view name, Color& value) override { Read(name, value, ReadColor); }

    void VisitEnum(std::string_view name, EnumField& field) override {
        // Node is called before the pass is tested, so the name is marked as visited in either
        // pass. Without that, CheckUnknown in the values pass would refuse reference fields, which
        // are not read until later.
        const Json* node = Node(name);
        if (node && _pass == Pass::Values) field.Set(ReadEnum(_doc, *node, PointerOf(name), field));
    }
    void VisitReference(std::string_view name, ReferenceField& field) override {
        const Json* node = Node(name);
        if (node && _pass == Pass::References)
            ResolveReference(_doc, *node, PointerOf(name), field);
    }
    void VisitAsset(std::string_view name, AssetField& field) override {
        const Json* node = Node(name);
        if (node && _pass == Pass::Values) ReadAsset(_doc, *node, PointerOf(name), field);
    }
    void VisitList(std::string_view name, ListField& field) override {
        const Json* node = Node(name);
        if (!node) return;
        const std::string pointer = PointerOf(name);
        if (!node->is_array()) _doc.Fail(pointer, "expected an array");
        // The list gets its length in the values pass; the second pass works on the elements that
        // are already there.
        if (_pass == Pass::Values) field.Resize(node->size());
        // Keeps both indexings in range should the field hold a different number of elements than
        // the array.
        const std::size_t count = std::min(field.Size(), node->size());
        for (std::size_t i = 0; i < count; ++i) {
            // A new reader for each element carries the element's own pointer, and the pass
            // continues into it, so references inside lists are resolved too.
            FieldReader element = ForElement(_doc, (*node)[i], Child(pointer, i), _pass);
            field.VisitElement(i, element);
        }
    }
    void VisitStruct(std::string_view name, StructField& field) override {
        const Json* node = Node(name);
        if (!node) return;
        // A struct has its own set of visited names, so its unknown members are found apart from
        // those of the object around it. They are checked in the values pass alone, as the second
        // would see the same JSON.
        FieldReader members(_doc, *node, PointerOf(name), _pass);
        field.VisitMembers(members);
        if (_pass == Pass::Values) members.CheckUnknown();
    }

private:
    FieldReader(const Document& doc, const Json& element, std::string pointer, Pass pass, int)
        : _doc(doc), _element(&element), _pointer(std::move(pointer)), _pass(pass) {}

    // Finds the JSON for a field, or null when it is absent. For a list element the name is
    // ignored and the element itself is returned. A name found in the object is recorded for
    // CheckUnknown.
    const Json* Node(std::string_view name) {
        if (_element) return _element;
        auto it = _object->find(name);
        if (it == _object->end()) return nullptr;
        _visited.emplace(name);
        return &*it;
    }
    std::string PointerOf(std::string_view name) const {
        return _element ? _pointer : Child(_pointer, name);
    }
    template <class T, class Reader>
    void Read(std::string_view name, T& value, Reader reader) {
        const Json* node = Node(name);
        if (node && _pass == Pass::Values) value = reader(_doc, *node, PointerOf(name));
    }

    // The document and the JSON are held by reference and pointer, so both have to outlive the
    // reader.
    const Document& _doc;
    // Exactly one of _object and _element is set, by whichever constructor ran.
    const Json* _object = nullptr;
    const Json* _element = nullptr;
    std::string _pointer;
    Pass _pass;
    // std::less<> allows lookup by other string types without a conversion to std::string.
    std::set<std::string, std::less<>> _visited;
};

// ---------------------------------------------------------------------------------------------
// Building objects

class Builder {
public:
    // Holds on to both world and document, which therefore have to outlive the builder, as its
    // destructor uses them.
    Builder(World& world, Document& doc) : _world(world), _doc(doc) {}
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // On failure every top object built so far is destroyed (no hooks have run on them).
    ~Builder() {
        if (_committed) return;
        for (SceneObject* top : _doc.tops) _world.Destroy(*top);
    }

    // A top object: a root of the template store.
    SceneObject& BuildTop(const Json& node, const std::string& pointer) {
        return Build(node, pointer, nullptr, 0);
    }

    // Runs after the last BuildTop, so a reference in the first object can name one that is
    // written after it.
    void ResolveReferences() {
        for (const Pending& pending : _pending) {
            FieldReader reader(_doc, *pending.fields, pending.pointer, Pass::References);
            pending.component->VisitFields(reader);
        }
    }

    // Called last, once nothing can fail any more; from here on the destructor leaves the objects
    // alone.
    void Commit() { _committed = true; }

private:
    struct Pending {
        Component* component;
        // Points into the document's Json tree, or to the static empty object, and is read again
        // in ResolveReferences.
        const Json* fields;
        std::string pointer;
    };

    // Creates one object, then its components, then its children by recursion. The object exists
    // before its members are read, so an error further in leaves it for the destructor to clean
    // up.
    SceneObject& Build(const Json& node, const std::string& pointer, SceneObject* parent,
                       int depth) {
        if (!node.is_object()) _doc.Fail(pointer, "expected an object");
        // Tested before anything is created, which also bounds the recursion. A top object has
        // depth 0, so depths 0 to kMaxDepth - 1 are accepted.
        if (depth >= DataFile::kMaxDepth) {
            _doc.Fail(pointer, Str("objects nest deeper than ", DataFile::kMaxDepth, " levels"));
        }
        CheckMembers(_doc, node, pointer,
                     {"name", "active", "layer", "transform", "components", "children"},
                     "an object");
        std::string name = "Object";
        if (const Json* n = Member(node, "name"))
            name = ReadString(_doc, *n, Child(pointer, "name"));
        SceneObject& object = parent ? _world.CreateObject(std::move(name), &parent->transform())
                                     : _world.CreateTemplateObject(std::move(name));
        // Recorded straight away, before anything below can throw, because the destructor finds
        // the objects to destroy through this list. Children are not listed: they hang below a top
        // object.
        if (!parent) _doc.tops.push_back(&object);
        if (const Json* active = Member(node, "active")) {
            object.SetActive(ReadBool(_doc, *active, Child(pointer, "active")));
        }
        if (const Json* layer = Member(node, "layer"))
            object.SetLayer(ReadLayer(*layer, Child(pointer, "layer")));
        if (const Json* transform = Member(node, "transform")) {
            ReadTransform(object.transform(), *transform, Child(pointer, "transform"));
        }
        if (const Json* components = Member(node, "components")) {
            const std::string listPointer = Child(pointer, "components");
            if (!components->is_array()) _doc.Fail(listPointer, "expected an array of components");
            for (std::size_t i = 0; i < components->size(); ++i) {
                AddComponent(object, (*components)[i], Child(listPointer, i));
            }
        }
        if (const Json* children = Member(node, "children")) {
            const std::string listPointer = Child(pointer, "children");
            if (!children->is_array()) _doc.Fail(listPointer, "expected an array of objects");
            for (std::size_t i = 0; i < children->size(); ++i) {
                Build((*children)[i], Child(listPointer, i), &object, depth + 1);
            }
        }
        return object;
    }

    int ReadLayer(const Json& node, const std::string& pointer) {
        // A layer may be given by number, checked against the range here, or by name, where a
        // negative result of the lookup means the name is unknown.
        if (node.is_number_integer()) {
            const std::int32_t layer = ReadInt(_doc, node, pointer);
            if (layer < 0 || layer >= Layers::kCount)
                _doc.Fail(pointer, Str("layer ", layer, " is outside 0..31"));
            return layer;
        }
        if (!node.is_string()) _doc.Fail(pointer, "expected a layer name");
        const std::string& name = node.get_ref<const std::string&>();
        const int layer = Layers::NameToLayer(name);
        if (layer < 0) _doc.Fail(pointer, Str("unknown layer ", Quote(name)));
        return layer;
    }

    void ReadTransform(Transform& transform, const Json& node, const std::string& pointer) {
        if (!node.is_object())
            _doc.Fail(pointer, "expected {\"position\", \"rotation\", \"scale\"}");
        // The three values are local to the parent, and one that is missing leaves that part of
        // the transform as it was created.
        CheckMembers(_doc, node, pointer, {"position", "rotation", "scale"}, "a transform");
        if (const Json* p = Member(node, "position")) {
            transform.SetLocalPosition(ReadVec3(_doc, *p, Child(pointer, "position")));
        }
        if (const Json* r = Member(node, "rotation")) {
            transform.SetLocalRotation(ReadQuat(_doc, *r, Child(pointer, "rotation")));
        }
        if (const Json* s = Member(node, "scale"))
            transform.SetLocalScale(ReadVec3(_doc, *s, Child(pointer, "scale")));
    }

    void AddComponent(SceneObject& object, const Json& node, const std::string& pointer) {
        if (!node.is_object())
            _doc.Fail(pointer, "expected a component {\"type\": ..., \"fields\": {...}}");
        CheckMembers(_doc, node, pointer, {"type", "enabled", "fields"}, "a component");
        const Json* typeNode = Member(node, "type");
        if (!typeNode) _doc.Fail(pointer, "the component has no \"type\"");
        const std::string type = ReadString(_doc, *typeNode, Child(pointer, "type"));
        // An object already has its transform when components are added, so one in the list is
        // refused with a hint to the right member.
        if (type == Transform::kTypeName) {
            _doc.Fail(Child(pointer, "type"),
                      "the transform is given by the object's \"transform\" member");
        }
        std::unique_ptr<Component> created = ComponentTypes::Create(type);
        if (!created)
            _doc.Fail(Child(pointer, "type"), Str("unknown component type ", Quote(type)));
        // The component is attached before its fields are read, so the object owns it if a field
        // turns out to be bad. It also gives the stable reference that _pending keeps.
        Component& component = object.AddComponent(std::move(created));
        if (const Json* enabled = Member(node, "enabled")) {
            component.SetEnabled(ReadBool(_doc, *enabled, Child(pointer, "enabled")));
        }
        const Json* fields = Member(node, "fields");
        // A component without "fields" takes the same path with an empty object, so it needs no
        // special case here or in the second pass.
        if (!fields) fields = &EmptyObject();
        FieldReader reader(_doc, *fields, Child(pointer, "fields"), Pass::Values);
        component.VisitFields(reader);
        reader.CheckUnknown();
        // Queued for the reference pass with the same fields and pointer, so errors found later
        // still name the right place.
        _pending.push_back({&component, fields, Child(pointer, "fields")});
    }

    // Static because _pending keeps the address after AddComponent has returned.
    static const Json& EmptyObject() {
        static const Json empty = Json::object();
        return empty;
    }

    World& _world;
    Document& _doc;
    std::vector<Pending> _pending;
    bool _committed = false;
};

// Errors that are not bad input (a component's VisitFields throwing, say) still refuse the whole
// document in one line.
template <class Fn>
decltype(auto) Guard(const Document& doc, Fn&& fn) {
    try {
        // Returning through decltype(auto) keeps a reference a reference, which BuildTemplate
        // relies on to hand back the object itself.
        return fn();
    } catch (const DataFileError&) {
        // Passed on unchanged: these errors already carry the prefix and the pointer, and the
        // handler below would add the prefix again and lose the position.
        throw;
    } catch (const std::exception& error) {
        throw DataFileError(Str(doc.prefix, ": ", error.what()));
    }
}

// Templates being built right now, innermost last: a template reference back to one of them is a
// cycle.
std::vector<std::string>& TemplatesInProgress() {
    static std::vector<std::string> files;
    return files;
}

// Cuts at the last dot when it belongs to the file name: "Levels/Level07.json" becomes
// "Levels/Level07", while "a.b/c" stays whole because its dot at 1 lies before the slash at 3.
std::string StripExtension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::string(fileName);
    }
    return std::string(fileName.substr(0, dot));
}

}  // namespace

// -------------------------------------------------------------------------------------------------

namespace {

SceneObject& BuildTemplate(World& world, const Json& json, std::string_view fileName) {
    Document doc(Str("template ", Quote(fileName)));
    auto& inProgress = TemplatesInProgress();
    // If A refers to B and B back to A, the list holds A and B when A comes up again, and the load
    // is refused instead of recursing without end. Names are compared as text, so the same
    // template has to arrive under the same spelling.
    if (std::find(inProgress.begin(), inProgress.end(), fileName) != inProgress.end()) {
        throw DataFileError(
            Str(doc.prefix, ": is already being loaded: the template references form a cycle"));
    }
    inProgress.emplace_back(fileName);
    // Removes the name on return and on an exception alike. It is set up after the name was added,
    // so the cycle error above leaves the list untouched. Nested builds have popped their own
    // names by then, so the last entry is this one.
    struct Pop {
        std::vector<std::string>& list;
        ~Pop() { list.pop_back(); }
    } pop{inProgress};
    // The return type is spelled out because a lambda would otherwise deduce a value and not a
    // reference.
    return Guard(doc, [&]() -> SceneObject& {
        // Lives inside the lambda, so on a failure the partly built objects are destroyed before
        // Guard turns the exception into a DataFileError.
        Builder builder(world, doc);
        SceneObject& root = builder.BuildTop(json, "");
        builder.ResolveReferences();
        builder.Commit();
        return root;
    });
}

std::shared_ptr<SettingsAsset> BuildSettingsAsset(const Json& json, std::string_view fileName) {
    // False marks a document without objects, so "ref" is refused while template references work.
    Document doc(Str("settings asset ", Quote(fileName)), false);
    if (!json.is_object())
        doc.Fail("", "expected a settings asset {\"type\": ..., \"fields\": {...}}");
    CheckMembers(doc, json, "", {"type", "fields"}, "a settings asset");
    const Json* typeNode = Member(json, "type");
    if (!typeNode) doc.Fail("", "the settings asset has no \"type\"");
    const std::string type = ReadString(doc, *typeNode, "/type");
    std::shared_ptr<SettingsAsset> asset = SettingsAssetTypes::Create(type);
    if (!asset) doc.Fail("/type", Str("unknown settings asset type ", Quote(type)));
    static const Json kEmpty = Json::object();
    const Json* fields = Member(json, "fields");
    if (!fields) fields = &kEmpty;
    Guard(doc, [&] {
        // Both passes can run back to back, as there are no objects to build in between. They
        // share the same fields and pointer, and unknown names are checked after the first.
        FieldReader values(doc, *fields, "/fields", Pass::Values);
        asset->VisitFields(values);
        values.CheckUnknown();
        FieldReader references(doc, *fields, "/fields", Pass::References);
        asset->VisitFields(references);
        return 0;
    });
    return asset;
}

}  // namespace

SceneObject& DataFile::ReadTemplate(World& world, std::string_view text,
                                    std::string_view fileName) {
    // The parsed Json is a temporary that lives until the end of this full expression, so the
    // pointers the builder keeps into it are valid for the whole build.
    return BuildTemplate(world, Parse(Document(Str("template ", Quote(fileName))), text), fileName);
}

std::vector<SceneObject*> DataFile::ReadScene(World& world, std::string_view text,
                                              std::string_view fileName) {
    Document doc(Str("scene ", Quote(fileName)));
    // Kept in a local because the builder points into it until the references are resolved.
    const Json json = Parse(doc, text);
    if (!json.is_object()) doc.Fail("", "expected a scene {\"objects\": [...]}");
    CheckMembers(doc, json, "", {"objects"}, "a scene");
    std::vector<SceneObject*> roots = Guard(doc, [&] {
        Builder builder(world, doc);
        // A scene without "objects" is accepted and gives an empty list of roots.
        if (const Json* objects = Member(json, "objects")) {
            if (!objects->is_array()) doc.Fail("/objects", "expected an array of objects");
            for (std::size_t i = 0; i < objects->size(); ++i) {
                builder.BuildTop((*objects)[i], Child("/objects", i));
            }
        }
        builder.ResolveReferences();
        builder.Commit();
        return doc.tops;
    });
    // The roots are built as template objects and moved once the whole document has succeeded, so
    // a failed read adds nothing to the active scene. This call is outside Guard, so what it
    // throws is not turned into a DataFileError.
    world.MoveToActiveScene(roots);
    return roots;
}

std::shared_ptr<SettingsAsset> DataFile::ReadSettingsAsset(std::string_view text,
                                                           std::string_view fileName) {
    return BuildSettingsAsset(Parse(Document(Str("settings asset ", Quote(fileName))), text),
                              fileName);
}

// The variant that does not throw for bad input: it logs the error and returns null. Exceptions of
// other types still pass through.
SceneObject* DataFile::LoadTemplate(World& world, std::string_view text,
                                    std::string_view fileName) {
    try {
        return &ReadTemplate(world, text, fileName);
    } catch (const DataFileError& error) {
        LogError(error.what());
        return nullptr;
    }
}

bool DataFile::LoadScene(World& world, std::string_view text, std::string_view fileName) {
    try {
        ReadScene(world, text, fileName);
        return true;
    } catch (const DataFileError& error) {
        // The builder has already destroyed its partly built objects when the error arrives here,
        // so logging is all that is left to do.
        LogError(error.what());
        return false;
    }
}

std::shared_ptr<Asset> DataFile::DecodeResource(const std::string& fileName, std::string text) {
    // A settings asset says its type at the top; a template's root object never has "type".
    // A syntax error is reported as a template's.
    const Json json = Parse(Document(Str("template ", Quote(fileName))), text);
    // JSON that is not an object, such as an array, goes on to the template path and is refused
    // there.
    if (json.is_object() && json.contains("type")) return BuildSettingsAsset(json, fileName);
    // Asked for after the settings branch, because a template needs a world to build its objects
    // in and a settings asset does not.
    World* world = World::CurrentOrNull();
    if (!world) throw DataFileError(Str("template ", Quote(fileName), ": no world to build it in"));
    SceneObject& root = BuildTemplate(*world, json, fileName);
    // Remembered without the extension, so "Levels/Level07.json" is found again by TemplatePathOf
    // as "Levels/Level07". This runs after the build has succeeded, so a failed template leaves no
    // entry.
    datafile_detail::RememberTemplate(root, StripExtension(fileName));
    return std::make_shared<TemplateAsset>(root);
}

}  // namespace engine
