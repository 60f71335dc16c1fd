/*
 * Tests the collection helpers in Utils: random picks, safe element access, dictionary shortcuts
 * and the listing of flag enum values. Random results are checked by what must hold for each draw,
 * such as staying inside the range, and not by exact values. The rest compares exact contents,
 * including what is left in output arguments after a failure. The enum Tint and its name table
 * exist to feed the flag helpers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/Random.h"
#include "src/Toolkit/Core/UtilsCollections.h"

namespace {

namespace Utils = Olvarn::Utils;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAreArray;

// The values are single bits, so they can be combined: 5 stands for A and C together.
enum class Tint { None = 0, A = 1, B = 2, C = 4 };

}  // namespace

// A specialisation has to be declared in a namespace that encloses the template, so the unnamed
// namespace is closed before it and opened again after it.
template <>
struct engine::EnumNames<Tint> {
    // Listed out of order: the helpers go by value.
    static constexpr std::array entries{
        EnumEntry<Tint>{Tint::C, "C"}, EnumEntry<Tint>{Tint::None, "None"},
        EnumEntry<Tint>{Tint::A, "A"}, EnumEntry<Tint>{Tint::B, "B"}};
    static constexpr bool isFlags = true;
};

namespace {

TEST(RandomPicks, StayInsideAndRepeatWithTheSeed) {
    engine::Random::Seed(3);
    const std::vector<int> list{10, 20, 30};
    for (int i = 0; i < 100; ++i) {
        const int index = Utils::GetRandomIndex(list);
        EXPECT_TRUE(index >= 0 && index < 3);
        EXPECT_THAT(list, ::testing::Contains(Utils::GetRandom(list)));
    }
    // Five picks from three elements must repeat some, so this form does not remove what it has
    // drawn.
    EXPECT_EQ(Utils::GetRandom(list, 5).size(), 5u);
    EXPECT_TRUE(Utils::GetRandom(list, 0).empty());
    const std::vector<int> empty;
    EXPECT_THROW((void)Utils::GetRandom(empty), engine::IndexOutOfRangeError);
}

TEST(RandomPicks, PickShortensAndSortedKeepsEveryElementOnce) {
    std::vector<int> list{1, 2, 3, 4, 5, 6};
    // PickRandom takes the element out of the list. The values are all different, so the pick can
    // no longer be found there.
    const int picked = Utils::PickRandom(list);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_THAT(list, ::testing::Not(::testing::Contains(picked)));
    const std::vector<int> before = list;
    const std::vector<int> shuffled = Utils::GetRandomSorted(list);
    EXPECT_EQ(list, before) << "the input is unchanged";
    EXPECT_THAT(shuffled, UnorderedElementsAreArray(before));
    std::vector<int> none;
    EXPECT_THROW((void)Utils::PickRandom(none), engine::IndexOutOfRangeError);
}

TEST(Lists, TryGetAndIndexOf) {
    const std::vector<std::string> list{"a", "b"};
    std::string found = "x";
    EXPECT_TRUE(Utils::TryGet(list, 1, found));
    EXPECT_EQ(found, "b");
    // A failed lookup overwrites the output with an empty value instead of leaving the old one,
    // for a negative index as well as for one past the end.
    EXPECT_FALSE(Utils::TryGet(list, -1, found));
    EXPECT_EQ(found, "");
    found = "x";
    EXPECT_FALSE(Utils::TryGet(list, 2, found));
    EXPECT_EQ(found, "");
    EXPECT_EQ(Utils::IndexOf(list, std::string("b")), 1);
    EXPECT_EQ(Utils::IndexOf(list, std::string("z")), -1);
    int number = 5;
    // The form for optionals follows the same rule: an empty one gives false and turns 5 into 0.
    EXPECT_FALSE(Utils::TryGet(std::optional<int>{}, number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(Utils::TryGet(std::optional<int>{7}, number));
    EXPECT_EQ(number, 7);
}

TEST(Dictionaries, ReverseKeepsTheFirstKeyOfARepeatedValueAndSkipsEmptyValues) {
    // Both a and b map to 1. A std::map is walked in key order, so a comes first and keeps the
    // place.
    const std::map<std::string, int> forward{{"a", 1}, {"b", 1}, {"c", 2}};
    EXPECT_EQ(Utils::BuildReverse(forward),
              (std::unordered_map<int, std::string>{{1, "a"}, {2, "c"}}));
    const auto shared = std::make_shared<int>(1);
    // Key 1 has a null value and is dropped, which leaves the single entry from shared to 2.
    const std::map<int, std::shared_ptr<int>> withEmpty{{1, nullptr}, {2, shared}};
    const auto reverse = Utils::BuildReverse(withEmpty);
    ASSERT_EQ(reverse.size(), 1u);
    EXPECT_EQ(reverse.at(shared), 2);
}

TEST(Dictionaries, SmallIdioms) {
    std::map<std::string, int> counts;
    // A missing key counts as zero and the new total is returned: 0 + 3 = 3, then 3 + 4 = 7.
    EXPECT_EQ(Utils::Sum(counts, "k", 3), 3);
    EXPECT_EQ(Utils::Sum(counts, "k", 4), 7);
    // Replaces the 7 under k with 1 instead of adding to it; n did not exist and is created.
    Utils::AddOrSet(counts, "k", 1);
    Utils::AddOrSet(counts, "n", 2);
    EXPECT_THAT(counts, ElementsAre(Pair("k", 1), Pair("n", 2)));
    std::vector<std::string> seen;
    Utils::Foreach(counts, [&](const std::string& key, int value) {
        seen.push_back(key + std::to_string(value));
    });
    EXPECT_THAT(seen, ElementsAre("k1", "n2"));
    Utils::Foreach(counts,
                   std::function<void(const std::string&, int)>{});  // an empty action is skipped

    std::map<int, std::vector<int>> lists;
    // The first call creates the list for key 1, the second appends to it.
    Utils::NewAndAddList(lists, 1, 10);
    Utils::NewAndAddList(lists, 1, 11);
    EXPECT_THAT(lists.at(1), ElementsAre(10, 11));
    std::map<int, std::set<int>> sets;
    // The result tells whether the value was new to the set, not whether the set had to be
    // created.
    EXPECT_TRUE(Utils::AddIfNecessaryNew(sets, 1, 5));
    EXPECT_FALSE(Utils::AddIfNecessaryNew(sets, 1, 5));
    EXPECT_EQ(sets.at(1).size(), 1u);

    Olvarn::SerializableDictionary<int, int> saved;
    Utils::AddOrSet(saved, 1, 2);
    Utils::AddOrSet(saved, 1, 3);
    EXPECT_EQ(saved[1], 3);
    EXPECT_EQ(saved.Count(), 1u);
}

TEST(Dictionaries, RandomKeysAndValues) {
    const std::map<std::string, int> map{{"a", 1}, {"b", 2}};
    for (int i = 0; i < 20; ++i) {
        const std::string key = Utils::GetRandomKey(map);
        EXPECT_TRUE(key == "a" || key == "b");
        const int value = Utils::GetRandomValue(map);
        EXPECT_TRUE(value == 1 || value == 2);
    }
    EXPECT_THROW((void)Utils::GetRandomKey(std::map<int, int>{}), engine::IndexOutOfRangeError);
}

TEST(Flags, ValuesInOrderAndByTheirBits) {
    // The name table lists C, None, A, B; the result is sorted by value as 0, 1, 2, 4.
    EXPECT_THAT(Utils::ToArray<Tint>(), ElementsAre(Tint::None, Tint::A, Tint::B, Tint::C));
    EXPECT_EQ(Utils::ToEnumerable<Tint>(), Utils::ToArray<Tint>());
    // 5 has the bits 1 and 4, so B with bit 2 is left out. The second argument decides whether the
    // zero member None is listed too.
    EXPECT_THAT(Utils::GetEnumerableByFlag(static_cast<Tint>(5), false),
                ElementsAre(Tint::A, Tint::C));
    EXPECT_THAT(Utils::GetEnumerableByFlag(static_cast<Tint>(5), true),
                ElementsAre(Tint::None, Tint::A, Tint::C));
    EXPECT_TRUE(Utils::GetEnumerableByFlag(Tint::None, false).empty());
    for (const Tint pick : Utils::PickRandom<Tint>(20))
        EXPECT_THAT(Utils::ToArray<Tint>(), ::testing::Contains(pick));
    EXPECT_THAT(Utils::ToArray<Tint>(), ::testing::Contains(Utils::PickRandom<Tint>()));
}

}  // namespace
