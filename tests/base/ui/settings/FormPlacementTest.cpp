// Placement of forms in the settings store: the form key and its density suffix, restoring and
// saving position and size, the clamp to the screen's work area, forms that store nothing.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/settings/SettingsTestSupport.h"

namespace {

using FormPlacement = FormRegTest;

// The expected keys are the class name without its leading letter, plus a backslash and a suffix
// when the density is not 96 ppi. The suffix matches the ppi as a percentage of 96, rounded: 120
// gives 125, and 110 gives 114.6, stored as 115.
TEST_F(FormPlacement, FormKeyIsTheClassNameWithTheDensitySuffix) {
  TPlacementForm form;
  // A null form yields an empty key instead of failing.
  EXPECT_EQ(SelfRegFormKey(nullptr), "");
  const struct {
    int ppi;
    const char* key;
  } cases[] = {{96, "PlacementForm"},
               {120, "PlacementForm\\125"},
               {144, "PlacementForm\\150"},
               {72, "PlacementForm\\75"},
               {110, "PlacementForm\\115"}};
  for (const auto& c : cases) {
    // SetScreenPpi holds for the rest of the test until TearDown resets it with 0, so each case
    // overrides the previous one.
    SetScreenPpi(c.ppi);
    EXPECT_EQ(SelfRegFormKey(&form), c.key) << c.ppi;
  }
}

// Runs at scale factor 1 and again at 1.25 (a CTest entry of its own).
TEST_F(FormPlacement, DensityOfThisRunNamesTheFormKey) {
  // The variable tells which of the two CTest entries is running. Any value other than exactly
  // "1.25", or no value, counts as scale 1.
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  const bool scaled = scale && std::string(scale) == "1.25";
  TPlacementForm form;
  SetBounds(&form, 20, 30, 200, 150);
  EXPECT_EQ(SelfRegFormKey(&form), scaled ? "PlacementForm\\125" : "PlacementForm");
  // Saving creates the key. At 1.25 the suffixed key is a subkey of the plain form key, so the
  // plain key exists in both runs and the suffixed one only in the scaled run.
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));
  EXPECT_EQ(StoredInt(&form, "Left"), 20);
  TRegistry reg(KEY_READ);
  EXPECT_TRUE(reg.KeyExists(std::string(kAppKey) + "PlacementForm"));
  EXPECT_EQ(reg.KeyExists(std::string(kAppKey) + "PlacementForm\\125"), scaled);
}

// The two saves at different densities land in two keys, so the second save does not overwrite the
// first. A read uses the key of the density set at the time of the read.
TEST_F(FormPlacement, EachDensityKeepsItsOwnPlacement) {
  TPlacementForm form;
  SetScreenPpi(120);
  SetBounds(&form, 10, 20, 300, 200);
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));
  SetScreenPpi(96);
  SetBounds(&form, 30, 40, 310, 210);
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));

  TPlacementForm again;
  // The density is still 96 from the last SetScreenPpi, so this read gets the second placement.
  ASSERT_TRUE(SelfRegGetForm(&again, &FReg));
  EXPECT_EQ(Bounds(&again), (TBounds{30, 40, 310, 210}));
  SetScreenPpi(120);
  ASSERT_TRUE(SelfRegGetForm(&again, &FReg));
  EXPECT_EQ(Bounds(&again), (TBounds{10, 20, 300, 200}));
}

TEST_F(FormPlacement, SavedPlacementComesBack) {
  TPlacementForm form;
  SetBounds(&form, 40, 30, 320, 240);
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));
  // Saving works in the form's key but leaves the settings object's current key at the application
  // key afterwards.
  EXPECT_EQ(FReg.Get_Current(), kAppKey);
  EXPECT_EQ(StoredInt(&form, "Top"), 30);
  EXPECT_EQ(StoredInt(&form, "Left"), 40);
  EXPECT_EQ(StoredInt(&form, "Height"), 240);
  EXPECT_EQ(StoredInt(&form, "Width"), 320);
  // A save writes FrmChange as a string value; only its type is checked here.
  auto change = Raw(FormKey(&form), "FrmChange");
  ASSERT_TRUE(change);
  EXPECT_EQ(change->first, REG_SZ);

  TPlacementForm again;
  // The fresh form starts at other bounds, so the equality below can only come from the store.
  SetBounds(&again, 0, 0, 100, 100);
  ASSERT_TRUE(SelfRegGetForm(&again, &FReg));
  EXPECT_EQ(FReg.Get_Current(), kAppKey);
  EXPECT_EQ(Bounds(&again), (TBounds{40, 30, 320, 240}));
}

