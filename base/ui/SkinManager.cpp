/*
 * Builds the skin chooser panel and the modal dialog that hosts it. The constructor creates the
 * combo box, three colour sliders with value labels, a hidden apply button and font box, an
 * optional on/off box, a brightness spin button and a timer, and wires their signals to the
 * handlers. On the first show, CreateWnd lays the controls out and fills them from the skin file.
 * Slider changes restart the timer, and its tick either reports the colour to the dialog
 * (only-value mode) or writes it as the custom skin and recolours the forms through BitBtn1Click.
 * The unit-wide TChooserState ties Dlg, the chooser and the timer together: Dlg must set the mode
 * and preset before the chooser is made, because the constructor and Fill read them.
 */
#include "base/ui/SkinManager.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "base/core/QtText.h"
#include "base/core/SysInfo.h"
#include "base/core/TBStrings.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "platform/sink/ErrorSink.h"

namespace {

// The unit-wide state of the chooser (the classic unit's globals).
struct TChooserState {
  // Only-value mode. The constructor reads it to decide whether to make the on/off box, and Fill
  // reads it to skip the skin file, so it must be set before a chooser is created; Dlg sets it and
  // puts the old value back.
  bool bOnlyValue = false;
  // The preset colour of Dlg. Fill starts the sliders at it when only-value mode skips the skin
  // file.
  TColor clVorgabe = 0;
  // The colour Dlg returns. Dlg, FormShowDlg, Fill, ComboBoxSkinsChange and Timer1Timer each
  // overwrite it.
  TColor ResultColor = 0;
  // The chooser shown by Dlg; the only-value tick paints its combo box in the result colour. Dlg
  // clears it after the modal run, and so does the destructor of that chooser.
  TSkinManager* DlgChooser = nullptr;
  // The program moves the sliders itself: no timer restart.
  bool bGuard = false;
  // The hidden font box was clicked: the next tick writes the main setting back unchanged.
  bool bPending = false;
};

// A function-local static: built on first use, and shared by every chooser in the program.
TChooserState& State() {
  static TChooserState state;
  return state;
}

// Sets the guard for a scope and puts the earlier value back, also on failure.
class TGuardScope {
 public:
  // Saves the outer value, so a nested scope (Fill's guard while Dlg has the guard on) puts back
  // true rather than false.
  TGuardScope() : FOld(State().bGuard) { State().bGuard = true; }
  ~TGuardScope() { State().bGuard = FOld; }
  TGuardScope(const TGuardScope&) = delete;
  TGuardScope& operator=(const TGuardScope&) = delete;

 private:
  bool FOld;
};

// The first two are unscaled pixels that go through DpiScale at each use; kTimerMs is the write
// delay in milliseconds and is not scaled.
constexpr int kPanelHeight = 85;
constexpr int kMinWidth = 230;
constexpr int kTimerMs = 100;

using qt_text::Q;

// Keeps a slider value inside one byte, e.g. 300 gives 255 and -4 gives 0.
int Part(int Value) {
  return std::clamp(Value, 0, 255);
}

// The named colour of Name with its first "- " removed (exact, case-sensitive).
bool ColorFromTable(const std::string& Name, TColor& Color) {
  // Only the first "- " is removed, e.g. "Dark- Blue" is looked up as "DarkBlue". On no match
  // Color is left as it was and false is returned.
  std::string name = Name;
  const size_t at = name.find("- ");
  if (at != std::string::npos) name.erase(at, 2);
  for (const TSkin& s : SkinTable) {
    if (name == s.Name) {
      Color = RGB(s.r, s.g, s.b);
      return true;
    }
  }
  return false;
}

// Draws the entries of the dropped-down list through the chooser.
class TSkinItemDelegate : public QStyledItemDelegate {
 public:
  TSkinItemDelegate(TSkinManager* Chooser, QObject* Parent)
      : QStyledItemDelegate(Parent), FChooser(Chooser) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    // Save and restore keep the chooser's pen, brush and font from leaking into the next item the
    // view paints. Dropped is true here, so the marker for the stored main skin can be drawn.
    Painter->save();
    FChooser->ComboBox1DrawItem(*Painter, Index.row(), Option.rect, true);
    Painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Every row is a fixed 17 px after scaling; only the width comes from the base hint.
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), DpiScale(17));
  }

 private:
  TSkinManager* FChooser;
};

