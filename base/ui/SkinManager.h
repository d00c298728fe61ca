#pragma once
// The skin chooser: a panel with the skins of the skin file, three colour sliders for a colour of
// one's own, a brightness spin button and an on/off box. It writes the choice into the skin file
// (SkinSettings.h) and recolours every open window. `TSkinManager::Dlg` shows it in the small
// modal tool window `TMySkinDlg`; in only-value mode the same dialog is a plain colour picker that
// returns a colour and writes nothing.
//
// Slider moves are written 100 ms after the last one (FTimer1); the program's own slider moves
// (filling, a chosen skin) are kept from restarting the timer by a unit-wide guard. The unit-wide
// state (only-value flag, preset and result colour, the chooser of the dialog, guard, pending
// font flag) lives in SkinManager.cpp; `Dlg` puts the only-value flag back when it returns, so a
// chooser made later on some form is a skin chooser again.
//
// Every handler reports its failures as "TSkinManager.<handler>: " (the dialog's as
// "TMySkinDlg.<handler>: ") through the error sink. GUI thread only.

#include <QAbstractSpinBox>
#include <QComboBox>

#include <string>

#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/SkinSettings.h"
#include "base/ui/VclPanels.h"

class QCheckBox;
class QLabel;
class QMouseEvent;
class QPainter;
class QRect;
class QScrollBar;
class QTimer;
class TBitBtn;
class TSkinManager;

// The classic spin button: an up and a down arrow and no edit. Each step is one click of the
// upper (TopClick) or lower (BottomClick) button.
class TSkinSpinButton : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit TSkinSpinButton(QWidget* Parent = nullptr);
  void stepBy(int Steps) override;

 Q_SIGNALS:
  void TopClick();
  void BottomClick();

 protected:
  StepEnabled stepEnabled() const override;
};

// The combo box of skin names: every entry is drawn by the chooser (ComboBox1DrawItem), also the
// chosen one in the closed box; a box without a choice shows its own colour.
class TSkinComboBox : public QComboBox {
  Q_OBJECT

 public:
  TSkinComboBox(TSkinManager* Chooser, QWidget* Parent);
  // Widens the list to its widest entry first.
  void showPopup() override;
  bool Dropped() const { return FDropped; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void hidePopup() override;

 private:
  TSkinManager* FChooser;
  bool FDropped = false;
};

class TSkinManager : public TPanel, public TSkinColorHost {
  Q_OBJECT

 public:
  explicit TSkinManager(QWidget* AOwner);
  ~TSkinManager() override;

  // Shows the chooser in a TMySkinDlg owned by aOwner, modally through the dialog provider, and
  // returns the result colour: in only-value mode the last slider colour (clVorgabe when nothing
  // moved), else the colour the sliders had when the dialog showed or were moved to. A failure
  // gives 0.
  static TColor Dlg(QWidget* aOwner, bool bOnlyValue, TColor clVorgabe);

  // Layout and filling, once, when the panel is first shown (or earlier when called).
  void CreateWnd();
  QComboBox* FComboBoxSkins() const { return ComboBoxSkins; }

  bool bIsSkinManipulator() const { return FbIsSkinManipulator; }
  void SetbIsSkinManipulator(bool Value) { FbIsSkinManipulator = Value; }

  // The colour the sliders show.
  TColor SliderColor() const;

  // --- handlers ---

  // The apply step: recolours every form when the on/off box allows it.
  void BitBtn1Click();
  void CheckBox1Click();
  void CheckBoxAktivClick();
  // Draws entry Index into Rect; Dropped: drawn in the dropped-down list.
  void ComboBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Dropped);
  void ComboBoxSkinsChange();
  void LabelSKINSDblClick();
  void RxSpinButton1BottomClick();
  void RxSpinButton1TopClick();
  void ScrollBarChange(QScrollBar* Bar, const char* HandlerName);
  void Timer1Timer();

  // The child controls, in declared order; CheckBoxAktiv is nullptr in only-value mode.
  TSkinComboBox* ComboBoxSkins = nullptr;
  QScrollBar* ScrollBar1 = nullptr;
  QScrollBar* ScrollBar2 = nullptr;
  QScrollBar* ScrollBar3 = nullptr;
  QLabel* LabelSkinR = nullptr;
  QLabel* LabelSkinG = nullptr;
  QLabel* LabelSkinB = nullptr;
  TBitBtn* BitBtn1 = nullptr;
  QCheckBox* CheckBoxAuchFontColor = nullptr;
  QCheckBox* CheckBoxAktiv = nullptr;
  QTimer* FTimer1 = nullptr;
  QLabel* labelSKINS = nullptr;
  TSkinSpinButton* SpinButton1 = nullptr;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Layout();
  void Fill();
  void SetSliders(TColor Color);
  void RestartTimer();
  // An owning base form or the application's main form exists.
  bool HasSomeForm();

  bool FbIsSkinManipulator = false;
  bool FWndCreated = false;
};

// The dialog of TSkinManager::Dlg (no design of its own: the chooser fills it).
class TMySkinDlg : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TMySkinDlg(QWidget* AMainForm);

  // Tool window border, then the base form's creation.
  void FormCreate() override;
  // The show handler: FormShowDlg.
  void FormShow() override;
  void FormShowDlg();
  void Panel1MouseDown(QMouseEvent* Event);
  void Panel1MouseMove(QMouseEvent* Event);
  void Panel1MouseUp(QMouseEvent* Event);

  TSkinManager* Chooser = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
