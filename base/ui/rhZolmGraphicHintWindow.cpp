#include "base/ui/rhZolmGraphicHintWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "base/core/cadinterface.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/HintForm.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclControl.h"

namespace {

// Hint texts are cut here before they are measured or drawn: nobody reads more, and shaping a
// text of megabytes would stall the GUI thread.
constexpr qsizetype kMaxHintBytes = 256 * 1024;
constexpr qsizetype kMaxHintChars = 64 * 1024;
// The largest hint side when no screen tells the work area.
constexpr int kMaxHintExtent = 8192;
// The standard hint's margin around its text (96-dpi pixels).
constexpr int kHintMargin = 6;
// The plain tool tip's padding inside its one-pixel frame.
constexpr int kPlainPadX = 4;
constexpr int kPlainPadY = 2;
// Hints appear this far below the cursor's hot spot (the height of the usual arrow cursor).
constexpr int kCursorMargin = 20;
constexpr TColor kHintLetThrough = 0x010101;
constexpr TColor kCornerGrey = 0x808080;

bool IsBlankHint(const std::string& Text) {
  return Text.empty() || Text == " ";
}

bool IsBlankHint(const QString& Text) {
  return Text.isEmpty() || Text == QLatin1String(" ");
}

QString CappedText(const std::string& Text) {
  const qsizetype bytes = std::min<qsizetype>(qsizetype(Text.size()), kMaxHintBytes);
  QString s = QString::fromUtf8(Text.data(), bytes);
  if (s.size() > kMaxHintChars) s.truncate(kMaxHintChars);
  return s;
}

QString CappedText(const QString& Text) {
  return Text.size() > kMaxHintChars ? Text.left(kMaxHintChars) : Text;
}

// The lines of a text as a string list splits them: at CR LF, CR or LF; a break at the very end
// starts no further line, and an empty text has none.
std::vector<QString> HintLines(const QString& Text) {
  std::vector<QString> lines;
  qsizetype start = 0;
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Text.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines.push_back(Text.mid(start, i - start));
    if (c == QLatin1Char('\r') && i + 1 < n && Text.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < n) lines.push_back(Text.mid(start));
  return lines;
}

bool IsTipWindow(const QWidget* Window) {
  return Window && (qobject_cast<const TZolmGraphicHintWindow*>(Window) ||
                    Window->windowType() == Qt::ToolTip);
}

bool HasWidgetApplication() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The work area a hint must stay in: that of the screen under the cursor (else of the screen at
// Fallback, else of the primary screen); empty without any screen.
QRect HintWorkArea(const QPoint& Fallback) {
  if (!HasWidgetApplication()) return QRect();
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::screenAt(Fallback);
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect area;
  if (screen) GetWorkAreaOfAktMonitor(screen, area);
  return area;
}

// Bounds moved up to end at the area's bottom, left to end at its right edge, and never above or
// left of it; a hint larger than the area is cut to it.
QRect KeepInside(const QRect& Bounds, const QRect& Area) {
  int w = std::clamp(Bounds.width(), 0, kMaxHintExtent);
  int h = std::clamp(Bounds.height(), 0, kMaxHintExtent);
  if (Area.isEmpty()) return QRect(Bounds.topLeft(), QSize(w, h));
  w = std::min(w, Area.width());
  h = std::min(h, Area.height());
  int64_t left = Bounds.left();
  int64_t top = Bounds.top();
  const int64_t areaRight = int64_t(Area.x()) + Area.width();
  const int64_t areaBottom = int64_t(Area.y()) + Area.height();
  if (left + w > areaRight) left = areaRight - w;
  if (top + h > areaBottom) top = areaBottom - h;
  left = std::max<int64_t>(left, Area.left());
  top = std::max<int64_t>(top, Area.top());
  return QRect(int(left), int(top), w, h);
}

// Resets a flag when the scope ends, also by an exception.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
};

// One softened corner: the corner pixel is left out of the window's region, its diagonal inner
// neighbour becomes grey.
void PrepareEdge(QPainter& Painter, QRegion& Region, const QPoint& Corner, const QPoint& Inner) {
  try {
    Region -= QRegion(Corner.x(), Corner.y(), 1, 1);
    Painter.fillRect(QRect(Inner, QSize(1, 1)), ColorToQColor(kCornerGrey));
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.PrepareEdge", e);
  }
}

}  // namespace

// --- the window ---