QLabel* NewLabel(QWidget* Parent, const char* Name) {
  // Sets only the object name; the caller sets text and bounds.
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  return label;
}

}  // namespace

// --- spin button ---

TSkinSpinButton::TSkinSpinButton(QWidget* Parent) : QAbstractSpinBox(Parent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setFrame(false);
  // Only the arrows: the edit gets no room and never the focus.
  lineEdit()->setReadOnly(true);
  lineEdit()->setFocusPolicy(Qt::NoFocus);
  lineEdit()->hide();
  setFocusPolicy(Qt::NoFocus);
}

void TSkinSpinButton::stepBy(int Steps) {
  // Each unit of Steps emits one signal, e.g. Steps = -3 gives three BottomClick. The box holds no
  // value of its own.
  for (int i = 0; i < std::abs(Steps); ++i) {
    if (Steps > 0)
      Q_EMIT TopClick();
    else
      Q_EMIT BottomClick();
  }
}

QAbstractSpinBox::StepEnabled TSkinSpinButton::stepEnabled() const {
  // Both arrows stay enabled, since no value bounds them.
  return StepUpEnabled | StepDownEnabled;
}

// --- combo box ---

TSkinComboBox::TSkinComboBox(TSkinManager* Chooser, QWidget* Parent)
    : QComboBox(Parent), FChooser(Chooser) {
  setItemDelegate(new TSkinItemDelegate(Chooser, this));
}

void TSkinComboBox::showPopup() {
  // FDropped is set before the base popup opens, so items drawn while it opens already see the
  // list as dropped.
  CorrectComboDropDownWidth(this, 0);
  FDropped = true;
  QComboBox::showPopup();
}

void TSkinComboBox::hidePopup() {
  FDropped = false;
  QComboBox::hidePopup();
}

// The frame is drawn with its text and icon cleared. The chooser then paints the current entry
// into the edit-field rectangle with Dropped false, so there is no marker. With no entry chosen,
// the field shows the box's own colour, which Fill and the only-value tick set.
void TSkinComboBox::paintEvent(QPaintEvent* /*Event*/) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  if (currentIndex() >= 0)
    FChooser->ComboBox1DrawItem(p, currentIndex(), field, false);
  else
    p.fillRect(field, ColorToQColor(Color(this)));
}

// --- the chooser ---

