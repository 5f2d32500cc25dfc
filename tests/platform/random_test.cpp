/*
 * Checks that seeded random numbers repeat exactly, keep to their range and spread evenly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/random.h"

namespace kivo {
namespace {

// Two generators with one seed must agree on each draw. With 1000 values, chance alone gives about
// 0.1 matches in 100 draws, so fewer than 5 leaves ample room.
TEST(Random, ASeedGivesTheSameSequenceAndDifferentSeedsDiffer) {
    Rng a, b, c;
    seedRng(a, 12345);
    seedRng(b, 12345);
    seedRng(c, 12346);
    int same = 0;
    for (int i = 0; i < 100; ++i) {
        const int x = randomInt(a, 1000);
        EXPECT_EQ(x, randomInt(b, 1000));
        same += x == randomInt(c, 1000);
    }
    EXPECT_LT(same, 5);
    EXPECT_EQ(randomReal(a), randomReal(b));
}

// The fixed algorithm: these values must not change between builds or
// machines, or recorded runs stop replaying.
TEST(Random, TheSequenceOfSeedOneIsFixed) {
    Rng r;
    seedRng(r, 1);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(randomInt(r, 100));
    EXPECT_EQ(got, (std::vector<int>{99, 46, 8, 95, 14, 8, 49, 10}));
}

TEST(Random, ValuesStayInRangeAndSpreadEvenly) {
    Rng r;
    seedRng(r, 7);
    int counts[7] = {};
    for (int i = 0; i < 70000; ++i) {
        const int v = randomInt(r, 7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        ++counts[v];
    }
    // 70000 draws over 7 values give 10000 each on average; 400 is over four standard deviations,
    // and the fixed seed makes the result repeatable.
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const double x = randomReal(r);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        sum += x;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    // A range of 1 leaves only 0.
    EXPECT_EQ(randomInt(r, 1), 0);
}

}  // namespace
}  // namespace kivo
