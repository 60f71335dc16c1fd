#pragma once
// Bundles: saved data assets that collect engine assets (sprites, textures, ...) so code can look
// them up by name or by key. Designers fill them in data files; code only reads them, and each
// Build... call makes a new dictionary for the caller to keep.
//
// A concrete bundle derives from one of these and declares its settings asset name:
//   class CoinSprites final : public Olvarn::ObjectBundle<engine::Sprite> {
//   public:
//       ENGINE_SETTINGS_ASSET(CoinSprites)
//   };
//   {"type": "CoinSprites", "fields": {"_list": ["Sprites/coin", "Sprites/gem"]}}
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Asset.h"
#include "src/Toolkit/Core/SerializableDictionary.h"

namespace Olvarn {

// Asset name -> asset over `assets` in order: the first of two that share a name wins; empty
// slots are left out.
template <class T>
[[nodiscard]] std::unordered_map<std::string, std::shared_ptr<T>> BuildAssetNameDictionary(
    const std::vector<std::shared_ptr<T>>& assets) {
    std::unordered_map<std::string, std::shared_ptr<T>> byName;
    for (const std::shared_ptr<T>& asset : assets) {
        if (asset) byName.try_emplace(asset->name(), asset);
    }
    return byName;
}

// ObjectBundle<T>: a list of assets T, looked up by name. ObjectBundle<K, V>: assets V by key K.
template <class... Types>
class ObjectBundle;

template <class T>
requires std::is_base_of_v<engine::Asset, T>
class ObjectBundle<T> : public engine::SettingsAsset {
public:
    [[nodiscard]] std::unordered_map<std::string, std::shared_ptr<T>> BuildNameDictionary() const {
        return BuildAssetNameDictionary(_list);
    }
    [[nodiscard]] const std::vector<std::shared_ptr<T>>& list() const noexcept { return _list; }

    void VisitFields(engine::FieldVisitor& visitor) override { visitor("_list", _list); }

protected:
    std::vector<std::shared_ptr<T>> _list;
};

// Assets by key, saved as a SerializableDictionary. Enumerating the bundle gives its values in
// the dictionary's order.
template <class K, class V>
requires std::is_base_of_v<engine::Asset, V>
class ObjectBundle<K, V> : public engine::SettingsAsset {
public:
    using Dictionary = SerializableDictionary<K, std::shared_ptr<V>>;

    // A new plain dictionary of every (key, value); changing it leaves the bundle as it was.
    [[nodiscard]] std::unordered_map<K, std::shared_ptr<V>> BuildDictionary() const {
        return _dict.GenerateDictionary();
    }
    [[nodiscard]] const Dictionary& dictionary() const noexcept { return _dict; }

    [[nodiscard]] auto begin() const { return ValueIterator{_dict.begin()}; }
    [[nodiscard]] auto end() const { return ValueIterator{_dict.end()}; }

    void VisitFields(engine::FieldVisitor& visitor) override { visitor("_dict", _dict); }

protected:
    Dictionary _dict;

private:
    // Walks the saved pairs, giving their values.
    struct ValueIterator {
        using PairIterator = decltype(std::declval<const Dictionary&>().begin());
        using value_type = std::shared_ptr<V>;
        using difference_type = std::ptrdiff_t;
        PairIterator at;
        const std::shared_ptr<V>& operator*() const { return at->value(); }
        ValueIterator& operator++() {
            ++at;
            return *this;
        }
        ValueIterator operator++(int) { return {at++}; }
        bool operator==(const ValueIterator&) const = default;
    };
};

}  // namespace Olvarn