TSkinManager::TSkinManager(QWidget* AOwner) : TPanel(AOwner) {
  try {
    setObjectName(QStringLiteral("SkinManager"));
    ComboBoxSkins = new TSkinComboBox(this, this);
    ComboBoxSkins->setObjectName(QStringLiteral("ComboBoxSkins"));
    // Three bars over 0..255, named ScrollBar1..3, moving 10 per page step.
    QScrollBar* bars[3] = {};
    for (int i = 0; i < 3; ++i) {
      bars[i] = new QScrollBar(Qt::Horizontal, this);
      bars[i]->setObjectName(QStringLiteral("ScrollBar%1").arg(i + 1));
      bars[i]->setRange(0, 255);
      bars[i]->setPageStep(10);
    }
    ScrollBar1 = bars[0];
    ScrollBar2 = bars[1];
    ScrollBar3 = bars[2];
    LabelSkinR = NewLabel(this, "LabelSkinR");
    LabelSkinG = NewLabel(this, "LabelSkinG");
    LabelSkinB = NewLabel(this, "LabelSkinB");
    BitBtn1 = new TBitBtn(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetCaption(QString::fromUtf8("Übernehmen"));
    CheckBoxAuchFontColor = new QCheckBox(this);
    CheckBoxAuchFontColor->setObjectName(QStringLiteral("CheckBoxAuchFontColor"));
    SetHint(CheckBoxAuchFontColor, QString::fromUtf8("Texte auch verändern."));
    CheckBoxAuchFontColor->setChecked(true);
    // Read at construction time, so in only-value mode CheckBoxAktiv stays null and every use
    // below checks it first.
    if (!State().bOnlyValue) {
      CheckBoxAktiv = new QCheckBox(this);
      CheckBoxAktiv->setObjectName(QStringLiteral("CheckBoxAktiv"));
      SetHint(CheckBoxAktiv, QStringLiteral("aktiv"));
    }
    // The timer is not single-shot; Timer1Timer stops it, so each restart gives one tick 100 ms
    // after the last change.
    FTimer1 = new QTimer(this);
    FTimer1->setInterval(kTimerMs);
    labelSKINS = NewLabel(this, "labelSKINS");
    labelSKINS->setText(QStringLiteral("Skins:"));
    SpinButton1 = new TSkinSpinButton(this);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SetHint(SpinButton1, QStringLiteral("Helligkeit"));

    // activated comes only from the user, not from setCurrentIndex in Fill or Timer1Timer, so
    // those calls do not re-run ComboBoxSkinsChange.
    connect(ComboBoxSkins, &QComboBox::activated, this, [this] { ComboBoxSkinsChange(); });
    connect(ScrollBar1, &QScrollBar::valueChanged, this,
            [this] { ScrollBarChange(ScrollBar1, "TSkinManager.ScrollBar1Change"); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this,
            [this] { ScrollBarChange(ScrollBar2, "TSkinManager.ScrollBar2Change"); });
    connect(ScrollBar3, &QScrollBar::valueChanged, this,
            [this] { ScrollBarChange(ScrollBar3, "TSkinManager.ScrollBar3Change"); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CheckBoxAuchFontColor, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    if (CheckBoxAktiv)
      connect(CheckBoxAktiv, &QCheckBox::clicked, this, [this] { CheckBoxAktivClick(); });
    connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(SpinButton1, &TSkinSpinButton::TopClick, this, [this] { RxSpinButton1TopClick(); });
    connect(SpinButton1, &TSkinSpinButton::BottomClick, this,
            [this] { RxSpinButton1BottomClick(); });
    // The label gets no handler of its own; its double clicks reach LabelSKINSDblClick through
    // eventFilter.
    labelSKINS->installEventFilter(this);
  } catch (const std::exception& e) {
    ReportError("TSkinManager.create", e);
  }
}

TSkinManager::~TSkinManager() {
  try {
    FTimer1->stop();
    // Clears the dialog link only when it points here, so a later only-value tick cannot reach a
    // destroyed chooser.
    if (State().DlgChooser == this) State().DlgChooser = nullptr;
  } catch (const std::exception& e) {
    ReportError("TSkinManager.destroy", e);
  }
}

TColor TSkinManager::SliderColor() const {
  return RGB(uint8_t(Part(ScrollBar1->value())), uint8_t(Part(ScrollBar2->value())),
             uint8_t(Part(ScrollBar3->value())));
}

// CreateWnd runs before the base show, so the first show already has its layout and contents.
void TSkinManager::showEvent(QShowEvent* Event) {
  CreateWnd();
  TPanel::showEvent(Event);
}

void TSkinManager::CreateWnd() {
  if (FWndCreated) return;
  // The flag is set before the work, so a nested call returns at once and a failing Layout or Fill
  // is not retried.
  FWndCreated = true;
  RunReported("TSkinManager.CreateWnd", [this] {
    Layout();
    Fill();
  });
}

void TSkinManager::Layout() {
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetBorderStyle(bsNone);
  SetCaption(QString());
  SetConstraints(this, {DpiScale(kMinWidth), DpiScale(kPanelHeight), 0, DpiScale(kPanelHeight)});
  SetHeight(this, DpiScale(kPanelHeight));
  // The width is read once, after the height and constraints are set. Every position below hangs
  // off it, and the right-anchors make the controls follow later resizes.
  const int w = Width(this);

  QFont bold = Font(labelSKINS);
  bold.setBold(true);
  bold.setUnderline(true);
  SetFont(labelSKINS, bold);
  labelSKINS->adjustSize();
  SetBounds(labelSKINS, DpiScale(6), DpiScale(11), labelSKINS->width(), labelSKINS->height());

  const int comboLeft = DpiScale(47);
  QFont century(QStringLiteral("Century"));
  century.setWeight(QFont::Medium);
  century.setPixelSize(DpiScale(13));
  SetFont(ComboBoxSkins, century);
  ComboBoxSkins->setMaxVisibleItems(30);
  SetBounds(ComboBoxSkins, comboLeft, DpiScale(6), w - comboLeft - DpiScale(5), DpiScale(20));
  SetAnchors(ComboBoxSkins, {akLeft, akTop, akRight});

  SetBounds(BitBtn1, w - DpiScale(5) - DpiScale(90), DpiScale(32 + 19), DpiScale(90), DpiScale(23));
  SetAnchors(BitBtn1, {akTop, akRight});

  const int barLeft = comboLeft + DpiScale(1);
  // With a scale factor of 1 and w = 230: barLeft = 48 and barWidth = 230-5-48-2-20 = 155. The
  // spin button then starts at 208 and is 16 wide, ending 6 px before the edge.
  const int barWidth = w - DpiScale(5) - barLeft - DpiScale(2) - DpiScale(20);
  // The bars sit 19 px below the top row. Each value label sits 3 px lower than its bar, at the
  // same tops (34, 50, 66) where paintEvent draws the R:, G:, B: letters.
  const int barTops[3] = {12 + 19, 28 + 19, 44 + 19};
  const char* hints[3] = {"Rot", "Grün", "Blau"};
  QScrollBar* bars[3] = {ScrollBar1, ScrollBar2, ScrollBar3};
  QLabel* labels[3] = {LabelSkinR, LabelSkinG, LabelSkinB};
  const int labelTops[3] = {15 + 19, 31 + 19, 47 + 19};
  for (int i = 0; i < 3; ++i) {
    SetBounds(bars[i], barLeft, DpiScale(barTops[i]), barWidth, DpiScale(15));
    SetHint(bars[i], QString::fromUtf8(hints[i]));
    SetAnchors(bars[i], {akLeft, akTop, akRight});
    SetBounds(labels[i], DpiScale(35 + (-12)), DpiScale(labelTops[i]), DpiScale(24),
              labels[i]->fontMetrics().height());
  }

  // The spin button is a square one pixel taller than a bar, placed right of the first bar. The
  // font box and the on/off box are stacked right of the second and third bars.
  const int spinSide = Height(ScrollBar1) + DpiScale(1);
  const int spinLeft = Left(ScrollBar1) + Width(ScrollBar1) + DpiScale(5);
  SetBounds(SpinButton1, spinLeft, Top(ScrollBar1), spinSide, spinSide);
  SetAnchors(SpinButton1, {akTop, akRight});
  SetBounds(CheckBoxAuchFontColor, spinLeft + DpiScale(4), Top(ScrollBar2) + DpiScale(1),
            DpiScale(14), Height(CheckBoxAuchFontColor));
  SetAnchors(CheckBoxAuchFontColor, {akTop, akRight});
  if (CheckBoxAktiv) {
    SetBounds(CheckBoxAktiv, spinLeft, Top(ScrollBar3) + DpiScale(1), spinSide, spinSide);
    SetAnchors(CheckBoxAktiv, {akTop, akRight});
  }
}

void TSkinManager::Fill() {
  ComboBoxSkins->clear();
  std::vector<std::string> skins;
  GetListOfSkinsFromIni(skins);
  for (const std::string& s : skins)
    ComboBoxSkins->addItem(Q(s));

  // In only-value mode the skin file is not read: the sliders start at the preset and no entry is
  // chosen.
  TColor color = State().clVorgabe;
  std::string name;
  bool bFont = true;
  if (!State().bOnlyValue) GetSkinParams(color, bFont, name);
  {
    // The guard keeps the valueChanged signals from SetSliders from restarting the timer, which
    // would write the stored colour back as a custom skin.
    TGuardScope guard;
    CheckBoxAuchFontColor->setChecked(bFont);
    SetSliders(color);
    // MatchFixedString compares without case. A name not in the list gives -1, which leaves the
    // box empty.
    ComboBoxSkins->setCurrentIndex(
        name.empty() ? -1 : ComboBoxSkins->findText(Q(name), Qt::MatchFixedString));
    // While a fresh on/off box is still unchecked this returns at once; the branch below does the
    // applying then.
    BitBtn1Click();
  }
  SetVisible(BitBtn1, false);
  SetVisible(CheckBoxAuchFontColor, false);
  if (CheckBoxAktiv) {
    // A skin manipulator forces the box on. Only when that differs from the stored value is the
    // click handler run, which writes the new state and then applies; otherwise the forms are only
    // recoloured.
    const bool stored = GetCheckBoxAktiv();
    const bool on = stored || FbIsSkinManipulator;
    CheckBoxAktiv->setChecked(on);
    // Writing the value the file holds already would only pin the user's own section.
    if (on != stored)
      CheckBoxAktivClick();
    else
      BitBtn1Click();
  }
  if (State().bOnlyValue) {
    // The closed combo box shows this colour because no entry is chosen.
    SetColor(ComboBoxSkins, State().clVorgabe);
    State().ResultColor = State().clVorgabe;
  }
}

void TSkinManager::SetSliders(TColor Color) {
  // ColorToRGB first, so a system colour such as clBtnFace becomes real channel values before it
  // is split.
  const TColor rgb = ColorToRGB(Color);
  ScrollBar1->setValue(GetRValue(rgb));
  ScrollBar2->setValue(GetGValue(rgb));
  ScrollBar3->setValue(GetBValue(rgb));
  // valueChanged does not come for a value the bar had already
  LabelSkinR->setText(QString::number(ScrollBar1->value()));
  LabelSkinG->setText(QString::number(ScrollBar2->value()));
  LabelSkinB->setText(QString::number(ScrollBar3->value()));
}

bool TSkinManager::HasSomeForm() {
  return GetSomeMamaForm(this) != nullptr || ApplicationMainForm() != nullptr;
}

void TSkinManager::RestartTimer() {
  // Stop and start restart the countdown, so changes less than 100 ms apart end in a single tick.
  FTimer1->stop();
  FTimer1->start();
}

void TSkinManager::BitBtn1Click() {
  RunReported("TSkinManager.BitBtn1Click", [this] {
    // Nothing happens when the on/off box exists and is off, or when there is no form to recolour.
    // The combo box is redrawn so its entries show the new state.
    if (CheckBoxAktiv && !CheckBoxAktiv->isChecked()) return;
    if (!HasSomeForm()) return;
    ProcChangeForm();
    ComboBoxSkins->update();
  });
}

void TSkinManager::CheckBox1Click() {
  RunReported("TSkinManager.CheckBox1Click", [this] {
    // Marks the next tick to rewrite the stored main skin instead of storing the sliders as the
    // custom skin.
    State().bPending = true;
    RestartTimer();
  });
}

void TSkinManager::CheckBoxAktivClick() {
  RunReported("TSkinManager.CheckBoxAktivClick", [this] {
    // Only a skin chooser stores the on/off state; the apply step follows in both modes.
    if (!State().bOnlyValue && CheckBoxAktiv) CheckBoxAktivClick_(CheckBoxAktiv->isChecked());
    BitBtn1Click();
  });
}

void TSkinManager::ComboBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect,
                                     bool Dropped) {
  RunReported("TSkinManager.ComboBox1DrawItem", [&] {
    // An index outside the list paints nothing. An entry that GetSkinParamsByName does not find
    // also keeps its background and text unpainted.
    if (Index < 0 || Index >= ComboBoxSkins->count()) return;
    const std::string name = ComboBoxSkins->itemText(Index).toStdString();
    TColor color = 0;
    bool bFont = false;
    if (GetSkinParamsByName(name, color, bFont)) {
      Painter.fillRect(Rect, ColorToQColor(color));
      Painter.setPen(ColorToQColor(GetInvertColor(color)));
      Painter.setFont(ComboBoxSkins->font());
      Painter.drawText(Rect.adjusted(DpiScale(2), DpiScale(1), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       ComboBoxSkins->itemText(Index));
    }
    TColor mainColor = 0;
    std::string mainName;
    // Short-circuit order: the main skin is read only for the dropped list. The marker goes only
    // on the entry whose name equals the stored main skin.
    if (!Dropped || !GetSkinParams(mainColor, bFont, mainName) || mainName != name) return;
    const std::string file = GetIniNameSkin();
    std::error_code ec;
    // The error_code overload turns a failing check into false instead of an exception, so no
    // marker is drawn.
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    Painter.setBrush(Qt::NoBrush);
    // Two nested rectangles at the right edge of the row: a darkened teal one 3 px wide, then a
    // white one 2 px further inside.
    QPen pen(ColorToQColor(ChangeBrightness(clTeal, -50, 0x010101)));
    pen.setWidth(DpiScale(3));
    Painter.setPen(pen);
    Painter.drawRect(QRect(QPoint(Rect.right() - DpiScale(10), Rect.top() + DpiScale(5)),
                           QPoint(Rect.right() - DpiScale(3), Rect.bottom() - DpiScale(5))));
    pen.setColor(Qt::white);
    Painter.setPen(pen);
    Painter.drawRect(QRect(QPoint(Rect.right() - DpiScale(8), Rect.top() + DpiScale(7)),
                           QPoint(Rect.right() - DpiScale(5), Rect.bottom() - DpiScale(7))));
  });
}

void TSkinManager::ComboBoxSkinsChange() {
  RunReported("TSkinManager.ComboBoxSkinsChange", [this] {
    // The guard holds for the whole handler, so SetSliders does not start the timer, which would
    // overwrite the chosen skin as the custom one.
    TGuardScope guard;
    // Grey is what remains when neither lookup below sets the colour.
    TColor color = RGB(128, 128, 128);
    // With no entry chosen or no form, the handler returns before touching the sliders.
    if (ComboBoxSkins->currentIndex() < 0 || !HasSomeForm()) return;
    const std::string name = ComboBoxSkins->currentText().toStdString();
    bool bFont = false;
    // The neutral skin takes the system face colour. Otherwise the skin file is tried first and
    // the built-in table second.
    if (SameTextNoCase(name, kSkinNeutral))
      color = ColorToRGB(clBtnFace);
    else if (!GetSkinParamsByName(name, color, bFont))
      ColorFromTable(name, color);
    SetSliders(color);
    // In only-value mode the clamped slider colour becomes the result and nothing is written.
    if (State().bOnlyValue)
      State().ResultColor = SliderColor();
    else
      SetSkinParams(GetRValue(color), GetGValue(color), GetBValue(color), name, false,
                    FbIsSkinManipulator);
    BitBtn1Click();
  });
}

void TSkinManager::LabelSKINSDblClick() {
  RunReported("TSkinManager.LabelSKINSDblClick", [] {
    // All three of Ctrl, Alt and Shift must be held during the double click.
    if (!IsCtrlDown() || !IsAltDown() || !IsShiftDown()) return;
    // The desktop's opener shows the file in the user's editor; the file itself is never run.
    ShellExecuteMsg(0, "xdg-open", GetIniNameSkin(), "", 1, true, true);
  });
}

void TSkinManager::RxSpinButton1BottomClick() {
  RunReported("TSkinManager.RxSpinButton1BottomClick", [this] {
    // setValue keeps each bar inside 0..255, so a channel already at an end stays there. Each real
    // change passes through ScrollBarChange and restarts the timer.
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2, ScrollBar3})
      bar->setValue(bar->value() - 1);
  });
}

void TSkinManager::RxSpinButton1TopClick() {
  RunReported("TSkinManager.RxSpinButton1TopClick", [this] {
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2, ScrollBar3})
      bar->setValue(bar->value() + 1);
  });
}

