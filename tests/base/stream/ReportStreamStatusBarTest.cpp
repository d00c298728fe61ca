// The report stream on the real status bar widget, reached only by class name and meta-calls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include "base/stream/TBReport.h"
#include "base/ui/VclStatusBar.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/PaintCounter.h"

namespace {

// Uses a real status bar with two panels. The counter is installed only after the first
// processEvents, so it counts only paints caused by the stream. Panel 0 gets the kind label and
// panel 1 gets the line.
TEST(ReportStreamStatusBarTest, TwoPanelsShowTheLabelAndTheLineAndPaintAtOnce) {
  TStatusBar bar;
  bar.AddPanel(QString(), 60);
  bar.AddPanel(QString(), 200);
  bar.resize(300, bar.sizeHint().height());
  bar.show();
  QApplication::processEvents();
  TPaintCounter counter;
  bar.installEventFilter(&counter);

  TTBReport report(ReportOutputsClient);
  report.AddStream(&bar);
  report.SendMessage("Warnung", rpWarning);
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("[WARN]"));
  EXPECT_EQ(bar.PanelText(1), QStringLiteral("Warnung"));
  EXPECT_GT(counter.Paints, 0);  // without an event loop turning

  // Plain text leaves the label of the previous line, so panel 0 still shows "[WARN]".
  report.SendMessage("Text", rpText);
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("[WARN]"));
  EXPECT_EQ(bar.PanelText(1), QStringLiteral("Text"));
  report.SendMessage("Fehler", rpError);
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("[ERR]"));
  // Nothing captured: the client program accepts the status bar and no send raised an error.
  EXPECT_TRUE(CapturedTexts().empty());
}

// With three panels the line itself goes into panel 0, and the other panels keep "alt". In simple
// mode only the simple text changes.
TEST(ReportStreamStatusBarTest, ThreePanelsAndSimpleMode) {
  TStatusBar bar;
  for (int i = 0; i < 3; ++i)
    bar.AddPanel(QStringLiteral("alt"));
  TTBReport report(ReportOutputsAdmin);
  report.AddStream(&bar);
  report.SendMessage("Zeile", rpInfo);
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("Zeile"));
  EXPECT_EQ(bar.PanelText(1), QStringLiteral("alt"));

  bar.SetSimplePanel(true);
  report.SendMessage("einfach", rpWarning);
  EXPECT_EQ(bar.SimpleText(), QStringLiteral("einfach"));
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("Zeile"));
}

}  // namespace
