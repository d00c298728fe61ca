// The search step against a fake target: words, wildcards, " AND " / " OR ", case, whole words,
// stepping forwards and backwards with the wrap-around, the results menu's start, the timer's
// start, cancelling, and the hit texts.

#include "tests/controls/search/SearchTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const TColor kMissColor = TColor(0xC8C8FF);

class SearchEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFakeKind(); }

  void Lines(std::vector<QString> L) { FLines = std::make_unique<TFakeLines>(std::move(L)); }
  // Steps with Text; returns the positions selected by those steps (0 where none was).
  std::vector<int32_t> Steps(const QString& Text, int Count, bool Forward = true) {
    std::vector<int32_t> selected;
    View.Text = Text;
    for (int k = 0; k < Count; ++k) {
      const size_t before = FLines->Selected.size();
      Engine.RunPasses(FLines.get(), Forward, false);
      selected.push_back(FLines->Selected.size() > before ? FLines->Selected.back() : 0);
    }
    return selected;
  }

  TRecordingView View;
  TSearchEngine Engine{View};
  std::unique_ptr<TFakeLines> FLines;
};

TEST_F(SearchEngineTest, ForwardStepsFromHitToHitAndWrap) {
  Lines({"alpha", "beta", "alphabet"});
  EXPECT_THAT(Steps("alpha", 1), ElementsAre(1));
  EXPECT_EQ(Engine.Anz(), 2);
  EXPECT_THAT(View.Counts, ElementsAre(2));
  EXPECT_THAT(Steps("alpha", 3), ElementsAre(3, 1, 3));
  EXPECT_THAT(Engine.Navigation().Positions(), ElementsAre(3));
  // The result memory keeps every hit of the word, whatever the step started from.
  EXPECT_THAT(Engine.Results().Positions(), ElementsAre(1, 3));
  EXPECT_THAT(View.History, ::testing::Each(QStringLiteral("alpha")));
}

TEST_F(SearchEngineTest, BackwardStartsAtTheLastHitAndWraps) {
  Lines({"alpha", "beta", "alphabet"});
  EXPECT_THAT(Steps("alpha", 1, false), ElementsAre(3));
  EXPECT_THAT(Engine.Navigation().Positions(), ElementsAre(1, 3));
  EXPECT_THAT(Steps("alpha", 3, false), ElementsAre(1, 3, 1));
}

// Backwards from the first hit wraps to the last, also when no hit is on the first line.
TEST_F(SearchEngineTest, BackwardWrapsWhenTheFirstLineIsNoHit) {
  Lines({"x", "a", "x", "a", "x"});
  EXPECT_THAT(Steps("a", 4, false), ElementsAre(4, 2, 4, 2));
}

