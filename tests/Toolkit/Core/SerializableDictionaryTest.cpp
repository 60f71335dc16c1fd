/*
 * Checks a dictionary that keeps its pairs in an ordered, saved list and finds them through an
 * index. Early tests cover single operations, then a long random run compares it with std::map,
 * and the last ones pass it through data files, template copies and field visitors. What ties them
 * together is that list and index must agree after a change, whether it came through the
 * dictionary's own methods or straight through the visited fields. Order matters too: pairs stay
 * in the order they were added, and removal keeps the rest in place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/assets/DataFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "src/Toolkit/Core/SerializableDictionary.h"

namespace {

using engine::IVec2;
using Olvarn::SerializableDictionary;
using ::testing::ElementsAre;
using ::testing::Pair;

using Dict = SerializableDictionary<std::string, int>;

// Walks the dictionary itself, not its lookups, so the result shows the stored order and would
// expose a duplicate pair that a lookup by key hides.
std::vector<std::pair<std::string, int>> PairsOf(const Dict& dict) {
    std::vector<std::pair<std::string, int>> pairs;
    for (const auto& pair : dict) pairs.emplace_back(pair.key(), pair.value());
    return pairs;
}

TEST(SerializableDictionary, AddKeepsTheFirstValueAndSetOverwritesTheSavedPair) {
    Dict dict;
    dict.Add("a", 1);
    dict.Add("a", 2);
    EXPECT_EQ(dict.Count(), 1u);
    EXPECT_EQ(dict["a"], 1);
    dict.Set("a", 2);
    EXPECT_EQ(dict["a"], 2);
    EXPECT_THAT(PairsOf(dict), ElementsAre(Pair("a", 2))) << "the saved list shows the new value";
    // The lookup returns a reference into the stored pair, so assigning through it needs no
    // separate Set to reach the list.
    dict["a"] = 3;
    EXPECT_THAT(PairsOf(dict), ElementsAre(Pair("a", 3)))
        << "a value changed through a lookup is the saved one";
    // For a key that is not there yet, Set appends a pair at the end.
    dict.Set("b", 4);
    EXPECT_THAT(PairsOf(dict), ElementsAre(Pair("a", 3), Pair("b", 4)));
    dict.Add(Dict::SdKeyValuePair("c", 5));
    EXPECT_EQ(dict["c"], 5);
}

TEST(SerializableDictionary, MissingKeysThrowOnReadAndTryGetValueGivesTheDefault) {
    Dict dict;
    dict.Add("a", 1);
    // Unlike std::map, reading a missing key through the brackets inserts nothing and throws, on a
    // const dictionary and a mutable one alike.
    EXPECT_THROW((void)dict["b"], engine::KeyNotFoundError);
    const Dict& constant = dict;
    EXPECT_THROW((void)constant["b"], engine::KeyNotFoundError);
    // Starts at 99 so that the failed lookup visibly overwrites it with 0; callers cannot keep a
    // fallback of their own in the output variable.
    int value = 99;
    EXPECT_FALSE(dict.TryGetValue("b", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(dict.TryGetValue("a", value));
    EXPECT_EQ(value, 1);
}

TEST(SerializableDictionary, RemoveDropsOnePairAndKeepsTheOrderOfTheRest) {
    Dict dict;
    // The values are the letters' distances from 'a', so "a" to "d" hold 0 to 3 and a lookup that
    // lands on a neighbouring pair gives a wrong number.
    for (const char* key : {"a", "b", "c", "d"}) dict.Add(key, key[0] - 'a');
    EXPECT_TRUE(dict.Remove("b"));
    EXPECT_EQ(dict.Count(), 3u);
    EXPECT_FALSE(dict.ContainsKey("b"));
    EXPECT_FALSE(dict.Remove("b"));
    EXPECT_EQ(dict.Count(), 3u);
    EXPECT_THAT(PairsOf(dict), ElementsAre(Pair("a", 0), Pair("c", 2), Pair("d", 3)));
    // Removing "b" moves "d" from position 3 to position 2, so an index still holding the old
    // positions would miss it.
    EXPECT_EQ(dict["d"], 3) << "lookups behind the removed pair still find their own pair";
    // A key that comes back after removal counts as new and goes to the end, not to its old place.
    dict.Add("b", 7);
    EXPECT_THAT(PairsOf(dict), ElementsAre(Pair("a", 0), Pair("c", 2), Pair("d", 3), Pair("b", 7)));
}

TEST(SerializableDictionary, ValuesIsASnapshotAndKeysFollowTheDictionary) {
    Dict dict;
    dict.Add("a", 1);
    const std::vector<int> values = dict.Values();
    // Taken before "b" is added, yet it lists "b" below, so it reads from the dictionary and must
    // not outlive it.
    const auto keys = dict.Keys();
    dict.Add("b", 2);
    EXPECT_THAT(values, ElementsAre(1));
    EXPECT_THAT(std::vector<std::string>(keys.begin(), keys.end()), ElementsAre("a", "b"));
}

TEST(SerializableDictionary, CopiesReplaceTheTargetAndGoInListOrder) {
    Dict dict;
    dict.Add("b", 2);
    dict.Add("a", 1);
    std::map<std::string, int> target{{"old", 9}};
    dict.CopyTo(target);
    // The map sorts by key, so this shows that "old" is gone but says nothing of list order; the
    // array copy below does that.
    EXPECT_THAT(target, ElementsAre(Pair("a", 1), Pair("b", 2)));
    EXPECT_EQ(dict.GenerateDictionary(),
              (std::unordered_map<std::string, int>{{"a", 1}, {"b", 2}}));

    std::vector<std::pair<std::string, int>> array(3);
    // Writing starts at index 1: slot 0 keeps its default, "b" goes to slot 1 and "a" to slot 2.
    dict.CopyTo(array, 1);
    EXPECT_THAT(array, ElementsAre(Pair("", 0), Pair("b", 2), Pair("a", 1)));
    // Two pairs do not fit from index 2 of a three-element array, and index 4 lies past its end;
    // both throw.
    EXPECT_THROW(dict.CopyTo(array, 2), engine::IndexOutOfRangeError);
    EXPECT_THROW(dict.CopyTo(array, 4), engine::IndexOutOfRangeError);
}

TEST(SerializableDictionary, ClearEmptiesBothAndUnsupportedOperationsSaySo) {
    Dict dict;
    dict.Add("a", 1);
    dict.Clear();
    EXPECT_EQ(dict.Count(), 0u);
    EXPECT_FALSE(dict.ContainsKey("a"));
    const Dict::SdKeyValuePair pair("a", 1);
    EXPECT_THROW((void)dict.IsReadOnly(), engine::NotImplementedError);
    EXPECT_THROW((void)dict.Contains(pair), engine::NotImplementedError);
    // Removing by pair is unsupported, while the overload that takes a key works.
    EXPECT_THROW((void)dict.Remove(pair), engine::NotImplementedError);
    EXPECT_EQ(Dict::SdKeyValuePair::Empty().key(), "");
}

// The index against a plain map through thousands of mixed changes, with keys that share their low
// bits (what an integer's identity hash gives), so the table grows, wraps and probes long runs.
TEST(SerializableDictionary, AgreesWithAPlainMapThroughGrowthRemovalsAndClears) {
    SerializableDictionary<int, int> dict;
    std::map<int, int> model;
    // A fixed seed makes the sequence repeat on each run, so a reported step and key can be
    // reproduced.
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int step = 0; step < 20000; ++step) {
        // Keys are multiples of 1024 from 0 to 2999 * 1024, so their low ten bits are all zero.
        // The 3000 possible keys over 20000 steps make repeats and removals of present keys
        // common.
        const int key = static_cast<int>((next() >> 8) % 3000) * 1024;
        const int value = static_cast<int>(next() >> 16);
        // The top three bits give 0 to 7: one value sets, one removes, one may clear, and the
        // other five add, so the table tends to grow.
        switch (next() >> 29) {
            case 0:
                dict.Set(key, value);
                model[key] = value;
                break;
            case 1:
                EXPECT_EQ(dict.Remove(key), model.erase(key) == 1) << key;
                break;
            case 2:
                // Clears can happen at steps 4999, 9999, 14999 and 19999, and then just when the
                // draw is 2, which leaves the table time to fill up between them.
                if (step % 5000 == 4999) {
                    dict.Clear();
                    model.clear();
                }
                break;
            default:
                dict.Add(key, value);
                // Like Add, try_emplace leaves the value of a present key alone; plain assignment
                // would make the model disagree.
                model.try_emplace(key, value);
                break;
        }
        int found = -1;
        const auto it = model.find(key);
        ASSERT_EQ(dict.TryGetValue(key, found), it != model.end())
            << "step " << step << " key " << key;
        if (it != model.end()) {
            ASSERT_EQ(found, it->second);
        }
    }
    ASSERT_EQ(dict.Count(), model.size());
    for (const auto& [key, value] : model) EXPECT_EQ(dict[key], value);
    EXPECT_FALSE(dict.ContainsKey(1)) << "a key between the stored ones";
}

enum class Tint { Red = 1, Blue = 2 };

TEST(SerializableDictionaryExtensions, FlagTestsGoBothWays) {
    SerializableDictionary<Tint, int> dict;
    // The key 3 has both bits set. With the dictionary first, the key must contain the flag: 3 & 1
    // is 1, so Red passes. With the dictionary second, the value must contain the key: 1 & 3 is 1,
    // not 3, while 7 & 3 is 3.
    dict.Add(static_cast<Tint>(3), 1);
    using Olvarn::SerializableDictionaryExtensions::HasFlag;
    EXPECT_TRUE(HasFlag(dict, Tint::Red));
    EXPECT_FALSE(HasFlag(Tint::Red, dict));
    EXPECT_TRUE(HasFlag(static_cast<Tint>(7), dict));
    EXPECT_FALSE(HasFlag(static_cast<Tint>(4), dict));
    EXPECT_FALSE(HasFlag(SerializableDictionary<Tint, int>{}, Tint::Red));
}

// A component holding dictionaries of several key and value types, as designers fill them.
class Stock final : public engine::Component {
public:
    ENGINE_COMPONENT(Stock)
    void VisitFields(engine::FieldVisitor& v) override {
        // These names have to match the field names in the JSON below, or the saved lists would
        // not reach their dictionaries.
        v("_prices", _prices);
        v("_cells", _cells);
        v("_letters", _letters);
    }
    SerializableDictionary<std::string, float> _prices;
    SerializableDictionary<IVec2, std::int64_t> _cells;
    SerializableDictionary<char, std::string> _letters;
};

// The _cells value is 2 to the power 33, too large for 32 bits, so a reader that narrowed it would
// be caught.
constexpr const char* kStock = R"({"name": "Shop", "components": [{"type": "Stock", "fields": {
    "_prices": {"_list": [{"_key": "apple", "_value": 1.5}, {"_key": "pear", "_value": 2}]},
    "_cells": {"_list": [{"_key": [1, -2], "_value": 8589934592}]},
    "_letters": {"_list": []}}}]})";

class SerializableDictionaryFiles : public ::testing::Test {
protected:
    // Runs once before the suite's tests, since reading a template has to turn the type name
    // "Stock" into a component.
    static void SetUpTestSuite() { engine::ComponentTypes::Register<Stock>(); }
    engine::World _world;
};

TEST_F(SerializableDictionaryFiles, ReadFromADataFileAndLookedUp) {
    engine::SceneObject& shop = engine::DataFile::ReadTemplate(_world, kStock, "Shop.json");
    Stock& stock = *shop.GetComponent<Stock>();
    EXPECT_EQ(stock._prices.Count(), 2u);
    EXPECT_FLOAT_EQ(stock._prices["pear"], 2.f);
    EXPECT_EQ(stock._cells[IVec2(1, -2)], 8589934592LL);
    EXPECT_EQ(stock._letters.Count(), 0u);
    EXPECT_FALSE(stock._letters.ContainsKey('a')) << "a dictionary saved empty is empty";
}

TEST_F(SerializableDictionaryFiles, RoundTripsThroughWritingAndTemplateCopies) {
    engine::SceneObject& shop = engine::DataFile::ReadTemplate(_world, kStock, "Shop.json");
    Stock& stock = *shop.GetComponent<Stock>();
    stock._letters.Add('z', "zebra");
    stock._prices.Set("apple", 3.f);

    engine::SceneObject& copy = _world.Instantiate(shop);
    Stock& copied = *copy.GetComponent<Stock>();
    EXPECT_FLOAT_EQ(copied._prices["apple"], 3.f);
    EXPECT_EQ(copied._letters['z'], "zebra");
    copied._prices.Set("apple", 4.f);
    EXPECT_FLOAT_EQ(stock._prices["apple"], 3.f) << "a copy has pairs of its own";

    const std::string written = engine::DataFile::WriteTemplate(shop);
    engine::SceneObject& again = engine::DataFile::ReadTemplate(_world, written, "Again.json");
    // Compares whole texts, so reading and writing again must keep pair order and number
    // formatting as well as the values.
    EXPECT_EQ(engine::DataFile::WriteTemplate(again), written);
    EXPECT_EQ(again.GetComponent<Stock>()->_letters['z'], "zebra");
    EXPECT_NE(written.find(R"("_key": "z")"), std::string::npos) << written;
}

TEST_F(SerializableDictionaryFiles, ASavedRepeatedKeyIsFoundByItsFirstPairAndRemovedWhole) {
    engine::SceneObject& shop =
        engine::DataFile::ReadTemplate(_world, R"({"components": [{"type": "Stock", "fields": {
        "_prices": {"_list": [{"_key": "a", "_value": 1}, {"_key": "b", "_value": 2}, {"_key": "a", "_value": 3}]}}}]})",
                                       "Repeated.json");
    Stock& stock = *shop.GetComponent<Stock>();
    EXPECT_FLOAT_EQ(stock._prices["a"], 1.f);
    EXPECT_FLOAT_EQ(stock._prices["b"], 2.f);
    // The list holds a = 1, b = 2, a = 3. Dropping just the first pair would bring the 3 to light,
    // so both go and the count falls from 3 to 1.
    EXPECT_TRUE(stock._prices.Remove("a"));
    EXPECT_EQ(stock._prices.Count(), 1u);
    EXPECT_FALSE(stock._prices.ContainsKey("a"));
    EXPECT_FLOAT_EQ(stock._prices["b"], 2.f);
}

// Stands for any visitor that rewrites saved lists (a reload, an editor): here it empties them.
class EmptyEveryList final : public engine::PassiveFieldVisitor {
public:
    void VisitList(std::string_view, engine::ListField& field) override { field.Resize(0); }
    // A dictionary is saved as a struct around its _list, so the visitor has to step into the
    // members to reach the list.
    void VisitStruct(std::string_view, engine::StructField& field) override {
        field.VisitMembers(*this);
    }
};

TEST_F(SerializableDictionaryFiles, LookupsSeeAListRewrittenThroughTheFieldsAfterTheIndexWasBuilt) {
    engine::SceneObject& shop = engine::DataFile::ReadTemplate(_world, kStock, "Shop.json");
    Stock& stock = *shop.GetComponent<Stock>();
    EXPECT_FLOAT_EQ(stock._prices["pear"], 2.f);  // the index is built here
    EmptyEveryList empty;
    // Empties the list without calling any dictionary method, so the lookups below must notice
    // that the index they built no longer fits.
    stock.VisitFields(empty);
    EXPECT_EQ(stock._prices.Count(), 0u);
    EXPECT_FALSE(stock._prices.ContainsKey("pear"));
    EXPECT_THROW((void)stock._prices["pear"], engine::KeyNotFoundError);
}

}  // namespace
