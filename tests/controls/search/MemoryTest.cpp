// The hit memory: ordered, without duplicates, and the next start position in both directions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controls/search/rhSearchBoxMemory.h"
#include "tests/support/CaptureSink.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(SearchMemory, AddKeepsOrderAndGivesTheIndex) {
  TrhSearchBoxMemory m;
  std::vector<int32_t> results;
  for (int32_t p : {5, 1, 9, 7})
    results.push_back(m.AddItem(p));
  // Each result is the sorted index the new position lands at: 5 gives 0, then 1 goes in front of
  // it (0), 9 lands behind [1,5] (2), and 7 goes between 5 and 9 (2).
  EXPECT_THAT(results, ElementsAre(0, 0, 2, 2));
  EXPECT_THAT(m.Positions(), ElementsAre(1, 5, 7, 9));
}

TEST(SearchMemory, PositionPresentIsNotAddedAgain) {
  TrhSearchBoxMemory m;
  for (int32_t p : {4, 8, 6})
    m.AddItem(p);
  // A position already stored gives -1 and leaves the list as it was.
  EXPECT_EQ(m.AddItem(8), -1);
  EXPECT_EQ(m.AddItem(4), -1);
  EXPECT_THAT(m.Positions(), ElementsAre(4, 6, 8));
  // Many positions in any order stay ascending and unique.
  TrhSearchBoxMemory big;
  std::vector<int32_t> expected;
  for (int32_t k = 0; k < 500; ++k) {
    // 7919 mod 500 is 419, which shares no factor with 500, so k runs through every value 0..499
    // once, in scattered order; each value is added twice to exercise the duplicate path.
    big.AddItem((k * 7919) % 500);
    big.AddItem((k * 7919) % 500);
    expected.push_back(k);
  }
  EXPECT_THAT(big.Positions(), ElementsAreArray(expected));
}

TEST(SearchMemory, NextPosition) {
  struct Case {
    const char* Name;
    std::vector<int32_t> List;
    int32_t Vorgabe;
    bool Forward;
    int32_t Result;
    int32_t Index;
    std::vector<int32_t> After;
  };
  // Results of 1 with index -1 are the start-over cases; "already behind: wraps" also empties the
  // list, because its start 5 lies behind the only stored 4.
  const Case cases[] = {
      {"empty forward", {}, 17, true, 1, -1, {}},
      {"empty backward", {}, 17, false, 1, -1, {}},
      {"behind the last", {4}, 4, true, 5, -1, {4}},
      {"already behind: wraps", {4}, 5, true, 1, -1, {}},
      {"backward to the one before", {3, 7}, 7, false, 3, 0, {3, 7}},
      {"backward before the first", {3, 7}, 3, false, 1, -1, {3, 7}},
      {"backward from far behind", {3, 7}, 100, false, 7, 1, {3, 7}},
      {"backward between", {3, 7, 12}, 10, false, 7, 1, {3, 7, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TrhSearchBoxMemory m;
    for (int32_t p : c.List)
      m.AddItem(p);
    // Starting at 99 shows that GetNextPos writes the index in every case, -1 included.
    int32_t index = 99;
    EXPECT_EQ(m.GetNextPos(c.Vorgabe, c.Forward, index), c.Result);
    EXPECT_EQ(index, c.Index);
    EXPECT_THAT(m.Positions(), ElementsAreArray(c.After));
  }
}

TEST(SearchMemory, ItemsByIndex) {
  // The captured reports are emptied first, so only the two out-of-range reads below are counted.
  ClearCapturedReports();
  TrhSearchBoxMemory m;
  m.AddItem(4);
  m.AddItem(2);
  ASSERT_NE(m.readItems(1), nullptr);
  EXPECT_EQ(m.readItems(1)->iPos, 4);
  auto item = std::make_unique<TrhSearchBoxMemoryItem>();
  item->iPos = 3;
  // Replacing index 1 (position 4) with position 3 keeps the list ascending.
  m.writeItems(1, std::move(item));
  EXPECT_THAT(m.Positions(), ElementsAre(2, 3));
  EXPECT_EQ(m.readItems(2), nullptr);
  EXPECT_EQ(m.readItems(-1), nullptr);
  EXPECT_THAT(CapturedTexts(),
              ElementsAre(::testing::StartsWith("TrhSearchBoxMemory.readItems: "),
                          ::testing::StartsWith("TrhSearchBoxMemory.readItems: ")));
  ClearCapturedReports();
}

}  // namespace
