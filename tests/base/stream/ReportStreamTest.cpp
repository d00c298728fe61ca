/*
 * Tests the report stream on Qt objects and on the fake outputs, each of which gets a line in its
 * own form: a list item, file bytes plus CRLF at the current position, a Write_Text call, or
 * status bar panels. Other tests cover how Count resets, which outputs each program accepts, and
 * what happens to destroyed or doubly added outputs. They also cover exceptions, which pass
 * through to the caller, and Repaint. The fixture's stream uses the admin program's outputs, which
 * accept all four kinds. SetUp clears captured reports, so refusals can be matched exactly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QObject>
#include <QStringListModel>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/stream/TBReport.h"
#include "tests/base/stream/FakeOutputs.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::ElementsAre;

QStringList Items(const QStringListModel& List) {
  return List.stringList();
}

// Builds the exact text AddStream reports for a refused class, as matched at 653.
std::string Refusal(const char* ClassName) {
  return std::string("TBReport.AddStream Typ <") + ClassName + "> nicht erlaubt";
}

class ReportStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCapturedReports(); }

  // A file in the test's folder holding Bytes, opened for reading and writing.
  std::unique_ptr<QFile> OpenFile(const std::string& Bytes) {
    // The path is kept in the fixture so FileBytes can reread the same file from disk.
    FPath = testkit::TestDir() / "out.txt";
    testkit::WriteFile(FPath, Bytes);
    auto file = std::make_unique<QFile>(QString::fromStdString(FPath.string()));
    // ReadWrite keeps the existing bytes, so the overwrite at 426 can be seen.
    EXPECT_TRUE(file->open(QIODevice::ReadWrite));
    return file;
  }
  std::string FileBytes(QFile& File) {
    // Flushing first puts the QFile's buffered bytes on disk before the file is read by path.
    File.flush();
    return testkit::ReadFile(FPath);
  }

  TTBReport Report{ReportOutputsAdmin};
  std::filesystem::path FPath;
};

TEST_F(ReportStreamTest, StringListGetsEachLineAsOneItem) {
  QStringListModel list(QStringList{QStringLiteral("alt")});
  Report.AddStream(&list);
  Report.SendMessage("eins", rpInfo);
  Report.SendMessage("Größe  zwei", rpText);
  EXPECT_EQ(Items(list), (QStringList{"alt", "eins", QStringLiteral("Größe  zwei")}));
}

TEST_F(ReportStreamTest, FileStreamGetsTheBytesAndCrLfAtItsCurrentPosition) {
  auto file = OpenFile("0123456789ABCDEF");
  // Lines are written over the bytes from position 4. "ab\r\n" covers bytes 4 to 7, and
  // "\xC3\xBC\r\n" covers 8 to 11. "CDEF" stays, and the position ends at 4 + 8 = 12.
  ASSERT_TRUE(file->seek(4));
  Report.AddStream(file.get());
  Report.SendMessage("ab", rpText);
  Report.SendMessage("ü", rpError);  // two bytes in UTF-8
  EXPECT_EQ(FileBytes(*file), "0123ab\r\n\xC3\xBC\r\nCDEF");
  EXPECT_EQ(file->pos(), 12);
}

// CRLF is added only for the file. The list item and the panel text carry the bare line.
TEST_F(ReportStreamTest, CrLfBelongsToTheFileAlone) {
  auto file = OpenFile("");
  QStringListModel list;
  TReportPanel panel;
  Report.AddStream(file.get());
  Report.AddStream(&list);
  Report.AddStream(&panel);
  Report.SendMessage("Zeile", rpWarning);
  EXPECT_EQ(FileBytes(*file), "Zeile\r\n");
  EXPECT_EQ(Items(list), QStringList{"Zeile"});
  EXPECT_THAT(panel.Calls, ElementsAre(TReportPanel::TCall{"Write_Text", "Zeile", rpWarning, 0}));
}

TEST_F(ReportStreamTest, StatusBarShowsTheLineByItsPanels) {
  struct Send {
    const char* Text;
    TArtOfText Kind;
  };
  struct Case {
    const char* Name;
    bool Simple;
    int Panels;
    std::vector<Send> Sends;
    QStringList PanelsAfter;
    QString SimpleAfter;
  };
  // The fake fills its panels with "alt". rpText and rpISY leave panel 0 as it was: the earlier
  // label, or "alt" on a fresh bar. Three panels put the line in panel 0. A single panel gets the
  // line with no label. No panels gets nothing. Simple mode writes only SimpleText.
  const Case cases[] = {
      {"warning then text keeps the label",
       false,
       2,
       {{"w1", rpWarning}, {"t", rpText}},
       {"[WARN]", "t"},
       {}},
      {"information", false, 2, {{"i", rpInfo}}, {"[INFO]", "i"}, {}},
      {"error", false, 2, {{"e", rpError}}, {"[ERR]", "e"}, {}},
      {"ISY keeps the label", false, 2, {{"e", rpError}, {"y", rpISY}}, {"[ERR]", "y"}, {}},
      {"plain text on a fresh bar", false, 2, {{"t", rpText}}, {"alt", "t"}, {}},
      {"three panels: the line in panel 0", false, 3, {{"x", rpWarning}}, {"x", "alt", "alt"}, {}},
      {"one panel", false, 1, {{"x", rpError}}, {"x"}, {}},
      {"no panel", false, 0, {{"x", rpError}}, {}, {}},
      {"simple panel", true, 2, {{"x", rpWarning}}, {"alt", "alt"}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTBReport report(ReportOutputsAdmin);
    TStatusBar bar(c.Panels);
    bar.Simple = c.Simple;
    report.AddStream(&bar);
    for (const Send& s : c.Sends)
      report.SendMessage(s.Text, s.Kind);
    EXPECT_EQ(bar.Panels, c.PanelsAfter);
    EXPECT_EQ(bar.SimpleText, c.SimpleAfter);
    // One repaint per send, even when nothing was written; the no-panel case expects 1.
    EXPECT_EQ(bar.Repaints, static_cast<int>(c.Sends.size()));  // at once, each time
  }
}

TEST_F(ReportStreamTest, SendMessagesSplitsTheLinesForEveryOutputButStatusBars) {
  auto file = OpenFile("");
  QStringListModel list(QStringList{QStringLiteral("alt")});
  TReportPanel panel;
  TStatusBar bar(2);
  for (QObject* o : std::initializer_list<QObject*>{file.get(), &list, &panel, &bar})
    Report.AddStream(o);
  // The text mixes CRLF, LF and CR separators and ends with a CRLF.
  const std::string text = "eins\r\nzwei\nrei\rvier\r\n";
  // The file gets each line ending in CRLF, and the list gets one item per line. The panel gets
  // the whole text in a single Write_Strings call as rpText. The status bar is neither written nor
  // repainted. The final CRLF adds no empty line, so Count is 4.
  Report.SendMessages(text);
  EXPECT_EQ(Report.Count(), 4);
  EXPECT_EQ(FileBytes(*file), "eins\r\nzwei\r\nrei\r\nvier\r\n");
  EXPECT_EQ(Items(list), (QStringList{"alt", "eins", "zwei", "rei", "vier"}));
  EXPECT_THAT(panel.Calls, ElementsAre(TReportPanel::TCall{
                               "Write_Strings", QByteArray::fromStdString(text), rpText, 0}));
  EXPECT_EQ(bar.Panels, (QStringList{"alt", "alt"}));
  EXPECT_EQ(bar.Repaints, 0);
}

// Count is the number of lines sent since the last AddStream or RemoveStream. A refused add or the
// removal of an unknown output resets it too, but adding nullptr does not. An underlined text adds
// two lines (4 = 2 + 2), and an empty one adds only one. "1\r\n2\r\n3" adds three, and an empty
// SendMessages adds none.
TEST_F(ReportStreamTest, CountIsLinesSinceTheLastRegistrationChange) {
  QStringListModel list;
  QBuffer refused;
  struct Step {
    const char* What;
    std::function<void()> Do;
    int32_t CountAfter;
  };
  const Step steps[] = {
      {"three lines",
       [&] {
         for (int i = 0; i < 3; ++i)
           Report.SendMessage("x", rpText);
       },
       3},
      {"add", [&] { Report.AddStream(&list); }, 0},
      {"two lines",
       [&] {
         Report.SendMessage("a", rpText);
         Report.SendMessage("b", rpInfo);
       },
       2},
      {"add nothing keeps the count", [&] { Report.AddStream(nullptr); }, 2},
      {"underlined", [&] { Report.SendMessageUnderlined("Hallo", rpInfo); }, 4},
      {"underlined empty", [&] { Report.SendMessageUnderlined("", rpInfo); }, 5},
      {"tab", [&] { Report.SendMessageTab("t", rpInfo, 0); }, 6},
      {"three lines at once", [&] { Report.SendMessages("1\r\n2\r\n3"); }, 9},
      {"no lines at once", [&] { Report.SendMessages(""); }, 9},
      {"a refused output resets", [&] { Report.AddStream(&refused); }, 0},
      {"one line", [&] { Report.SendMessage("x", rpText); }, 1},
      {"remove resets", [&] { Report.RemoveStream(&list); }, 0},
      {"one line", [&] { Report.SendMessage("x", rpText); }, 1},
      {"remove of one never added resets", [&] { Report.RemoveStream(&refused); }, 0},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(Report.Count(), s.CountAfter) << s.What;
  }
}

TEST_F(ReportStreamTest, UnderlinedAndIndentedLines) {
  struct Case {
    const char* Name;
    std::function<void(TTBReport&)> Send;
    std::vector<TReportPanel::TCall> Lines;
  };
  auto line = [](const char* Text, int Kind) {
    return TReportPanel::TCall{"Write_Text", Text, Kind, 0};
  };
  // The underline has one dash per character: "Größe" is 7 bytes in UTF-8 but gets 5 dashes. The
  // dashes are always sent as rpText. Tab width 0 gives five blanks, width 2 gives two, and a
  // negative width gives none.
  const Case cases[] = {
      {"five characters underlined",
       [](TTBReport& r) { r.SendMessageUnderlined("Hallo", rpError); },
       {line("Hallo", rpError), line("-----", rpText)}},
      {"counted in characters, not bytes",
       [](TTBReport& r) { r.SendMessageUnderlined("Größe", rpInfo); },
       {line("Größe", rpInfo), line("-----", rpText)}},
      {"empty text: only the empty line",
       [](TTBReport& r) { r.SendMessageUnderlined("", rpWarning); },
       {line("", rpWarning)}},
      {"tab width 0 is five blanks",
       [](TTBReport& r) { r.SendMessageTab("x", rpInfo, 0); },
       {line("     x", rpInfo)}},
      {"tab width 2",
       [](TTBReport& r) { r.SendMessageTab("x", rpWarning, 2); },
       {line("  x", rpWarning)}},
      {"a negative width indents nothing",
       [](TTBReport& r) { r.SendMessageTab("x", rpText, -3); },
       {line("x", rpText)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTBReport report(ReportOutputsAdmin);
    TReportPanel panel;
    report.AddStream(&panel);
    c.Send(report);
    EXPECT_EQ(panel.Calls, c.Lines);
  }
}

// Destroyed outputs leave the list without any RemoveStream: OutputCount falls to 1, and the panel
// no longer counts as connected. Count 3 is the one line plus the two from SendMessages since the
// last add.
TEST_F(ReportStreamTest, DestroyedOutputsAreDroppedNotCalled) {
  QStringListModel kept;
  auto gone = std::make_unique<QStringListModel>();
  auto panel = std::make_unique<TReportPanel>();
  auto bar = std::make_unique<TStatusBar>(2);
  Report.AddStream(gone.get());
  Report.AddStream(panel.get());
  Report.AddStream(bar.get());
  Report.AddStream(&kept);
  EXPECT_TRUE(Report.IsConnectReportPanel());
  gone.reset();
  panel.reset();
  bar.reset();
  EXPECT_FALSE(Report.IsConnectReportPanel());
  EXPECT_EQ(Report.OutputCount(), 1);
  Report.SendMessage("noch da", rpInfo);
  Report.SendMessages("a\r\nb");
  Report.Repaint();
  EXPECT_EQ(Items(kept), (QStringList{"noch da", "a", "b"}));
  EXPECT_EQ(Report.Count(), 3);  // dropping is no registration change
}

// Each add registers one more entry, and each remove takes one entry away. So "a" arrives twice,
// "b" once and "c" not at all.
TEST_F(ReportStreamTest, TheSameOutputTwiceGetsEveryLineTwiceUntilRemovedOnce) {
  QStringListModel list;
  Report.AddStream(&list);
  Report.AddStream(&list);
  Report.SendMessage("a", rpText);
  Report.RemoveStream(&list);
  Report.SendMessage("b", rpText);
  Report.RemoveStream(&list);
  Report.SendMessage("c", rpText);
  Report.RemoveStream(&list);  // absent now: nothing happens
  EXPECT_EQ(Items(list), (QStringList{"a", "a", "b"}));
  EXPECT_EQ(Report.OutputCount(), 0);
}

TEST_F(ReportStreamTest, EachProgramAcceptsItsOwnKindsOfOutput) {
  struct Kind {
    const char* ClassName;
    std::function<std::unique_ptr<QObject>()> Make;
    bool Service, Client, Admin;
  };
  // The service accepts the list and the file. The client also accepts the status bar, and the
  // admin program also accepts the report panel. QBuffer is a QIODevice like QFile, yet every
  // program refuses it.
  const Kind kinds[] = {
      {"QStringListModel", [] { return std::make_unique<QStringListModel>(); }, true, true, true},
      {"QFile", [] { return std::make_unique<QFile>(); }, true, true, true},
      {"TStatusBar", [] { return std::make_unique<TStatusBar>(); }, false, true, true},
      {"TReportPanel", [] { return std::make_unique<TReportPanel>(); }, false, false, true},
      {"QBuffer", [] { return std::make_unique<QBuffer>(); }, false, false, false},
      {"QTimer", [] { return std::make_unique<QTimer>(); }, false, false, false},
  };
  struct Program {
    const char* Name;
    TReportOutputs Outputs;
    // A pointer to member picks this program's column from each kind's row.
    bool Kind::*Accepts;
  };
  const Program programs[] = {{"service", ReportOutputsService, &Kind::Service},
                              {"client", ReportOutputsClient, &Kind::Client},
                              {"admin", ReportOutputsAdmin, &Kind::Admin}};
  for (const Program& p : programs) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(p.Name) + " " + k.ClassName);
      // Cleared on every pass, so each refusal is matched on its own.
      ClearCapturedReports();
      TTBReport report(p.Outputs);
      auto object = k.Make();
      report.AddStream(object.get());
      if (k.*p.Accepts) {
        EXPECT_EQ(report.OutputCount(), 1);
        EXPECT_THAT(CapturedTexts(), ElementsAre());
      } else {
        EXPECT_EQ(report.OutputCount(), 0);
        EXPECT_THAT(CapturedTexts(), ElementsAre(Refusal(k.ClassName)));
      }
    }
  }
}

// The stream does not catch. The output before the panel got the line and the one after did not,
// and the line still counts in Count.
TEST_F(ReportStreamTest, WhatAnOutputThrowsGoesToTheCaller) {
  QStringListModel before, after;
  TReportPanel panel;
  panel.Throw = "kaputt";
  Report.AddStream(&before);
  Report.AddStream(&panel);
  Report.AddStream(&after);
  EXPECT_THROW(Report.SendMessage("x", rpText), std::runtime_error);
  EXPECT_EQ(Items(before), QStringList{"x"});
  EXPECT_EQ(Items(after), QStringList{});
  EXPECT_EQ(Report.Count(), 1);
  EXPECT_THAT(CapturedTexts(), ElementsAre());  // nothing caught here
}

// The file is reopened read-only, so writing fails. SendMessage and SendMessages both throw
// runtime_error, and the content stays "fest".
TEST_F(ReportStreamTest, AFileThatCannotBeWrittenFailsTheLine) {
  auto file = OpenFile("fest");
  file->close();
  ASSERT_TRUE(file->open(QIODevice::ReadOnly));
  Report.AddStream(file.get());
  EXPECT_THROW(Report.SendMessage("x", rpText), std::runtime_error);
  EXPECT_THROW(Report.SendMessages("x\r\ny"), std::runtime_error);
  EXPECT_EQ(FileBytes(*file), "fest");
}

// Repaint calls RepaintProtokoll on report panels only. It does not call the status bar's repaint
// slot, and it writes nothing.
TEST_F(ReportStreamTest, RepaintAsksReportPanelsAndLeavesStatusBarsAlone) {
  TReportPanel panel;
  TStatusBar bar(2);
  QStringListModel list;
  Report.AddStream(&panel);
  Report.AddStream(&bar);
  Report.AddStream(&list);
  Report.Repaint();
  EXPECT_EQ(panel.Repaints, 1);
  EXPECT_EQ(bar.Repaints, 0);
  EXPECT_TRUE(panel.Calls.empty());
}

// A report panel counts as connected only while it is registered. The client program refuses
// report panels outright.
TEST_F(ReportStreamTest, ReportPanelConnectedWhileRegistered) {
  TReportPanel panel;
  TStatusBar bar;
  Report.AddStream(&bar);
  EXPECT_FALSE(Report.IsConnectReportPanel());
  Report.AddStream(&panel);
  EXPECT_TRUE(Report.IsConnectReportPanel());
  Report.RemoveStream(&panel);
  EXPECT_FALSE(Report.IsConnectReportPanel());
  TTBReport client(ReportOutputsClient);
  client.AddStream(&panel);  // refused where there is no report panel
  EXPECT_FALSE(client.IsConnectReportPanel());
}

}  // namespace
