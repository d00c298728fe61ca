/*
 * Gives any QWidget the classic control properties by keeping a TVclProps record in a single
 * dynamic property. Props returns a copy of that record, and StoreProps writes it back whole. Each
 * setter reads the record, changes it, stores it, then applies the change to Qt and calls Notify
 * (for TVclNotify widgets) and the parent's TAlignLayout synchronously. Geometry setters also
 * record explicit bounds and the parent's size. Colour and font setters rebuild the widget's
 * palette with ApplyPalette. Inherited values (ParentColor, font colour, ShowHint) are resolved by
 * climbing parent widgets up to the window.
 */
#include "base/ui/VclControl.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclPropsInternal.h"

using vcl_detail::TVclProps;

namespace vcl_detail {

namespace {
// The one key under which an object's whole TVclProps record is kept.
constexpr char kPropsName[] = "_jux_vcl";
}

// Returns a default record for null or for an object never stored. The result is a copy, so a
// change has no effect until StoreProps.
TVclProps Props(const QObject* Object) {
  if (!Object) return {};
  const QVariant v = Object->property(kPropsName);
  return v.isValid() ? v.value<TVclProps>() : TVclProps{};
}

void StoreProps(QObject* Object, const TVclProps& Value) {
  if (Object) Object->setProperty(kPropsName, QVariant::fromValue(Value));
}

// Only a TAlignLayout counts; a widget with any other layout gives nullptr.
TAlignLayout* AlignLayoutOf(const QWidget* Widget) {
  return Widget ? qobject_cast<TAlignLayout*>(Widget->layout()) : nullptr;
}

void Notify(QWidget* Widget, TVclProperty Property) {
  // dynamic_cast because TVclNotify is a plain mixin, not a QObject. Widgets that don't implement
  // it are skipped without notice.
  if (auto* n = dynamic_cast<TVclNotify*>(Widget)) n->VclPropertyChanged(Property);
}

void SyncGeometry(QWidget* Widget) {
  if (!Widget) return;
  Notify(Widget, vpGeometry);
  // Notifies first, then lets the widget's own align layout place its children for the new size.
  if (TAlignLayout* lay = AlignLayoutOf(Widget)) lay->AlignIfNeeded();
}

TBounds ToBounds(int x, int y, int w, int h) {
  return TBounds{x, y, w, h};
}

int ClampCoord(int Value) {
  // Keeps a coordinate within plus or minus kMaxCoord.
  return std::clamp(Value, -kMaxCoord, kMaxCoord);
}

int ClampSize(int Value) {
  // Negative sizes become 0, for example -5 gives 0. Sizes above Qt's widget size limit are cut to
  // it.
  return std::clamp(Value, 0, int(QWIDGETSIZE_MAX));
}

int ConstrainWidth(int Width, const TSizeConstraints& c) {
  // The minimum is applied last, so it wins on conflict. Example: Width 500, MaxWidth 300,
  // MinWidth 350 gives 300, then 350.
  if (c.MaxWidth > 0) Width = std::min(Width, c.MaxWidth);
  if (c.MinWidth > 0) Width = std::max(Width, c.MinWidth);
  // Without a minimum, a negative width such as -10 still ends as 0.
  return std::max(Width, 0);
}

int ConstrainHeight(int Height, const TSizeConstraints& c) {
  if (c.MaxHeight > 0) Height = std::min(Height, c.MaxHeight);
  if (c.MinHeight > 0) Height = std::max(Height, c.MinHeight);
  return std::max(Height, 0);
}

}  // namespace vcl_detail

using namespace vcl_detail;

namespace {

// Which palette roles a widget paints its background and its text with.
enum TRoleKind { rkWindow, rkBase, rkButton };

// Line edits, spin boxes and combo boxes are tested first. Then come scroll areas other than
// QScrollArea, then push and tool buttons. Anything else is window kind.
TRoleKind RoleKindOf(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QComboBox*>(w))
    return rkBase;
  // Item views, text edits: everything scrolled except a scroll box, which is a container.
  if (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w))
    return rkBase;
  if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)) return rkButton;
  return rkWindow;
}

QPalette::ColorRole BackgroundRoleOf(TRoleKind k) {
  return k == rkBase ? QPalette::Base : k == rkButton ? QPalette::Button : QPalette::Window;
}

