// Panel 0 as a progress bar: percentages, when it is drawn, the second counter, the remaining
// time, the panel messages and their failures, the end of a progress, the program's list of
// mirroring bars, and a picture of a bar in progress.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/ScreenUtils.h"
#include "base/ui/StatusBarProgress.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclStatusBar.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeClock.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A shown bar of panels 200, 100 and the rest; counts the drawings of panel 0 once wrapped.
class Progress : public ::testing::Test {
 protected:
  // The fake clock is set before the bar exists, so every remaining-time estimate in a test reads
  // only the time the test advances; clearing the reports first keeps earlier tests' reports out
  // of the check in TearDown.
  void SetUp() override {
    ClearCapturedReports();
    SetStatusBarClock(&FClock);
    Bar = std::make_unique<TStatusBar>();
    SetBounds(Bar.get(), 0, 0, 400, 19);
    Bar->AddPanel({}, 200);
    Bar->AddPanel({}, 100);
    Bar->AddPanel({}, 100);
    Bar->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The bar goes while the fake clock is still installed; afterwards any report a test did not
    // capture and clear fails that test.
    Bar.reset();
    SetStatusBarClock(nullptr);
    EXPECT_THAT(CapturedTexts(), IsEmpty()) << "reports the test did not expect";
    ClearCapturedReports();
  }

  // From here on every drawing of panel 0 is counted (pending paints are done first).
  void CountDraws() {
    // Paints still queued from show() run first, so they are not counted.
    QApplication::processEvents();
    Draws = 0;
    // Only a started progress installs the panel handler, so CountDraws must follow
    // TBStatusBarInit; the assertion returns from here otherwise.
    const TDrawPanelEvent inner = Bar->OnDrawPanel;
    ASSERT_TRUE(inner);
    // The wrapper counts panel 0 and passes every call on to the previous handler, so drawing
    // itself is unchanged.
    Bar->OnDrawPanel = [this, inner](TStatusBar* b, int i, const QRect& r, QPainter& p) {
      if (i == 0) ++Draws;
      inner(b, i, r, p);
    };
  }

  // Null while no progress runs on the bar, as DoneGivesThePanelBack checks.
  TStatusBarData* Data() const { return StatusBarData(Bar.get()); }

  TFakeClock FClock;
  std::unique_ptr<TStatusBar> Bar;
  int Draws = 0;
};

// Traced: 3 of 7 is 42.86, giving 43; 1 of 8 is 12.5, giving 12, and 3 of 8 is 37.5, giving 38
// (halves go to the even neighbour); 1 of 200 is 0.5, giving 0, and 3 of 200 is 1.5, giving 2; 9
// of 7 is capped at 100.
TEST_F(Progress, PercentagesRoundHalvesToEvenAndStopAt100) {
  struct {
    int max, step, percent;
  } const cases[] = {{7, 3, 43}, {7, 7, 100}, {7, 9, 100}, {8, 1, 12},
                     {8, 3, 38}, {200, 1, 0}, {200, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " of " + std::to_string(c.max));
    TBStatusBarInit(Bar.get(), c.max, "", 1);
    TBStatusBarProgress(Bar.get(), c.step);
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(Data()->prozentBar, c.percent);
    // Drawn at once, with that percentage.
    EXPECT_EQ(Data()->prozentBarOld, c.percent);
    EXPECT_THAT(Data()->DrawnTexts, ElementsAre(QString::number(c.percent) + QStringLiteral(" %")));
    // Ending each case matters: a new start with the same maximum would keep the running progress
    // instead of starting afresh.
    TBStatusBarDone(Bar.get(), 1);
  }
}

