#pragma once
// A dictionary that designers fill in saved settings: it is saved as the list of its key/value
// pairs ("_list", in insertion order) and looked up through a hash index built from that list on
// first use. The index is an open-addressing table of list positions: a lookup reads one slot and
// then the pair itself, about what a plain hash map's node costs. One implementation for every key
// and value type a saved field can hold (the key also needs std::hash and ==).
//
// Limits callers must respect (the toolkit reports nothing itself):
// - a missing key read with operator[] throws engine::KeyNotFoundError (TryGetValue does not);
// - IsReadOnly, Contains(pair) and Remove(pair) are not offered and throw
//   engine::NotImplementedError;
// - a second Add of a present key is ignored: Set overwrites.
// A saved list that holds a key twice is looked up by its first pair; Remove(key) drops them all.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/gtx/hash.hpp>  // vector keys
#include <ranges>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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
        return _list | std::views::transform(
                           [](const SdKeyValuePair& pair) -> const K& { return pair.key(); });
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
        if (const std::size_t at = Find(key); at != kMissing) {
            _list[at].value() = std::move(value);
        } else {
            AddInternal(key, std::move(value));
        }
    }
    // Adds the pair when the key is missing; a present key is left as it is.
    void Add(const K& key, V value) {
        if (!ContainsKey(key)) AddInternal(key, std::move(value));
    }
    void Add(const SdKeyValuePair& pair) { Add(pair.key(), pair.value()); }

    [[nodiscard]] bool ContainsKey(const K& key) const { return Find(key) != kMissing; }
    // Drops every pair of the key; whether the key was present.
    bool Remove(const K& key) {
        if (!ContainsKey(key)) return false;
        std::erase_if(_list, [&key](const SdKeyValuePair& pair) { return pair.key() == key; });
        Reindex();
        return true;
    }
    [[noreturn]] bool Remove(const SdKeyValuePair&) { Unsupported("Remove(pair)"); }
    [[noreturn]] bool Contains(const SdKeyValuePair&) const { Unsupported("Contains(pair)"); }

    // The key's value and true, or the default value and false.
    bool TryGetValue(const K& key, V& value) const {
        if (const std::size_t at = Find(key); at != kMissing) {
            value = _list[at].value();
            return true;
        }
        value = SdKeyValuePair::Empty().value();
        return false;
    }
    void Clear() {
        _list.clear();
        Reindex();
    }

    // The pairs in list order into `array` from `arrayIndex` on; IndexOutOfRangeError when they
    // do not fit.
    void CopyTo(std::span<std::pair<K, V>> array, std::size_t arrayIndex) const {
        if (arrayIndex > array.size() || array.size() - arrayIndex < _list.size()) {
            throw engine::IndexOutOfRangeError(
                "SerializableDictionary::CopyTo: " + std::to_string(_list.size()) +
                " pairs do not fit from index " + std::to_string(arrayIndex) + " of " +
                std::to_string(array.size()));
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
        _indexed = false;
    }

private:
    // A slot of the index: the position of a pair in the list and bits of its key's hash, so
    // most misses are told apart without reading the list.
    struct Slot {
        std::uint32_t position = kEmpty;
        std::uint32_t tag = 0;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    static constexpr std::size_t kMissing = SIZE_MAX;

    [[noreturn]] static void Unsupported(const char* what) {
        throw engine::NotImplementedError(std::string("SerializableDictionary::") + what +
                                          " is not supported");
    }

    // Spreads the key's hash over all bits (std::hash of an integer is often the integer).
    static std::uint64_t Mix(const K& key) { return std::hash<K>{}(key)*0x9E3779B97F4A7C15ull; }
    std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> _shift); }

    // The slot of the key's first pair, or the empty slot where the key would go.
    Slot& SlotFor(const K& key) const {
        const std::uint64_t hash = Mix(key);
        const auto tag = static_cast<std::uint32_t>(hash);
        const std::size_t mask = _dictInternal.size() - 1;
        for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
            Slot& slot = _dictInternal[i];
            if (slot.position == kEmpty) return slot;
            if (slot.tag == tag && _list[slot.position].key() == key) return slot;
        }
    }
    // The list position of the key's first pair, or kMissing; builds the index on first use.
    std::size_t Find(const K& key) const {
        if (!_indexed) Reindex();
        const Slot& slot = SlotFor(key);
        return slot.position == kEmpty ? kMissing : slot.position;
    }
    std::size_t Position(const K& key) const {
        const std::size_t at = Find(key);
        if (at == kMissing)
            throw engine::KeyNotFoundError("SerializableDictionary: the key is not present");
        return at;
    }
    // Puts list position `at` into the index unless an earlier pair holds its key.
    void Insert(std::size_t at) const {
        const K& key = _list[at].key();
        Slot& slot = SlotFor(key);
        if (slot.position == kEmpty)
            slot = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(Mix(key))};
    }
    // Builds the index of the whole list, at most half full.
    void Reindex() const {
        const std::size_t capacity = std::max<std::size_t>(8, std::bit_ceil(_list.size() * 2));
        _dictInternal.assign(capacity, Slot{});
        _shift = 64 - std::countr_zero(capacity);
        for (std::size_t i = 0; i < _list.size(); ++i) Insert(i);
        _indexed = true;
    }
    void AddInternal(const K& key, V value) {
        if (!_indexed) Reindex();
        _list.emplace_back(key, std::move(value));
        if (_list.size() * 2 > _dictInternal.size()) {
            Reindex();
        } else {
            Insert(_list.size() - 1);
        }
    }

    std::vector<SdKeyValuePair> _list;
    mutable std::vector<Slot> _dictInternal;
    mutable int _shift = 64;
    mutable bool _indexed = false;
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
