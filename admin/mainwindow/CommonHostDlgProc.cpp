#include "admin/mainwindow/CommonHostDlgProc.h"

#include <QListWidget>
#include <QTimer>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/DlgMainFuncs.h"
#include "base/sink/ErrorSink.h"
#include "base/ui/VclControl.h"
#include "client/hostconfig/HostConfig.h"

std::string sAktHost;

void Verbinden_2(QListWidget* ListBox, const std::string& HostIn, QWidget* /*Window*/) {
  try {
    std::string host = HostIn;
    if (!host.empty()) {
      const QString item = QString::fromStdString(host);
      if (ListBox && ListBox->findItems(item, Qt::MatchFixedString).isEmpty())
        ListBox->addItem(item);
    } else {
      if (!ListBox || ListBox->count() == 0) return;
      if (ListBox->currentRow() < 0) ListBox->setCurrentRow(0);
      host = ListBox->currentItem()->text().toStdString();
    }
    ConnectToHost(host);
    sAktHost = host;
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

void TimerPingAllgTimer_(QTimer* Timer, QWidget* Panel, uint32_t& V1, uint32_t& V2, uint32_t& V3,
                         uint32_t& V4, QListWidget* ListBox) {
  try {
    if (Timer) Timer->stop();
    const bool answered = GetPingBase();
    if (Panel) SetColor(Panel, answered ? ConnectedColor() : DisconnectedColor());
    GetAdminVers(V1, V2, V3, V4);
    if (Timer) Timer->start(2000);
    if (ListBox) ListBox->viewport()->update();
  } catch (const std::exception& e) {
    ReportError("TimerPingAllgTimer_", e);
  }
}