TEST_F(Progress, TheSecondCounterIsDrawnOnlyWhenItAdvancedMoreThanOnePercent) {
  struct {
    const char* what;
    int max, max2;
    // Own maximum gives 1, 1, 2: 1 % is drawn, 2 % is only one above the last drawn 1 % and is
    // skipped, 3 % is two above and drawn.
    std::vector<int> drawsAfter;  // after the second counter reached 1 %, 2 % and 3 %
  } const cases[] = {
      {"own maximum", 10, 100, {1, 1, 2}},
      {"same maximum as the main counter", -1, 100, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case starts the main counter at 5 of 10, so the next start, which has the same
    // maximum, keeps it running and only adds the second counter.
    if (c.max != -1) {
      TBStatusBarInit(Bar.get(), c.max, "", 1);
      TBStatusBarProgress(Bar.get(), 5);
    }
    TBStatusBarInit(Bar.get(), c.max, "", 1, c.max2);
    CountDraws();
    // Taken before the second-counter steps, which pass 0 as the main step, to show they leave the
    // main percentage alone.
    const int mainPercent = Data()->prozentBarOld;
    std::vector<int> draws;
    for (int i2 = 1; i2 <= 3; ++i2) {
      TBStatusBarProgress(Bar.get(), 0, i2);
      draws.push_back(Draws);
    }
    EXPECT_EQ(draws, c.drawsAfter);
    EXPECT_EQ(Data()->prozentBar, mainPercent);  // the main percentage stays
    EXPECT_EQ(Data()->prozentBarOld2, 3);
    // The second counter's text has no blank before the percent sign, unlike the main counter's "N
    // %".
    EXPECT_EQ(Data()->DrawnTexts.front(), QStringLiteral("3%"));
    TBStatusBarDone(Bar.get(), 1);
  }
}

// A start with an unchanged maximum keeps the same data, the 43 % of 3 of 7 and the first caption;
// panel 1 shows the caption after one blank.
TEST_F(Progress, ASecondStartWithTheSameMaximumKeepsTheProgress) {
  TBStatusBarInit(Bar.get(), 7, "Lade", 1);
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral(" Lade"));
  TBStatusBarProgress(Bar.get(), 3);
  TStatusBarData* running = Data();

  TBStatusBarInit(Bar.get(), 7, "Neu", 1);
  EXPECT_EQ(Data(), running);
  EXPECT_EQ(Data()->prozentBar, 43);
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral(" Lade"));

  // Another maximum ends it and starts afresh.
  TBStatusBarInit(Bar.get(), 9, "Neu", 1);
  ASSERT_NE(Data(), nullptr);
  EXPECT_EQ(Data()->maxAnzahl, 9);
  EXPECT_EQ(Data()->prozentBar, 0);
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral(" Neu"));
  TBStatusBarDone(Bar.get(), 1);
}

// Index -1 means the last panel; 3 and 5 lie past the three panels and only report; in simple mode
// the text goes to the simple text, even for index 5, without a report.
TEST_F(Progress, MessagesGoToTheirPanelOrFail) {
  struct {
    const char* what;
    int index;
    bool simple;
    std::vector<QString> panels;  // the three panel texts afterwards
    const char* report;           // nullptr: none
  } const cases[] = {
      {"last panel", -1, false, {"", "", " hallo"}, nullptr},
      {"panel 1", 1, false, {"", " hallo", ""}, nullptr},
      {"panel 3 of 3", 3, false, {"", "", ""}, "TBStatusBarMessage: TBStatusBar: no Panel found"},
      {"panel 5 of 3", 5, false, {"", "", ""}, "TBStatusBarMessage: TBStatusBar: no Panel found"},
      {"simple mode", 5, true, {"", "", ""}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every panel and the simple text are emptied so a case sees nothing left from the one before.
    for (int i = 0; i < 3; ++i)
      Bar->SetPanelText(i, {});
    Bar->SetSimpleText({});
    Bar->SetSimplePanel(c.simple);
    TBStatusBarMessage(Bar.get(), "hallo", c.index);
    EXPECT_EQ((std::vector<QString>{Bar->PanelText(0), Bar->PanelText(1), Bar->PanelText(2)}),
              c.panels);
    EXPECT_EQ(Bar->SimpleText(), c.simple ? QStringLiteral("hallo") : QString());
    if (c.report)
      EXPECT_THAT(CapturedTexts(), ElementsAre(c.report));
    else
      EXPECT_THAT(CapturedTexts(), IsEmpty());
    ClearCapturedReports();
  }
  Bar->SetSimplePanel(false);
}

// The activity text lands in panel 1 as given, without the leading blank that a start's caption
// gets.
TEST_F(Progress, TheActivityGoesToPanel1AndFailsOnASinglePanelBar) {
  TBStatusBarInit(Bar.get(), 10, "", 1);
  TBStatusBarProgress(Bar.get(), 1, -1, "Rechner 1");
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral("Rechner 1"));  // without the blank
  TBStatusBarDone(Bar.get(), 1);

  TStatusBar single;
  single.AddPanel({}, 100);
  TBStatusBarInit(&single, 10, "", 1);
  TBStatusBarProgress(&single, 1, -1, "Rechner 1");
  const std::vector<std::string> reports = CapturedTexts();
  ASSERT_EQ(reports.size(), 1u);
  // rfind at position 0 checks only that the report begins with this prefix.
  EXPECT_EQ(reports[0].rfind("TBStatusBarProgress: ", 0), 0u) << reports[0];
  // Cleared here so the report check in TearDown does not fail on it.
  ClearCapturedReports();
  TBStatusBarDone(&single, 1);
}

