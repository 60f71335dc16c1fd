#pragma once
// Base of loaded resources (text, images, clips, settings assets, ...). Shared between users;
// `path` is the resource path it was loaded from ("" for one made in code).
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    [[nodiscard]] const std::string& path() const noexcept { return _path; }
    void SetPath(std::string path) { _path = std::move(path); }
    // What code looks the asset up by ("coin" for "Sprites/coin"): the name given with SetName,
    // else the last segment of the path without its file extension ("" for an asset made in code).
    [[nodiscard]] std::string name() const;
    void SetName(std::string name) { _name = std::move(name); }
    [[nodiscard]] virtual const char* assetKind() const noexcept = 0;
    // Frees what the asset holds (Resources::UnloadAsset); users that keep it hold an empty
    // shell. Assets without data of their own do nothing.
    virtual void ReleaseData() {}

private:
    std::string _path;
    std::string _name;
};

// Ways to make an asset of one type from a loaded asset of another, for saved fields: an image
// resource can stand for a texture or a sprite field. Modules register theirs at start-up; a
// conversion of the same source asset is made once and shared while anyone holds it.
class AssetConversions {
public:
    using Converter = std::function<std::shared_ptr<Asset>(const std::shared_ptr<Asset>& source)>;

    // `from` and `to` are the exact dynamic types; registering a pair again replaces it.
    static void Register(const std::type_info& from, const std::type_info& to, Converter converter);
    template <class From, class To>
    static void Register(std::function<std::shared_ptr<To>(const std::shared_ptr<From>&)> convert) {
        Register(typeid(From), typeid(To),
                 [convert](const std::shared_ptr<Asset>& source) -> std::shared_ptr<Asset> {
                     return convert(std::static_pointer_cast<From>(source));
                 });
    }
    // The asset made from `source` for a field of type `to`, or nullptr when no conversion is
    // registered (or it gave nothing).
    [[nodiscard]] static std::shared_ptr<Asset> Convert(const std::shared_ptr<Asset>& source,
                                                        const std::type_info& to);
};

}  // namespace engine
