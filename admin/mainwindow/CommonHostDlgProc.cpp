/*
 * Drives the host list of the admin main window: connecting to a host, searching the LAN for hosts
 * that answer for the service, the ping tick, drawing the list rows and the hover hint. sAktHost
 * holds the connected host, and it is used to mark, reselect and describe its row. gPingAnswered
 * keeps the last tick's answer for painting. gHostWorkRunning, set through THostWork, makes a
 * connect or search that starts while another is running return at once. ForgetPingAnswered clears
 * the painted state whenever the connection changes.
 */
#include "admin/mainwindow/CommonHostDlgProc.h"

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QPainter>
#include <QTimer>

#include <vector>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/DlgMainFuncs.h"
#include "base/ui/LanMail.h"
#include "base/ui/StatusBarProgress.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclControl.h"
#include "platform/sink/ErrorSink.h"
#include "protocol/hostconfig/HostConfig.h"

// The host last passed to ConnectToHost by Verbinden_2, as given or as read from the list.
std::string sAktHost;

namespace {

bool gHostWorkRunning = false;
// The last tick's ping result: the list is drawn from it, so that painting never calls into the
// library (whose failures show boxes, and a box makes the list paint again).
bool gPingAnswered = false;

// Marks a connect or a search as running for its lifetime; Busy() when one ran already.
class THostWork {
 public:
  // The flag is copied before it is set, so the outermost object sees false and owns it, while a
  // nested one sees true.
  THostWork() : FBusy(gHostWorkRunning) { gHostWorkRunning = true; }
  ~THostWork() {
    // Only the owner clears the flag, so a nested object that ends does not release the running
    // work.
    if (!FBusy) gHostWorkRunning = false;
  }
  THostWork(const THostWork&) = delete;
  THostWork& operator=(const THostWork&) = delete;
  bool Busy() const { return FBusy; }

 private:
  const bool FBusy;
};

// The hourglass from Set on until Restore or the end of the object's life.
class TWaitCursor {
 public:
  ~TWaitCursor() { Restore(); }
  void Set() {
    // Set and Restore each act only once per pairing. QApplication's override cursor stack thus
    // gets one push and one pop, even when the destructor calls Restore again.
    if (FSet) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSet = true;
  }
  void Restore() {
    if (!FSet) return;
    QApplication::restoreOverrideCursor();
    FSet = false;
  }

 private:
  bool FSet = false;
};

void RepaintWindow(QWidget* Window) {
  if (Window) Window->repaint();
}

// The row of the list's first item that names Host (SameHostText); -1 for none.
int HostRow(const QListWidget* ListBox, const std::string& Host) {
  for (int i = 0; i < ListBox->count(); ++i)
    if (SameHostText(ListBox->item(i)->text().toStdString(), Host)) return i;
  return -1;
}

}  // namespace

bool HostWorkRunning() {
  return gHostWorkRunning;
}

void Verbinden_2(QListWidget* ListBox, const std::string& HostIn, QWidget* /*Window*/) {
  try {
    const THostWork work;
    if (work.Busy()) return;
    std::string host = HostIn;
    if (!host.empty()) {
      // the list keeps the host as it was listed first, with or without its "\\"
      if (ListBox && HostRow(ListBox, host) < 0) ListBox->addItem(QString::fromStdString(host));
    } else {
      // An empty host with an empty or missing list leaves nothing to connect to.
      if (!ListBox || ListBox->count() == 0) return;
      // With no selection the first row is selected and used: for three rows and none selected,
      // row 0's text becomes the host.
      if (ListBox->currentRow() < 0) ListBox->setCurrentRow(0);
      host = ListBox->currentItem()->text().toStdString();
    }
    ConnectToHost(host);
    sAktHost = host;
    ForgetPingAnswered(ListBox);  // the last tick's answer was of the connection before
    WriteDefaultHostToReg(host);
  } catch (const std::exception& e) {
    ReportError("TMainForm.Verbinden_2", e);
  }
}

void Verbinden_1(QListWidget* ListBox, QWidget* Window) {
  try {
    Verbinden_2(ListBox, GetStandardHost(), Window);
  } catch (const std::exception& e) {
    ReportError("Verbinden_1", e);
  }
}