TEST_F(SearchEngineTest, WordsAndOrAnd) {
  struct Case {
    const char* Text;
    int32_t Selected;             // by the first step, 0: none
    std::vector<int32_t> Result;  // the result memory
    int32_t LastCount;
  };
  const Case cases[] = {
      {"beta OR alpha", 2, {1, 2, 3}, 3},
      {"alpha AND bet", 3, {3}, 1},
      {"alpha AND gamma", 0, {}, 0},
      {"gamma OR bet", 2, {2, 3}, 2},
      // " OR " comes first: its pieces keep their " AND " and are searched as they are.
      {"gamma OR alpha AND bet", 0, {}, 0},
      {"alp", 1, {1, 3}, 2},
      {"ALPHA", 1, {1, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Lines({"alpha", "beta", "alphabet"});
    View = TRecordingView();
    Engine.StartNewSearch();
    EXPECT_THAT(Steps(QString::fromUtf8(c.Text), 1), ElementsAre(c.Selected));
    EXPECT_THAT(Engine.Results().Positions(), ElementsAreArray(c.Result));
    ASSERT_FALSE(View.Counts.empty());
    EXPECT_EQ(View.Counts.back(), c.LastCount);
    // A step that found something adds the word, with or without positions.
    EXPECT_THAT(View.History, ElementsAre(QString::fromUtf8(c.Text)));
  }
}

TEST_F(SearchEngineTest, AndWithoutCommonLineGivesTheColourBack) {
  Lines({"alpha", "beta", "alphabet"});
  EXPECT_THAT(Steps("alpha AND gamma", 1), ElementsAre(0));
  EXPECT_EQ(FLines->ReInits, 1);
  EXPECT_THAT(View.Counts, ElementsAre(0, 0));
}

TEST_F(SearchEngineTest, MissTurnsRedThenEndsWithoutPositions) {
  Lines({"alpha", "beta"});
  EXPECT_THAT(Steps("zeta", 1), ElementsAre(0));
  EXPECT_THAT(View.Colors, ElementsAre(kMissColor, clWindow));
  EXPECT_THAT(View.Counts, ElementsAre(0, 0, 0));
  EXPECT_EQ(FLines->ReInits, 1);
  EXPECT_EQ(FLines->Walks, 1);
}

TEST_F(SearchEngineTest, LineMatching) {
  struct Case {
    const char* Line;
    const char* Term;
    bool Wildcard, Case_, Whole;
    bool Match;
  };
  const Case cases[] = {
      // wildcard mode: the line begins with the word, both trimmed
      {"abcdef", "ab", true, false, false, true},
      {"xab", "ab", true, false, false, false},
      {"  ab \t", "ab", true, false, false, true},
      {"abc", "AB*", false, false, false, true},
      {"abc", "AB*", false, true, false, false},
      {"abc", "ab*", false, true, false, true},
      {"alpha", "a?pha", false, false, false, true},
      {"alpha", "*ph*", false, false, false, true},
      {"alpha", "*x*", false, false, false, false},
      {"beta", "a*", false, false, false, false},
      // word mode: anywhere in the line
      {"alphabet", "pha", false, false, false, true},
      {"alphabet", "alpha", false, false, true, false},
      {"an alpha here", "alpha", false, false, true, true},
      {"Alpha", "alpha", false, true, false, false},
      {"Alpha", "alpha", false, false, false, true},
      {"Grüße", "GRÜSSE", false, false, false, false},
      {"Grüße", "grüße", false, false, false, true},
  };
  Lines({});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Line) + " / " + c.Term);
    Engine.Options.OnlyWildCardMode = c.Wildcard;
    Engine.Options.CaseSensitive = c.Case_;
    Engine.Options.WholeWords = c.Whole;
    EXPECT_EQ(Engine.LineMatches(QString::fromUtf8(c.Line), QString::fromUtf8(c.Term)), c.Match);
  }
}

TEST_F(SearchEngineTest, WholeWordsAndCaseChangeTheHits) {
  Lines({"Alpha", "alphabet", "alpha beta"});
  Engine.Options.WholeWords = true;
  Steps("alpha", 1);
  EXPECT_THAT(Engine.Results().Positions(), ElementsAre(1, 3));
  Engine.ClearMemories();
  Engine.StartNewSearch();
  Engine.Options.WholeWords = false;
  Engine.Options.CaseSensitive = true;
  Steps("alpha", 1);
  EXPECT_THAT(Engine.Results().Positions(), ElementsAre(2, 3));
}

TEST_F(SearchEngineTest, AfterGoingToALineTheNextStepStartsBehindIt) {
  Lines({"a", "x", "a", "a", "x", "a"});
  EXPECT_THAT(Steps("a", 1), ElementsAre(1));
  Engine.GotoLine(3);  // line 4 from the results menu
  EXPECT_EQ(FLines->Current, 4);
  EXPECT_THAT(Steps("a", 1), ElementsAre(6));
  EXPECT_FALSE(Engine.ComeFromMenu());
}

TEST_F(SearchEngineTest, TimerStepStaysOnTheCurrentHit) {
  Lines({"a", "x", "a"});
  Steps("a", 1);
  View.Text = QStringLiteral("a");
  Engine.RunPasses(FLines.get(), true, true);
  EXPECT_THAT(FLines->Selected, ElementsAre(1, 1));
}

