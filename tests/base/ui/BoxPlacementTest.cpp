// Where the program's boxes open: the message boxes of both hooks and the crash reporter's dialog
// open centred over the window that raised them and wholly inside the screen's work area, also
// where their centred place would reach past the screen's edge, and over a window that the window
// system never activated; the crash dialog keeps its place when it grows. Each placement is drawn,
// boxes over their windows, to build/screenshots/ for a look.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/ui/BoxPlacement.h"
#include "base/ui/CrashDialog.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/WidgetMessageBox.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

QRect WorkArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// "x,y wxh" for readable failures.
std::string Str(const QRect& R) {
  return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) +
         "x" + std::to_string(R.height());
}

// The screen with the windows where they stand, later ones on top, each frame outlined.
void SaveScreen(const std::vector<QWidget*>& Windows, const std::string& Name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpr = screen->devicePixelRatio();
  QPixmap shot(screen->geometry().size() * dpr);
  shot.setDevicePixelRatio(dpr);
  shot.fill(QColor(40, 60, 90));
  QPainter p(&shot);
  for (QWidget* w : Windows) {
    p.fillRect(w->frameGeometry(), QColor(20, 20, 20));
    p.drawPixmap(w->geometry().topLeft(), w->grab());
  }
  p.end();
  QDir().mkpath(QStringLiteral(JUX_SCREENSHOT_DIR));
  EXPECT_TRUE(shot.save(QStringLiteral(JUX_SCREENSHOT_DIR "/box_%1_%2.png")
                            .arg(QString::fromStdString(Name))
                            .arg(qRound(dpr * 100))));
}

// Box (its frame) lies inside the work area, and its centre is over the owner's, as near as the
// work area lets it be.
void ExpectPlaced(const QWidget& Box, const QWidget* Owner) {
  const QRect work = WorkArea();
  const QRect box = Box.frameGeometry();
  EXPECT_TRUE(work.contains(box)) << Str(box) << " in " << Str(work);
  QRect wanted(QPoint(0, 0), box.size());
  wanted.moveCenter(Owner ? Owner->frameGeometry().center() : work.center());
  const QPoint reachable(std::clamp(wanted.center().x(), work.left() + box.width() / 2,
                                    work.right() - box.width() / 2),
                         std::clamp(wanted.center().y(), work.top() + box.height() / 2,
                                    work.bottom() - box.height() / 2));
  EXPECT_LE((box.center() - reachable).manhattanLength(), 2)
      << Str(box) << " over " << (Owner ? Str(Owner->frameGeometry()) : std::string("nothing"));
}

// Runs Show, which opens a modal box; once the box is up, Look gets it, then the box is closed.
void WithModalBox(const std::function<void()>& Show, const std::function<void(QWidget&)>& Look) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll.stop();
    seen = true;
    Look(*box);
    box->done(0);
  });
  poll.start();
  Show();
  EXPECT_TRUE(seen) << "no box came up";
}

// Where the owner stands: in the work area's middle, off its middle (up and left), at its
// bottom-right corner (the box centred over it would reach past both edges), half past its right
// edge, or no owner at all.
enum class TWhere { Middle, OffMiddle, Corner, PastTheEdge, Nothing };

struct TCase {
  const char* Name;
  TWhere Where;
  // Shown to the widgets only: the window system never activates it (no window manager).
  bool NeverActive;
};

void PrintTo(const TCase& C, std::ostream* Os) {
  *Os << C.Name;
}

constexpr TCase kCases[] = {
    {"middle", TWhere::Middle, false},
    {"corner", TWhere::Corner, false},
    {"past_the_edge", TWhere::PastTheEdge, false},
    {"off_middle", TWhere::OffMiddle, false},
    {"never_active", TWhere::OffMiddle, true},
    {"never_active_corner", TWhere::Corner, true},
    {"no_owner", TWhere::Nothing, false},
};

