#include "analysis/headword_cost.h"

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"

namespace varezuzad::analysis {
namespace {

using testing::row;
using testing::TestDictionary;

TEST(HeadwordCostTest, InternalCostAndMorphemeCountInModeCWithoutSplitting) {
  // 東京 has an A split that mode C ignores; connections cost 0 except 1 -> 2 (7).
  auto d = TestDictionary::build(row("東", 1, 1, 100) + row("京", 1, 1, 200) + row("東京", 1, 2, 100, "名詞", "0/1") +
                                     row("都", 1, 1, 50),
                                 "3 3\n2 1 7\n");
  testing::FakeOov oov;
  AnalysisContext c = d->context(d);
  c.oov.push_back(&oov);
  HeadwordCostAnalyzer analyzer(c);

  auto one = analyzer.analyze("東");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->morpheme_count, 1u);
  EXPECT_EQ(one->internal_cost, 0);

  // 東京 (100) + 7 + 都 (50) beats 東 + 京 + 都 (350), and stays whole.
  auto two = analyzer.analyze("東京都");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->morpheme_count, 2u);
  EXPECT_EQ(two->internal_cost, 57);
  EXPECT_EQ(dic::open_cost(*two), 57 - 40);

  auto empty = analyzer.analyze("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->morpheme_count, 0u);
  EXPECT_EQ(empty->internal_cost, 0);
}

}  // namespace
}  // namespace varezuzad::analysis