TZolmGraphicHintWindow::TZolmGraphicHintWindow(QObject* AOwner)
    : QWidget(qobject_cast<QWidget*>(AOwner),
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                  Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      FOwner(AOwner) {
  try {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The canvas covers the window: nothing is erased before paintEvent.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    FHintOldFont = std::make_unique<QFont>(font());
  } catch (const std::exception& e) {
    ReportError("TZolmGraphicHintWindow.Create", e);
  }
}

TZolmGraphicHintWindow::~TZolmGraphicHintWindow() {
  try {
    FHintOldFont.reset();
  } catch (const std::exception& e) {
    ReportError("TZolmGraphicHintWindow.destroy", e);
  }
}

QFont TZolmGraphicHintWindow::HintOldFont() const {
  return FHintOldFont ? *FHintOldFont : font();
}

void TZolmGraphicHintWindow::ActivateHint(const QRect& Rect, const QString& AHint) {
  try {
    FsHint = AHint.toStdString();
    IZolmHintForm* form = GetParentForm();
    FsHint = FilterHintText(form, FsHint);
    if (IsBlankHint(FsHint)) {
      MakeEmpty();
      return;
    }
    if (form && form->PaintHint(nullptr, FsHint)) {
      TFlagGuard activating(FActivating);
      QToolTip::hideText();  // an earlier hint shown the platform's way
      if (!mask().isEmpty()) clearMask();
      SetHintBounds(QRect(Rect.topLeft(), QSize(1, 1)));
      show();
      Invalidate();
      return;
    }
    // Not a form of ours: the platform's tool tip, with the text as it was given.
    hide();
    setWindowTitle(AHint);
    if (IsBlankHint(AHint)) {
      QToolTip::hideText();
    } else {
      // Shown literally, as a hint is plain text.
      const QString text = CappedText(AHint);
      QToolTip::showText(Rect.topLeft(), Qt::mightBeRichText(text)
                                             ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal)
                                             : text);
    }
  } catch (const std::exception& e) {
    ReportError("TZolmGraphicHintWindow.ActivateHint", e);
  }
}

QRect TZolmGraphicHintWindow::CalcHintRect(int MaxWidth, const QString& AHint) {
  try {
    const int chrome = 2 * (kPlainPadX + 1);
    const int maxWidth = std::clamp(MaxWidth, chrome + 1, kMaxHintExtent);
    const QFontMetrics fm(font());
    const QRect text =
        fm.boundingRect(QRect(0, 0, maxWidth - chrome, kMaxHintExtent),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, CappedText(AHint));
    return QRect(0, 0, std::min(text.width() + chrome, kMaxHintExtent),
                 std::min(text.height() + 2 * (kPlainPadY + 1), kMaxHintExtent));
  } catch (const std::exception& e) {
    ReportError("TZolmGraphicHintWindow.CalcHintRect", e);
    return QRect();
  }
}

std::string TZolmGraphicHintWindow::FilterHintText(IZolmHintForm* /*Form*/,
                                                   const std::string& Text) {
  return Text;
}

void TZolmGraphicHintWindow::Paint() {
  if (FbIsInPaint) return;
  {
    TFlagGuard inPaint(FbIsInPaint);
    FPaintPending = false;  // this paint answers a scheduled one
    try {
      setFont(HintOldFont());
      IZolmHintForm* form = GetParentForm();
      if (!form || !form->PaintHint(this, FsHint)) {
        if (!IsBlankHint(FsHint))
          PaintPlatform();
        else
          MakeEmpty();
      }
    } catch (const std::exception& e) {
      ReportError("TZolmGraphicHintWindow.Paint", e);
    }
    try {
      setFont(HintOldFont());
    } catch (const std::exception& e) {
      ReportError("TZolmGraphicHintWindow.Paint", e);
    }
  }
  update();
}

IZolmHintForm* TZolmGraphicHintWindow::GetParentForm() {
  try {
    if (!FOwner) return nullptr;
    return ::GetParentForm(ControlAtPos(QCursor::pos()));
  } catch (const std::exception& e) {
    ReportError("TZolmGraphicHintWindow.GetParentForm", e);
    return nullptr;
  }
}

void TZolmGraphicHintWindow::SetHintBounds(const QRect& Bounds) {
  const QRect bounds(Bounds.topLeft(), QSize(std::clamp(Bounds.width(), 0, kMaxHintExtent),
                                             std::clamp(Bounds.height(), 0, kMaxHintExtent)));
  setGeometry(bounds);
  qreal dpr = devicePixelRatioF();
  if (HasWidgetApplication()) {
    if (QScreen* screen = QGuiApplication::screenAt(bounds.center()))
      dpr = screen->devicePixelRatio();
  }
  if (bounds.isEmpty()) {
    FCanvas = QPixmap();
    return;
  }
  QPixmap canvas(
      QSize(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr))));
  canvas.setDevicePixelRatio(dpr);
  canvas.fill(ColorToQColor(clInfoBk));
  FCanvas = canvas;
}

