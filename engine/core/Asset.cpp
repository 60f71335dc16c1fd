/*
 * Derives asset names from paths and turns assets into other types through registered converters.
 * Convert looks up the pair of types, reuses an earlier result that still lives, and otherwise
 * runs the converter and remembers what it gave. One mutex guards both maps; the cache holds weak
 * pointers, so it keeps no asset alive.
 */
#include "engine/core/Asset.h"

#include <map>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <utility>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::type_index, std::type_index>, AssetConversions::Converter> converters;
    // One conversion per source asset and target type, kept while the result is in use.
    std::map<std::pair<const Asset*, std::type_index>,
             std::pair<std::weak_ptr<Asset>, std::weak_ptr<Asset>>>
        made;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::string Asset::name() const {
    if (!_name.empty()) return _name;
    const std::size_t slash = _path.find_last_of("/\\");
    std::string_view last =
        std::string_view(_path).substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the last dot cuts, and not a leading one: "a/b.tar.gz" gives "b.tar", ".cfg" stays
    // ".cfg".
    if (const std::size_t dot = last.rfind('.'); dot != std::string_view::npos && dot > 0)
        last = last.substr(0, dot);
    return std::string(last);
}

void AssetConversions::Register(const std::type_info& from, const std::type_info& to,
                                Converter converter) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.converters[{std::type_index(from), std::type_index(to)}] = std::move(converter);
}

std::shared_ptr<Asset> AssetConversions::Convert(const std::shared_ptr<Asset>& source,
                                                 const std::type_info& to) {
    if (!source) return nullptr;
    Registry& r = registry();
    Converter converter;
    const std::pair key{source.get(), std::type_index(to)};
    const Asset& sourceAsset = *source;
    {
        const std::lock_guard lock(r.mutex);
        // typeid of a reference yields the dynamic type, so a converter registered for a base
        // class is not found for a derived asset.
        const auto found =
            r.converters.find({std::type_index(typeid(sourceAsset)), std::type_index(to)});
        if (found == r.converters.end()) return nullptr;
        // A cached result counts only while its source is the same live asset (addresses recur).
        if (const auto made = r.made.find(key); made != r.made.end()) {
            auto result = made->second.second.lock();
            if (result && made->second.first.lock() == source) return result;
        }
        converter = found->second;
    }
    // Runs outside the lock because std::mutex is not recursive: a converter may itself call
    // Convert or Register.
    std::shared_ptr<Asset> result = converter(source);
    if (result) {
        const std::lock_guard lock(r.mutex);
        // Sweeps out entries whose result has died, so the map does not keep growing with dead
        // keys.
        std::erase_if(r.made, [](const auto& entry) { return entry.second.second.expired(); });
        r.made[key] = {source, result};
    }
    return result;
}

}  // namespace engine
