/*
 * Checks the generator that MakeRandom returns: equal seeds repeat a sequence, and the values
 * cover [0, 1) evenly.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/posix.h"

namespace pr {
namespace {

std::vector<double> Draws(Random& random, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(random.Next());
  return out;
}

TEST(RandomTest, ReseedingWithTheSameMomentRepeatsTheSequence) {
  auto a = MakeRandom(), b = MakeRandom();
  a->Reseed(50709.25);
  b->Reseed(50709.25);
  EXPECT_EQ(Draws(*a, 20), Draws(*b, 20));
  b->Reseed(50709.26);  // the fraction of the second counts
  a->Reseed(50709.25);
  EXPECT_NE(Draws(*a, 20), Draws(*b, 20));
}

TEST(RandomTest, ValuesAreSpreadEvenlyOverTheUnitInterval) {
  auto random = MakeRandom();
  random->Reseed(12345.5);
  int buckets[6] = {};
  constexpr int kDraws = 60000;
  for (double v : Draws(*random, kDraws)) {
    // Guards the index below: a value of 1.0 would count into buckets[6], past the end.
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    ++buckets[static_cast<int>(v * 6)];
  }
  for (int count : buckets) {
    // 60000 / 6 gives 10000 expected per bucket, so 9501 to 10499 pass.
    EXPECT_GT(count, kDraws / 6 - 500);
    EXPECT_LT(count, kDraws / 6 + 500);
  }
}

}  // namespace
}  // namespace pr
