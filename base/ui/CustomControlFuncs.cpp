/*
 * Shared helpers that find control properties by their Qt property names, mark components as
 * loading, and prepare a form's images. PrepareFormImages is the main path. SetActionImagesOfForm
 * first collects the form's owned action lists once, then uses the closure from
 * SetActionImageToButton to copy image list and index onto its buttons and then its speed buttons.
 * CreateDisabledToolbarImages afterwards builds faded copies of tool bar image lists. The loading
 * and classic-grid marks are dynamic properties stored on the objects themselves, so no separate
 * table holds them. Exceptions in the two image routines go to ReportError and stop that routine
 * early.
 */
#include "base/ui/CustomControlFuncs.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "base/core/cadinterface.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"

const char* const kGlyphPropertyName = "Glyph";

namespace {

// The loading mark lives as a dynamic property on the object; a missing property reads as false
// through toBool.
constexpr char kLoadingProperty[] = "_jux_loading";
constexpr char kClassicGridProperty[] = "_jux_classic_grid";

// Depth-first walk: a match is added before its own descendants are visited. The recursion goes
// below every child, matched or not, so buttons nested inside panels are found too.
template <class T>
void CollectChildControls(QWidget* Control, std::vector<T*>& Out) {
  for (QWidget* w : ChildControls(Control)) {
    if (auto* t = qobject_cast<T*>(w)) Out.push_back(t);
    CollectChildControls(w, Out);
  }
}

// Widens a typed list to QObject pointers so that the one operation from SetActionImageToButton
// can take buttons and speed buttons alike.
template <class T>
std::vector<QObject*> AsComponents(const std::vector<T*>& Items) {
  return std::vector<QObject*>(Items.begin(), Items.end());
}

// Compares the runtime class name case-insensitively. Only that exact name counts: a subclass
// registered under another class name is not a type grid here.
bool IsTypeGrid(const QObject* Component) {
  return QString::fromLatin1(Component->metaObject()->className())
             .compare(QLatin1String("TrhTypeGrid"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Looks only at properties declared in the meta-object, so a name added at runtime with
// setProperty does not count. A null component or name gives false.
bool PublishesProperty(const QObject* Component, const char* Name) {
  return Component && Name && Component->metaObject()->indexOfProperty(Name) >= 0;
}

// The property holds a QObject pointer in a QVariant; qobject_cast gives nullptr when it is empty
// or not a TAction.
TAction* ControlAction(const QObject* Component) {
  if (!PublishesProperty(Component, "Action")) return nullptr;
  return qobject_cast<TAction*>(qvariant_cast<QObject*>(Component->property("Action")));
}

// --- mechanical access ---

void SetControlColor(QWidget* Control, TColor Value) {
  SetColor(Control, Value);
}

void SetControlFontColor(QWidget* Control, TColor Value) {
  SetFontColor(Control, Value);
}

int GetComboEditButtonWidth(const QWidget* Control) {
  // dynamic_cast finds the interface on any class that also inherits IComboEdit; a null Control
  // casts to null and gives 0.
  auto* edit = dynamic_cast<const IComboEdit*>(Control);
  return edit ? edit->ButtonWidth() : 0;
}

QFont GetComboEditFont(const QWidget* Control) {
  // Fallback order: the combo edit's own edit font, then the widget's font, then a default QFont
  // for a null control.
  if (auto* edit = dynamic_cast<const IComboEdit*>(Control)) return edit->EditFont();
  return Control ? Control->font() : QFont();
}

void SetImageListScaled(TImageList* List, bool Value) {
  if (List) List->SetScaled(Value);
}

QFont GetControlFontHandle(const QWidget* Control) {
  return Font(Control);
}

void SetControlHeight(QWidget* Control, int Value) {
  SetHeight(Control, Value);
}

// --- components ---

bool IsLoadingComponent(const QObject* Component) {
  // Walks up the parents, so a control created inside a form marked loading counts as loading
  // although only the form carries the property.
  for (const QObject* o = Component; o; o = o->parent())
    if (o->property(kLoadingProperty).toBool()) return true;
  return false;
}

void SetComponentLoading(QObject* Component, bool Value) {
  // Clearing stores an invalid QVariant, which removes the dynamic property from the object
  // instead of leaving false on it.
  if (Component) Component->setProperty(kLoadingProperty, Value ? QVariant(true) : QVariant());
}

TPanel* CreateBorderlessPanel(QWidget* Control) {
  if (!Control) return nullptr;
  // Parented to the client widget, which owns the panel through Qt parenting.
  auto* panel = new TPanel(ClientWidget(Control));
  panel->SetBevelInner(bvNone);
  panel->SetBevelOuter(bvNone);
  panel->SetBorderStyle(bsNone);
  return panel;
}

bool HasGlyphImage(const QObject* Component) {
  if (!PublishesProperty(Component, kGlyphPropertyName)) return false;
  // A Glyph value that is not a QImage converts to a null image of width 0 and so counts as no
  // glyph.
  return Component->property(kGlyphPropertyName).value<QImage>().width() != 0;
}

TActionImagesOperation SetActionImageToButton(const std::vector<TActionList*>& ActionLists) {
  // The QPointer copies let the returned closure outlive the lists. A list deleted before the call
  // reads as null and is skipped.
  std::vector<QPointer<TActionList>> lists(ActionLists.begin(), ActionLists.end());
  return [lists](const std::vector<QObject*>& Components) {
    if (lists.empty() || Components.empty()) return;
    for (QObject* c : Components) {
      if (!c || !c->isWidgetType() || !PublishesProperty(c, "Images")) continue;
      TAction* action = ControlAction(c);
      if (!action) continue;
      for (const QPointer<TActionList>& list : lists) {
        if (!list || !list->Images()) continue;
        for (int i = 0; i < list->ActionCount(); ++i) {
          TAction* a = list->Actions(i);
          // A match also needs a non-negative image index and no glyph on the control, so a glyph
          // already set is never replaced. The break leaves only the current list; a later list
          // holding the same action overwrites Images and ImageIndex again, so the last matching
          // list wins.
          if (a == action && a->ImageIndex() >= 0 && !HasGlyphImage(c)) {
            c->setProperty("Images", QVariant::fromValue(list->Images()));
            c->setProperty("ImageIndex", a->ImageIndex());
            break;
          }
        }
      }
    }
  };
}

void SetActionImagesOfForm(QWidget* Form) {
  try {
    if (!Form) return;
    // The action lists are gathered once and shared by both passes below.
    const TActionImagesOperation apply =
        SetActionImageToButton(TGenClassFuncs::GetActionLists(Form));
    apply(AsComponents(TGenClassFuncs::GetButtons(Form)));
    apply(AsComponents(TGenClassFuncs::GetSpeedButtons(Form)));
  } catch (const std::exception& e) {
    // An exception ends the pass; controls handled before it keep their new images.
    ReportError("SetActionImagesOfForm", e);
  }
}

void CreateDisabledToolbarImages(QWidget* Form, bool Marker) {
  try {
    if (!Form) return;
    for (QObject* c : OwnedComponents(Form)) {
      auto* bar = dynamic_cast<IToolBarImages*>(c);
      // Tool bars that already have a disabled list are skipped, so a second call builds no second
      // list.
      if (!bar || bar->ToolBarDisabledImages()) continue;
      // Only virtual image lists are faded; a tool bar over any other kind of list gets no
      // disabled images.
      auto* source = dynamic_cast<IVirtualImageList*>(bar->ToolBarImages());
      if (!source) continue;
      auto* list = new TImageList(c);
      list->SetDrawingStyle(dsTransparent);
      list->SetColorDepth(cd32Bit);
      list->SetSize(source->ImageWidth(), source->ImageHeight());
      if (Marker) list->SetTag(999);
      // Clamped so that an opacity outside 0..255 cannot push alpha below zero or above the
      // source's own value.
      const int opacity = std::clamp(source->DisabledOpacity(), 0, 255);
      list->BeginUpdate();
      for (int i = 0; i < source->ImageCount(); ++i) {
        const QImage bitmap = source->ImageBitmap(i);
        // Converted to non-premultiplied ARGB32, so scaling the alpha byte alone fades a pixel
        // without changing its colour channels.
        QImage img = bitmap.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
          auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
          for (int x = 0; x < img.width(); ++x) {
            // Example: alpha 200 at opacity 128 gives lround(200 * 128 / 255.0) = lround(100.39) =
            // 100.
            const int a = int(std::lround(qAlpha(line[x]) * opacity / 255.0));
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
          }
        }
        // The source's device pixel ratio is set on the copy, so high-density bitmaps keep their
        // logical size in the new list.
        img.setDevicePixelRatio(bitmap.devicePixelRatio());
        list->Add(img);
      }
      list->EndUpdate();
      bar->SetToolBarDisabledImages(list);
    }
  } catch (const std::exception& e) {
    ReportError("CreateDisabledToolbarImages", e);
  }
}

void PrepareFormImages(QWidget* Form, bool Marker) {
  SetActionImagesOfForm(Form);
  CreateDisabledToolbarImages(Form, Marker);
}

// --- platform ---

bool IsWindowsVersion(int /*Kind*/) {
  // Returns false for every kind, so callers always take their non-Windows path.
  return false;
}

// Kinds 3 and 4 share version 10.0 and differ only by Build: 19045 matches kind 3, while 22000 and
// above matches kind 4. A kind outside 0..4 matches nothing.
bool WindowsVersionMatches(int Kind, int Major, int Minor, int Build) {
  switch (Kind) {
    case 0:
      return Major == 6 && Minor == 1;
    case 1:
      return Major == 6 && Minor == 2;
    case 2:
      return Major == 6 && Minor == 3;
    case 3:
      return Major == 10 && Minor == 0 && Build < 22000;
    case 4:
      return Major == 10 && Minor == 0 && Build >= 22000;
    default:
      return false;
  }
}

void SetClassicGridStyle(QObject* Component) {
  if (!Component) return;
  // A string grid whose class name is TrhTypeGrid is excluded. Any class that inherits TDBGrid by
  // Qt class name qualifies as well.
  const bool stringGrid = qobject_cast<TStringGrid*>(Component) && !IsTypeGrid(Component);
  if (stringGrid || Component->inherits("TDBGrid"))
    Component->setProperty(kClassicGridProperty, true);
}

bool ClassicGridStyle(const QObject* Component) {
  return Component && Component->property(kClassicGridProperty).toBool();
}

// --- fonts and sizes ---

QFont CreateDefaultFont() {
  return QFont(QStringLiteral("Microsoft Sans Serif"), 8);
}

int CalcEditHeight(const QFont& Font) {
  constexpr int kBorderHeight = 1;
  // Example: a font 13 px high gives 13 + 8 = 21.
  return QFontMetrics(Font).height() + 8 * kBorderHeight;
}

void AdjustEditHeight(QWidget* Control, const QFont* Font) {
  if (!Control) return;
  SetHeight(Control, CalcEditHeight(Font ? *Font : Control->font()));
}

int GetFontTextWidth(const QString& Text, const QFont* Font, int Ppi) {
  if (Text.isEmpty() || !Font) return 0;
  QFont font = *Font;
  // Only point-sized fonts are converted; a font already set in pixels is measured as it is.
  // Example: 8 pt with LayoutPpi at 96 gives lround(10.67) = 11 px, and never less than 1.
  if (Ppi > 0 && font.pixelSize() <= 0) {
    // The same pixel height at the other density.
    font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * LayoutPpi / 72.0))));
  }
  return QFontMetrics(font).horizontalAdvance(Text);
}

// --- collectors ---

std::vector<TActionList*> TGenClassFuncs::GetActionLists(QWidget* Form) {
  std::vector<TActionList*> result;
  // Only components that Form owns are collected, in the order OwnedComponents returns them.
  for (QObject* c : OwnedComponents(Form))
    if (auto* list = qobject_cast<TActionList*>(c)) result.push_back(list);
  return result;
}

std::vector<QPushButton*> TGenClassFuncs::GetButtons(QWidget* Control) {
  std::vector<QPushButton*> result;
  if (Control) CollectChildControls(Control, result);
  return result;
}

std::vector<TSpeedButton*> TGenClassFuncs::GetSpeedButtons(QWidget* Control) {
  std::vector<TSpeedButton*> result;
  if (Control) CollectChildControls(Control, result);
  return result;
}