QPalette::ColorRole TextRoleOf(TRoleKind k) {
  return k == rkBase ? QPalette::Text : k == rkButton ? QPalette::ButtonText : QPalette::WindowText;
}

TColor DefaultColorOf(TRoleKind k) {
  // Button kind and window kind share clBtnFace; only base kind defaults to clWindow.
  return k == rkBase ? clWindow : clBtnFace;
}

bool EffectiveParentColor(const QWidget* w, const TVclProps& p) {
  // ParentColor is tri-state: negative means never set, 0 false, 1 true. When unset, a QLabel
  // (window kind) inherits and a QLineEdit (base kind) does not.
  if (p.ParentColor >= 0) return p.ParentColor != 0;
  return RoleKindOf(w) != rkBase;
}

// Makes Role in the given groups inherited again (its resolve bit cleared).
void ClearRole(QPalette& Pal, QPalette::ColorRole Role,
               std::initializer_list<QPalette::ColorGroup> Groups) {
  // A fresh palette given the role in exactly the listed groups has just those bits in its resolve
  // mask. Clearing them from Pal makes the role inherited again. The colour black is never used.
  QPalette probe;
  for (QPalette::ColorGroup g : Groups)
    probe.setColor(g, Role, Qt::black);
  Pal.setResolveMask(Pal.resolveMask() & ~probe.resolveMask());
}

// Puts colour and font colour of the properties into the widget's own palette.
void ApplyPalette(QWidget* w, const TVclProps& p) {
  const TRoleKind kind = RoleKindOf(w);
  const QPalette::ColorRole bg = BackgroundRoleOf(kind);
  const QPalette::ColorRole fg = TextRoleOf(kind);
  const bool parentColor = EffectiveParentColor(w, p);
  QPalette pal = w->palette();
  if (parentColor) {
    // All three groups are cleared, so Qt's palette propagation supplies the parent's background.
    ClearRole(pal, bg, {QPalette::Active, QPalette::Inactive, QPalette::Disabled});
  } else {
    // setColor without a group sets every group. HasColor false (clDefault) falls back to the
    // kind's default colour.
    pal.setColor(bg, ColorToQColor(p.HasColor ? p.Color : DefaultColorOf(kind)));
  }
  // Disabled text keeps the theme's grey.
  if (p.HasFontColor) {
    const QColor c = ColorToQColor(p.FontColor);
    pal.setColor(QPalette::Active, fg, c);
    pal.setColor(QPalette::Inactive, fg, c);
  } else {
    // Only Active and Inactive are cleared, because only those two are ever set here.
    ClearRole(pal, fg, {QPalette::Active, QPalette::Inactive});
  }
  w->setPalette(pal);
  // Only window-kind widgets have auto-fill switched; base and button kinds are left as they are.
  if (kind == rkWindow) w->setAutoFillBackground(!parentColor);
}

// Re-runs the align layout of the control's parent; false when the parent has none.
bool RealignParent(QWidget* w) {
  // A window's parent widget is not a layout parent, so windows never realign one.
  QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
  TAlignLayout* lay = AlignLayoutOf(parent);
  if (!lay) return false;
  lay->AlignControls();
  return true;
}

// The widget is notified before the parent's layout runs.
void Changed(QWidget* w, TVclProperty Property) {
  Notify(w, Property);
  RealignParent(w);
}

}  // namespace

// --- Align, Anchors, Constraints ---

TAlign Align(const QWidget* Control) {
  return Props(Control).Align;
}

void SetAlign(QWidget* Control, TAlign Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  // No change means no new explicit bounds and no realign.
  if (p.Align == Value) return;
  // Bounds and parent size are captured only on the first align. Later SetAlign calls keep what
  // was captured then. The parent size is recorded only when there is a parent, with no window
  // check, unlike the other setters.
  if (!p.HasExplicit) {
    // The bounds it had before it was aligned are the ones it gets back when it is no more.
    p.HasExplicit = true;
    p.Explicit = ToBounds(Control->x(), Control->y(), Control->width(), Control->height());
    if (QWidget* parent = Control->parentWidget()) {
      p.RefWidth = parent->width();
      p.RefHeight = parent->height();
    }
  }
  p.Align = Value;
  StoreProps(Control, p);
  Changed(Control, vpAlign);
}

