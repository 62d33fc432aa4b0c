#include "platform/objectstore/KeySet.h"

#include <gtest/gtest.h>
#include <unordered_set>
#include <vector>

// Keys in a row (as the store gives them), keys around the words' and the
// bit array's edges, and keys far past it or below zero: the set answers as
// a plain hash set for each key given and its neighbours, after each insert
// and at the end.
TEST(KeySet, AnswersAsAHashSet)
{
    const qint64 limit = KeySet::BitLimit;
    struct Case {
        const char *name;
        std::vector<qint64> keys;
    };
    std::vector<qint64> inRow;
    for (qint64 k = 1; k <= 5000; ++k)
        inRow.push_back(k);
    const std::vector<Case> cases = {
        {"in a row", inRow},
        {"word edges", {0, 63, 64, 65, 127, 128, 4095, 4096, 1, 62}},
        {"far and below", {limit - 1, limit, limit + 1, qint64(1) << 40, -1, -64, 7, 1'000'000}},
        {"again", {5, 5, 5, limit, limit}},
    };
    for (const Case &c : cases) {
        KeySet set;
        std::unordered_set<qint64> model;
        const auto answersAsModel = [&](qint64 probe) {
            for (qint64 near : {probe - 1, probe, probe + 1})
                ASSERT_EQ(set.count(near), model.count(near) != 0) << c.name << ": key " << near;
        };
        for (qint64 key : c.keys) {
            set.insert(key);
            model.insert(key);
            answersAsModel(key);
            // The keys before it still there after the array grew.
            answersAsModel(c.keys.front());
        }
        for (qint64 key : c.keys)
            answersAsModel(key);
    }
}
