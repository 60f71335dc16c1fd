#pragma once
// A dictionary that designers fill in saved settings: it is saved as the list of its key/value
// pairs ("_list", in insertion order) and looked up through a hash index built from that list on
// first use. One implementation for every key and value type a saved field can hold (the key
// also needs std::hash and ==).
//
// Limits callers must respect (the toolkit reports nothing itself):
// - a missing key read with operator[] throws engine::KeyNotFoundError (TryGetValue does not);
// - IsReadOnly, Contains(pair) and Remove(pair) are not offered and throw
//   engine::NotImplementedError;
// - a second Add of a present key is ignored: Set overwrites.
// A saved list that holds a key twice is looked up by its first pair; Remove(key) drops them all.
#include <cstddef>
#include <functional>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtx/hash.hpp>  // vector keys

#include "engine/core/Errors.h"
#include "engine/core/Fields.h"

namespace Olvarn {

template <class K, class V>
class SerializableDictionary {
public:
    // One saved pair. The dictionary's list owns it; lookups reach it through the index, so a
    // value changed through a lookup is the saved value.
    class SdKeyValuePair {
    public:
        // Both fields default (the saved list grows through it when a data file is read).
        SdKeyValuePair() = default;
        SdKeyValuePair(K key, V value) : _key(std::move(key)), _value(std::move(value)) {}
        [[nodiscard]] static SdKeyValuePair Empty() { return {}; }

        [[nodiscard]] const K& key() const noexcept { return _key; }
        [[nodiscard]] V& value() noexcept { return _value; }
        [[nodiscard]] const V& value() const noexcept { return _value; }

        void VisitFields(engine::FieldVisitor& visitor) {
            visitor("_key", _key);
            visitor("_value", _value);
        }

    private:
        K _key{};
        V _value{};
    };

    using key_type = K;
    using mapped_type = V;

    SerializableDictionary() = default;

    // Keys in list order; a live view that follows later changes.
    [[nodiscard]] auto Keys() const {
        return _list | std::views::transform([](const SdKeyValuePair& pair) -> const K& { return pair.key(); });
    }
    // A new list of the values in list order.
    [[nodiscard]] std::vector<V> Values() const {
        std::vector<V> values;
        values.reserve(_list.size());
        for (const SdKeyValuePair& pair : _list) values.push_back(pair.value());
        return values;
    }
    [[nodiscard]] std::size_t Count() const noexcept { return _list.size(); }
    [[noreturn]] bool IsReadOnly() const { Unsupported("IsReadOnly"); }

    // The key's value; KeyNotFoundError when the key is missing.
    [[nodiscard]] V& operator[](const K& key) { return _list[Position(key)].value(); }
    [[nodiscard]] const V& operator[](const K& key) const { return _list[Position(key)].value(); }
    // Overwrites the key's value, or adds the pair when the key is missing.
    void Set(const K& key, V value) {
        if (auto found = Index().find(key); found != Index().end()) {
            _list[found->second].value() = std::move(value);
        } else {
            AddInternal(key, std::move(value));
        }
    }
    // Adds the pair when the key is missing; a present key is left as it is.
    void Add(const K& key, V value) {
        if (!ContainsKey(key)) AddInternal(key, std::move(value));
    }
    void Add(const SdKeyValuePair& pair) { Add(pair.key(), pair.value()); }

    [[nodiscard]] bool ContainsKey(const K& key) const { return Index().contains(key); }
    // Drops every pair of the key; whether the key was present.
    bool Remove(const K& key) {
        auto& index = Index();
        if (!index.contains(key)) return false;
        std::erase_if(_list, [&key](const SdKeyValuePair& pair) { return pair.key() == key; });
        Reindex();
        return true;
    }
    [[noreturn]] bool Remove(const SdKeyValuePair&) { Unsupported("Remove(pair)"); }
    [[noreturn]] bool Contains(const SdKeyValuePair&) const { Unsupported("Contains(pair)"); }

    // The key's value and true, or the default value and false.
    bool TryGetValue(const K& key, V& value) const {
        const auto& index = Index();
        if (auto found = index.find(key); found != index.end()) {
            value = _list[found->second].value();
            return true;
        }
        value = SdKeyValuePair::Empty().value();
        return false;
    }
    void Clear() {
        Index().clear();
        _list.clear();
    }