void SucheListeRechnerDienste(TStatusBar* StatusBar, QListWidget* ListBox, QWidget* Window,
                              TStBarDone CB_StBarDone, TStBarProgress CB_StBarProgress,
                              TStBarInit CB_StBarInit, bool bKeepList) {
  // Created before the try, so a search that is already running returns before the cursor or the
  // status bar change.
  const THostWork work;
  if (work.Busy()) return;
  TWaitCursor cursor;
  try {
    TBStatusBarMessage(StatusBar, "Suche Computer ...", 1);
    RepaintWindow(Window);
    if (!bKeepList && ListBox) ListBox->clear();
    RepaintWindow(Window);
    cursor.Set();
    std::vector<std::string> candidates;
    // Keeping the list probes its current rows. Otherwise the list is cleared and the candidates
    // come from LAN enumeration.
    if (bKeepList) {
      if (ListBox)
        for (int i = 0; i < ListBox->count(); ++i)
          candidates.push_back(ListBox->item(i)->text().toStdString());
    } else {
      EnumLanComputers(candidates);
    }
    RepaintWindow(Window);
    // SelectByDienst leaves only the hosts that answered, and these then replace the list's rows.
    SelectByDienst(candidates, CB_StBarInit, CB_StBarProgress, CB_StBarDone);
    if (ListBox) {
      ListBox->clear();
      for (const std::string& host : candidates)
        ListBox->addItem(QString::fromStdString(host));
    }
    // The later Restore does nothing after this one, but it puts the cursor back when an exception
    // skipped this line.
    cursor.Restore();
  } catch (const std::exception& e) {
    ReportError("SucheListeRechnerDienste", e);
  }
  try {
    cursor.Restore();
    TBStatusBarMessage(StatusBar, "", 1);
    // Reselects the connected host's row. When that host is no longer listed, HostRow gives -1 and
    // no row stays current.
    if (ListBox && !sAktHost.empty()) ListBox->setCurrentRow(HostRow(ListBox, sAktHost));
  } catch (const std::exception& e) {
    ReportError("SucheListeRechnerDienste", e);
  }
}

void ForgetPingAnswered(QListWidget* ListBox) {
  gPingAnswered = false;
  if (ListBox) ListBox->viewport()->update();
}

void TimerPingAllgTimer_(QTimer* Timer, QWidget* Panel, uint32_t& V1, uint32_t& V2, uint32_t& V3,
                         uint32_t& V4, QListWidget* ListBox) {
  try {
    // The timer is stopped during the library calls and restarted at 2000 ms afterwards, so the
    // interval counts from the end of this tick.
    if (Timer) Timer->stop();
    const bool answered = GetPingBase();
    gPingAnswered = answered;
    if (Panel) SetColor(Panel, answered ? ConnectedColor() : DisconnectedColor());
    // The version numbers go back through the caller's references. The result is not used.
    GetAdminVers(V1, V2, V3, V4);
    if (Timer) Timer->start(2000);
    // Repaints the rows so that they show the new gPingAnswered.
    if (ListBox) ListBox->viewport()->update();
  } catch (const std::exception& e) {
    ReportError("TimerPingAllgTimer_", e);
  }
}

void ListBoxLANpcsDrawItem_(QListWidget* Control, int Index, const QRect& Rect,
                            TOwnerDrawState State, QPainter& Canvas) {
  try {
    if (!Control || Index < 0 || Index >= Control->count()) return;
    const std::string text = Control->item(Index)->text().toStdString();
    // A row is drawn as connected only when it names sAktHost and the last tick answered. Painting
    // reads only the stored flag.
    const bool connected = gPingAnswered && SameHostText(text, sAktHost);
    Canvas.save();
    Canvas.fillRect(Rect, ColorToQColor(HostItemColor(connected, (State & odSelected) != 0)));
    Canvas.setPen(Qt::black);
    Canvas.setFont(Control->font());
    Canvas.drawText(Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromStdString(text));
    Canvas.restore();
  } catch (const std::exception& e) {
    ReportError("TMainForm.ListBoxLANpcsDrawItem_", e);
  }
}

void Proc_HintTimer(QTimer* Timer, QListWidget* ListBox) {
  try {
    if (Timer) Timer->stop();
    if (!ListBox) return;
    const QListWidgetItem* item =
        ListBox->itemAt(ListBox->viewport()->mapFromGlobal(QCursor::pos()));
    const std::string hint = item ? HostHintText(item->text().toStdString(), sAktHost) : "";
    SetHint(ListBox, QString::fromStdString(hint));
    // No item under the pointer, or an empty text from HostHintText, hides the hint.
    if (hint.empty()) {
      SetShowHint(ListBox, false);
    } else {
      SetShowHint(ListBox, true);
      RefreshControlHint(ListBox);
    }
  } catch (const std::exception& e) {
    ReportError("Proc_HintTimer", e);
  }
}