TAnchors Anchors(const QWidget* Control) {
  return Props(Control).Anchors;
}

void SetAnchors(QWidget* Control, TAnchors Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  if (p.Anchors == Value) return;
  p.Anchors = Value;
  // An aligned control keeps its captured bounds. HasLayoutRect is cleared so the layout's
  // remembered rectangle no longer stands.
  if (p.Align == alNone) {
    // The anchors work from where the control is now.
    p.HasExplicit = true;
    p.Explicit = ToBounds(Control->x(), Control->y(), Control->width(), Control->height());
    QWidget* parent = Control->isWindow() ? nullptr : Control->parentWidget();
    p.RefWidth = parent ? parent->width() : 0;
    p.RefHeight = parent ? parent->height() : 0;
    p.HasLayoutRect = false;
  }
  StoreProps(Control, p);
  Changed(Control, vpAnchors);
}

TSizeConstraints Constraints(const QWidget* Control) {
  return Props(Control).Constraints;
}

void SetConstraints(QWidget* Control, const TSizeConstraints& Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  // Negative limits become 0, which means no limit.
  p.Constraints = TSizeConstraints{ClampSize(Value.MinWidth), ClampSize(Value.MinHeight),
                                   ClampSize(Value.MaxWidth), ClampSize(Value.MaxHeight)};
  const TSizeConstraints& c = p.Constraints;
  Control->setMinimumSize(c.MinWidth, c.MinHeight);
  // A maximum below the minimum is raised to it, so Qt gets a consistent range. Example: Min 200
  // with Max 100 gives a Qt maximum of 200. A limit of 0 maps to Qt's unlimited size.
  Control->setMaximumSize(c.MaxWidth > 0 ? std::max(c.MaxWidth, c.MinWidth) : QWIDGETSIZE_MAX,
                          c.MaxHeight > 0 ? std::max(c.MaxHeight, c.MinHeight) : QWIDGETSIZE_MAX);
  // Qt has limited the size already; that is no new explicit size (the layout limits anyway).
  if (p.HasLayoutRect) p.LayoutRect = Bounds(Control);
  StoreProps(Control, p);
  Changed(Control, vpConstraints);
  // Changed realigns the parent; SyncGeometry then lets the control's own children follow.
  SyncGeometry(Control);
}

// --- geometry ---

void SetBounds(QWidget* Control, int Left, int Top, int Width, int Height) {
  if (!Control) return;
  // The clamped values are what gets stored, but the constraints are not applied to the stored
  // bounds. Example: SetBounds(0,0,50,20) with MinWidth 80 stores width 50, and the widget gets
  // 80.
  Left = ClampCoord(Left);
  Top = ClampCoord(Top);
  Width = ClampSize(Width);
  Height = ClampSize(Height);
  TVclProps p = Props(Control);
  p.HasExplicit = true;
  p.Explicit = ToBounds(Left, Top, Width, Height);
  QWidget* parent = Control->isWindow() ? nullptr : Control->parentWidget();
  p.RefWidth = parent ? parent->width() : 0;
  p.RefHeight = parent ? parent->height() : 0;
  p.HasLayoutRect = false;
  StoreProps(Control, p);

  const int w = ConstrainWidth(Width, p.Constraints);
  const int h = ConstrainHeight(Height, p.Constraints);
  // For a window, move places the frame and resize sizes the client area, whereas setGeometry
  // would place the client area.
  if (Control->isWindow()) {
    Control->move(Left, Top);
    Control->resize(w, h);
  } else {
    Control->setGeometry(Left, Top, w, h);
  }
  // Order: the widget is notified, then the parent is realigned, then the widget's own layout
  // runs.
  Notify(Control, vpBounds);
  RealignParent(Control);
  // Aligned or not, the control's own children follow its new size now.
  SyncGeometry(Control);
}

TBounds Bounds(const QWidget* Control) {
  if (!Control) return {};
  // The live geometry, which may differ from the explicit bounds set earlier.
  return ToBounds(Control->x(), Control->y(), Control->width(), Control->height());
}

