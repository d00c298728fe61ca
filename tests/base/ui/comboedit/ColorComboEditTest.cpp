// The colour edit: every notation of a colour written and read back (the "R=r;G=g;B=b" text, the
// shown "r,g,b" text, colour values, system colours), the contrasting font colour, one change
// event per write, the colour dialog through the provider (confirmed and cancelled), the colour
// and font-metric routines, and the edit rendered to a PNG.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QToolButton>

#include <optional>
#include <string>
#include <vector>

#include "base/ui/ColorComboEdit.h"
#include "base/ui/ControlKinds.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ReduceControl.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/ScriptedDialog.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/support/CaptureSink.h"

namespace {

using TScriptedColorDialog =
    TScriptedDialog<TColorDialogRequest, TColorDialogAnswer, &SetColorDialogHook>;

// Records every change event of an edit with the colour and text at that moment.
struct TChangeLog {
  struct TEntry {
    TColor Color;
    std::string Text;
  };
  explicit TChangeLog(TColorComboEdit& Edit) {
    Edit.OnChange = [this, &Edit](QObject*) { Entries.push_back({Edit.Color(), Edit.Text()}); };
  }
  std::vector<TEntry> Entries;
};

using ColorEdit = FormTest;

TEST_F(ColorEdit, TextNotationsRoundTrip) {
  const struct {
    const char* written;
    const char* shown;
    TColor color;
    TColor font;
    const char* readBack;
  } cases[] = {
      {"R=0;G=128;B=255", "0,128,255", RGB(0, 128, 255), RGB(255, 127, 0), "R=0;G=128;B=255"},
      {"", "255,255,255", clWhite, clBlack, "R=255;G=255;B=255"},
      {"R=255;G=255;B=255", "255,255,255", clWhite, clBlack, "R=255;G=255;B=255"},
      {"R=0;G=0;B=0", "0,0,0", clBlack, clWhite, "R=0;G=0;B=0"},
      {"R=12;G=34;B=56", "12,34,56", RGB(12, 34, 56), RGB(243, 221, 199), "R=12;G=34;B=56"},
      // Other orders and missing parts are read as the parser reads them, and shown as read.
      {"B=3;G=2;R=1", "1,2,3", RGB(1, 2, 3), RGB(254, 253, 252), "R=1;G=2;B=3"},
      {"R=200", "200,0,0", RGB(200, 0, 0), RGB(55, 255, 255), "R=200;G=0;B=0"},
      // A plain colour value, as the settings also hold colours.
      {"16711680", "0,0,255", clBlue, RGB(255, 255, 0), "R=0;G=0;B=255"},
      // What the parser cannot read gives its failure colour, black.
      {"blau", "0,0,0", clBlack, clWhite, "R=0;G=0;B=0"},
  };
  for (const auto& c : cases) {
    TColorComboEdit edit;
    edit.SetText(c.written);
    EXPECT_EQ(edit.text().toStdString(), c.shown) << c.written;
    EXPECT_EQ(edit.Color(), c.color) << c.written;
    EXPECT_EQ(Color(&edit), c.color) << c.written << ": painted in it";
    EXPECT_EQ(FontColor(&edit), c.font) << c.written;
    EXPECT_EQ(edit.Text(), c.readBack) << c.written;
    // The text read back gives the same colour again.
    TColorComboEdit again;
    again.SetText(edit.Text());
    EXPECT_EQ(again.Color(), c.color) << c.written;
  }
}

TEST_F(ColorEdit, ColourValuesIncludingSystemColours) {
  const struct {
    const char* what;
    TColor color;
    const char* shown;
    TColor font;
    const char* text;
  } cases[] = {
      {"red", clRed, "255,0,0", RGB(0, 255, 255), "R=255;G=0;B=0"},
      {"sky blue", clSkyBlue, "166,202,240", RGB(89, 53, 15), "R=166;G=202;B=240"},
      // A system colour shows the bytes of its negated constant; it is painted as itself.
      {"window", clWindow, "251,255,255", RGB(4, 0, 0), "R=251;G=255;B=255"},
      {"button face", clBtnFace, "241,255,255", RGB(14, 0, 0), "R=241;G=255;B=255"},
      {"highlight", clHighlight, "243,255,255", RGB(12, 0, 0), "R=243;G=255;B=255"},
  };
  for (const auto& c : cases) {
    TColorComboEdit edit;
    edit.SetColor(c.color);
    EXPECT_EQ(edit.Color(), c.color) << c.what;
    EXPECT_EQ(Color(&edit), c.color) << c.what;
    EXPECT_EQ(edit.text().toStdString(), c.shown) << c.what;
    EXPECT_EQ(FontColor(&edit), c.font) << c.what;
    EXPECT_EQ(edit.Text(), c.text) << c.what;
  }
}

TEST_F(ColorEdit, ANewEditShowsTheWindowColour) {
  TColorComboEdit edit;
  EXPECT_EQ(edit.Color(), clWindow);
  EXPECT_EQ(edit.text(), QStringLiteral("251,255,255"));
  EXPECT_EQ(FontColor(&edit), RGB(4, 0, 0));
  EXPECT_EQ(edit.alignment(), Qt::AlignCenter);
  EXPECT_EQ(edit.ButtonHint(), QStringLiteral("Auswahl einer Farbe"));
  EXPECT_EQ(edit.ButtonWidth(), DpiScale(16));
  EXPECT_EQ(edit.GlyphKind(), gkEllipsis);
  EXPECT_FALSE(edit.DirectInput());
  EXPECT_TRUE(edit.isReadOnly()) << "nothing can be typed";
  EXPECT_FALSE(edit.ReadOnly()) << "the button works";
  EXPECT_TRUE(IsColorComboEdit(&edit));
  edit.InitComponent(4711);
  EXPECT_EQ(edit.hModel(), 4711u);
}

TEST_F(ColorEdit, NameConversions) {
  const struct {
    const char* extern_;
    const char* intern;
  } cases[] = {
      {"R=0;G=128;B=255", "0,128,255"}, {"R=1;G=2;B=3", "1,2,3"}, {"R=7", "7"}, {"R=;G=;B=", ",,"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TColorComboEdit::Get_ColorNameIntern(c.extern_), c.intern) << c.extern_;
    EXPECT_EQ(TColorComboEdit::Get_ColorNameExtern(c.intern), c.extern_) << c.intern;
  }
  // Only the first of each key goes; every ";" becomes ",".
  EXPECT_EQ(TColorComboEdit::Get_ColorNameIntern("R=1;R=2;"), "1,R=2,");
  EXPECT_EQ(TColorComboEdit::Get_ColorNameExtern("1,2,3,4"), "R=1;G=2;B=3,4");
}

TEST_F(ColorEdit, OneChangeEventPerWrite) {
  TColorComboEdit edit;
  TChangeLog log(edit);

  edit.SetText("R=0;G=128;B=255");
  ASSERT_EQ(log.Entries.size(), 1u);
  EXPECT_EQ(log.Entries[0].Color, RGB(0, 128, 255)) << "the event sees the new colour";

  edit.SetColor(clRed);
  ASSERT_EQ(log.Entries.size(), 2u);
  EXPECT_EQ(log.Entries[1].Text, "R=255;G=0;B=0");

  // The shown text written from outside is converted before it goes back through Text: no
  // intermediate black and no second event.
  edit.setText(QStringLiteral("1,2,3"));
  ASSERT_EQ(log.Entries.size(), 3u);
  EXPECT_EQ(log.Entries[2].Color, RGB(1, 2, 3));
  EXPECT_EQ(edit.Text(), "R=1;G=2;B=3");
  EXPECT_EQ(FontColor(&edit), RGB(254, 253, 252));

  // Emptied (as the base form empties its input controls): white.
  edit.clear();
  ASSERT_EQ(log.Entries.size(), 4u);
  EXPECT_EQ(edit.Color(), clWhite);
  EXPECT_EQ(edit.text(), QStringLiteral("255,255,255"));
}

TEST_F(ColorEdit, ColourDialogThroughTheProvider) {
  const struct {
    const char* what;
    bool accepted;
    TColor color;
    const char* text;
    TColor font;
    size_t events;
  } cases[] = {
      {"confirmed: the colour is written once", true, RGB(200, 100, 50), "R=200;G=100;B=50",
       RGB(55, 155, 205), 1},
      {"cancelled: nothing changes", false, RGB(10, 20, 30), "R=10;G=20;B=30", RGB(245, 235, 225),
       0},
  };
  for (const auto& c : cases) {
    TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
    auto* edit = new TColorComboEdit(form->Panel);
    edit->SetText("R=10;G=20;B=30");
    TChangeLog log(*edit);
    TScriptedColorDialog script;
    std::optional<bool> outsideDuringDialog;
    script.OnRun = [&](const TColorDialogRequest&) {
      outsideDuringDialog = form->IsInDataState(dsOutside);
    };
    script.Answer = {c.accepted, QColor(200, 100, 50)};

    edit->Button()->click();
    ASSERT_EQ(script.Requests.size(), 1u) << c.what;
    EXPECT_EQ(script.Requests[0].Color, QColor(10, 20, 30)) << c.what << ": the edit's colour";
    EXPECT_EQ(script.Requests[0].Parent, form.get()) << c.what;
    EXPECT_EQ(outsideDuringDialog, std::optional<bool>(true)) << c.what;
    EXPECT_FALSE(form->IsInDataState(dsOutside)) << c.what << ": only while the dialog is open";
    EXPECT_EQ(edit->Color(), c.color) << c.what;
    EXPECT_EQ(edit->Text(), c.text) << c.what;
    EXPECT_EQ(FontColor(edit), c.font) << c.what;
    ASSERT_EQ(log.Entries.size(), c.events) << c.what;
    if (c.events) {
      EXPECT_EQ(log.Entries[0].Color, c.color) << c.what << ": seen by the event";
    }

    // A read-only edit opens no dialog.
    edit->SetReadOnly(true);
    edit->Button()->click();
    EXPECT_EQ(script.Requests.size(), 1u) << c.what;
  }
}

TEST_F(ColorEdit, DefaultProviderRunsANonNativeColourDialog) {
  // No colour hook: the real dialog runs, shown through the modal hook.
  std::optional<QColor> started;
  bool nonNative = false;
  const TShowModalHook previous = SetShowModalHook([&](QDialog* Dialog) {
    auto* dialog = qobject_cast<QColorDialog*>(Dialog);
    if (!dialog) return int(QDialog::Rejected);
    started = dialog->currentColor();
    nonNative = dialog->testOption(QColorDialog::DontUseNativeDialog);
    dialog->setCurrentColor(QColor(1, 2, 3));
    return int(QDialog::Accepted);
  });
  TColorComboEdit edit;
  edit.SetColor(clLime);
  edit.ButtonClick();
  SetShowModalHook(previous);
  EXPECT_EQ(started, std::optional<QColor>(QColor(0, 255, 0)));
  EXPECT_TRUE(nonNative);
  EXPECT_EQ(edit.Color(), RGB(1, 2, 3));
}

TEST_F(ColorEdit, ComplementAndChannelRoutines) {
  const struct {
    TColor color;
    int delta;
    TColor added;
    TColor complement;
  } cases[] = {
      {RGB(250, 5, 128), 10, RGB(255, 15, 138), RGB(5, 250, 127)},
      {RGB(250, 5, 128), -10, RGB(240, 0, 118), RGB(5, 250, 127)},
      {clBlack, 0, clBlack, clWhite},
      {clWhite, 300, clWhite, clBlack},
      {clWhite, -300, clBlack, clBlack},
      // A system colour: the bytes of its negation.
      {clWindow, 1, RGB(252, 255, 255), RGB(4, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddToAllChannels(c.color, c.delta), c.added) << c.color << " " << c.delta;
    EXPECT_EQ(ComplementColor(c.color), c.complement) << c.color;
  }
}

TEST_F(ColorEdit, FontMetricRoutines) {
  // "MS Sans Serif" 8 pt is DejaVu Sans here: 11 pixels of character height, 13 of line height.
  QFont points(QStringLiteral("MS Sans Serif"));
  points.setPointSize(8);
  EXPECT_TRUE(FontHeightIsCharHeight(points));
  EXPECT_EQ(GetInternalLeading(nullptr, points), 2);
  EXPECT_EQ(GetFontCellHeight(nullptr, points), 13);

  // Given by pixels: that is the cell height, with no leading to add.
  QFont pixels = points;
  pixels.setPixelSize(20);
  EXPECT_FALSE(FontHeightIsCharHeight(pixels));
  EXPECT_EQ(GetInternalLeading(nullptr, pixels), 0);
  EXPECT_EQ(GetFontCellHeight(nullptr, pixels), 20);

  // On a device of twice the density the same font is twice as tall.
  QImage device(10, 10, QImage::Format_RGB32);
  device.setDotsPerMeterX(int(192 / 0.0254));
  device.setDotsPerMeterY(int(192 / 0.0254));
  const int cell = GetFontCellHeight(&device, points);
  EXPECT_GE(cell, 25);
  EXPECT_LE(cell, 27);
  EXPECT_EQ(cell, QFontMetrics(points, &device).height());
  EXPECT_NEAR(GetInternalLeading(&device, points), 2 * GetInternalLeading(nullptr, points), 1);
}

// Rendered at the run's scale: the background is the colour, the values are drawn in its
// complement, centred, and the button sits at the right.
TEST_F(ColorEdit, RendersColourTextAndButton) {
  QWidget host;
  host.resize(260, 90);
  auto* edit = new TColorComboEdit(&host);
  edit->setGeometry(10, 10, 120, 21);
  edit->SetText("R=0;G=128;B=255");
  auto* system = new TColorComboEdit(&host);
  system->setGeometry(10, 40, 120, 21);
  auto* dark = new TColorComboEdit(&host);
  dark->setGeometry(140, 10, 110, 21);
  dark->SetColor(RGB(40, 40, 40));
  host.show();
  QApplication::processEvents();

  const QImage image = edit->grab().toImage();
  EXPECT_EQ(PixelAt(image, 6, 4), QColor(0, 128, 255)) << "the background is the colour";
  // Text pixels in the complement, left of the button.
  const int textRight = edit->width() - edit->ButtonWidth() - 2;
  int inked = 0;
  int leftMost = textRight;
  int rightMost = 0;
  for (int y = 3; y < edit->height() - 3; ++y)
    for (int x = 3; x < textRight; ++x) {
      const QColor p = PixelAt(image, x, y);
      if (p.red() > 150 && p.blue() < 100) {
        ++inked;
        leftMost = std::min(leftMost, x);
        rightMost = std::max(rightMost, x);
      }
    }
  EXPECT_GT(inked, 20) << "the values are drawn in the contrasting colour";
  // Centred in the text area: about as much room on both sides.
  EXPECT_LE(std::abs((leftMost - 2) - (textRight - rightMost)), 8);
  EXPECT_EQ(edit->Button()->width(), DpiScale(16));

  const QString suffix = host.devicePixelRatioF() > 1 ? QStringLiteral("_125") : QString();
  ASSERT_TRUE(host.grab().save(SandboxFile("colour_edit") + suffix + ".png", "PNG"));
}

}  // namespace
