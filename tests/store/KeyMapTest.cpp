#include "platform/objectstore/KeyMap.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// Stand-in records: only their addresses are kept.
Record *rec(qint64 key)
{
    return reinterpret_cast<Record *>(quintptr(key) * 16);
}

void expectSame(const KeyMap &map, const std::unordered_map<qint64, Record *> &model, qint64 top)
{
    ASSERT_EQ(map.size(), model.size());
    for (qint64 k = 1; k <= top; ++k) {
        const auto it = model.find(k);
        ASSERT_EQ(map.value(k), it == model.end() ? nullptr : it->second) << "key " << k;
    }
}
} // namespace

// Keys given in a row, keys of one stride (which land on few homes), and
// random keys; each mixed inserts, replacements and removals (the removal
// moves later keys of a run back) through growth: after every step the map
// answers as a plain hash map.
TEST(KeyMapTest, AnswersAsAHashMapThroughInsertsRemovalsAndGrowth)
{
    struct Case {
        const char *name;
        std::function<qint64(std::mt19937_64 &, int)> key;
        qint64 top;
    };
    const std::vector<Case> cases{
        {"in a row", [](std::mt19937_64 &, int i) { return qint64(i % 3000 + 1); }, 3000},
        {"one stride", [](std::mt19937_64 &, int i) { return qint64((i % 700 + 1) * 1024); }, 700 * 1024},
        {"random", [](std::mt19937_64 &g, int) { return qint64(g() % 5000 + 1); }, 5000},
        // Rising keys with gaps that grow, and now and then one below all
        // kept so far: the keys leave the array by key for the table.
        {"rising, then spread",
         [](std::mt19937_64 &g, int i) {
             return i % 997 == 996 ? qint64(g() % 50 + 1) : qint64(1000 + i + (i / 4000) * (i % 9) * 40);
         },
         150000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool reserved : {false, true}) {
            SCOPED_TRACE(reserved ? "reserved" : "grown");
            std::mt19937_64 g(7);
            KeyMap map;
            if (reserved)
                map.reserve(2000);
            std::unordered_map<qint64, Record *> model;
            for (int i = 0; i < 20000; ++i) {
                const qint64 k = c.key(g, i);
                switch (g() % 4) {
                case 0:
                case 1:
                    map.insert(k, rec(k));
                    model[k] = rec(k);
                    break;
                case 2: {
                    const bool fresh = !model.count(k);
                    EXPECT_EQ(map.insertNew(k, rec(k + 1)), fresh);
                    if (fresh)
                        model[k] = rec(k + 1);
                    break;
                }
                default:
                    map.remove(k);
                    model.erase(k);
                }
                if (i % 2500 == 0 || i == 19999)
                    expectSame(map, model, c.top);
                if (HasFatalFailure())
                    return;
            }
            // Emptied key by key, then used again.
            std::vector<qint64> keys;
            for (const auto &[k, r] : model)
                keys.push_back(k);
            for (qint64 k : keys) {
                map.remove(k);
                model.erase(k);
            }
            expectSame(map, model, c.top);
            map.insert(42, rec(42));
            EXPECT_EQ(map.value(42), rec(42));
            map.insert(42, nullptr); // a null record takes the key out
            EXPECT_FALSE(map.contains(42));
            map.clear();
            EXPECT_EQ(map.size(), 0u);
            EXPECT_EQ(map.value(1), nullptr);
            map.insert(1, rec(1));
            EXPECT_EQ(map.value(1), rec(1));
        }
    }
}

TEST(KeyMapTest, KeysThatAreNotPositiveAreNeverFound)
{
    KeyMap map;
    EXPECT_EQ(map.value(0), nullptr);
    map.insert(5, rec(5));
    EXPECT_EQ(map.value(0), nullptr);
    EXPECT_EQ(map.value(-5), nullptr);
    map.remove(0);
    map.remove(-5);
    EXPECT_EQ(map.size(), 1u);
}

// Keys in a row sit in the array, a key far past them (a record made after
// many of other kinds) and keys below it in the table; when the keys in
// between fill in, the array reaches the far key, which moves to it. Every
// key is found once, through replacements and removals.
TEST(KeyMapTest, KeysFarFromTheRowAreKeptBesideItAndJoinItWhenTheRowReachesThem)
{
    KeyMap map;
    map.reserve(100);
    std::unordered_map<qint64, Record *> model;
    const auto put = [&](qint64 k) {
        EXPECT_TRUE(map.insertNew(k, rec(k))) << k;
        model[k] = rec(k);
    };
    for (qint64 k = 1000; k < 1100; ++k)
        put(k);
    put(1400); // far past the row
    put(7);    // below it
    put(900000);
    expectSame(map, model, 1500);
    EXPECT_FALSE(map.insertNew(1400, rec(1)));
    EXPECT_FALSE(map.insertNew(7, rec(1)));
    for (qint64 k = 1100; k < 1400; ++k)
        put(k); // the row reaches 1400
    for (qint64 k = 1401; k < 1600; ++k)
        put(k);
    EXPECT_FALSE(map.insertNew(1400, rec(1)));
    EXPECT_EQ(map.value(900000), rec(900000));
    map.insert(1400, rec(5));
    model[1400] = rec(5);
    map.insert(7, rec(6));
    model[7] = rec(6);
    for (qint64 k : {qint64(1400), qint64(7), qint64(1050), qint64(900000)}) {
        map.remove(k);
        model.erase(k);
    }
    expectSame(map, model, 1700);
    EXPECT_EQ(map.value(900000), nullptr);
    put(900000);
    put(1400);
    expectSame(map, model, 1700);
}