int Left(const QWidget* Control) {
  return Control ? Control->x() : 0;
}
int Top(const QWidget* Control) {
  return Control ? Control->y() : 0;
}
int Width(const QWidget* Control) {
  return Control ? Control->width() : 0;
}
int Height(const QWidget* Control) {
  return Control ? Control->height() : 0;
}

void SetLeft(QWidget* Control, int Value) {
  // Each single-value setter rewrites all four explicit bounds from the current geometry. On null,
  // Bounds gives an empty rectangle and SetBounds returns at once.
  const TBounds b = Bounds(Control);
  SetBounds(Control, Value, b.Top, b.Width, b.Height);
}
void SetTop(QWidget* Control, int Value) {
  const TBounds b = Bounds(Control);
  SetBounds(Control, b.Left, Value, b.Width, b.Height);
}
void SetWidth(QWidget* Control, int Value) {
  const TBounds b = Bounds(Control);
  SetBounds(Control, b.Left, b.Top, Value, b.Height);
}
void SetHeight(QWidget* Control, int Value) {
  const TBounds b = Bounds(Control);
  SetBounds(Control, b.Left, b.Top, b.Width, Value);
}

TBounds ExplicitBounds(const QWidget* Control) {
  const TVclProps p = Props(Control);
  return p.HasExplicit ? p.Explicit : Bounds(Control);
}

// Records the same as SetBounds, but moves nothing, notifies nothing and realigns nothing.
void SetExplicitBounds(QWidget* Control) {
  if (!Control) return;
  TVclProps p = Props(Control);
  p.HasExplicit = true;
  p.Explicit = Bounds(Control);
  QWidget* parent = Control->isWindow() ? nullptr : Control->parentWidget();
  p.RefWidth = parent ? parent->width() : 0;
  p.RefHeight = parent ? parent->height() : 0;
  p.HasLayoutRect = false;
  StoreProps(Control, p);
}

void Realign(QWidget* Container) {
  if (TAlignLayout* lay = AlignLayoutOf(Container)) lay->AlignControls();
}

TAlignLayout* MakeAlignContainer(QWidget* Widget) {
  if (!Widget) return nullptr;
  if (TAlignLayout* lay = AlignLayoutOf(Widget)) return lay;
  if (Widget->layout()) return nullptr;
  // Only a widget with no layout at all gets a new align layout, which is constructed with Widget
  // as its parent.
  return new TAlignLayout(Widget);
}

bool Visible(const QWidget* Control) {
  // isHidden reports an explicit hide, unlike isVisible, which is false under a hidden form.
  return Control && !Control->isHidden();
}

void SetVisible(QWidget* Control, bool Value) {
  // An unchanged value returns early, so no realign runs.
  if (!Control || Visible(Control) == Value) return;
  Control->setVisible(Value);
  Changed(Control, vpVisible);
}

// --- Tag and Name ---

int Tag(const QObject* Component) {
  return Props(Component).Tag;
}

void SetTag(QObject* Component, int Value) {
  if (!Component) return;
  TVclProps p = Props(Component);
  p.Tag = Value;
  StoreProps(Component, p);
}

QString Name(const QObject* Component) {
  return Component ? Component->objectName() : QString();
}

void SetName(QObject* Component, const QString& Value) {
  if (Component) Component->setObjectName(Value);
}

// --- colour and font ---

TColor Color(const QWidget* Control) {
  if (!Control) return clDefault;
  const TVclProps p = Props(Control);
  // Climbs parents until one has its own colour or a window is reached. A window with ParentColor
  // gives its own colour or its default.
  if (EffectiveParentColor(Control, p) && !Control->isWindow() && Control->parentWidget())
    return Color(Control->parentWidget());
  return p.HasColor ? p.Color : DefaultColorOf(RoleKindOf(Control));
}

void SetColor(QWidget* Control, TColor Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  // clDefault clears HasColor but still sets ParentColor to 0, so even the default stops
  // inheriting.
  p.HasColor = Value != clDefault;
  p.Color = Value;
  p.ParentColor = 0;
  StoreProps(Control, p);
  ApplyPalette(Control, p);
  Notify(Control, vpColor);
}

bool ParentColor(const QWidget* Control) {
  return Control && EffectiveParentColor(Control, Props(Control));
}