void TZolmGraphicHintWindow::Invalidate() {
  if (FPaintPending) return;
  FPaintPending = true;
  QMetaObject::invokeMethod(
      this, [this] { RunPendingPaint(); }, Qt::QueuedConnection);
}

void TZolmGraphicHintWindow::RunPendingPaint() {
  // A hint hidden meanwhile needs no picture.
  if (!FPaintPending || !isVisible()) {
    FPaintPending = false;
    return;
  }
  Paint();
}

void TZolmGraphicHintWindow::paintEvent(QPaintEvent* /*Event*/) {
  QPainter p(this);
  const QSizeF shown = FCanvas.isNull() ? QSizeF() : FCanvas.deviceIndependentSize();
  if (shown.width() < width() || shown.height() < height())
    p.fillRect(rect(), ColorToQColor(clInfoBk));
  if (!FCanvas.isNull()) p.drawPixmap(0, 0, FCanvas);
}

void TZolmGraphicHintWindow::PaintPlatform() {
  const QString text = CappedText(FsHint);
  const QRect area = HintWorkArea(pos());
  const QRect need = CalcHintRect(area.isEmpty() ? kMaxHintExtent : area.width(), text);
  const QRect bounds = KeepInside(QRect(pos(), need.size()), area);
  if (!mask().isEmpty()) clearMask();
  SetHintBounds(bounds);
  if (FCanvas.isNull()) return;
  QPainter p(&FCanvas);
  QStyleOptionFrame opt;
  opt.initFrom(this);
  opt.rect = QRect(0, 0, bounds.width(), bounds.height());
  style()->drawPrimitive(QStyle::PE_PanelTipLabel, &opt, &p, this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawText(
      opt.rect.adjusted(kPlainPadX + 1, kPlainPadY + 1, -(kPlainPadX + 1), -(kPlainPadY + 1)),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void TZolmGraphicHintWindow::MakeEmpty() {
  FsHint.clear();
  setWindowTitle(QString());
  FPaintPending = false;
  hide();
  if (!mask().isEmpty()) clearMask();
  resize(0, 0);
  FCanvas = QPixmap();
}

// --- plain routines ---

IZolmHintForm* GetFormFromControl(QWidget* Control) {
  try {
    for (QWidget* w = Control; w; w = w->parentWidget()) {
      if (auto* form = dynamic_cast<IZolmHintForm*>(w)) return form;
      if (w->isWindow()) break;
    }
  } catch (const std::exception& e) {
    ReportError("GetFormFromControl", e);
  }
  return nullptr;
}

IZolmHintForm* GetParentForm(QWidget* Window) {
  try {
    return GetFormFromControl(Window ? Window : ControlAtPos(QCursor::pos()));
  } catch (const std::exception& e) {
    ReportError("GetParentForm", e);
    return nullptr;
  }
}

QWidget* ControlAtPos(const QPoint& GlobalPos) {
  if (!HasWidgetApplication()) return nullptr;
  QWidget* hit = QApplication::widgetAt(GlobalPos);
  if (hit && !IsTipWindow(hit->window())) return hit;
  // A hint or tool tip lies over the point (or nothing was found): the windows beneath.
  const QList<QWidget*> tops = QApplication::topLevelWidgets();
  for (QWidget* top : tops) {
    if (!top->isVisible() || IsTipWindow(top) || top->windowType() == Qt::Desktop) continue;
    if (!top->geometry().contains(GlobalPos)) continue;
    QWidget* child = top->childAt(top->mapFromGlobal(GlobalPos));
    return child ? child : top;
  }
  return nullptr;
}

int32_t HintFrameColor() {
  return ChangeBrightness(clGray, 50, kHintLetThrough);
}

int HintInternalLeading(const QFont& Font) {
  const QFontMetrics fm(Font);
  return std::max(0, fm.height() - QFontInfo(Font).pixelSize());
}

bool PaintHintStandard(IZolmHintForm& Form, TZolmGraphicHintWindow* HintWindow,
                       std::string& sHint) {
  try {
    // Activation: the form takes the hint. Later paints of a grown window keep its picture.
    if (!HintWindow || IsBlankHint(sHint) || HintWindow->width() >= 2) return true;

    // 1. Lines; black, not bold.
    const std::vector<QString> lines = HintLines(CappedText(sHint));
    QFont font = HintWindow->font();
    font.setBold(false);
    HintWindow->setFont(font);
    const QFontMetrics fm(font);

    // 2. Width: widest line, margins, extra content.
    const int margin = DpiScale(kHintMargin);
    int textWidth = 0;
    for (const QString& line : lines)
      textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    int32_t extraHeight = 0;
    int32_t extraWidth = 0;
    Form.DrawHintExtra(nullptr, nullptr, extraHeight, extraWidth);
    extraHeight = std::clamp<int32_t>(extraHeight, 0, kMaxHintExtent);
    extraWidth = std::clamp<int32_t>(extraWidth, 0, kMaxHintExtent);
    int64_t width = std::max<int64_t>(int64_t(textWidth) + 2 * margin, extraWidth);
    if (extraHeight > 0 || extraWidth > 0) width += margin;

    // 3. Height: the lines (the font's height each), margins, extra, less the internal leading.
    const int lineHeight = fm.height();
    const int leading = HintInternalLeading(font);
    const int64_t height = int64_t(lines.size()) * lineHeight + 2 * margin + extraHeight - leading;

    // 4. Inside the work area of the screen under the cursor.
    const QRect bounds = KeepInside(
        QRect(HintWindow->pos(), QSize(int(std::min<int64_t>(width, kMaxHintExtent)),
                                       int(std::clamp<int64_t>(height, 0, kMaxHintExtent)))),
        HintWorkArea(HintWindow->pos()));

    // 6. Size and background (a Tag colour is used once).
    HintWindow->SetHintBounds(bounds);
    if (HintWindow->Canvas().isNull()) return true;
    TColor background = clInfoBk;
    if (Tag(HintWindow) != 0) {
      background = Tag(HintWindow);
      SetTag(HintWindow, 0);
    }
    const int w = bounds.width();
    const int h = bounds.height();
    QPainter p(&HintWindow->Canvas());
    p.fillRect(QRect(0, 0, w, h), ColorToQColor(background));

    // 7. Extra content.
    p.save();
    p.setClipRect(QRect(0, 0, w, h));
    Form.DrawHintExtra(HintWindow, &p, extraHeight, extraWidth);
    p.restore();

    // 8. The lines.
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int64_t top = margin + int64_t(i) * lineHeight - leading;
      if (top >= h) break;
      p.drawText(QPoint(margin, int(top) + fm.ascent()), lines[i]);
    }

    // 9. The frame.
    const int t = std::max(1, DpiScale(1));
    const QColor frame = ColorToQColor(HintFrameColor());
    p.fillRect(QRect(0, 0, w, t), frame);
    p.fillRect(QRect(0, h - t, w, t), frame);
    p.fillRect(QRect(0, 0, t, h), frame);
    p.fillRect(QRect(w - t, 0, t, h), frame);

    // 10. Softened corners (one pixel each, unscaled).
    QRegion region(0, 0, w, h);
    PrepareEdge(p, region, QPoint(0, 0), QPoint(1, 1));
    PrepareEdge(p, region, QPoint(w - 1, 0), QPoint(w - 2, 1));
    PrepareEdge(p, region, QPoint(0, h - 1), QPoint(1, h - 2));
    PrepareEdge(p, region, QPoint(w - 1, h - 1), QPoint(w - 2, h - 2));
    p.end();
    HintWindow->setMask(region);
    HintWindow->update();
    return true;
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.PaintHint", e);
    return true;
  }
}

// --- the machinery ---

namespace {

int gHidePause = 2500;

class THintMachinery final : public QObject {
 public:
  THintMachinery() {
    FHideTimer.setSingleShot(true);
    QObject::connect(&FHideTimer, &QTimer::timeout, this, [this] { Cancel(); });
    qApp->installEventFilter(this);
    FPreviousHook = SetRefreshHintHook(&RefreshHint);
  }

  ~THintMachinery() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    SetRefreshHintHook(FPreviousHook);
    delete FWindow.data();
  }

  TZolmGraphicHintWindow* Window() {
    if (!FWindow) FWindow = new TZolmGraphicHintWindow(QCoreApplication::instance());
    return FWindow;
  }

  bool ShowFor(QWidget* Control, const QPoint& GlobalPos, bool Again) {
    // The control that decides: the first one up to its window that shows hints.
    QWidget* hintControl = nullptr;
    for (QWidget* w = Control; w; w = w->parentWidget()) {
      if (ShowHint(w)) {
        hintControl = w;
        break;
      }
      if (w->isWindow()) break;
    }
    if (!hintControl) return false;
    // Its text, or that of the first parent with one.
    QString text;
    for (QWidget* w = hintControl; w; w = w->parentWidget()) {
      text = Hint(w);
      if (!text.isEmpty() || w->isWindow()) break;
    }
    if (IsBlankHint(text)) {
      Cancel();
      return true;
    }
    TZolmGraphicHintWindow* window = Window();
    const bool showing = window->isVisible() || (FPlatformTip && QToolTip::isVisible());
    if (!Again && showing && FControl == Control && FText == text) {
      RestartHideTimer();  // the mouse rests on the same control: the hint stays as it is
      return true;
    }
    Cancel();
    FControl = Control;
    FText = text;
    const QPoint at = GlobalPos + QPoint(0, DpiScale(kCursorMargin));
    const QRect area = HintWorkArea(at);
    const QRect need = window->CalcHintRect(area.isEmpty() ? kMaxHintExtent : area.width(), text);
    window->ActivateHint(QRect(at, need.size()), text);
    FPlatformTip = !window->isVisible();  // the platform's tool tip was asked
    RestartHideTimer();
    return true;
  }

  void Cancel() {
    FHideTimer.stop();
    FControl = nullptr;
    FText.clear();
    if (FPlatformTip) QToolTip::hideText();
    FPlatformTip = false;
    if (FWindow) FWindow->hide();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    try {
      switch (Event->type()) {
        case QEvent::ToolTip: {
          if (!Watched->isWidgetType()) return false;
          auto* control = static_cast<QWidget*>(Watched);
          if (IsTipWindow(control->window())) return false;
          return ShowFor(control, static_cast<QHelpEvent*>(Event)->globalPos(), false);
        }
        case QEvent::Leave:
          if (FControl && Watched == FControl) Cancel();
          break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
          if (FControl) Cancel();
          break;
        case QEvent::Hide:
          // The control or a window around it goes: so does its hint.
          if (FControl && Watched->isWidgetType() &&
              (Watched == FControl || static_cast<QWidget*>(Watched)->isAncestorOf(FControl)))
            Cancel();
          break;
        default:
          break;
      }
    } catch (const std::exception& e) {
      ReportError("ShowControlHint", e);
    }
    return false;
  }

 private:
  static void RefreshHint(QWidget* Control, const QPoint& ClientPos);

  void RestartHideTimer() {
    if (gHidePause > 0)
      FHideTimer.start(gHidePause);
    else
      FHideTimer.stop();
  }

  QPointer<TZolmGraphicHintWindow> FWindow;
  QPointer<QWidget> FControl;  // the control the hint is shown for
  QString FText;
  bool FPlatformTip = false;  // the platform's tool tip shows it
  QTimer FHideTimer;
  TRefreshHintHook FPreviousHook = nullptr;
};

THintMachinery* gMachinery = nullptr;

void THintMachinery::RefreshHint(QWidget* Control, const QPoint& ClientPos) {
  try {
    if (gMachinery && Control) gMachinery->ShowFor(Control, Control->mapToGlobal(ClientPos), true);
  } catch (const std::exception& e) {
    ReportError("ShowControlHint", e);
  }
}

// Widgets must go while the application object is still whole.
void RemoveMachinery() {
  THintMachinery* machinery = gMachinery;
  gMachinery = nullptr;
  delete machinery;
}

}  // namespace

void InstallGraphicHintWindow() {
  try {
    if (gMachinery || !HasWidgetApplication()) return;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    gMachinery = new THintMachinery;
    qAddPostRoutine(&RemoveMachinery);
  } catch (const std::exception& e) {
    ReportError("InstallGraphicHintWindow", e);
  }
}

TZolmGraphicHintWindow* ApplicationHintWindow() {
  try {
    return gMachinery ? gMachinery->Window() : nullptr;
  } catch (const std::exception& e) {
    ReportError("ApplicationHintWindow", e);
    return nullptr;
  }
}

bool ShowControlHint(QWidget* Control, const QPoint& GlobalPos) {
  try {
    return gMachinery && Control && gMachinery->ShowFor(Control, GlobalPos, false);
  } catch (const std::exception& e) {
    ReportError("ShowControlHint", e);
    return false;
  }
}

void CancelHint() {
  try {
    if (gMachinery) gMachinery->Cancel();
  } catch (const std::exception& e) {
    ReportError("CancelHint", e);
  }
}

void SetHintHidePause(int Milliseconds) {
  gHidePause = std::max(0, Milliseconds);
}

int HintHidePause() {
  return gHidePause;
}
