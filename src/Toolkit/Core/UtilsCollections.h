#pragma once
// The toolkit's list, dictionary and flag-enumeration idioms, and random picks from them.
//
// Random numbers come from the shared generator (engine::Random). Nothing here logs: reading
// outside a list (a pick from an empty one) throws engine::IndexOutOfRangeError.
//
// The dictionary forms take standard maps (std::unordered_map, std::map); TryAdd and AddOrSet
// take a SerializableDictionary too.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "src/Toolkit/Core/SerializableDictionary.h"

namespace Olvarn::Utils {

namespace detail {
template <class Map>
struct IsSerializableDictionary : std::false_type {};
template <class K, class V>
struct IsSerializableDictionary<SerializableDictionary<K, V>> : std::true_type {};

template <class Map, class K>
[[nodiscard]] bool ContainsKey(const Map& map, const K& key) {
    if constexpr (IsSerializableDictionary<Map>::value) {
        return map.ContainsKey(key);
    } else {
        return map.find(key) != map.end();
    }
}
}  // namespace detail

// ---- Lists and random picks ----

// A random index in [0, count); 0 for an empty list (which then has nothing to read there).
template <class List>
[[nodiscard]] int GetRandomIndex(const List& list) noexcept {
    return engine::Random::Range(0, static_cast<int>(std::size(list)));
}
// The element at a random index.
template <class List>
[[nodiscard]] decltype(auto) GetRandom(List& list) {
    const int index = GetRandomIndex(list);
    engine::CheckIndex(index, static_cast<long long>(std::size(list)), "Utils::GetRandom");
    return list[static_cast<std::size_t>(index)];
}
// `count` elements, each drawn on its own (repetition possible).
template <class List>
[[nodiscard]] auto GetRandom(const List& list, int count) {
    std::vector<std::ranges::range_value_t<List>> picks;
    picks.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) picks.push_back(GetRandom(list));
    return picks;
}
// Removes the element at a random index and returns it.
template <class T>
T PickRandom(std::vector<T>& list) {
    const int index = GetRandomIndex(list);
    engine::CheckIndex(index, static_cast<long long>(list.size()), "Utils::PickRandom");
    T picked = std::move(list[static_cast<std::size_t>(index)]);
    list.erase(list.begin() + index);
    return picked;
}
// The elements in random order, picked one by one from a copy; the list is left as it was.
template <class List>
[[nodiscard]] auto GetRandomSorted(const List& list) {
    std::vector<std::ranges::range_value_t<List>> rest(std::begin(list), std::end(list));
    std::vector<std::ranges::range_value_t<List>> sorted;
    sorted.reserve(rest.size());
    while (!rest.empty()) sorted.push_back(PickRandom(rest));
    return sorted;
}
// The element and true when 0 <= index < count, else the default value and false.
template <class List, class T>
bool TryGet(const List& list, long long index, T& result) {
    if (index >= 0 && index < static_cast<long long>(std::size(list))) {
        result = list[static_cast<std::size_t>(index)];
        return true;
    }
    result = T{};
    return false;
}
// The index of the first element equal to `item`, or -1.
template <class List, class T>
[[nodiscard]] int IndexOf(const List& list, const T& item) {
    const auto found = std::find(std::begin(list), std::end(list), item);
    return found == std::end(list) ? -1 : static_cast<int>(found - std::begin(list));
}

// ---- Dictionaries ----