TEST_F(FormPlacement, FrmInitIsWrittenOnce) {
  TPlacementForm form;
  // Reading a form that has no stored placement still writes FrmInit as a non-empty string.
  ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
  auto init = Raw(FormKey(&form), "FrmInit");
  ASSERT_TRUE(init);
  EXPECT_EQ(init->first, REG_SZ);
  EXPECT_FALSE(init->second.empty());

  // After FrmInit is overwritten by hand, a further read and save leave it as it is, so it is not
  // rewritten once present.
  StoreText(&form, "FrmInit", "erster Aufruf");
  ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));
  EXPECT_EQ(Raw(FormKey(&form), "FrmInit")->second, "erster Aufruf");
}

// Stored sizes are checked against the primary screen's work area, with DpiScale(25) held back
// from its full width or height.
TEST_F(FormPlacement, SizesAreKeptInsideTheWorkArea) {
  const QRect work = PrimaryWorkArea();
  const int reserve = DpiScale(25);
  struct Case {
    const char* what;
    int storedWidth, storedHeight;
    TSizeConstraints constraints;
    int width, height;  // expected
  };
  // A height equal to the work height already counts as too tall and becomes the work height minus
  // the reserve, while one pixel less is kept. A size below the constraints' minimum is raised to
  // it. Zero or negative values leave the designed 260 x 180.
  const Case cases[] = {
      {"fits", 300, 200, {}, 300, 200},
      {"too high", 300, work.height() + 500, {}, 300, work.height() - reserve},
      {"exactly as high", 300, work.height(), {}, 300, work.height() - reserve},
      {"one less than the height", 300, work.height() - 1, {}, 300, work.height() - 1},
      {"too wide", work.width() * 3, 200, {}, work.width() - reserve, 200},
      {"below the minimum", 50, 40, {120, 90, 0, 0}, 120, 90},
      {"zero counts as absent", 0, 0, {}, 260, 180},
      {"negative counts as absent", -40, -1, {}, 260, 180},
  };
  for (const Case& c : cases) {
    TPlacementForm form;
    SetConstraints(&form, c.constraints);
    SetBounds(&form, 0, 0, 260, 180);
    // The position is stored at the work area's top-left corner, so only the size is under test.
    StorePlacement(&form, {work.left(), work.top(), c.storedWidth, c.storedHeight});
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg)) << c.what;
    EXPECT_EQ(Width(&form), c.width) << c.what;
    EXPECT_EQ(Height(&form), c.height) << c.what;
  }
}

// Only bsSizeable and bsSizeToolWin take the stored 300 x 200. bsDialog and bsToolWindow keep the
// designed size, with the height clamped to the work area less the reserve. bsSingle and bsNone
// keep even the oversized designed height.
TEST_F(FormPlacement, OnlySizeableBordersRestoreTheirSize) {
  const QRect work = PrimaryWorkArea();
  const int reserve = DpiScale(25);
  const int tall = work.height() + 100;  // a designed height beyond the work area
  struct Case {
    TFormBorderStyle border;
    int width, height;  // expected
  };
  // stored 300 x 200; designed 260 x tall
  const Case cases[] = {
      {bsSizeable, 300, 200},
      {bsSizeToolWin, 300, 200},
      {bsDialog, 260, work.height() - reserve},
      {bsToolWindow, 260, work.height() - reserve},
      {bsSingle, 260, tall},
      {bsNone, 260, tall},
  };
  for (const Case& c : cases) {
    TPlacementForm form;
    SetFormBorderStyle(&form, c.border);
    SetBounds(&form, 0, 0, 260, tall);
    StorePlacement(&form, {work.left() + 7, work.top() + 5, 300, 200});
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg)) << int(c.border);
    EXPECT_EQ(Width(&form), c.width) << int(c.border);
    EXPECT_EQ(Height(&form), c.height) << int(c.border);
    // the position always comes back (a form taller than the work area keeps its top inside it)
    EXPECT_EQ(Left(&form), work.left() + 7) << int(c.border);
    // c.height exceeds the work height only for bsSingle and bsNone, whose height stays tall.
    EXPECT_EQ(Top(&form), c.height > work.height() ? work.top() : work.top() + 5) << int(c.border);
  }
}