// A start makes panel 0 owner-drawn with a handler; done undoes both, drops the data, keeps panel
// 0's earlier text and leaves a single blank in panel 1.
TEST_F(Progress, DoneGivesThePanelBack) {
  Bar->SetPanelText(0, QStringLiteral("bereit"));
  Bar->SetPanelText(1, QStringLiteral("x"));
  TBStatusBarInit(Bar.get(), 10, "", 1);
  EXPECT_EQ(Bar->Panel(0).Style, psOwnerDraw);
  EXPECT_TRUE(Bar->OnDrawPanel);
  TBStatusBarDone(Bar.get(), 1);
  EXPECT_EQ(Data(), nullptr);
  EXPECT_FALSE(Bar->OnDrawPanel);
  EXPECT_EQ(Bar->Panel(0).Style, psText);
  EXPECT_EQ(Bar->PanelText(0), QStringLiteral("bereit"));
  EXPECT_EQ(Bar->PanelText(1), QStringLiteral(" "));
  // No progress any more: steps do nothing.
  TBStatusBarProgress(Bar.get(), 5);
  EXPECT_EQ(Data(), nullptr);
  // A bar of none: nothing at all.
  TBStatusBarInit(nullptr, 10, "x", 1);
  TBStatusBarProgress(nullptr, 1);
  TBStatusBarMessage(nullptr, "x", 0);
  TBStatusBarDone(nullptr, 1);
}

// Traced: 10 of 100 after 5 s is 5 s per 10 %, so the 90 % left take 45 s. The estimate is always
// computed, but it is drawn only when panel 0 is 200 wide, not when it is 70.
TEST_F(Progress, TheRemainingTimeFollowsThePercentageWhereItFits) {
  struct {
    int width0;
    bool shown;
  } const cases[] = {{200, true}, {70, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width0);
    Bar->SetPanelWidth(0, c.width0);
    // -1 means no second maximum; true asks for the remaining time. The clock moves only after the
    // start, so 5 s pass.
    TBStatusBarInit(Bar.get(), 100, "", 1, -1, true);
    FClock.Advance(std::chrono::seconds(5));
    TBStatusBarProgress(Bar.get(), 10);
    EXPECT_EQ(Data()->sTime, "45s");
    if (c.shown)
      EXPECT_THAT(Data()->DrawnTexts,
                  ElementsAre(QStringLiteral("10 %"), QStringLiteral(", noch: 45s")));
    else
      EXPECT_THAT(Data()->DrawnTexts, ElementsAre(QStringLiteral("10 %")));
    TBStatusBarDone(Bar.get(), 1);
  }
}

TEST_F(Progress, WithoutTextOnlyTheBarsAreDrawn) {
  // The last argument leaves out every text: 4 of 10 gives 40 %, yet nothing is written.
  TBStatusBarInit(Bar.get(), 10, "", 1, -1, false, 0, true);
  TBStatusBarProgress(Bar.get(), 4);
  EXPECT_EQ(Data()->prozentBarOld, 40);
  EXPECT_THAT(Data()->DrawnTexts, IsEmpty());
  TBStatusBarDone(Bar.get(), 1);
}

