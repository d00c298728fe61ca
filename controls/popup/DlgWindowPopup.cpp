/*
 * Shows a captionless pop-up window below an anchoring control and keeps it there. FormCreate
 * sizes the window from the anchor's width and places it under the anchor, opening upwards or
 * shrinking when the work area's bottom is near; FormShow fits it again. Both store the chosen
 * corner in LeftGemerkt and TopGemerkt, which PinPosition reads on moves and resizes of the
 * visible window, so only the right and bottom edges follow a drag. A deactivation closes the
 * window, and the destructor hands it to the close-up handler.
 */
#include "controls/popup/DlgWindowPopup.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeGrip>

#include <algorithm>

#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStatusBar.h"
#include "platform/sink/ErrorSink.h"

// BezComp may be null; AnchorPoint then gives the screen origin as the anchor.
TWindowPopup::TWindowPopup(QWidget* BezComp, int32_t iWidth, TCloseUpEvent OnCloseUp)
    : TZolm_Allgemein(nullptr) {
  _BezComp = BezComp;
  _iWidth = iWidth;
  _OnCloseUp = std::move(OnCloseUp);
  // Owned by the anchor's window without becoming the base form's main form. Frameless, so that
  // the window's position is its client area's on every platform.
  setParent(BezComp ? BezComp->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint);

  setWindowTitle(QStringLiteral("WindowPopup"));
  SetBounds(this, x(), y(), 142, 130);
  SetConstraints(this, {0, 108, 0, 0});
  SetColor(Panel, clWindow);

  auto* bar = new TStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->SetSimplePanel(true);
  StatusBar = bar;

  sbntClose = new TSpeedButton(StatusBar);
  sbntClose->setObjectName(QStringLiteral("sbntClose"));
  sbntClose->setAutoRaise(true);
  sbntClose->SetGlyph(QImage(QStringLiteral(":/controls_popup/CLOSEGLYPH.xpm")));
  SetBounds(sbntClose, 0, 0, 21, 21);
  connect(sbntClose, &TSpeedButton::clicked, this, [this] { sbntCloseClick(); });

  // The sizing frame of the classic window: its bottom-right corner.
  SizeGrip = new QSizeGrip(StatusBar);
  SizeGrip->setObjectName(QStringLiteral("SizeGrip"));
  MarkInternal(SizeGrip);
}

TWindowPopup::~TWindowPopup() {
  RunReported("TWindowPopup.destroy", [&] {
    // This runs during destruction, so by the language's rules the handler gets a TWindowPopup
    // whose derived-class parts are already destroyed.
    if (_OnCloseUp) _OnCloseUp(this);
  });
}

void TWindowPopup::FormCreate() {
  TZolm_Allgemein::FormCreate();
  // The close button is square and fills the status bar's height less 3 scaled pixels above and 1
  // below, which matches its top offset of 3.
  const int h = Height(StatusBar) - DpiScale(3) - DpiScale(1);
  SetBounds(sbntClose, DpiScale(1), DpiScale(3), h, h);

  const QRect work = WorkArea();
  const QPoint anchor = AnchorPoint();
  int32_t top = anchor.y() - DpiScale(3);
  TopGemerkt = top;
  // This upward check uses the height the window has before this method resizes it.
  TopNachObenOderNachUnten(TopGemerkt);
  top = TopGemerkt;

  const int32_t anchorWidth = _BezComp ? Width(_BezComp) : 0;
  // Example at 100% scaling: iWidth 0 and an anchor 150 wide give max(200, 150) = 200, and the
  // window never gets narrower than it already is.
  const int32_t wanted = std::max(DpiScale(200), _iWidth != 0 ? _iWidth : anchorWidth);
  const int32_t width = std::max(wanted, Width(this));
  TSizeConstraints limits = Constraints(this);
  limits.MinWidth = anchorWidth;
  SetConstraints(this, limits);
  SetBounds(this, x(), top, width, Height(this));
  LeftGemerkt = FittedLeft(anchor);

  const int32_t bound = work.y() + work.height();
  int32_t height = Height(this);
  // Example: work area bottom 1040, top 900 and height 300 reach 1200, so the height becomes
  // max(200, 140) = 200 scaled.
  if (top + height > bound) height = std::max(DpiScale(200), bound - top);
  SetBounds(this, LeftGemerkt, TopGemerkt, Width(this), height);
}