class BoxPlacementTest : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    FPreviousBox = SetMessageBoxHook(&WidgetMessageBox);
    FPreviousDlg = SetMessageDlgHook(&WidgetMessageDlg);
    const TCase& c = GetParam();
    if (c.Where == TWhere::Nothing) return;
    Owner.reset(CreateForm<TZolm_Allgemein>(nullptr));
    Owner->setWindowTitle(QStringLiteral("Fenster"));
    const QRect work = WorkArea();
    QRect r(0, 0, 300, 200);
    switch (c.Where) {
      case TWhere::Middle:
        r.moveCenter(work.center());
        break;
      case TWhere::OffMiddle:
        r.moveCenter(work.topLeft() + QPoint(work.width() / 3, work.height() / 3));
        break;
      case TWhere::Corner:
        r = QRect(0, 0, 120, 60);
        r.moveBottomRight(work.bottomRight() - QPoint(4, 4));
        break;
      case TWhere::PastTheEdge:
        r.moveCenter(QPoint(work.right(), work.center().y()));
        break;
      case TWhere::Nothing:
        break;
    }
    Owner->setGeometry(r);
    if (c.NeverActive) Owner->setAttribute(Qt::WA_DontShowOnScreen);
    Owner->show();
    if (c.NeverActive) {
      QApplication::processEvents();
      ASSERT_EQ(QApplication::activeWindow(), nullptr) << "the owner stays without the focus";
    } else {
      ASSERT_TRUE(QTest::qWaitForWindowActive(Owner.get()));
    }
  }
  void TearDown() override {
    Owner.reset();
    SetMessageDlgHook(FPreviousDlg);
    SetMessageBoxHook(FPreviousBox);
  }

  std::vector<QWidget*> With(QWidget& Box) const {
    std::vector<QWidget*> windows;
    if (Owner) windows.push_back(Owner.get());
    windows.push_back(&Box);
    return windows;
  }

  TFormPtr<TZolm_Allgemein> Owner;

 private:
  TMessageBoxHook FPreviousBox = nullptr;
  TMessageDlgHook FPreviousDlg = nullptr;
};

TEST_P(BoxPlacementTest, MessageBoxesOpenOverTheirWindowInsideTheScreen) {
  WithModalBox([] { ShowMessageBox(QString::fromUtf8("Fehler beim Verbinden !")); },
               [&](QWidget& Box) {
                 ExpectPlaced(Box, Owner.get());
                 SaveScreen(With(Box), std::string("message_") + GetParam().Name);
               });
  WithModalBox(
      [] {
        MessageDlg(QString::fromUtf8("Die Datei ist schreibgeschützt. Trotzdem speichern?"),
                   mtConfirmation, mbYes | mbNo, mrNo);
      },
      [&](QWidget& Box) { ExpectPlaced(Box, Owner.get()); });
}

TEST_P(BoxPlacementTest, TheCrashDialogOpensOverItsWindowAndStaysInsideWithItsDetails) {
  TCrashDialog dialog(QString::fromUtf8(CrashTexts::Exception),
                      QStringLiteral("Bugreport\n") + QString(120, QLatin1Char('x')));
  dialog.show();
  QApplication::processEvents();
  ExpectPlaced(dialog, Owner.get());
  SaveScreen(With(dialog), std::string("crash_") + GetParam().Name);

  // the details make it grow where it stands, moved only as far as needed to stay inside the
  // work area
  const QPoint opened = dialog.frameGeometry().topLeft();
  const QSize before = dialog.size();
  dialog.DetailsButton->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.size() != before; }));
  QApplication::processEvents();
  const QRect work = WorkArea();
  const QRect grown = dialog.frameGeometry();
  EXPECT_TRUE(work.contains(grown)) << Str(grown) << " in " << Str(work);
  const QPoint expected(
      std::max(work.left(), std::min(opened.x(), work.right() + 1 - grown.width())),
      std::max(work.top(), std::min(opened.y(), work.bottom() + 1 - grown.height())));
  EXPECT_EQ(grown.topLeft(), expected)
      << Str(grown) << " opened at " << opened.x() << "," << opened.y();
  SaveScreen(With(dialog), std::string("crash_details_") + GetParam().Name);
}