void SetParentColor(QWidget* Control, bool Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  if (Value) {
    p.HasColor = false;
  } else {
    p.HasColor = true;
    // Color reads the stored record, where the old ParentColor still holds, so this freezes the
    // colour currently shown, possibly the parent's.
    p.Color = Color(Control);
  }
  p.ParentColor = Value ? 1 : 0;
  StoreProps(Control, p);
  ApplyPalette(Control, p);
  Notify(Control, vpColor);
}

QFont Font(const QWidget* Control) {
  return Control ? Control->font() : QFont();
}

void SetFont(QWidget* Control, const QFont& Value) {
  if (!Control) return;
  // resolve fills unset attributes from the current font. The full mask then makes Qt treat every
  // attribute as the widget's own, which ParentFont sees through WA_SetFont.
  QFont full = Value.resolve(Control->font());
  full.setResolveMask(QFont::AllPropertiesResolved);
  Control->setFont(full);
  Notify(Control, vpFont);
  // A new font can change what fits; controls aligned by their size stay as they are.
}

TColor FontColor(const QWidget* Control) {
  if (!Control) return clWindowText;
  const TVclProps p = Props(Control);
  if (p.HasFontColor) return p.FontColor;
  // Climbs parents until one has its own font colour; clWindowText at a window or the top.
  if (!Control->isWindow() && Control->parentWidget()) return FontColor(Control->parentWidget());
  return clWindowText;
}

void SetFontColor(QWidget* Control, TColor Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  // Setting any font colour makes ParentFont false.
  p.HasFontColor = true;
  p.FontColor = Value;
  StoreProps(Control, p);
  ApplyPalette(Control, p);
  Notify(Control, vpFont);
}

bool ParentFont(const QWidget* Control) {
  return Control && !Control->testAttribute(Qt::WA_SetFont) && !Props(Control).HasFontColor;
}

void SetParentFont(QWidget* Control, bool Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  if (Value) {
    Control->setFont(QFont());  // no resolved attribute: all inherited
    p.HasFontColor = false;
  } else {
    QFont own = Control->font();
    own.setResolveMask(QFont::AllPropertiesResolved);
    // The font colour is read before HasFontColor is set, so the inherited colour is what gets
    // frozen.
    p.FontColor = FontColor(Control);
    p.HasFontColor = true;
    Control->setFont(own);
  }
  StoreProps(Control, p);
  ApplyPalette(Control, p);
  Notify(Control, vpFont);
}

// --- texts ---

QString Caption(const QWidget* Control) {
  if (!Control) return {};
  // The first matching class wins, so the order of tests decides for a widget that is several of
  // these at once.
  if (auto* panel = qobject_cast<const TPanel*>(Control)) return panel->Caption();
  if (auto* sheet = qobject_cast<const TTabSheet*>(Control)) return sheet->Caption();
  if (auto* box = qobject_cast<const QGroupBox*>(Control)) return box->title();
  if (auto* button = qobject_cast<const QAbstractButton*>(Control)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(Control)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(Control)) return edit->text();
  // A non-window widget of no listed class, such as a combo box, has an empty caption.
  if (Control->isWindow()) return Control->windowTitle();
  return {};
}

void SetCaption(QWidget* Control, const QString& Value) {
  if (!Control) return;
  if (auto* panel = qobject_cast<TPanel*>(Control)) {
    panel->SetCaption(Value);
  } else if (auto* sheet = qobject_cast<TTabSheet*>(Control)) {
    sheet->SetCaption(Value);
  } else if (auto* box = qobject_cast<QGroupBox*>(Control)) {
    box->setTitle(Value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(Control)) {
    button->setText(Value);
  } else if (auto* label = qobject_cast<QLabel*>(Control)) {
    label->setText(Value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(Control)) {
    edit->setText(Value);
  } else if (Control->isWindow()) {
    Control->setWindowTitle(Value);
  }
}

QString Text(const QWidget* Control) {
  // Edit-like widgets are tested first; everything else goes to Caption, and a QLineEdit gives the
  // same text either way.
  if (auto* edit = qobject_cast<const QLineEdit*>(Control)) return edit->text();
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(Control)) return memo->toPlainText();
  if (auto* rich = qobject_cast<const QTextEdit*>(Control)) return rich->toPlainText();
  if (auto* combo = qobject_cast<const QComboBox*>(Control)) return combo->currentText();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(Control)) return spin->text();
  return Caption(Control);
}

