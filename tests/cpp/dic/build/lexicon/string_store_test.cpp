#include "dic/build/lexicon/string_store.h"

#include <gtest/gtest.h>


namespace varezuzad::build {
namespace {

std::pair<uint32_t, uint32_t> at(const StringStore& store, std::string_view text) {
  const dic::StringPtr* p = store.placement(text);
  EXPECT_NE(p, nullptr) << text;
  return p == nullptr ? std::pair<uint32_t, uint32_t>{~0u, ~0u} : std::pair{p->offset, p->length};
}

TEST(StringStoreTest, SubTextsShareTheUnitsOfLongerTexts) {
  StringStore store;
  ASSERT_TRUE(store.layout({"東京", "東京都", "京都", "大阪", ""}));
  EXPECT_EQ(at(store, "東京都"), std::make_pair(0u, 3u));  // longest first
  EXPECT_EQ(at(store, "東京"), std::make_pair(0u, 2u));
  EXPECT_EQ(at(store, "京都"), std::make_pair(1u, 2u));
  EXPECT_EQ(at(store, "大阪"), std::make_pair(3u, 2u));
  EXPECT_EQ(at(store, ""), std::make_pair(0u, 0u));
  EXPECT_EQ(store.units(), u"東京都大阪");
  EXPECT_EQ(store.placement("京"), nullptr);  // never needed, never placed
}

TEST(StringStoreTest, LongTextsAreAlignedAndGapsReused) {
  const std::string t23(23, 'a');  // alignment 4
  const std::string t21(21, 'b');  // alignment 2
  const std::string t20(20, 'c');  // alignment 1
  StringStore store;
  ASSERT_TRUE(store.layout({t23, t21, t20, "x", "y"}));
  EXPECT_EQ(at(store, t23), std::make_pair(0u, 23u));
  EXPECT_EQ(at(store, t21), std::make_pair(24u, 21u));  // leaves the gap (23, 1)
  EXPECT_EQ(at(store, t20), std::make_pair(45u, 20u));  // no gap is long enough
  EXPECT_EQ(at(store, "x"), std::make_pair(23u, 1u));   // fills the gap
  EXPECT_EQ(at(store, "y"), std::make_pair(65u, 1u));   // no gap left
  EXPECT_EQ(store.units().size(), 66u);
  EXPECT_EQ(store.units()[23], u'x');
}

TEST(StringStoreTest, LengthLimit) {
  StringStore ok;
  EXPECT_TRUE(ok.layout({std::string(4114, 'a')}));
  StringStore too_long;
  auto failed = too_long.layout({std::string(4115, 'a')});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "Invalid string pointer during dictionary compilation: length=4115, offset=0, alignment=13");
}

TEST(StringStoreTest, UnalignedSubTextIsPlacedOnItsOwn) {
  // A 40-unit text inside a longer one at offset 1 cannot be addressed (alignment 16).
  const std::string inner(40, 'b');
  const std::string outer = "a" + inner + "a";
  StringStore store;
  ASSERT_TRUE(store.layout({outer, inner}));
  EXPECT_EQ(at(store, outer), std::make_pair(0u, 42u));
  EXPECT_EQ(at(store, inner), std::make_pair(48u, 40u));
}

}  // namespace
}  // namespace varezuzad::build