void TSkinManager::ScrollBarChange(QScrollBar* Bar, const char* HandlerName) {
  RunReported(HandlerName, [this, Bar] {
    // Any bar other than the first two is taken to be the blue one.
    QLabel* label = Bar == ScrollBar1 ? LabelSkinR : Bar == ScrollBar2 ? LabelSkinG : LabelSkinB;
    label->setText(QString::number(Bar->value()));
    // Under the guard only the label follows; nothing is written.
    if (!State().bGuard) RestartTimer();
  });
}

void TSkinManager::Timer1Timer() {
  RunReported("TSkinManager.Timer1Timer", [this] {
    // Stopping first makes each restart yield a single tick.
    FTimer1->stop();
    State().ResultColor = SliderColor();
    if (State().bOnlyValue) {
      if (State().DlgChooser) {
        SetColor(State().DlgChooser->ComboBoxSkins, State().ResultColor);
        State().DlgChooser->ComboBoxSkins->update();
      }
      return;
    }
    // A skin chooser writes nothing while its on/off box is off.
    if (!CheckBoxAktiv || !CheckBoxAktiv->isChecked()) return;
    if (State().bPending) {
      TColor color = 0;
      bool bFont = true;
      std::string name;
      // The pending case reads the stored main skin and writes it back under its own name, so the
      // font setting is stored again without the sliders' colour.
      if (GetSkinParams(color, bFont, name)) SetSkinParams(color, name, false, FbIsSkinManipulator);
    } else {
      const TColor c = State().ResultColor;
      // Otherwise the sliders are stored as the custom skin. A non-manipulator also makes a second
      // write that differs in the fifth argument.
      SetSkinParams(GetRValue(c), GetGValue(c), GetBValue(c), kSkinCustom, false,
                    FbIsSkinManipulator);
      if (!FbIsSkinManipulator)
        SetSkinParams(GetRValue(c), GetGValue(c), GetBValue(c), kSkinCustom, true, false);
      // An empty box gets the custom entry so that index 0 exists; the box then shows its first
      // entry.
      if (ComboBoxSkins->count() == 0) ComboBoxSkins->addItem(QString::fromUtf8(kSkinCustom));
      ComboBoxSkins->setCurrentIndex(0);
    }
    // Cleared after either path, so only one tick acts on a font click.
    State().bPending = false;
    BitBtn1Click();
    update();
  });
}