void SetText(QWidget* Control, const QString& Value) {
  if (auto* edit = qobject_cast<QLineEdit*>(Control)) {
    edit->setText(Value);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(Control)) {
    memo->setPlainText(Value);
  } else if (auto* rich = qobject_cast<QTextEdit*>(Control)) {
    rich->setPlainText(Value);
  } else if (auto* combo = qobject_cast<QComboBox*>(Control)) {
    if (combo->isEditable()) {
      combo->setEditText(Value);
    } else {
      // findText gives -1 when no item matches, and setCurrentIndex(-1) leaves no item selected.
      combo->setCurrentIndex(combo->findText(Value));
    }
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(Control)) {
    // Writes into the spin box's inner line edit when one is found; otherwise nothing happens.
    if (QLineEdit* line = spin->findChild<QLineEdit*>()) line->setText(Value);
  } else {
    SetCaption(Control, Value);
  }
}

QString Hint(const QWidget* Control) {
  return Props(Control).Hint;
}

void SetHint(QWidget* Control, const QString& Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  // Kept only in the record; no Qt tool tip is set.
  p.Hint = Value;
  StoreProps(Control, p);
}

bool ShowHint(const QWidget* Control) {
  if (!Control) return false;
  const TVclProps p = Props(Control);
  // Same tri-state as ParentColor: a negative value defers to the parent, and at a window or the
  // top the result is false.
  if (p.ShowHint >= 0) return p.ShowHint != 0;
  if (Control->isWindow() || !Control->parentWidget()) return false;
  return ShowHint(Control->parentWidget());
}

void SetShowHint(QWidget* Control, bool Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  p.ShowHint = Value ? 1 : 0;
  StoreProps(Control, p);
}

bool ParentShowHint(const QWidget* Control) {
  return Control && Props(Control).ShowHint < 0;
}

void SetParentShowHint(QWidget* Control, bool Value) {
  if (!Control) return;
  TVclProps p = Props(Control);
  if (Value) {
    p.ShowHint = -1;
  } else if (p.ShowHint < 0) {
    // Leaving parent mode freezes the value currently resolved; an own value is kept as it is.
    p.ShowHint = ShowHint(Control) ? 1 : 0;
  }
  StoreProps(Control, p);
}

// --- windows ---

TFormBorderStyle FormBorderStyle(const QWidget* Form) {
  return Form ? vcl_detail::Props(Form).FormBorder : bsSizeable;
}

bool IsSizeableBorder(TFormBorderStyle Value) {
  return Value == bsSizeable || Value == bsSizeToolWin;
}

void SetFormBorderStyle(QWidget* Form, TFormBorderStyle Value) {
  if (!Form) return;
  auto props = vcl_detail::Props(Form);
  props.FormBorder = Value;
  vcl_detail::StoreProps(Form, props);
  // The style is stored for any widget, but flags are applied only to windows.
  if (!Form->isWindow()) return;
  const bool visible = Form->isVisible();
  // Clears the window type and both hints so each style rebuilds them from scratch.
  Qt::WindowFlags flags = Form->windowFlags() & ~(Qt::WindowType_Mask | Qt::FramelessWindowHint |
                                                  Qt::MSWindowsFixedSizeDialogHint);
  switch (Value) {
    case bsNone:
      flags |= Qt::Window | Qt::FramelessWindowHint;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      flags |= Qt::Tool;
      break;
    case bsDialog:
      flags |= Qt::Dialog;
      break;
    case bsSingle:
    case bsSizeable:
      // A window that is already a dialog stays a dialog, so bsSingle on a QDialog keeps its
      // dialog type.
      flags |= (Form->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog ? Qt::Dialog : Qt::Window;
      break;
  }
  // The fixed-size hint goes to every non-sizeable style: bsNone, bsSingle, bsDialog and
  // bsToolWindow.
  if (!IsSizeableBorder(Value)) flags |= Qt::MSWindowsFixedSizeDialogHint;
  Form->setWindowFlags(flags);
  // setWindowFlags hides a shown window, so it is shown again.
  if (visible) Form->show();
}
