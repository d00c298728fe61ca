/*
 * Scales the components of a window to the screen's pixel density and fits controls into their
 * parent. ScaleComponents walks the components a control owns directly. It resizes image lists,
 * aligned pictures and button glyphs to device pixels, lets buttons take their action's images,
 * runs the registered scale rules and descends into widgets that hold components of their own. The
 * density is measured once and cached (SetScreenPpi overrides or resets it), and at LayoutPpi
 * every scaling walk returns at once. Images whose device pixel ratio is not 1, lists tagged 999
 * and marked scaled, and glyphs of forms already ssScaled are left alone, so a second walk does
 * not scale them again. Each routine records its name in LastScaleStep, so a failure report names
 * the step where the walk stopped.
 */
#include "base/ui/DpiSkalierung.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPropsInternal.h"

// The name of the last scaling step, as "<Name>", quoted in ScaleComponents' error text.
std::string LastScaleStep;

namespace {

// The cached screen density; 0 means not measured yet, so the next ScreenPpi measures it.
std::atomic<int> gScreenPpi{0};

// The largest device pixel ratio an image list holds its images at.
constexpr double kMaxDeviceRatio = 8.0;

void Step(const char* Name) {
  LastScaleStep = std::string("<") + Name + ">";
}

// The registry of AddScaleRule, built on first use.
std::vector<TScaleRule>& ScaleRules() {
  static std::vector<TScaleRule> rules;
  return rules;
}

double DeviceRatio(int Ppi) {
  return Ppi / double(LayoutPpi);
}

// From 150 % on pictures are stretched, below they keep their pixels.
bool StretchAt(int Ppi) {
  // Integer percent: 144 gives 144*100/96 = 150 and stretches, while 143 gives 148 and does not.
  return Ppi * 100 / 96 >= 150;
}

// Device pixels of a logical length at Ratio, rounded as the image list cuts its cells (the same
// as MulDiv(Length, ppi, 96)).
int DeviceLength(int Length, double Ratio) {
  return std::max(1, int(std::lround(Length * Ratio)));
}

// Widgets of Qt's own classes keep their children to themselves unless they align controls (as
// the component walk of VclComponents.h sees them).
bool HasComponentsBelow(const QWidget* w) {
  // Only the first letter of the class name is tested, so any class outside the Q prefix counts as
  // having components.
  return vcl_detail::AlignLayoutOf(w) || w->metaObject()->className()[0] != 'Q';
}

// The components Control owns itself: those of its walk that no other component of it holds.
std::vector<QObject*> DirectComponents(QWidget* Control) {
  // Each component's parent chain is followed until it meets Control or another listed component.
  // It is kept only when Control comes first, and a chain that ends at null drops it.
  std::vector<QObject*> result;
  const std::vector<QObject*> all = OwnedComponents(Control);
  const std::unordered_set<const QObject*> listed(all.begin(), all.end());
  for (QObject* c : all) {
    QObject* p = c->parent();
    while (p && p != Control && !listed.count(p))
      p = p->parent();
    if (p == Control) result.push_back(c);
  }
  return result;
}

std::string NameOrPlaceholder(const QObject* Object, const char* What) {
  // A nameless object gives a German placeholder such as "<kein Name comp>".
  const QString name = Object ? Object->objectName() : QString();
  if (!name.isEmpty()) return UnicodeToAnsi(name);
  return std::string("<kein Name ") + What + ">";
}

// A glyph or a picture drawn stretched over a new image of Width x Height device pixels, with
// the device pixel ratio of the screen.
QImage Stretched(const QImage& Source, int Width, int Height, QImage::Format Format,
                 const QColor& Background, double Ratio) {
  QImage out(Width, Height, Format);
  // Allocation failure shows as a null image and becomes an exception here, so callers can restore
  // or report.
  if (out.isNull())
    throw std::runtime_error("no image of " + std::to_string(Width) + " x " +
                             std::to_string(Height) + " pixels");
  out.fill(Background);
  QImage src = Source;
  // The source is drawn as raw pixels stretched over the whole target. The ratio set afterwards
  // makes the logical size Width / Ratio.
  src.setDevicePixelRatio(1.0);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, Width, Height), src);
  p.end();
  out.setDevicePixelRatio(Ratio);
  return out;
}