void TSkinManager::paintEvent(QPaintEvent* Event) {
  // The base panel paints first. The letters are drawn at the label tops, offset by the ascent so
  // their top edge sits at that height.
  TPanel::paintEvent(Event);
  RunReported("TSkinManager.Paint", [this] {
    QPainter p(this);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(ColorToQColor(FontColor(this)));
    const QFontMetrics fm(bold);
    const char* letters[3] = {"R:", "G:", "B:"};
    const int tops[3] = {34, 50, 66};
    for (int i = 0; i < 3; ++i)
      p.drawText(DpiScale(6), DpiScale(tops[i]) + fm.ascent(), QLatin1String(letters[i]));
    // The frame is drawn only at the minimum width or more.
    if (width() < DpiScale(kMinWidth)) return;
    // A frame whose corners stay open.
    QPen pen(ColorToQColor(ChangeBrightness(clGray, 120, 0x010101)));
    pen.setWidth(DpiScale(2));
    p.setPen(pen);
    const int l = DpiScale(2);
    const int t = DpiScale(2);
    const int r = width() - DpiScale(2);
    const int b = height() - DpiScale(2);
    // Each line stops 4 px short of both ends, which leaves the corners open.
    const int gap = DpiScale(4);
    p.drawLine(l + gap, t, r - gap, t);
    p.drawLine(l + gap, b, r - gap, b);
    p.drawLine(l, t + gap, l, b - gap);
    p.drawLine(r, t + gap, r, b - gap);
  });
}