    // The pairs in list order into `array` from `arrayIndex` on; IndexOutOfRangeError when they
    // do not fit.
    void CopyTo(std::span<std::pair<K, V>> array, std::size_t arrayIndex) const {
        if (arrayIndex > array.size() || array.size() - arrayIndex < _list.size()) {
            throw engine::IndexOutOfRangeError("SerializableDictionary::CopyTo: " + std::to_string(_list.size()) +
                                               " pairs do not fit from index " + std::to_string(arrayIndex) +
                                               " of " + std::to_string(array.size()));
        }
        for (const SdKeyValuePair& pair : _list) array[arrayIndex++] = {pair.key(), pair.value()};
    }
    // Replaces the content of `dictionary` with the pairs, in list order (a repeated key keeps
    // its first value, as lookups do).
    template <class Map>
    void CopyTo(Map& dictionary) const {
        dictionary.clear();
        for (const SdKeyValuePair& pair : _list) dictionary.emplace(pair.key(), pair.value());
    }
    [[nodiscard]] std::unordered_map<K, V> GenerateDictionary() const {
        std::unordered_map<K, V> dictionary;
        CopyTo(dictionary);
        return dictionary;
    }

    // The pairs in list order.
    [[nodiscard]] auto begin() const noexcept { return _list.begin(); }
    [[nodiscard]] auto end() const noexcept { return _list.end(); }

    void VisitFields(engine::FieldVisitor& visitor) {
        visitor("_list", _list);
        // A reading visitor may have replaced the list; an index of the old one would answer
        // wrongly, so it is built again on the next lookup.
        _dictInternal.reset();
    }

private:
    using IndexMap = std::unordered_map<K, std::size_t>;

    [[noreturn]] static void Unsupported(const char* what) {
        throw engine::NotImplementedError(std::string("SerializableDictionary::") + what + " is not supported");
    }

    // The index from key to list position, built from the list on first use.
    IndexMap& Index() const {
        if (!_dictInternal) {
            _dictInternal.emplace();
            Reindex();
        }
        return *_dictInternal;
    }
    void Reindex() const {
        _dictInternal->clear();
        _dictInternal->reserve(_list.size());
        for (std::size_t i = 0; i < _list.size(); ++i) _dictInternal->try_emplace(_list[i].key(), i);
    }
    std::size_t Position(const K& key) const {
        const auto& index = Index();
        const auto found = index.find(key);
        if (found == index.end()) throw engine::KeyNotFoundError("SerializableDictionary: the key is not present");
        return found->second;
    }
    void AddInternal(const K& key, V value) {
        Index().emplace(key, _list.size());
        _list.emplace_back(key, std::move(value));
    }

    std::vector<SdKeyValuePair> _list;
    mutable std::optional<IndexMap> _dictInternal;
};

// Flag tests for dictionaries keyed by a flags enumeration; both walk the keys in order and stop
// at the first match.
namespace SerializableDictionaryExtensions {

// Whether some key has every bit of `flag` set.
template <class K, class V>
    requires std::is_enum_v<K>
[[nodiscard]] bool HasFlag(const SerializableDictionary<K, V>& dictionary, K flag) {
    const auto bits = static_cast<std::underlying_type_t<K>>(flag);
    for (const K& key : dictionary.Keys()) {
        if ((static_cast<std::underlying_type_t<K>>(key) & bits) == bits) return true;
    }
    return false;
}
// Whether `flag` has every bit of some key set.
template <class K, class V>
    requires std::is_enum_v<K>
[[nodiscard]] bool HasFlag(K flag, const SerializableDictionary<K, V>& dictionary) {
    const auto bits = static_cast<std::underlying_type_t<K>>(flag);
    for (const K& key : dictionary.Keys()) {
        const auto keyBits = static_cast<std::underlying_type_t<K>>(key);
        if ((bits & keyBits) == keyBits) return true;
    }
    return false;
}

}  // namespace SerializableDictionaryExtensions

}  // namespace Olvarn