// Buttons without images take their action's (the image list, for speed buttons also the index).
// FixSquareButton, which came first, is a geometry rule: the glyphs keep their logical size.
void TakeActionImages(QObject* Component) {
  if (auto* sb = qobject_cast<TSpeedButton*>(Component)) {
    TAction* a = sb->Action();
    TActionList* list = a ? a->ActionList() : nullptr;
    // A speed button takes both the list and the action's index, and only when the action has an
    // image (index not -1).
    if (!sb->Images() && list && list->Images() && a->ImageIndex() != -1) {
      sb->SetImages(list->Images());
      sb->SetImageIndex(a->ImageIndex());
    }
  } else if (auto* bb = qobject_cast<TBitBtn*>(Component)) {
    TAction* a = bb->Action();
    TActionList* list = a ? a->ActionList() : nullptr;
    // A bit button takes only the list, when it has no glyph or already has an image index; its
    // own index stays.
    if (!bb->Images() && (!HasGlyphImage(bb) || bb->ImageIndex() != -1) && list && list->Images())
      bb->SetImages(list->Images());
  }
}

void ApplyRules(QWidget* Control, QObject* Component) {
  if (auto* list = qobject_cast<TImageList*>(Component)) {
    // Tag 999 together with Scaled marks a list that was already resized. A failing resize is
    // swallowed below.
    if (!(list->Tag() == 999 && list->Scaled())) {
      try {
        ResizeImageListImages(list);
      } catch (const std::exception&) {
        // The list keeps its images; a window is not refused for its pictures.
      }
    }
  }
  auto* widget = qobject_cast<QWidget*>(Component);
  if (auto* image = dynamic_cast<IImageControl*>(Component)) {
    // Only aligned pictures that neither stretch nor size themselves are rescaled, and
    // PictureChanged then lets the control repaint.
    if (widget && Align(widget) != alNone && !image->Stretch() && !image->AutoSize()) {
      ScaleImage(image->PictureBitmap());
      image->PictureChanged();
    }
  }
  TakeActionImages(Component);
  // The rules run from a copy, so a rule that adds or removes rules does not disturb this loop.
  const std::vector<TScaleRule> rules = ScaleRules();
  for (TScaleRule rule : rules)
    rule(Control, Component);
  // This recursion takes the walk into nested containers.
  if (widget && HasComponentsBelow(widget)) ScaleComponents(widget);
}

}  // namespace

