// TMainForm: the handlers of the host list page (connect, manual connect, search, the list's
// drawing and hints, the search's progress on the page's status bar).

#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/CommonHostDlgProc.h"
#include "admin/mainwindow/DlgMain.h"
#include "admin/valuedlg/DlgValue.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/MyStatusBar.h"
#include "base/ui/StatusBarProgress.h"
#include "base/ui/VclControl.h"
#include "base/ui/rhZolmGraphicHintWindow.h"

namespace {

// Every item is drawn by the window's handler, 13 pixels high.
class THostListDelegate : public QStyledItemDelegate {
 public:
  explicit THostListDelegate(TMainForm* Form) : QStyledItemDelegate(Form), FForm(Form) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    uint32_t state = 0;
    if (Option.state & QStyle::State_Selected) state |= odSelected;
    if (Option.state & QStyle::State_HasFocus) state |= odFocused;
    FForm->ListBoxLANpcsDrawItem(FForm->ListBoxLANpcs, Index.row(), Option.rect, state, *Painter);
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
    return {Option.rect.width(), DpiScale(13)};
  }

 private:
  TMainForm* FForm;
};

// The list's mouse events: click, double click and moves (the list tracks the mouse).
class THostListMouse : public QObject {
 public:
  explicit THostListMouse(TMainForm* Form) : QObject(Form), FForm(Form) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(Event);
        const QPoint at = e->position().toPoint();
        FForm->ListBoxLANpcsMouseMove(e->modifiers(), at.x(), at.y());
        break;
      }
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
          FForm->ListBoxLANpcsClick();
        break;
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
          FForm->ListBoxLANpcsDblClick();
          return true;
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  TMainForm* FForm;
};

// The library calls these with the window as its object.
void InitCallback(void* Self, int32_t iAnz, const char* mess, int32_t iPanel,
                  uint8_t bMitZeitabschaetzung, double dDataSizeAll) {
  static_cast<TMainForm*>(Self)->CB_StBarInit(iAnz, mess ? mess : "", iPanel,
                                              bMitZeitabschaetzung != 0, dDataSizeAll);
}
void ProgressCallback(void* Self, int32_t iCount, const char* mess, int32_t iPanel) {
  static_cast<TMainForm*>(Self)->CB_StBarProgress(iCount, mess ? mess : "", iPanel);
}
void DoneCallback(void* Self) {
  static_cast<TMainForm*>(Self)->CB_StBarDone();
}

}  // namespace

void TMainForm::ConnectHostList() {
  ListBoxLANpcs->setItemDelegate(new THostListDelegate(this));
  ListBoxLANpcs->setUniformItemSizes(true);
  ListBoxLANpcs->viewport()->setMouseTracking(true);
  ListBoxLANpcs->viewport()->installEventFilter(new THostListMouse(this));
}

void TMainForm::SucheHosts(bool bKeepList) {
  SucheListeRechnerDienste(MyStatusBar1, ListBoxLANpcs, this, {&DoneCallback, this},
                           {&ProgressCallback, this}, {&InitCallback, this}, bKeepList);
}

void TMainForm::ButtonVerbindenClick() {
  Handle("ButtonVerbindenClick", [&] { Verbinden({}); });
}

void TMainForm::ListBoxLANpcsDblClick() {
  Handle("ListBoxLANpcsDblClick", [&] { Verbinden({}); });
}

void TMainForm::ButtonStopVerbindungsVersucheClick() {
  Handle("ButtonStopVerbindungsVersucheClick", [&] { StopTimerPing(); });
}

void TMainForm::BtnUVChangeClick() {
  Handle("BtnUVChangeClick", [&] {
    if (HostWorkRunning()) return;
    const std::string old = GetAktHost();
    std::string typed;
    if (!TDlgChangeValue::Dlg(old, typed)) return;
    // The library takes any host as its current one, reachable or not, and its last ping result
    // stays until the new connection fails (a connect that neither succeeds nor fails within
    // its wait leaves the old host's answer): the new host is connected only when one of its
    // pings was answered since (the library tells each through CB_Start) and the ping state
    // still says so. A current host whose connection is down is connected again.
    if (typed == old && GetPingBase()) {
      showmessage("Zielcomputer ist bereits verbunden !", "Zielcomputer verbinden");
      return;
    }
    const uint64_t answeredBefore = FAnsweredPings;
    Verbinden(typed);
    if (GetAktHost() != typed || FAnsweredPings == answeredBefore || !GetPingBase())
      showmessage("Fehler beim Verbinden !");
    else
      showmessage("Verbunden mit " + typed + " .");
  });
}

void TMainForm::ToolButton6Click() {
  Handle("ToolButton6Click", [&] {
    if (HostWorkRunning()) return;
    TimerRefresh->stop();
    SucheHosts(false);
    TimerRefresh->start();
  });
}

void TMainForm::ListBoxLANpcsClick() {
  Handle("ListBoxLANpcsClick", [&] { SetButtons(); });
}

void TMainForm::ListBoxLANpcsDrawItem(QListWidget* Control, int Index, const QRect& Rect,
                                      uint32_t State, QPainter& Canvas) {
  Handle("ListBoxLANpcsDrawItem",
         [&] { ListBoxLANpcsDrawItem_(Control, Index, Rect, State, Canvas); });
}

void TMainForm::ListBoxLANpcsMouseMove(Qt::KeyboardModifiers /*Shift*/, int X, int Y) {
  Handle("ListBoxLANpcsMouseMove", [&] {
    if (X != FiOldMoveX || Y != FiOldMoveY) {
      // The hint follows the item under the mouse once it rests.
      SetShowHint(ListBoxLANpcs, false);
      CancelHint();
      TimerHint->start();
    }
    FiOldMoveX = X;
    FiOldMoveY = Y;
  });
}

void TMainForm::TimerHintTimer() {
  Handle("TimerHintTimer", [&] { Proc_HintTimer(TimerHint, ListBoxLANpcs); });
}

void TMainForm::CB_StBarInit(int32_t iAnz, const std::string& mess, int32_t iPanel,
                             bool bMitZeitabschaetzung, double dDataSizeAll) {
  Handle("CB_StBarInit", [&] {
    TBStatusBarInit(MyStatusBar1, iAnz, mess, iPanel, -1, bMitZeitabschaetzung, dDataSizeAll);
  });
}

void TMainForm::CB_StBarProgress(int32_t iCount, const std::string& mess, int32_t iPanel) {
  Handle("CB_StBarProgress", [&] {
    TBStatusBarProgress(MyStatusBar1, iCount);
    if (!mess.empty()) TBStatusBarMessage(MyStatusBar1, "Suche Dienste... (" + mess + ")", iPanel);
  });
}

void TMainForm::CB_StBarDone() {
  Handle("CB_StBarDone", [&] { TBStatusBarDone(MyStatusBar1, 1); });
}
