// Panel texts that drive in, blink and scroll: the steps of each effect, their order, the end
// with the full text and the timer off, and when nothing starts at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <utility>
#include <vector>

#include "base/ui/MyStatusBar.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"

namespace {

using TStep = std::pair<QString, int>;  // the panel's text after a tick, the next interval

std::vector<TStep> Steps(std::initializer_list<const char*> Texts, int Interval) {
  std::vector<TStep> steps;
  for (const char* t : Texts)
    steps.emplace_back(QString::fromUtf8(t), Interval);
  return steps;
}

// The effects on "abc".
std::vector<TStep> DriveIn() {
  return {{"c", 1}, {"bc", 2}, {"abc", 3}};
}
std::vector<TStep> Blink() {
  return Steps({"abc", "abc", "", "abc", "abc", "", "abc"}, 500);
}
std::vector<TStep> Scroll() {
  std::vector<TStep> steps;
  for (int pass = 0; pass < 3; ++pass)
    for (const TStep& s : Steps({"abc", "bc", "c", "  a", " ab", "abc"}, 50))
      steps.push_back(s);
  return steps;
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    Bar = new TMyStatusBar();
    SetBounds(Bar, 0, 0, 300, 19);
    Bar->AddPanel({}, 100);
    Bar->AddPanel({}, 100);
    Bar->show();
    QApplication::processEvents();
  }
  void TearDown() override { delete Bar; }

  // Ticks panel 1's timer until it stops (bounded).
  std::vector<TStep> Run() {
    std::vector<TStep> seen;
    TMyTimer* timer = Bar->SBUtils()->Timer(1);
    if (!timer) return seen;
    for (int n = 0; n < 1000 && timer->isActive(); ++n) {
      timer->Tick();
      seen.emplace_back(Bar->PanelText(1), timer->interval());
    }
    return seen;
  }

  TMyStatusBar* Bar = nullptr;
};

TEST_F(Effects, EachChosenEffectRunsInOrderAndEndsWithTheFullText) {
  struct {
    const char* what;
    TSetEffecktVariante effects;
    std::vector<std::vector<TStep>> parts;
  } const cases[] = {
      {"drive-in", {vtDriveIn}, {DriveIn()}},
      {"blink", {vtBlink}, {Blink()}},
      {"scroll", {vtLaufband}, {Scroll()}},
      {"blink and scroll", {vtBlink, vtLaufband}, {Blink(), Scroll()}},
      {"all three", {vtLaufband, vtDriveIn, vtBlink}, {DriveIn(), Blink(), Scroll()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bar->SetPanelText(1, {});
    Bar->Settext(QStringLiteral("abc"), 1, c.effects, false, clRed);
    TMyTimer* timer = Bar->SBUtils()->Timer(1);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10);
    std::vector<TStep> expected;
    for (const auto& part : c.parts)
      expected.insert(expected.end(), part.begin(), part.end());
    // The tick after the last step finds nothing left: full text, timer off.
    expected.emplace_back(QStringLiteral("abc"), expected.back().second);
    EXPECT_EQ(Run(), expected);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Bar->PanelText(1), QStringLiteral("abc"));
    EXPECT_EQ(FontColor(Bar), clWindowText);  // the colour at creation again
  }
}

TEST_F(Effects, NothingRunsWithoutEffectsOrWhenTheTextIsShownOrTheBarHidden) {
  Bar->Settext(QStringLiteral("sofort"), 1, {}, false, clRed);
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral("sofort"));
  EXPECT_FALSE(Bar->SBUtils()->Timer(1)->isActive());

  Bar->Settext(QStringLiteral("sofort"), 1, {vtBlink}, true, clRed);
  EXPECT_FALSE(Bar->SBUtils()->Timer(1)->isActive());
  Bar->Settext(QStringLiteral("sofort"), 1, {vtBlink}, false, clRed);
  EXPECT_TRUE(Bar->SBUtils()->Timer(1)->isActive());

  // Text without effect stops a running one.
  Bar->Settext(QStringLiteral("neu"), 1, {}, false, clRed);
  EXPECT_FALSE(Bar->SBUtils()->Timer(1)->isActive());
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral("neu"));

  Bar->hide();
  Bar->Settext(QStringLiteral("versteckt"), 1, {}, false, clRed);
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral("neu"));
}

TEST_F(Effects, TimersFollowThePanelCount) {
  Bar->Settext(QStringLiteral("a"), 0, {}, false, clRed);
  EXPECT_NE(Bar->SBUtils()->Timer(1), nullptr);
  EXPECT_EQ(Bar->SBUtils()->Timer(2), nullptr);
  Bar->AddPanel({}, 50);
  Bar->Settext(QStringLiteral("b"), 2, {vtDriveIn}, false, clRed);
  ASSERT_NE(Bar->SBUtils()->Timer(2), nullptr);
  EXPECT_TRUE(Bar->SBUtils()->Timer(2)->isActive());
  EXPECT_EQ(Bar->SBUtils()->Timer(2)->parent(), Bar);  // owned by the bar
}

}  // namespace