bool TSkinManager::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is passed on to the base filter afterwards in every case.
  if (Watched == labelSKINS && Event->type() == QEvent::MouseButtonDblClick) LabelSKINSDblClick();
  return TPanel::eventFilter(Watched, Event);
}

TColor TSkinManager::Dlg(QWidget* aOwner, bool bOnlyValue, TColor clVorgabe) {
  TChooserState& st = State();
  // Saved before RunReported and restored after it, so a failure inside still puts the mode back.
  const bool oldOnlyValue = st.bOnlyValue;
  TColor result = RunReported("TSkinManager.Dlg", [&] {
    st.bOnlyValue = bOnlyValue;
    st.clVorgabe = clVorgabe;
    // The result starts at the preset, so closing without any change returns it.
    st.ResultColor = clVorgabe;
    TFormPtr<TMySkinDlg> dlg(CreateForm<TMySkinDlg>(aOwner));
    dlg->setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    dlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dlg->setWindowFlag(Qt::WindowSystemMenuHint, true);
    dlg->setWindowFlag(Qt::WindowCloseButtonHint, true);
    ::SetCaption(dlg.get(), QStringLiteral(" Skin-Definition"));
    // The chooser is a child of the dialog's panel, so it goes away with the dialog that TFormPtr
    // owns.
    auto* chooser = new TSkinManager(dlg->Panel);
    SetBounds(chooser, 0, 0, Width(chooser), Height(chooser));
    dlg->Chooser = chooser;
    // The link and the guard are set before showing. The guard keeps Fill from starting the timer,
    // and FormShowDlg clears it once the chooser is filled.
    st.DlgChooser = chooser;
    st.bGuard = true;
    ShowModalDialog(dlg.get());
    // Cleared after the modal run, so later ticks cannot reach the destroyed chooser.
    st.DlgChooser = nullptr;
    st.bGuard = false;
    return st.ResultColor;
  });
  // Mode, guard and pending flag are reset outside RunReported, so the next chooser starts clean
  // even after a failure.
  st.bOnlyValue = oldOnlyValue;
  st.bGuard = false;
  st.bPending = false;
  return result;
}