TEST_F(Progress, TheProgramListMirrorsOneProgressOnEveryBar) {
  TTBStatusbar& list = TBStatusbar();
  // The list is program-wide, so each test must leave it empty, as the final RemoveStream does.
  ASSERT_EQ(list.Count(), 0);
  auto second = std::make_unique<TStatusBar>();
  second->AddPanel({}, 100);
  second->AddPanel({}, 100);
  second->AddPanel({}, 100);
  list.AddStream(Bar.get());
  list.AddStream(second.get());
  list.AddStream(second.get());
  // Two adds and one remove leave second listed once, so the count is 2.
  list.RemoveStream(second.get());  // the first occurrence only
  EXPECT_EQ(list.Count(), 2);

  list.ProgressInit(10, "Suche");
  list.Progress(5);
  for (TStatusBar* b : {Bar.get(), second.get()}) {
    ASSERT_NE(StatusBarData(b), nullptr);
    EXPECT_EQ(StatusBarData(b)->prozentBar, 50);
    EXPECT_EQ(b->PanelText(1), QStringLiteral(" Suche"));
  }
  // Destroying a listed bar takes it out of the list without a RemoveStream.
  second.reset();  // a destroyed bar drops out
  EXPECT_EQ(list.Count(), 1);
  list.ProgressDone("fertig");
  EXPECT_EQ(Data(), nullptr);
  // ProgressDone ends the progress and writes its text to panel 2 after a blank.
  EXPECT_EQ(Bar->PanelText(2), QStringLiteral(" fertig"));
  list.RemoveStream(Bar.get());
  EXPECT_EQ(list.Count(), 0);
}

// The colour at the logical point x, y of a grab.
QColor At(const QImage& Img, int x, int y) {
  const qreal dpr = Img.devicePixelRatio();
  // Samples the middle of the logical pixel: x 5 at ratio 2 reads device pixel 11.
  return QColor(Img.pixel(int((x + 0.5) * dpr), int((y + 0.5) * dpr)));
}

TEST_F(Progress, ABarInProgressToPng) {
  TStatusBar& bar = *Bar;
  SetBounds(&bar, 0, 0, 500, 19);
  bar.SetPanelWidth(0, 300);
  bar.SetPanelWidth(1, 150);
  // The second start keeps the first one's maximum of 100, so it only adds a second counter with
  // maximum 50; 20 of 50 then shows 40 %.
  TBStatusBarInit(&bar, 100, "Suche Rechner im Netz", 1, -1, true);
  TBStatusBarInit(&bar, 100, "", 1, 50, true);  // and a second counter
  FClock.Advance(std::chrono::seconds(90));
  TBStatusBarProgress(&bar, 37);
  TBStatusBarProgress(&bar, 37, 20);
  QApplication::processEvents();

  const QImage img = bar.grab().toImage();
  // The picture is saved as a PNG in the sandbox for a person to look at.
  ASSERT_TRUE(img.save(SandboxFile("statusbar_progress.png"), "PNG"));
  const QRect r = bar.PanelRect(0);
  // The top row of the panel lies above the text, so samples see only the bar fill.
  const int y = r.top();  // above the text
  const int mainEnd = qRound(r.width() * 0.37);
  // The second counter's bar takes 40 % of the width left after the main bar's 37 %.
  const int secondEnd = mainEnd + qRound((r.width() - mainEnd) * 0.40);
  EXPECT_EQ(At(img, r.left() + 5, y), ColorToQColor(clActiveCaption));
  // Just past the main bar the second bar starts at the caption colour brightened by 30.
  EXPECT_EQ(At(img, r.left() + mainEnd + 2, y),
            ColorToQColor(ChangeBrightness(ColorToRGB(clActiveCaption), 30, 0x010101)));
  // The fading end is lighter than the bar, the rest white.
  EXPECT_GT(At(img, r.left() + secondEnd - 2, y).lightness(),
            At(img, r.left() + mainEnd + 2, y).lightness());
  EXPECT_EQ(At(img, r.left() + secondEnd + 3, y), QColor(Qt::white));
  // 90 s for 37 % leaves 63 %, about 153 s, shown as 2m 33s; the second counter's text is drawn
  // first.
  EXPECT_THAT(Data()->DrawnTexts, ElementsAre(QStringLiteral("40%"), QStringLiteral("37 %"),
                                              QStringLiteral(", noch: 2m 33s")));
  TBStatusBarDone(&bar, 1);
}

}  // namespace