// A 300 x 200 form is moved just far enough to lie wholly on the work area. One above and left of
// it snaps to the corner. One past the bottom right gets left = work.left + width - 300 and top =
// work.top + height - 200.
TEST_F(FormPlacement, FormIsMovedFullyOntoItsScreen) {
  const QRect work = PrimaryWorkArea();
  struct Case {
    const char* what;
    int left, top;
    int expectLeft, expectTop;
  };
  const Case cases[] = {
      {"inside", work.left() + 10, work.top() + 20, work.left() + 10, work.top() + 20},
      {"above and left of it", work.left() - 300, work.top() - 50, work.left(), work.top()},
      {"beyond right and bottom", work.right() - 100, work.bottom() - 50,
       work.left() + work.width() - 300, work.top() + work.height() - 200},
  };
  for (const Case& c : cases) {
    TPlacementForm form;
    StorePlacement(&form, {c.left, c.top, 300, 200});
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg)) << c.what;
    EXPECT_EQ(Left(&form), c.expectLeft) << c.what;
    EXPECT_EQ(Top(&form), c.expectTop) << c.what;
    // frameGeometry includes the window frame, so the decorations must fit inside the work area
    // too.
    EXPECT_TRUE(work.contains(form.frameGeometry())) << c.what;
  }
}

// Returns true when any screen's available geometry holds the whole rectangle, because extreme
// values may be clamped onto a screen other than the primary one.
bool OnSomeWorkArea(const QRect& Frame) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().contains(Frame)) return true;
  return false;
}

TEST_F(FormPlacement, OddStoredValuesStillEndOnAScreen) {
  // The cases are stored values at the 32-bit limits, including a left plus width beyond
  // INT32_MAX. Each must still end with a positive size lying wholly on some screen's work area.
  const TBounds cases[] = {{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
                           {INT32_MIN, INT32_MAX, 1, 1},
                           {-5, -5, INT32_MIN, INT32_MIN}};
  for (const TBounds& b : cases) {
    TPlacementForm form;
    // The designed 200 x 100 is what remains when a stored size counts as absent.
    SetBounds(&form, 0, 0, 200, 100);
    StorePlacement(&form, b);
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
    EXPECT_TRUE(OnSomeWorkArea(form.frameGeometry())) << ::testing::PrintToString(b);
    EXPECT_GT(Width(&form), 0);
    EXPECT_GT(Height(&form), 0);
  }
}

// With several screens (a CTest entry with two), each keeps a form inside its own work area.
TEST_F(FormPlacement, EveryScreenClampsToItsOwnWorkArea) {
  // For each screen, a form stored 10 px inside that screen's corner and twice its height ends up
  // on that screen. Its height is the screen's own work height less the reserve.
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_FALSE(screens.isEmpty());
  for (QScreen* screen : screens) {
    const QRect work = screen->availableGeometry();
    TPlacementForm form;
    StorePlacement(&form, {work.left() + 10, work.top() + 10, 200, work.height() * 2});
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg)) << screen->name().toStdString();
    EXPECT_EQ(Height(&form), work.height() - DpiScale(25)) << screen->name().toStdString();
    EXPECT_TRUE(work.contains(form.frameGeometry())) << screen->name().toStdString();
  }
}