// --- the dialog ---

TMySkinDlg::TMySkinDlg(QWidget* AMainForm) : TZolm_Allgemein(AMainForm) {}

void TMySkinDlg::FormCreate() {
  // A failure to set the border is reported and the base creation still runs.
  try {
    SetFormBorderStyle(this, bsToolWindow);
  } catch (const std::exception& e) {
    ReportError("TMySkinDlg.FormCreate", e);
  }
  TZolm_Allgemein::FormCreate();
}

void TMySkinDlg::FormShow() {
  FormShowDlg();
}

void TMySkinDlg::FormShowDlg() {
  // The base show runs first; the chooser's failures are reported separately.
  TZolm_Allgemein::FormShow();
  RunReported("TMySkinDlg.FormShowDlg", [this] {
    if (!Chooser) return;
    Chooser->installEventFilter(this);
    SetFormSyle(this, true, 2);
    // Layout and filling are forced here, before the panel's own show, so the dialog can take the
    // chooser's minimum width and its height. The guard is lifted only after the filling.
    Chooser->CreateWnd();
    SetBounds(this, x(), y(), Constraints(Chooser).MinWidth, Height(Chooser));
    State().bGuard = false;
    SetAlign(Chooser, alClient);
    // The result becomes the colour the filled sliders show: the stored skin, or the preset in
    // only-value mode.
    State().ResultColor = Chooser->SliderColor();
  });
}