// Counts a window's resizes, notes the largest size it had and every place it was moved to, also
// one it left again at once.
class TResizeNotes : public QObject {
 public:
  int Count = 0;
  QSize Largest;
  std::vector<QPoint> Moves;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Resize) {
      ++Count;
      Largest = Largest.expandedTo(static_cast<QResizeEvent*>(Event)->size());
    } else if (Event->type() == QEvent::Move) {
      Moves.push_back(static_cast<QMoveEvent*>(Event)->pos());
    }
    return QObject::eventFilter(Watched, Event);
  }
};

// Centred once, when it opens: whatever makes it larger or smaller afterwards leaves it where it
// is, as long as it stays inside the work area.
TEST(CrashDialogPlacement, OpensCentredOverItsParentAndKeepsItsPlaceWhenResized) {
  QWidget parent;
  parent.setWindowTitle(QStringLiteral("Fenster"));
  parent.setGeometry(100, 60, 400, 300);
  parent.show();
  TCrashDialog dialog(QString::fromUtf8(CrashTexts::Exception),
                      QStringLiteral("Bugreport\n") + QString(60, QLatin1Char('x')), &parent);
  dialog.show();
  QApplication::processEvents();
  ExpectPlaced(dialog, &parent);
  const QPoint opened = dialog.frameGeometry().topLeft();

  struct TResize {
    const char* What;
    std::function<void()> Do;
  };
  const TResize resizes[] = {
      {"the user drags its frame larger",
       [&] { dialog.windowHandle()->resize(dialog.size() + QSize(60, 40)); }},
      {"the details open", [&] { dialog.DetailsButton->setChecked(true); }},
      {"the details close", [&] { dialog.DetailsButton->setChecked(false); }},
  };
  TResizeNotes resized;
  dialog.installEventFilter(&resized);
  for (const TResize& r : resizes) {
    const int before = resized.Count;
    r.Do();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resized.Count > before; })) << r.What;
    QApplication::processEvents();
    const QRect now = dialog.frameGeometry();
    const QSize frame = now.size() - dialog.size();
    ASSERT_TRUE(WorkArea().contains(QRect(opened, resized.Largest + frame)))
        << r.What << ": the test leaves it room to grow";
    EXPECT_EQ(now.topLeft(), opened) << r.What << ": " << Str(now);
    for (const QPoint& p : resized.Moves)
      if (p != opened) ADD_FAILURE() << r.What << ": moved to " << p.x() << "," << p.y();
    resized.Moves.clear();
  }
  SaveScreen({&parent, &dialog}, "crash_resized");
}

INSTANTIATE_TEST_SUITE_P(Owners, BoxPlacementTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// A box's owner: the window of its parent first, else the active window, else the topmost shown
// base form; a hidden window never.
TEST(BoxOwner, ItsParentsWindowFirstNeverAHiddenOne) {
  TFormPtr<TZolm_Allgemein> form(CreateForm<TZolm_Allgemein>(nullptr));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(BoxOwnerWindow(nullptr), form.get());

  QWidget other;
  auto* inner = new QWidget(&other);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QDialog box(inner);
  QDialog orphan;
  EXPECT_EQ(BoxOwnerWindow(&box), &other);
  EXPECT_EQ(BoxOwnerWindow(&orphan), &other) << "the active window";
  other.hide();
  EXPECT_EQ(BoxOwnerWindow(&box), form.get()) << "the parent's window is hidden";
  form->hide();
  EXPECT_EQ(BoxOwnerWindow(&orphan), nullptr);
}

}  // namespace