// A save from the maximised, minimised or full-screen state returns false and writes nothing, so
// the normal placement 11, 12, 213, 214 stays stored.
TEST_F(FormPlacement, MinimisedMaximisedOrFullScreenStoresNothing) {
  const Qt::WindowState states[] = {Qt::WindowMaximized, Qt::WindowMinimized, Qt::WindowFullScreen};
  for (Qt::WindowState state : states) {
    TPlacementForm form;
    SetBounds(&form, 11, 12, 213, 214);
    ASSERT_TRUE(SelfRegSetForm(&form, &FReg));
    SetBounds(&form, 50, 60, 400, 300);
    form.setWindowState(state);
    EXPECT_FALSE(SelfRegSetForm(&form, &FReg)) << int(state);
    EXPECT_EQ(StoredInt(&form, "Left"), 11) << int(state);
    EXPECT_EQ(StoredInt(&form, "Width"), 213) << int(state);
    EXPECT_EQ(FReg.Get_Current(), kAppKey);
  }
}

// With ExpModus off, a read gives no border and leaves the colour. With ExpModus set while the
// form's key is current, the read gives a 2 px border in clMoneyGreen.
TEST_F(FormPlacement, ExpModusGivesAMoneyGreenBorder) {
  TPlacementForm plain;
  ASSERT_TRUE(SelfRegGetForm(&plain, &FReg));
  EXPECT_EQ(FormBorderWidth(&plain), 0);
  EXPECT_NE(Color(&plain), clMoneyGreen);

  TPlacementForm form;
  auto* client = new QWidget(&form);
  SetAlign(client, alClient);
  // ExpModus is switched on while this form's key is current.
  ASSERT_TRUE(FReg.SetCurrent(FormKey(&form), true));
  ASSERT_TRUE(FReg.SetExpModus(true));
  ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
  EXPECT_EQ(FormBorderWidth(&form), 2);
  EXPECT_EQ(Color(&form), clMoneyGreen);
  // the client keeps the border free
  EXPECT_EQ(client->geometry(), form.rect().adjusted(2, 2, -2, -2));
}

// The settings object's own methods report a null form through the message box, one message per
// call; TBoxCapture records them in order.
TEST_F(FormPlacement, NilFormOrNoSettingsObject) {
  EXPECT_FALSE(TSelfRegForms(FReg).GetForm(nullptr));
  EXPECT_FALSE(TSelfRegForms(FReg).SetForm(nullptr));
  ASSERT_EQ(TBoxCapture::Shown().size(), 2u);
  EXPECT_EQ(TBoxCapture::Shown()[0], QStringLiteral("TSelfReg.GetForm: form=nil"));
  EXPECT_EQ(TBoxCapture::Shown()[1], QStringLiteral("TSelfReg.SetForm: form=nil"));

  // the program-level routines answer false without asking
  TBoxCapture::Shown().clear();
  EXPECT_FALSE(SelfRegGetForm(nullptr, &FReg));
  EXPECT_FALSE(SelfRegSetForm(nullptr, &FReg));
  // SelfRegGlobal is null, so the overloads without a settings object return false even for a real
  // form. None of these four calls shows a message.
  ASSERT_EQ(SelfRegGlobal, nullptr);
  TPlacementForm form;
  EXPECT_FALSE(SelfRegGetForm(&form));
  EXPECT_FALSE(SelfRegSetForm(&form));
  EXPECT_TRUE(TBoxCapture::Shown().empty());
}

TEST_F(FormPlacement, FailedWritesMakeSavingFalse) {
  TSelfReg machine;
  // The object uses the local machine root; the environment variable below makes that root
  // read-only.
  machine.InitApp("juxAdminGUI", srkctLocalMachine, kAppKey);
  TPlacementForm form;
  SetBounds(&form, 15, 25, 222, 111);
  ASSERT_TRUE(SelfRegSetForm(&form, &machine));
  ASSERT_TRUE(SelfRegGetForm(&form, &machine));  // "FrmInit" is there now

  // The read-only switch comes after FrmInit exists, so the later read needs no write.
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  SetBounds(&form, 0, 0, 300, 300);
  EXPECT_FALSE(SelfRegSetForm(&form, &machine));
  // reading still works on the read-only root
  EXPECT_TRUE(SelfRegGetForm(&form, &machine));
  EXPECT_EQ(Bounds(&form), (TBounds{15, 25, 222, 111}));
  // The current key returns to the application key even after a failed save.
  EXPECT_EQ(machine.Get_Current(), kAppKey);
}

}  // namespace
