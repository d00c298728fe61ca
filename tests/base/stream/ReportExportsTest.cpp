// The report exports as this test program links them: with the admin program's outputs, on the
// program's one stream.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringListModel>

#include <string>

#include "base/stream/ReportExports.h"
#include "base/stream/TBReport.h"
#include "tests/base/stream/FakeOutputs.h"
#include "tests/support/CaptureSink.h"

namespace {

using ::testing::ElementsAre;

// Every test registers a list model and a fake report panel on the program-wide stream, using only
// the exported C functions. Captured reports are cleared first, so CapturedTexts holds only what
// this test caused.
class ReportExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCapturedReports();
    ReportAddStream(&FList);
    ReportAddStream(&FPanel);
  }
  void TearDown() override {
    ReportRemoveStream(&FList);
    ReportRemoveStream(&FPanel);
    // Each output added in SetUp must be removed here, so the shared stream is empty again before
    // the next test builds its own outputs.
    EXPECT_EQ(TBReportGlobal().OutputCount(), 0);
  }

  QStringListModel FList;
  TReportPanel FPanel;
};

TEST_F(ReportExportsTest, TheLineReachesTheProgramsStream) {
  // The export takes UTF-8 bytes: the list shows them as the QString "Größe", and the panel gets
  // the same bytes with the kind and a zero handle. Count 1 shows the line went through the global
  // stream.
  ReportSendMessage("Größe", rpWarning);
  EXPECT_EQ(FList.stringList(), QStringList{QStringLiteral("Größe")});
  EXPECT_THAT(FPanel.Calls, ElementsAre(TReportPanel::TCall{"Write_Text", "Größe", rpWarning, 0}));
  EXPECT_EQ(TBReportGlobal().Count(), 1);
}

TEST_F(ReportExportsTest, NullTextIsEmptyAndUnknownKindsArePlainText) {
  struct Case {
    const char* Text;
    uint8_t Kind;
    QByteArray Sent;
    int KindSent;
  };
  // A null text is sent as an empty line. Kind 4 is rpISY. Kinds 5 and 255 lie past the known
  // kinds and are sent as rpText.
  const Case cases[] = {{nullptr, rpInfo, "", rpInfo},
                        {"isy", 4, "isy", rpISY},
                        {"fünf", 5, "fünf", rpText},
                        {"viel", 255, "viel", rpText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sent.toStdString() + " " + std::to_string(c.Kind));
    FPanel.Calls.clear();
    ReportSendMessage(c.Text, c.Kind);
    EXPECT_THAT(FPanel.Calls,
                ElementsAre(TReportPanel::TCall{"Write_Text", c.Sent, c.KindSent, 0}));
  }
}

// The export catches what an output throws and reports it. A std::exception gives
// "ReportSendMessage: " plus its text, and the int thrown by the fake gives the prefix alone. The
// list was registered before the panel, so it got both lines before the panel threw.
TEST_F(ReportExportsTest, NothingAnOutputThrowsLeavesAnExport) {
  FPanel.Throw = "kaputt";
  EXPECT_NO_THROW(ReportSendMessage("x", rpText));
  FPanel.Throw.clear();
  FPanel.ThrowInt = true;
  EXPECT_NO_THROW(ReportSendMessage("y", rpText));
  EXPECT_THAT(CapturedTexts(), ElementsAre("ReportSendMessage: kaputt", "ReportSendMessage: "));
  EXPECT_EQ(FList.stringList(), (QStringList{"x", "y"}));  // outputs before the failing one
}

// The QBuffer add is refused with a captured report. Null adds and removes change nothing that is
// checked. Repaint reaches the panel exactly once. After its removal only the list receives lines.
TEST_F(ReportExportsTest, RefusalRemovalAndRepaintThroughTheExports) {
  QBuffer buffer;
  ReportAddStream(&buffer);
  EXPECT_THAT(CapturedTexts(), ElementsAre("TBReport.AddStream Typ <QBuffer> nicht erlaubt"));
  ReportAddStream(nullptr);
  ReportRemoveStream(nullptr);
  ReportRepaint();
  EXPECT_EQ(FPanel.Repaints, 1);
  ReportRemoveStream(&FPanel);
  ReportSendMessage("nur Liste", rpText);
  EXPECT_TRUE(FPanel.Calls.empty());
  EXPECT_EQ(FList.stringList(), QStringList{"nur Liste"});
}

}  // namespace