void TWindowPopup::FormShow() {
  RunReported("TWindowPopup.FormShow", [&] {
    const QPoint anchor = AnchorPoint();
    int32_t top = y();
    TopNachObenOderNachUnten(top);
    TopGemerkt = top;
    LeftGemerkt = FittedLeft(anchor);
    SetBounds(this, LeftGemerkt, TopGemerkt, Width(this), Height(this));
    PlaceSizeGrip();
  });
  TZolm_Allgemein::FormShow();
}

void TWindowPopup::TopNachObenOderNachUnten(int32_t& Top) {
  RunReported("TWindowPopup.TopNachObenOderNachUnten", [&] {
    const QRect work = WorkArea();
    const int32_t height = Height(this);
    // Example: work area from row 0 to 1040, Top 900, height 300: the window would end at 1200,
    // and 600 is below row 0, so Top becomes 600.
    if (Top + height > work.y() + work.height() && Top - height > work.y()) Top -= height;
  });
}

QRect TWindowPopup::PinnedGeometry(const QRect& Proposed, int32_t Left, int32_t Top) {
  QRect r = Proposed;
  // Example: remembered left 100, proposed x 90 and width 220: the width becomes 210 and x becomes
  // 100, so the right edge stays at 310. An x of exactly 0 is left as proposed.
  if (r.x() != 0 && r.x() != Left) {
    r.setWidth(r.width() + (r.x() - Left));
    r.moveLeft(Left);
  }
  if (r.y() != 0 && r.y() != Top) {
    r.setHeight(r.height() + (r.y() - Top));
    r.moveTop(Top);
  }
  return r;
}

void TWindowPopup::sbntCloseClick() {
  RunReported("TWindowPopup.sbntCloseClick", [&] {
    hide();
    close();
  });
}

void TWindowPopup::WmNcActivate(bool Active) {
  RunReported("TWindowPopup.WmNcActivate", [&] {
    // The IsClosing check keeps a deactivation during a close from starting a second one.
    if (!Active && !IsClosing()) close();
  });
}

int TWindowPopup::ShowModal() {
  return ShowModalDialog(this);
}

bool TWindowPopup::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::WindowDeactivate:
      WmNcActivate(false);
      break;
    case QEvent::Move:
    case QEvent::Resize:
      PinPosition();
      break;
    default:
      break;
  }
  return TZolm_Allgemein::event(Event);
}

void TWindowPopup::resizeEvent(QResizeEvent* Event) {
  TZolm_Allgemein::resizeEvent(Event);
  PlaceSizeGrip();
}

void TWindowPopup::PinPosition() {
  // A window that is hidden, still loading or already destroyed is left where it is.
  if (!isVisible() || IsLoadingComponent(this) || DestroyDone()) return;
  RunReported("TWindowPopup.WMWindowPosChanging", [&] {
    const QRect proposed = geometry();
    const QRect pinned = PinnedGeometry(proposed, LeftGemerkt, TopGemerkt);
    // Comparing first ends the chain: the Move or Resize that setGeometry causes finds the
    // geometry already pinned.
    if (pinned != proposed) setGeometry(pinned);
  });
}

void TWindowPopup::PlaceSizeGrip() {
  if (!SizeGrip || !StatusBar) return;
  const QSize hint = SizeGrip->sizeHint();
  SizeGrip->setGeometry(StatusBar->width() - hint.width(), StatusBar->height() - hint.height(),
                        hint.width(), hint.height());
  // A window of fixed size has nothing to drag.
  SizeGrip->setVisible(minimumSize() != maximumSize());
}

QPoint TWindowPopup::AnchorPoint() const {
  if (!_BezComp) return {};
  return _BezComp->mapToGlobal(QPoint(0, _BezComp->height()));
}

QRect TWindowPopup::WorkArea() const {
  const QPoint anchor = AnchorPoint();
  // The screen is looked up at the anchor point first, then as the anchor's screen, then as the
  // primary screen.
  QScreen* screen = QGuiApplication::screenAt(anchor);
  if (!screen && _BezComp) screen = _BezComp->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect work;
  GetWorkAreaOfAktMonitor(screen, work);
  return work;
}

int32_t TWindowPopup::FittedLeft(const QPoint& Anchor) const {
  const QRect work = WorkArea();
  int32_t left = Anchor.x() - DpiScale(3);
  // Example: work area 0 to 1920, anchor x 1850, width 200: a left of 1847 would end at 2047, so
  // it moves to 1720. A window wider than the work area is held at the work area's left edge.
  if (left + Width(this) > work.x() + work.width()) left = work.x() + work.width() - Width(this);
  return std::max(left, int32_t(work.x()));
}