void TMySkinDlg::Panel1MouseDown(QMouseEvent* Event) {
  // Press, move and release on the chooser panel reach these handlers through eventFilter, with
  // positions in screen coordinates.
  RunReported("TMySkinDlg.Panel1MouseDown",
              [Event] { FormCaptionVisibleMouseDown(Event->globalPosition().toPoint()); });
}

void TMySkinDlg::Panel1MouseMove(QMouseEvent* Event) {
  RunReported("TMySkinDlg.Panel1MouseMove", [this, Event] {
    FormCaptionVisibleMouseMove(this, Chooser, false, Event->globalPosition().toPoint());
  });
}

void TMySkinDlg::Panel1MouseUp(QMouseEvent* /*Event*/) {
  RunReported("TMySkinDlg.Panel1MouseUp", [] { FormCaptionVisibleMouseUp(); });
}

bool TMySkinDlg::eventFilter(QObject* Watched, QEvent* Event) {
  // Only events of the chooser panel itself are seen here, not those of its child controls. Every
  // event still goes on to the base filter.
  if (Chooser && Watched == Chooser) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
        Panel1MouseDown(static_cast<QMouseEvent*>(Event));
        break;
      case QEvent::MouseMove:
        Panel1MouseMove(static_cast<QMouseEvent*>(Event));
        break;
      case QEvent::MouseButtonRelease:
        Panel1MouseUp(static_cast<QMouseEvent*>(Event));
        break;
      default:
        break;
    }
  }
  return TZolm_Allgemein::eventFilter(Watched, Event);
}
