#pragma once
// The base of the drop-down windows: a small window without caption that opens right below its
// anchoring control, at least as wide as that control, stays inside the work area of its monitor,
// stays pinned to its place while the user resizes it (only the right and bottom edges move), and
// closes as soon as it loses activation.
//
// It is a Qt::Popup: Qt closes it on a click outside, and a deactivation the window system
// reports closes it too. Derived classes create one for one drop-down, show it with ShowModal
// (through the modal-dialog hook) and free it; the destructor fires the close-up event.
//
// Vertical fit: the bound is the bottom edge of the monitor's work area in screen coordinates,
// and a window that opens upwards must keep its top below the work area's top. On a monitor whose
// work area starts at row 0 that is the work area's height and the top against 0; on a monitor
// placed below another it keeps the window on its own monitor instead of comparing screen rows
// with a height. Horizontally the window is kept inside the work area as well.

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>

#include "base/ui/Dlg_Zolm_Allgemein.h"

class QSizeGrip;
class TSpeedButton;
class TStatusBar;

// Fired with the window as sender when it is destroyed.
using TCloseUpEvent = std::function<void(QObject* Sender)>;

class TWindowPopup : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Made with CreateForm<T>(BezComp, iWidth, OnCloseUp). The window's owner is BezComp's window;
  // the base form's main form stays unset. iWidth 0: as wide as BezComp (at least Scale(200)).
  TWindowPopup(QWidget* BezComp, int32_t iWidth, TCloseUpEvent OnCloseUp);
  ~TWindowPopup() override;

  void FormCreate() override;
  void FormShow() override;
  virtual void sbntCloseClick();
  // Deactivation (Active false) closes the window unless it is closing already.
  void WmNcActivate(bool Active);

  // Shows the window modally through the modal-dialog hook; the dialog result.
  int ShowModal();

  // Top (in: the current top, out: the fitted one): opens upwards by the window's height when it
  // reaches past the work area's bottom and its new top stays inside the work area.
  void TopNachObenOderNachUnten(int32_t& Top);

  // The rule that keeps the window at Left, Top: a proposed left (top) edge other than 0 that
  // differs from the remembered one is put back and the width (height) grows by the difference,
  // so the right (bottom) edge stays where it was proposed.
  static QRect PinnedGeometry(const QRect& Proposed, int32_t Left, int32_t Top);

  QWidget* BezComp() const { return _BezComp; }

  int32_t TopGemerkt = 0;
  int32_t LeftGemerkt = 0;
  TCloseUpEvent _OnCloseUp;
  int32_t _iWidth = 0;

  // The design components.
  TStatusBar* StatusBar = nullptr;
  TSpeedButton* sbntClose = nullptr;
  QSizeGrip* SizeGrip = nullptr;

 protected:
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

  QPointer<QWidget> _BezComp;

 private:
  // The anchoring control's bottom-left corner on the screen.
  QPoint AnchorPoint() const;
  QRect WorkArea() const;
  // Left edge for the anchor point, kept inside the work area with the window's width.
  int32_t FittedLeft(const QPoint& Anchor) const;
  void PinPosition();
  void PlaceSizeGrip();
};