// --- density ---

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  // Rounds half away from zero in 64 bits: MulDiv(5, 3, 2) = (15 + 1) / 2 = 8 and MulDiv(-5, 3, 2)
  // = -8. A zero denominator gives -1.
  if (Denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(Number) * Numerator;
  const int64_t half = std::llabs(Denominator) / 2;
  const bool negative = (product < 0) != (Denominator < 0);
  const int64_t magnitude = (std::llabs(product) + half) / std::llabs(Denominator);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t DpiScale(int32_t Value) {
  return MulDiv(Value, LayoutPpi, 96);
}

int ScreenPpi() {
  int ppi = gScreenPpi.load();
  if (ppi > 0) return ppi;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a GUI application or a screen, LayoutPpi is returned and nothing is cached.
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return LayoutPpi;
  // The physical density is logical DPI times device pixel ratio, so 96 at ratio 1.5 gives 144.
  ppi = static_cast<int>(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
  if (ppi <= 0) ppi = LayoutPpi;
  int expected = 0;
  // Only the first stored value wins; a value set in the meantime is kept and returned.
  gScreenPpi.compare_exchange_strong(expected, ppi);
  return gScreenPpi.load();
}

void SetScreenPpi(int Ppi) {
  // A non-positive value stores 0, and the next ScreenPpi measures again.
  gScreenPpi.store(Ppi > 0 ? Ppi : 0);
}

// --- hooks ---

IScaleStateForm* ScaleStateFormOf(const QObject* Component) {
  // The search starts at the parent, so a form passed in is not its own scale-state form.
  for (QObject* p = Component ? Component->parent() : nullptr; p; p = p->parent())
    if (auto* form = dynamic_cast<IScaleStateForm*>(p)) return form;
  return nullptr;
}

void AddScaleRule(TScaleRule Rule) {
  auto& rules = ScaleRules();
  // Null rules and rules already registered are ignored; RemoveScaleRule drops every equal entry.
  if (Rule && std::find(rules.begin(), rules.end(), Rule) == rules.end()) rules.push_back(Rule);
}

void RemoveScaleRule(TScaleRule Rule) {
  auto& rules = ScaleRules();
  rules.erase(std::remove(rules.begin(), rules.end(), Rule), rules.end());
}

// --- the walks ---

void ScaleForm(QWidget* /*Control*/) {
  // Forms stay laid out in logical pixels at 96; Qt scales them to the device.
}

void ScaleComponents(QWidget* Control) {
  if (!Control || ScreenPpi() == LayoutPpi) return;
  QObject* current = nullptr;
  try {
    for (QObject* c : DirectComponents(Control)) {
      // current names the failing component in the report.
      current = c;
      ApplyRules(Control, c);
    }
    ResizeBtnImages(Control);
  } catch (const std::exception& e) {
    std::string message = e.what();
    // Only the first CRLF of the message becomes a space, keeping the report on one line.
    const size_t crlf = message.find("\r\n");
    if (crlf != std::string::npos) message.replace(crlf, 2, " ");
    const std::string control = NameOrPlaceholder(Control, "win");
    const std::string component = current ? NameOrPlaceholder(current, "comp") : control;
    const std::string text =
        "ScaleComponents: [" + control + "/" + component + "] " + LastScaleStep + " " + message;
    // An enclosing ScaleComponents catches the rethrown error as well and shows its own
    // [window/component] text with step <ScaleComponents>. The " (Stack)" marker is appended only
    // once.
    Step("ScaleComponents");
    ShowMessagePChar(text.c_str());
    if (message.find(" (Stack)") == std::string::npos) message += " (Stack)";
    throw std::runtime_error(message);
  }
}

void ScaleImage(QImage& Bitmap) {
  Step("ScaleImage");
  const int ppi = ScreenPpi();
  // A ratio other than 1 means the bitmap was already scaled.
  if (ppi == LayoutPpi || Bitmap.isNull() || Bitmap.devicePixelRatio() != 1.0) return;
  QImage::Format format = Bitmap.format();
  // Bitmaps below 16 bits per pixel are drawn into ARGB32, because the stretch paints with a
  // QPainter.
  if (Bitmap.depth() < 16) format = QImage::Format_ARGB32;
  // The transparent colour: transparency itself, or for an opaque bitmap its bottom-left pixel.
  const QColor background = Bitmap.hasAlphaChannel() ? QColor(Qt::transparent)
                                                     : QColor(Bitmap.pixel(0, Bitmap.height() - 1));
  // The pixel size follows the density: 16 x 16 at 144 ppi becomes 24 x 24.
  QImage out = Stretched(Bitmap, MulDiv(Bitmap.width(), ppi, 96), MulDiv(Bitmap.height(), ppi, 96),
                         format, background, DeviceRatio(ppi));
  for (const QString& key : Bitmap.textKeys())
    out.setText(key, Bitmap.text(key));
  Bitmap = out;
}

void ScaleVirtualTree(QWidget* /*Tree*/) {
  Step("ScaleVirtualTree");
  // A tree's fonts and rows follow Qt's device scaling like every other control.
}

void ResizeImageListImages(QObject* Component) {
  Step("ResizeImageListImages");
  auto* list = qobject_cast<TImageList*>(Component);
  // Only exact TImageList objects are scaled, not derived list classes.
  if (!list || list->metaObject() != &TImageList::staticMetaObject) return;
  if (list->Scaled() || list->Tag() == 999) return;
  const int ppi = ScreenPpi();
  if (ppi == LayoutPpi) return;
  const double ratio = DeviceRatio(ppi);
  // A ratio above kMaxDeviceRatio aborts the whole walk with an exception.
  if (ratio <= 0 || ratio > kMaxDeviceRatio)
    throw std::runtime_error("no images at " + std::to_string(ppi) + " ppi in image list " +
                             NameOrPlaceholder(list, "comp"));
  const int cw = DeviceLength(list->Width(), ratio);
  const int ch = DeviceLength(list->Height(), ratio);
  // Below the layout density the images would not fit unstretched: they are shrunk.
  const bool stretch = StretchAt(ppi) || ppi < LayoutPpi;

  // The new images first: the list changes only when all of them are there.
  std::vector<QImage> before;
  std::vector<QImage> after;
  for (int i = 0; i < list->Count(); ++i) {
    QImage src = list->Image(i);
    before.push_back(src);
    src.setDevicePixelRatio(1.0);
    QImage cell;
    if (stretch) {
      cell = Stretched(src, cw, ch, QImage::Format_ARGB32_Premultiplied, Qt::transparent, ratio);
    } else {
      cell = QImage(cw, ch, QImage::Format_ARGB32_Premultiplied);
      if (cell.isNull())
        throw std::runtime_error("no image cell at " + std::to_string(ppi) + " ppi");
      cell.fill(Qt::transparent);
      QPainter p(&cell);
      p.drawImage(QPoint((cw - src.width()) / 2, (ch - src.height()) / 2), src);
      p.end();
      cell.setDevicePixelRatio(ratio);
    }
    after.push_back(std::move(cell));
  }

  list->BeginUpdate();
  try {
    list->Clear();
    for (const QImage& img : after)
      if (list->Add(img) < 0) throw std::runtime_error("image list refused an image");
  } catch (...) {
    list->Clear();
    for (const QImage& img : before)
      list->Add(img);
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
  // Tag 999 and the scaled flag keep this list out of every later walk.
  list->SetTag(999);
  SetImageListScaled(list, true);
}

void ResizeBtnImages(QWidget* Control) {
  Step("ResizeBtnImages");
  // Glyphs are stretched only from 150 % on.
  if (!Control || !StretchAt(ScreenPpi())) return;
  for (QObject* c : DirectComponents(Control)) {
    if (!PublishesProperty(c, kGlyphPropertyName)) continue;
    IScaleStateForm* form = ScaleStateFormOf(c);
    // A glyph under a form that is already ssScaled is skipped, so a form's glyphs are scaled only
    // once.
    if (!form || form->ScaleState() != ssScaled) _ResizeGlyph(c);
  }
}

void _ResizeGlyph(QObject* Component) {
  Step("_ResizeGlyph");
  const int ppi = ScreenPpi();
  if (ppi == LayoutPpi || !qobject_cast<QAbstractButton*>(Component) ||
      !PublishesProperty(Component, kGlyphPropertyName))
    return;
  const QImage glyph = Component->property(kGlyphPropertyName).value<QImage>();
  if (glyph.isNull() || glyph.devicePixelRatio() != 1.0) return;
  int n = 1;
  if (PublishesProperty(Component, "NumGlyphs"))
    n = std::clamp(Component->property("NumGlyphs").toInt(), 1, 4);
  const int width = n * MulDiv(glyph.width() / n, ppi, 96);
  const int height = MulDiv(glyph.height(), ppi, 96);
  if (width <= 0 || height <= 0) return;
  Component->setProperty(kGlyphPropertyName,
                         Stretched(glyph, width, height, QImage::Format_ARGB32_Premultiplied,
                                   Qt::transparent, DeviceRatio(ppi)));
}

// --- geometry routines ---

void FixControlSize(QWidget* Control, QWidget* Parent) {
  Step("FixControlSize");
  if (!Control || !Parent) return;
  bool vertScroll = false;
  // Parent and its ancestors up to the window are searched; a name containing "_VertScroll" keeps
  // the width unchanged.
  for (QWidget* p = Parent; p && !vertScroll; p = p->isWindow() ? nullptr : p->parentWidget())
    vertScroll = p->objectName().contains(QLatin1String("_VertScroll"));
  if (!vertScroll) SetWidth(Control, Parent);
  SetHeightPos(Control, Parent);
}

void SetWidth(QWidget* Control, QWidget* Parent) {
  Step("SetWidth");
  if (!Control || !Parent || Align(Control) != alNone) return;
  const int right = Control->x() + Control->width();
  // Only an unaligned control whose right edge reaches or passes the parent's width is changed.
  if (right < Parent->width()) return;
  const int d = right - Parent->width();
  if (qobject_cast<QCheckBox*>(Control) || qobject_cast<QPushButton*>(Control) ||
      qobject_cast<QToolButton*>(Control)) {
    // Parent 200 and a control at x 150 with width 80 give d = 30. A check box or button moves to
    // x 120 − DpiScale(5) (never below 0), then its overlaps are resolved.
    SetLeft(Control, std::max(0, Control->x() - d - DpiScale(5)));
    AdjustOverlappingControls(Control, Parent);
  } else {
    // Other controls shrink, here to 50 − DpiScale(5). The abs and min keep the result at most the
    // old width when d plus the margin exceeds it.
    const int w = Control->width();
    ::SetWidth(Control, std::min(w, std::abs(w - d - DpiScale(5))));
  }
}

void SetHeightPos(QWidget* Control, QWidget* Parent) {
  Step("SetHeightPos");
  if (!Control || !Parent) return;
  // Content inside a scroll area or a tool bar is not moved.
  if (qobject_cast<QScrollArea*>(Parent) || qobject_cast<QScrollArea*>(ParentControl(Parent)) ||
      qobject_cast<QToolBar*>(Parent))
    return;
  if (Control->y() + Control->height() >= Parent->height())
    SetTop(Control, std::max(0, Parent->height() - Control->height()));
}

void AdjustOverlappingControls(QWidget* Control, QWidget* Parent) {
  Step("AdjustOverlappingControls");
  if (!Control || !Parent) return;
  for (QWidget* other : ChildControls(Parent)) {
    if (other == Control) continue;
    const QRect r = Control->geometry().intersected(other->geometry());
    if (r.isEmpty()) continue;
    const int h = r.height();
    // The overlap is taken as a percentage of each control's height, and a zero height counts as
    // 100.
    const int p1 = other->height() > 0 ? h * 100 / other->height() : 100;
    const int p2 = Control->height() > 0 ? h * 100 / Control->height() : 100;
    // Over half of either height overlapping means side by side, so the sibling moves left by the
    // overlap width plus the margin: heights 20 and overlap 15 give 75 %.
    if (p1 > 50 || p2 > 50) {
      SetLeft(other, other->x() - r.width() - DpiScale(5));
    } else if (Control->y() < other->y()) {
      SetTop(Control, Control->y() + h + DpiScale(5));
    } else {
      SetTop(other, other->y() + h + DpiScale(5));
    }
  }
}

void FixSquareButton(QWidget* Control) {
  Step("FixSquareButton");
  if (!Control || !PublishesProperty(Control, kGlyphPropertyName) ||
      !PublishesProperty(Control, "Caption"))
    return;
  const int w = Control->width();
  // Only buttons narrower than 1.5 times their height are checked: 24 x 24 gives 48 < 72.
  if (2 * w >= 3 * Control->height()) return;
  // A fresh canvas measures with the default font.
  const int textWidth =
      QFontMetrics(QFont()).horizontalAdvance(Control->property("Caption").toString());
  int glyphWidth = 0;
  const QImage glyph = Control->property(kGlyphPropertyName).value<QImage>();
  if (!glyph.isNull()) {
    // The glyph width is logical, device pixels divided by the ratio; without a glyph, the width
    // of the action's image list is used.
    glyphWidth = int(std::lround(glyph.width() / glyph.devicePixelRatio()));
  } else if (TAction* a = ControlAction(Control); a && a->ImageIndex() >= 0) {
    TActionList* list = a->ActionList();
    if (list && list->Images()) glyphWidth = list->Images()->Width();
  }
  // The caption is dropped when the margin, text and glyph do not fit in the width.
  if (w - DpiScale(5) - textWidth - glyphWidth < 0) Control->setProperty("Caption", QString());
}
