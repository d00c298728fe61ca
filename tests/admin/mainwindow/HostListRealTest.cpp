// The host list with the real library of the build against the real service on a free port of
// 127.0.0.1. The configured list names that address and 127.0.0.2, where nothing listens on the
// port: the search lists the first only, a double click connects to it, and a new window (as at
// the next start of the program) connects to it again and shows it selected and green; connecting
// by hand tells a failed connect from a real one.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <filesystem>

#include "admin/binding/JUXClientLibrary.h"
#include "admin/mainwindow/CommonHostDlgProc.h"
#include "admin/valuedlg/DlgValue.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "platform/lan/LanHosts.h"
#include "protocol/hostconfig/HostConfig.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"
#include "tests/admin/mainwindow/RealService.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/EventWait.h"

using namespace std::chrono_literals;

namespace {

// mDNS stays out of it: only the configured list counts.
class TNoLan : public TLanBrowser {
 public:
  std::vector<std::string> Hosts() override { return {}; }
};

std::vector<std::string> Items(const QListWidget* List) {
  std::vector<std::string> items;
  for (int i = 0; i < List->count(); ++i)
    items.push_back(Str(List->item(i)->text()));
  return items;
}

// The background of a list item, right of its text.
std::string ItemRgb(QListWidget* List, int Row) {
  const QRect rect = List->visualItemRect(List->item(Row));
  const QImage shot = List->viewport()->grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  const QColor px =
      shot.pixelColor(QPoint(qRound((rect.right() - 2) * dpr), qRound(rect.center().y() * dpr)));
  return std::to_string(px.red()) + "," + std::to_string(px.green()) + "," +
         std::to_string(px.blue());
}

bool Connected(TMainForm* Form) {
  return Rgb(Color(Form->PanelVerbindungVorhanden)) == "30,158,30";
}

TEST(HostListReal, TheConfiguredHostThatRunsTheServiceIsListedConnectedAndKept) {
  TDlgCapture dlgs;
  SetFormatSettingsProvider(&GermanFormatSettings);
  TNoLan lan;
  SetLanBrowser(&lan);
  const auto service = StartRealService();
  ASSERT_TRUE(service);
  ::unsetenv("JUX_ADMIN_HOST");
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"127.0.0.1", "127.0.0.2"}));
  // the last start connected to a host that does not run the service
  WriteDefaultHostToReg("\\\\127.0.0.2");
  static TJUXClientLibrary lib(JUXClientLibraryFile,
                               std::filesystem::path(JUX_CLIENT_LIBRARY).parent_path().string());
  SetJUXClient(&lib);

  TMainForm* form = CreateForm<TMainForm>(nullptr);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  QListWidget* list = form->ListBoxLANpcs;
  EXPECT_EQ(sAktHost, "\\\\127.0.0.2");

  form->ToolButton6->click();
  EXPECT_EQ(Items(list), std::vector<std::string>{"\\\\127.0.0.1"});
  EXPECT_EQ(list->currentRow(), -1) << "the current host did not answer";

  const QPoint item = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
  EXPECT_EQ(sAktHost, "\\\\127.0.0.1");
  EXPECT_EQ(lib.GetAktHost(), "\\\\127.0.0.1");
  EXPECT_EQ(ReadDefaultHostFromReg(true), "\\\\127.0.0.1");
  EXPECT_TRUE(testkit::WaitFor([&] { return Connected(form); }, 10s));
  EXPECT_EQ(ItemRgb(list, 0), "25,153,25") << "the current host, selected, answering";
  FreeForm(form);

  // the next start: the remembered host is connected and selected
  form = CreateForm<TMainForm>(nullptr);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  list = form->ListBoxLANpcs;
  EXPECT_EQ(sAktHost, "\\\\127.0.0.1");
  EXPECT_EQ(Items(list), std::vector<std::string>{"\\\\127.0.0.1"});
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(testkit::WaitFor([&] { return Connected(form); }, 10s));
  EXPECT_EQ(ItemRgb(list, 0), "25,153,25");
  EXPECT_EQ(form->PageControlMain->ActivePage(), form->TabSheetVerbindung);

  const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  QDir().mkpath(QStringLiteral(JUX_SCREENSHOT_DIR));
  const QString file =
      QStringLiteral(JUX_SCREENSHOT_DIR "/mainwindow_hosts_%1.png").arg(qRound(scale * 100));
  EXPECT_TRUE(form->grab().save(file));

  // Connecting by hand: a host whose name does not resolve, and one where nothing listens, are
  // failures although the library takes each as its current host; the service's host typed
  // without its backslashes is the listed one, connected.
  {
    TBoxCapture boxes;
    struct TCase {
      const char* Typed;
      const char* Box;
      std::vector<std::string> Items;
    };
    const TCase cases[] = {
        {"nosuchhost.invalid", "Fehler beim Verbinden !", {"\\\\127.0.0.1", "nosuchhost.invalid"}},
        {"127.0.0.1", "Verbunden mit 127.0.0.1 .", {"\\\\127.0.0.1", "nosuchhost.invalid"}},
        {"127.0.0.2",
         "Fehler beim Verbinden !",
         {"\\\\127.0.0.1", "nosuchhost.invalid", "127.0.0.2"}},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Typed);
      SetShowModalHook([&](QDialog* Dialog) {
        auto* dlg = qobject_cast<TDlgChangeValue*>(Dialog);
        if (!dlg) return int(QDialog::Rejected);
        dlg->EditNewValue->setText(QString::fromUtf8(c.Typed));
        return int(QDialog::Accepted);
      });
      TBoxCapture::Shown().clear();
      form->BtnUVChange->click();
      EXPECT_EQ(TBoxCapture::Texts(), std::vector<std::string>{c.Box});
      EXPECT_EQ(lib.GetAktHost(), c.Typed);
      EXPECT_EQ(Items(list), c.Items);
    }
    SetShowModalHook({});
  }

  FreeForm(form);
  EXPECT_TRUE(TDlgCapture::Take().empty());
  SetJUXClient(nullptr);
  SetLanBrowser(nullptr);
  SetFormatSettingsProvider(nullptr);
  EXPECT_EQ(service->Stop(), 0);
}

}  // namespace