TEST_F(SearchEngineTest, NewWordOrEmptyEditStartsAgain) {
  Lines({"a b", "b", "a", "b a"});
  EXPECT_THAT(Steps("a", 2), ElementsAre(1, 3));
  EXPECT_THAT(Steps("b", 1), ElementsAre(1));
  EXPECT_THAT(Engine.Results().Positions(), ElementsAre(1, 2, 4));
  Steps("", 1);
  EXPECT_EQ(Engine.Results().Count(), 0);
  EXPECT_EQ(Engine.Navigation().Count(), 0);
  EXPECT_EQ(Engine.LastVorlageStartPos(), 1);
  EXPECT_THAT(Steps("b", 1), ElementsAre(1));
}

// The last word is kept as text: a word outside any 8-bit code page is still the same word.
TEST_F(SearchEngineTest, WordBeyondLatin1StepsOn) {
  Lines({"Ωmega eins", "x", "Ωmega zwei"});
  EXPECT_THAT(Steps("Ωmega", 3), ElementsAre(1, 3, 1));
}

TEST_F(SearchEngineTest, ReplacedMatchingAndHookBeforeLines) {
  Lines({"a", "b", "c"});
  int before = 0;
  std::vector<int32_t> starts;
  Engine.BeforeSearchLines = [&] { ++before; };
  Engine.InSearchLines = [&](const QString& Term, TIntegerArray& Pos, int32_t S, bool) {
    starts.push_back(S);
    if (Term == QStringLiteral("zwei")) Pos.push_back(2);
    return !Pos.empty();
  };
  EXPECT_THAT(Steps("eins OR zwei", 1), ElementsAre(2));
  EXPECT_EQ(before, 2);
  EXPECT_EQ(FLines->Walks, 0);
  // A miss is not searched again while the matching is replaced.
  starts.clear();
  View = TRecordingView();
  EXPECT_THAT(Steps("drei", 1), ElementsAre(0));
  EXPECT_THAT(starts, ElementsAre(1));
  EXPECT_THAT(View.Colors, ElementsAre(kMissColor));
  EXPECT_TRUE(View.History.empty());
}

TEST_F(SearchEngineTest, CancelKeepsTheHitsFoundSoFar) {
  Lines({"a", "a", "x", "a", "a"});
  View.BreakAfter = 3;  // the fourth line sees the break
  Steps("a", 1);
  EXPECT_THAT(Engine.Results().Positions(), ElementsAre(1, 2));
}

TEST_F(SearchEngineTest, HitTexts) {
  Lines({"alpha", "beta", "alphabet"});
  QStringList sl;
  Engine.GetResults(sl);
  EXPECT_TRUE(sl.isEmpty());
  View.Text = QString();
  EXPECT_TRUE(Engine.IsInSearchSet(QStringLiteral("anything"), sl));

  Steps("alpha", 1);
  Engine.GetResults(sl);
  EXPECT_THAT(sl, ElementsAre(QStringLiteral("alpha"), QStringLiteral("alphabet")));
  EXPECT_EQ(Engine.AktPath(), QStringLiteral("alpha"));  // the current line
  sl.clear();
  EXPECT_TRUE(Engine.IsInSearchSet(QStringLiteral("alphabet"), sl));
  EXPECT_FALSE(Engine.IsInSearchSet(QStringLiteral("beta"), sl));
  EXPECT_EQ(sl.size(), 2);
}

TEST_F(SearchEngineTest, ShortenedDisplayTexts) {
  struct Case {
    bool Hide;
    const char* Text;
    const char* Shown;
  };
  const Case cases[] = {{true, "Kat\\Item", "Item"},
                        {true, "Kat\\A\\B", "A\\B"},
                        {true, "Item", "Item"},
                        {true, "Kat\\", "Kat\\"},
                        {false, "Kat\\Item", "Kat\\Item"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Engine.KategorieWeglassen = c.Hide;
    EXPECT_EQ(Engine.HandleKategorieWeglassen(QString::fromUtf8(c.Text)),
              QString::fromUtf8(c.Shown));
  }
}

}  // namespace