// Adds the pair and returns true when the key is absent; false, changing nothing, when present.
template <class Map, class K, class V>
bool TryAdd(Map& dictionary, const K& key, V&& value) {
    if (detail::ContainsKey(dictionary, key)) return false;
    if constexpr (detail::IsSerializableDictionary<Map>::value) {
        dictionary.Add(key, std::forward<V>(value));
    } else {
        dictionary.emplace(key, std::forward<V>(value));
    }
    return true;
}
// Sets the key's value, adding the key when it is absent.
template <class Map, class K, class V>
void AddOrSet(Map& dictionary, const K& key, V&& value) {
    if constexpr (detail::IsSerializableDictionary<Map>::value) {
        dictionary.Set(key, std::forward<V>(value));
    } else {
        dictionary.insert_or_assign(key, std::forward<V>(value));
    }
}
// value -> key for every entry in order whose value is set and not yet a key: the first key of a
// repeated value wins.
template <class Map>
[[nodiscard]] auto BuildReverse(const Map& dictionary) {
    using Key = std::remove_cvref_t<decltype(std::begin(dictionary)->first)>;
    using Value = std::remove_cvref_t<decltype(std::begin(dictionary)->second)>;
    std::unordered_map<Value, Key> reverse;
    for (const auto& [key, value] : dictionary) {
        if constexpr (requires { static_cast<bool>(value); } && !std::is_arithmetic_v<Value>) {
            if (!value) continue;
        }
        reverse.try_emplace(value, key);
    }
    return reverse;
}
// Appends `value` to the key's list, creating the list when the key is absent.
template <class Map, class K, class V>
void NewAndAddList(Map& dictionary, const K& key, V&& value) {
    dictionary[key].push_back(std::forward<V>(value));
}
// Calls the action for each entry in order; an empty action is skipped.
template <class Map, class F>
void Foreach(const Map& dictionary, const F& action) requires requires(const Map& m) {
    std::begin(m)->first;
}
{
    if constexpr (std::is_constructible_v<bool, const F&>) {
        if (!static_cast<bool>(action)) return;
    }
    for (const auto& [key, value] : dictionary) action(key, value);
}
// A random key; IndexOutOfRangeError for an empty dictionary.
template <class Map>
[[nodiscard]] auto GetRandomKey(const Map& dictionary) {
    std::vector<std::remove_cvref_t<decltype(std::begin(dictionary)->first)>> keys;
    keys.reserve(dictionary.size());
    for (const auto& entry : dictionary) keys.push_back(entry.first);
    return GetRandom(keys);
}
// The value of a random key.
template <class Map>
[[nodiscard]] decltype(auto) GetRandomValue(Map& dictionary) {
    return dictionary.at(GetRandomKey(dictionary));
}
// Adds `value` to the key's number (a missing key counts as 0) and returns the new number.
template <class Map, class K>
int Sum(Map& dictionary, const K& key, int value) {
    return dictionary[key] += value;
}
// Adds `value` to the key's set, making an empty set when the key is absent; whether the value
// was new in the set.
template <class Map, class K, class V>
bool AddIfNecessaryNew(Map& dictionary, const K& key, V&& value) {
    return dictionary[key].insert(std::forward<V>(value)).second;
}
// The value (or the type's default) and whether it was present.
template <class T>
bool TryGet(const std::optional<T>& optional, T& result) {
    result = optional.value_or(T{});
    return optional.has_value();
}

// ---- Flag enumerations (types with engine::EnumNames) ----

// Every named value, in ascending order of value.
template <engine::NamedEnum T>
[[nodiscard]] std::vector<T> ToArray() {
    std::vector<T> values;
    for (const auto& entry : engine::EnumNames<T>::entries) values.push_back(entry.value);
    std::ranges::sort(values, {}, [](T v) {
        return static_cast<std::make_unsigned_t<std::underlying_type_t<T>>>(v);
    });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}
template <engine::NamedEnum T>
[[nodiscard]] std::vector<T> ToEnumerable() {
    return ToArray<T>();
}
// The values whose bits are all set in `value`, in ascending order; the zero value only with
// `includeZero`.
template <engine::NamedEnum T>
[[nodiscard]] std::vector<T> GetEnumerableByFlag(T value, bool includeZero) {
    using Bits = std::underlying_type_t<T>;
    std::vector<T> found;
    for (const T candidate : ToArray<T>()) {
        const auto bits = static_cast<Bits>(candidate);
        if (bits == 0 ? includeZero : (static_cast<Bits>(value) & bits) == bits)
            found.push_back(candidate);
    }
    return found;
}
// A random named value.
template <engine::NamedEnum T>
[[nodiscard]] T PickRandom() {
    const std::vector<T> values = ToArray<T>();
    return GetRandom(values);
}
// `count` random named values (repetition possible).
template <engine::NamedEnum T>
[[nodiscard]] std::vector<T> PickRandom(int count) {
    return GetRandom(ToArray<T>(), count);
}

}  // namespace Olvarn::Utils
