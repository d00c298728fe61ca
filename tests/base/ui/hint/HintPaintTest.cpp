// The hint window over a form that paints its hints the standard way: first shown at 1 x 1, then
// sized from the font's metrics and painted with frame, softened corners, background, lines and
// extra content; blank texts show nothing; failures are reported with their texts.

#include <QDialog>
#include <QRegion>

#include "base/ui/ScreenUtils.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/hint/HintTestSupport.h"

namespace {

// Every test starts with FForm shown at (40, 40) and the cursor at form point (100, 60), so a hint
// activated at ActivationRect finds FForm under the cursor.
class HintPaint : public HintFixture {
 protected:
  // Base SetUp runs first and clears captured reports. The form must be exposed before mapToGlobal
  // gives real screen coordinates, and the cursor moves only after that.
  void SetUp() override {
    HintFixture::SetUp();
    ShowAt(FForm, QPoint(40, 40));
    FCursor = FForm.mapToGlobal(QPoint(100, 60));
    CursorTo(FCursor);
  }

  // Where the tests activate their hints: below the cursor.
  QRect ActivationRect() const { return QRect(FCursor + QPoint(0, 20), QSize(1, 1)); }

  // The owner given to most hint windows below; tests set its throw and extra-content switches
  // before constructing the window and read its call counters afterwards.
  TTestHintForm FForm;
  // Global cursor position chosen in SetUp; ActivationRect is 20 pixels below it.
  QPoint FCursor;
};

// Expectations come from ExpectedHintSize: width is the widest line's advance plus 2 * 6, height
// is 2 * fm.height() + 12 - leading. For example, with fm.height() 16 and pixel size 13, leading
// is 3 and the height is 32 + 12 - 3 = 41.
TEST_F(HintPaint, TwoLineHintHasItsSizeFrameCornersAndLines) {
  TZolmGraphicHintWindow win(&FForm);
  const QString first = QStringLiteral("Erste Zeile");
  const QString second = QStringLiteral("Zweite, etwas längere Zeile");
  win.ActivateHint(ActivationRect(), first + QStringLiteral("\r\n") + second);
  LetPaint();
  ASSERT_TRUE(win.isVisible());

  const QFont font = StandardHintFont(win);
  const QFontMetrics fm(font);
  const QSize size = ExpectedHintSize(font, {first, second});
  ASSERT_EQ(win.size(), size);
  EXPECT_EQ(win.pos(), ActivationRect().topLeft());
  EXPECT_FALSE(win.font().bold());
  const int w = size.width();
  const int h = size.height();

  const QImage img = Picture(win);
  // As it looks over a white desktop.
  const QImage shown = OverBackdrop(win, Qt::white);
  ASSERT_TRUE(shown.save(SandboxFile("hint_two_lines.png"), "PNG"));

  // A one-pixel frame in grey brightened by 50.
  EXPECT_EQ(HintFrameColor(), ChangeBrightness(clGray, 50, 0x010101));
  const QColor frame = ColorToQColor(HintFrameColor());
  // Samples at 2 and w - 3 stay clear of the corner pixels, which are cut from the mask and shaded
  // differently.
  for (int x : {2, w / 2, w - 3}) {
    EXPECT_EQ(At(img, x, 0), frame) << x;
    EXPECT_EQ(At(img, x, h - 1), frame) << x;
  }
  for (int y : {2, h / 2, h - 3}) {
    EXPECT_EQ(At(img, 0, y), frame) << y;
    EXPECT_EQ(At(img, w - 1, y), frame) << y;
  }

  // Corners: left out of the window's region; their inner neighbours grey.
  const QRegion mask = win.mask();
  // The bounding rectangle is still the full window: only single corner pixels are removed, not
  // whole edges.
  EXPECT_EQ(mask.boundingRect(), QRect(0, 0, w, h));
  const QPoint corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  const QPoint inner[] = {{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(mask.contains(corners[i])) << i;
    // The pixels beside each corner on both edges stay in the mask, so exactly one pixel per
    // corner is cut away.
    EXPECT_TRUE(mask.contains(QPoint(corners[i].x(), inner[i].y()))) << i;
    EXPECT_TRUE(mask.contains(QPoint(inner[i].x(), corners[i].y()))) << i;
    // The diagonal inner neighbour is plain clGray, not the brightened frame colour, which softens
    // the corner.
    EXPECT_EQ(At(img, inner[i].x(), inner[i].y()), ColorToQColor(clGray)) << i;
    // Over a white backdrop, a cut corner shows the backdrop, while its edge neighbour shows the
    // frame.
    EXPECT_EQ(At(shown, corners[i].x(), corners[i].y()), QColor(Qt::white)) << i;
    EXPECT_EQ(At(shown, inner[i].x(), corners[i].y()), frame) << i;
  }

  // The info background around the text.
  const QColor back = ColorToQColor(clInfoBk);
  // x 3 and w - 4 lie between the one-pixel frame and the 6-pixel text margin, where only
  // background is painted.
  EXPECT_EQ(At(img, 3, h / 2), back);
  EXPECT_EQ(At(img, w - 4, h / 2), back);
  EXPECT_EQ(At(img, w / 2, h - 3), back);

  // Each line in its own rectangle at x 6, lifted by the internal leading; nothing in the margins.
  const int leading = fm.height() - QFontInfo(font).pixelSize();
  const QString lines[] = {first, second};
  for (int i = 0; i < 2; ++i) {
    const QRect cell(6, 6 + i * fm.height() - leading, fm.horizontalAdvance(lines[i]), fm.height());
    EXPECT_TRUE(HasDarkPixel(img, cell)) << i;
  }
  // Columns 2 to 4 form the left margin and must hold no text.
  EXPECT_FALSE(HasDarkPixel(img, QRect(2, 2, 3, h - 4)));
  // Starts two pixels past the end of the first line, which is the shorter one, so the strip up to
  // the right frame must be background.
  const int afterFirst = 6 + fm.horizontalAdvance(first) + 2;
  EXPECT_FALSE(HasDarkPixel(img, QRect(afterFirst, 6 - leading, w - 2 - afterFirst, fm.height())));
  // The three rows just inside the bottom frame must stay free of text.
  EXPECT_FALSE(HasDarkPixel(img, QRect(2, h - 5, w - 4, 3)));
  // No captured report means activation and painting finished without a failure.
  EXPECT_TRUE(CapturedTexts().empty());
}

// A tag colour set with SetTag paints the background of the next hint only; after painting, Tag is
// back to 0 and the following activation uses clInfoBk.
TEST_F(HintPaint, TagColourIsUsedOnceAndReset) {
  TZolmGraphicHintWindow win(&FForm);
  SetTag(&win, clLime);
  win.ActivateHint(ActivationRect(), QStringLiteral("Farbig"));
  LetPaint();
  ASSERT_TRUE(win.isVisible());
  EXPECT_EQ(At(Picture(win), 3, win.height() / 2), ColorToQColor(clLime));
  EXPECT_EQ(Tag(&win), 0);

  win.ActivateHint(ActivationRect(), QStringLiteral("Wieder normal"));
  LetPaint();
  EXPECT_EQ(At(Picture(win), 3, win.height() / 2), ColorToQColor(clInfoBk));
}

// ActivateHint shows the window synchronously at the 1 x 1 activation rectangle and calls the form
// once without a window. The form's paint call only happens when LetPaint processes events.
TEST_F(HintPaint, ShownAtOneByOneThenGrownAndKeptOnLaterPaints) {
  TZolmGraphicHintWindow win(&FForm);
  win.ActivateHint(ActivationRect(), QStringLiteral("Wächst"));
  EXPECT_TRUE(win.isVisible());
  EXPECT_EQ(win.geometry(), ActivationRect());
  EXPECT_FALSE(win.Activating());
  EXPECT_EQ(FForm.ActivationCalls, 1);
  EXPECT_EQ(FForm.PaintCalls, 0);

  LetPaint();
  EXPECT_EQ(FForm.PaintCalls, 1);
  const QSize grown = ExpectedHintSize(StandardHintFont(win), {QStringLiteral("Wächst")});
  EXPECT_EQ(win.size(), grown);
  EXPECT_EQ(win.HintText(), "Wächst");

  // A grown window is not painted again: its picture stays.
  const QImage before = Picture(win);
  // A direct Paint still reaches the form, so PaintCalls becomes 2, but the already grown window
  // keeps its size and its pixels.
  win.Paint();
  EXPECT_EQ(FForm.PaintCalls, 2);
  EXPECT_EQ(win.size(), grown);
  EXPECT_EQ(Picture(win), before);
}

// PaintAgainInside makes the form call win.Paint() during its own paint. PaintCalls staying 1
// shows the nested call returns before reaching the form, and IsInPaint is cleared afterwards.
TEST_F(HintPaint, NestedPaintRequestsWhilePaintingAreIgnored) {
  FForm.PaintAgainInside = true;
  TZolmGraphicHintWindow win(&FForm);
  win.ActivateHint(ActivationRect(), QStringLiteral("Einmal"));
  LetPaint();
  EXPECT_EQ(FForm.PaintCalls, 1);
  EXPECT_FALSE(win.IsInPaint());
  EXPECT_EQ(win.size(), ExpectedHintSize(StandardHintFont(win), {QStringLiteral("Einmal")}));
}

// Height and Width are what DrawHintExtra reports for the block it paints below the text.
struct TExtraCase {
  const char* Name;
  int32_t Height;
  int32_t Width;
};

class HintExtra : public HintPaint, public ::testing::WithParamInterface<TExtraCase> {};

// Width becomes max(text width, extra width) + 6 and height adds the extra height. For
// WiderThanText that is max(plain width, 260) + 6.
TEST_P(HintExtra, ExtraContentIsSizedAndPainted) {
  const TExtraCase& c = GetParam();
  FForm.ExtraHeight = c.Height;
  FForm.ExtraWidth = c.Width;
  FForm.ExtraColor = QColor(Qt::red);
  TZolmGraphicHintWindow win(&FForm);
  const QString text = QStringLiteral("Mit Zusatz");
  win.ActivateHint(ActivationRect(), text);
  LetPaint();

  const QSize plain = ExpectedHintSize(StandardHintFont(win), {text});
  EXPECT_EQ(win.width(), std::max(plain.width(), c.Width) + 6);
  EXPECT_EQ(win.height(), plain.height() + c.Height);
  EXPECT_EQ(FForm.ExtraPaints, 1);
  const QImage img = Picture(win);
  // Samples the centre of the red block, which DrawHintExtra fills 6 pixels above the bottom edge.
  EXPECT_EQ(At(img, 6 + c.Width / 2, win.height() - 6 - c.Height / 2), QColor(Qt::red));
  // The text stays above the extra content.
  EXPECT_EQ(At(img, 6 + c.Width / 2, win.height() - 6 - c.Height - 2), ColorToQColor(clInfoBk));
}

// One case is wider than the text and one narrower, so both branches of the max are exercised; the
// lambda turns Name into the test name.
INSTANTIATE_TEST_SUITE_P(Cases, HintExtra,
                         ::testing::Values(TExtraCase{"WiderThanText", 12, 260},
                                           TExtraCase{"NarrowerThanText", 9, 20}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class HintBlank : public HintPaint, public ::testing::WithParamInterface<const char*> {};

// For a blank text, neither the hint window nor the platform tool tip appears, whether the cursor
// is over a hint form or over a plain window.
TEST_P(HintBlank, ShowsNothingOverAFormOrAPlainWindow) {
  const QString text = QString::fromUtf8(GetParam());
  TZolmGraphicHintWindow win(&FForm);
  win.ActivateHint(ActivationRect(), text);
  LetPaint();
  EXPECT_FALSE(win.isVisible());
  EXPECT_TRUE(win.HintText().empty());
  EXPECT_FALSE(QToolTip::isVisible());

  QWidget plain;
  ShowAt(plain, QPoint(40, 300));
  CursorTo(plain.mapToGlobal(QPoint(20, 20)));
  win.ActivateHint(QRect(QCursor::pos() + QPoint(0, 20), QSize(1, 1)), text);
  LetPaint();
  EXPECT_FALSE(win.isVisible());
  EXPECT_FALSE(QToolTip::isVisible());

  // The standard painting itself draws nothing for them.
  win.SetHintBounds(ActivationRect());
  std::string hint = GetParam();
  EXPECT_TRUE(PaintHintStandard(FForm, &win, hint));
  EXPECT_EQ(win.size(), QSize(1, 1));
  EXPECT_TRUE(CapturedTexts().empty());
}

// Tells the two parameters apart by their first character: "" becomes Empty and " " becomes
// SingleBlank.
INSTANTIATE_TEST_SUITE_P(Texts, HintBlank, ::testing::Values("", " "), [](const auto& Info) {
  return std::string(*Info.param ? "SingleBlank" : "Empty");
});

// With a null window the call is an activation: it returns true and leaves the text unchanged.
TEST_F(HintPaint, ActivationOnlyAnswersTrue) {
  std::string hint = "Text";
  EXPECT_TRUE(PaintHintStandard(FForm, nullptr, hint));
  EXPECT_EQ(hint, "Text");
}

// A window that filters its texts: the form sees the filtered one.
class TFilteringHintWindow : public TZolmGraphicHintWindow {
 public:
  using TZolmGraphicHintWindow::TZolmGraphicHintWindow;
  // Records which form it filtered for and appends a third line, so the size check below expects
  // three lines.
  std::string FilterHintText(IZolmHintForm* Form, const std::string& Text) override {
    FilteredFor = Form;
    return Text + "\n(gefiltert)";
  }
  IZolmHintForm* FilteredFor = nullptr;
};

TEST_F(HintPaint, FilteredTextIsWhatTheFormPaints) {
  TFilteringHintWindow win(&FForm);
  win.ActivateHint(ActivationRect(), QStringLiteral("Roh\nText"));
  LetPaint();
  EXPECT_EQ(win.FilteredFor, static_cast<IZolmHintForm*>(&FForm));
  EXPECT_EQ(win.HintText(), "Roh\nText\n(gefiltert)");
  EXPECT_EQ(win.size(),
            ExpectedHintSize(StandardHintFont(win), {QStringLiteral("Roh"), QStringLiteral("Text"),
                                                     QStringLiteral("(gefiltert)")}));
}

// Flag points to one of TTestHintForm's throw switches; Report is the exact single text expected
// among the captured reports.
struct TFailureCase {
  const char* Name;
  bool TTestHintForm::*Flag;
  const char* Report;
  bool Shown;  // the window is on the screen afterwards
};

class HintFailure : public HintPaint, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(HintFailure, IsReportedWithItsTextAndLeavesNoFlagSet) {
  const TFailureCase& c = GetParam();
  // Sets the chosen switch through the pointer to member before the window exists.
  FForm.*c.Flag = true;
  TZolmGraphicHintWindow win(&FForm);
  win.ActivateHint(ActivationRect(), QStringLiteral("Fehler"));
  LetPaint();
  // Exactly one report per failure, and both Activating and IsInPaint end false even though an
  // exception passed through.
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{c.Report});
  EXPECT_FALSE(win.Activating());
  EXPECT_FALSE(win.IsInPaint());
  EXPECT_EQ(win.isVisible(), c.Shown);
}

// An activation failure leaves the window hidden, while failures in painting or in the extra
// content leave it on screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, HintFailure,
    ::testing::Values(TFailureCase{"Activation", &TTestHintForm::ThrowOnActivation,
                                   "TZolmGraphicHintWindow.ActivateHint: kaputt", false},
                      TFailureCase{"Painting", &TTestHintForm::ThrowOnPaint,
                                   "TZolmGraphicHintWindow.Paint: kaputt", true},
                      TFailureCase{"ExtraContent", &TTestHintForm::ThrowInExtra,
                                   "TZolm_Allgemein.PaintHint: extra kaputt", true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Odd texts end in a hint inside the work area, never in a failure.
struct TOddTextCase {
  const char* Name;
  // Builds the text when the test runs, so the large inputs are created per test and not at
  // registration.
  std::string (*Make)();
};

class HintOddText : public HintPaint, public ::testing::WithParamInterface<TOddTextCase> {};

TEST_P(HintOddText, StaysInsideTheWorkArea) {
  const std::string text = GetParam().Make();
  TZolmGraphicHintWindow win(&FForm);
  win.ActivateHint(ActivationRect(), QString::fromUtf8(text.data(), qsizetype(text.size())));
  LetPaint();
  ASSERT_TRUE(win.isVisible());
  // The cursor was placed over the form in SetUp, so screenAt(FCursor) names the screen whose work
  // area must contain the hint.
  const QRect work = QGuiApplication::screenAt(FCursor)->availableGeometry();
  EXPECT_TRUE(work.contains(win.geometry())) << win.geometry().x() << "," << win.geometry().y()
                                             << " " << win.width() << "x" << win.height();
  EXPECT_GT(win.width(), 1);
  EXPECT_TRUE(CapturedTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HintOddText,
    ::testing::Values(TOddTextCase{"HundredThousandLines",
                                   [] {
                                     // One hundred thousand numbered lines, each ending in a line
                                     // feed.
                                     std::string s;
                                     for (int i = 0; i < 100000; ++i)
                                       s += "Zeile " + std::to_string(i) + "\n";
                                     return s;
                                   }},
                      TOddTextCase{"MillionCharacterLine",
                                   [] { return std::string(1000000, 'W'); }},
                      TOddTextCase{"OnlyLineBreaks", [] { return std::string("\r\n\n\r"); }},
                      TOddTextCase{"BrokenUtf8", [] { return std::string("a\xC3\x28z\xFF"); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --- the platform's way ---

struct TPlatformCase {
  const char* Name;
  bool OwnedDialog;      // a plain dialog owned by the form instead of a plain window
  bool WindowWithOwner;  // the hint window has an owner
};

class HintPlatform : public HintPaint, public ::testing::WithParamInterface<TPlatformCase> {};

// Over a window that is no IZolmHintForm, or with an ownerless hint window, the hint window stays
// hidden and QToolTip shows the same text; the form is never asked.
TEST_P(HintPlatform, OverAWindowThatIsNoHintFormTheToolTipShows) {
  const TPlatformCase& c = GetParam();
  QDialog dialog(&FForm);
  QWidget plain;
  // The cast gives both branches of the conditional the common type QWidget&.
  QWidget& target = c.OwnedDialog ? static_cast<QWidget&>(dialog) : plain;
  target.resize(200, 100);
  // Without an owner, target is never shown, so the cursor stays over FForm as placed in SetUp.
  if (c.WindowWithOwner) {
    ShowAt(target, QPoint(40, 300));
    CursorTo(target.mapToGlobal(QPoint(50, 50)));
  }
  // Without an owner the window does not look for a form: the cursor stays over the form.
  TZolmGraphicHintWindow win(c.WindowWithOwner ? &FForm : nullptr);
  const QString text = QStringLiteral("Wie die Plattform");
  win.ActivateHint(QRect(QCursor::pos() + QPoint(0, 20), QSize(1, 1)), text);
  LetPaint();
  EXPECT_FALSE(win.isVisible());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), text);
  EXPECT_EQ(FForm.ActivationCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HintPlatform,
                         ::testing::Values(TPlatformCase{"PlainWindow", false, true},
                                           TPlatformCase{"DialogOwnedByAForm", true, true},
                                           TPlatformCase{"HintWindowWithoutOwner", false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The platform tool tip shows markup as text: its content holds the escaped entities, not bold
// formatting.
TEST_F(HintPaint, PlatformToolTipShowsMarkupLiterally) {
  QWidget plain;
  ShowAt(plain, QPoint(40, 300));
  CursorTo(plain.mapToGlobal(QPoint(20, 20)));
  TZolmGraphicHintWindow win(&FForm);
  win.ActivateHint(QRect(QCursor::pos() + QPoint(0, 20), QSize(1, 1)),
                   QStringLiteral("<b>nicht fett</b>"));
  // No LetPaint is needed here: the tool tip is already visible when ActivateHint returns.
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;nicht fett&lt;/b&gt;")));
}

// A window painted the platform's way when its form is gone from under the cursor.
TEST_F(HintPaint, WithoutAFormUnderTheCursorTheWindowPaintsAPlainToolTip) {
  QWidget plain;
  ShowAt(plain, QPoint(40, 300));
  TZolmGraphicHintWindow win(&FForm);
  const QString text = QStringLiteral("Ohne Formular");
  win.ActivateHint(ActivationRect(), text);
  ASSERT_TRUE(win.isVisible());
  // The cursor leaves the form after activation but before the paint, so the paint finds no form
  // and draws the plain look: no form paint, size from CalcHintRect(10000, text), dark text and an
  // empty mask.
  QCursor::setPos(plain.mapToGlobal(QPoint(20, 20)));  // before the scheduled paint runs
  LetPaint();
  ASSERT_TRUE(win.isVisible());
  EXPECT_EQ(FForm.PaintCalls, 0);
  EXPECT_EQ(win.size(), win.CalcHintRect(10000, text).size());
  EXPECT_TRUE(HasDarkPixel(Picture(win), QRect(QPoint(0, 0), win.size())));
  EXPECT_TRUE(win.mask().isEmpty());
}

// --- the plain routines ---

TEST(HintRoutines, GetFormFromControlStopsAtTheFirstWindow) {
  // Parents are followed only up to the first window. The form and its nested controls yield the
  // form; a dialog owned by the form is itself a window, so it and its controls yield nullptr.
  TTestHintForm form;
  auto* control = new QWidget(&form);
  auto* inner = new QWidget(control);
  QDialog dialog(&form);
  auto* dialogControl = new QWidget(&dialog);
  struct Case {
    const char* Name;
    QWidget* Control;
    IZolmHintForm* Form;
  };
  const Case cases[] = {{"the form itself", &form, &form},
                        {"a control of it", control, &form},
                        {"a nested control", inner, &form},
                        {"a dialog owned by it", &dialog, nullptr},
                        {"a control of that dialog", dialogControl, nullptr},
                        {"nothing", nullptr, nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(GetFormFromControl(c.Control), c.Form) << c.Name;
  // GetParentForm from a nested control also reaches the form.
  EXPECT_EQ(GetParentForm(inner), static_cast<IZolmHintForm*>(&form));
}

}  // namespace
