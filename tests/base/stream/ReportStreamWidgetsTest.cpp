// The report stream's memo outputs and a refused widget, on real Qt widgets (offscreen).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <memory>
#include <string>

#include "base/stream/TBReport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::ElementsAre;

// Creates one QApplication for all tests of this program before any widget exists. argc and argv
// are static because Qt requires them to stay valid for the application's lifetime.
class TWidgetApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "jux_stream_widgets_test";
    static char* argv[] = {name, nullptr};
    FApp = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { FApp.reset(); }

 private:
  std::unique_ptr<QApplication> FApp;
};
::testing::Environment* const gApp = ::testing::AddGlobalTestEnvironment(new TWidgetApp);

// The stream uses the client program's outputs, which accept both memo classes.
class ReportStreamWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCapturedReports(); }

  // Both kinds of memo, holding a line already and registered.
  void AddMemos() {
    FPlain.setPlainText(QStringLiteral("alt"));
    FRich.setPlainText(QStringLiteral("alt"));
    Report.AddStream(&FPlain);
    Report.AddStream(&FRich);
  }

  TTBReport Report{ReportOutputsClient};
  QPlainTextEdit FPlain;
  QTextEdit FRich;
};

// Each line becomes one paragraph of its own. Markup and entities arrive as literal text, and
// leading blanks and double spaces are kept.
TEST_F(ReportStreamWidgetsTest, MemoGetsEachLineAsOneLineAndMarkupStaysText) {
  AddMemos();
  const char* lines[] = {"eins", "<b>fett</b> &amp; a < b", "     eingerückt  x"};
  for (const char* l : lines)
    Report.SendMessage(l, rpInfo);
  const QString expected = QStringLiteral("alt\neins\n<b>fett</b> &amp; a < b\n     eingerückt  x");
  EXPECT_EQ(FPlain.toPlainText(), expected);
  EXPECT_EQ(FRich.toPlainText(), expected);
}

// SendMessages replaces the earlier "alt" instead of appending. CRLF and a lone CR both split
// lines.
TEST_F(ReportStreamWidgetsTest, SendMessagesReplacesTheMemosText) {
  AddMemos();
  Report.SendMessages("eins\r\n<i>zwei</i>\rdrei");
  EXPECT_EQ(FPlain.toPlainText(), QStringLiteral("eins\n<i>zwei</i>\ndrei"));
  EXPECT_EQ(FRich.toPlainText(), QStringLiteral("eins\n<i>zwei</i>\ndrei"));
}

// The CRLF written to the file, which was registered first, does not reach the memo.
TEST_F(ReportStreamWidgetsTest, MemoAfterAFileGetsTheLineWithoutCrLf) {
  const auto path = testkit::TestDir() / "out.txt";
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QPlainTextEdit memo;
  Report.AddStream(&file);
  Report.AddStream(&memo);
  Report.SendMessage("Zeile", rpText);
  file.close();
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("Zeile"));
  EXPECT_EQ(testkit::ReadFile(path), "Zeile\r\n");
}

TEST_F(ReportStreamWidgetsTest, RepaintPaintsTheMemosAtOnce) {
  QPlainTextEdit memo;
  memo.resize(200, 100);
  memo.show();
  QApplication::processEvents();
  TPaintCounter counter;
  memo.installEventFilter(&counter);
  // QPlainTextEdit paints on its viewport, so paint events are counted on both the widget and the
  // viewport.
  memo.viewport()->installEventFilter(&counter);
  Report.AddStream(&memo);
  Report.Repaint();
  EXPECT_GT(counter.Paints, 0);  // without an event loop turning
}

// The add is refused, yet it still resets the three counted lines to 0.
TEST_F(ReportStreamWidgetsTest, AButtonIsRefusedAndStillResetsTheCount) {
  QPushButton button;
  for (int i = 0; i < 3; ++i)
    Report.SendMessage("x", rpText);
  Report.AddStream(&button);
  EXPECT_THAT(CapturedTexts(), ElementsAre("TBReport.AddStream Typ <QPushButton> nicht erlaubt"));
  EXPECT_EQ(Report.Count(), 0);
  EXPECT_EQ(Report.OutputCount(), 0);
}

// The service program has no widget outputs, so both memos are refused, in the order they were
// added.
TEST_F(ReportStreamWidgetsTest, MemosAreRefusedWhereThereAreNoWidgets) {
  QPlainTextEdit plain;
  QTextEdit rich;
  TTBReport service(ReportOutputsService);
  service.AddStream(&plain);
  service.AddStream(&rich);
  EXPECT_THAT(CapturedTexts(), ElementsAre("TBReport.AddStream Typ <QPlainTextEdit> nicht erlaubt",
                                           "TBReport.AddStream Typ <QTextEdit> nicht erlaubt"));
  EXPECT_EQ(service.OutputCount(), 0);
}

}  // namespace
