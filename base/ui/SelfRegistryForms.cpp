// The settings store's form part: placement of forms and the walks over their controls.

#include "base/ui/SelfRegistryForms.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <string>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"
#include "base/core/MessageBox.h"
#include "base/core/SelfRegistry.h"
#include "base/core/cadinterface.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclSplitter.h"
#include "base/ui/VclStringGrid.h"

namespace {

// String grid columns never come back narrower than this.
constexpr int kMinColWidth = 5;
// What the size of a form keeps free of its screen's work area when it would fill it.
constexpr int kWorkAreaReserve = 25;
// Stored coordinates and sizes are first held to what a widget can take, so sums stay far from
// overflow.
constexpr int kMaxFormCoord = 1 << 24;
constexpr int kMaxSize = (1 << 24) - 1;

std::string NowText() {
  return DateTimeToStr(SystemClock().Now());
}

std::string NameOf(const QWidget* Control) {
  return Name(Control).toStdString();
}

// The screen a rectangle lies on: the one holding its centre, else the one it overlaps most,
// else the nearest; the primary screen when there is none of these.
QScreen* ScreenForRect(const QRect& Rect) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return nullptr;
  const QPoint centre = Rect.center();
  for (QScreen* s : screens)
    if (s->geometry().contains(centre)) return s;
  QScreen* best = nullptr;
  long long bestArea = 0;
  for (QScreen* s : screens) {
    const QRect cut = s->geometry().intersected(Rect);
    const long long area = cut.isEmpty() ? 0 : 1LL * cut.width() * cut.height();
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  if (best) return best;
  long long bestDistance = -1;
  for (QScreen* s : screens) {
    const QRect g = s->geometry();
    const long long dx = std::max({0LL, 1LL * g.left() - centre.x(), 1LL * centre.x() - g.right()});
    const long long dy = std::max({0LL, 1LL * g.top() - centre.y(), 1LL * centre.y() - g.bottom()});
    const long long d = dx * dx + dy * dy;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best ? best : QGuiApplication::primaryScreen();
}

QRect WorkAreaFor(const QRect& Rect) {
  QScreen* s = ScreenForRect(Rect);
  return s ? s->availableGeometry() : QRect();
}

// The work area of the screen a stored placement belongs to: the one its top-left corner is on.
QRect WorkAreaAt(const QPoint& TopLeft, const QRect& Rect) {
  QScreen* s = QGuiApplication::screenAt(TopLeft);
  return s ? s->availableGeometry() : WorkAreaFor(Rect);
}

// Moves the form (its frame included) fully into the work area of the monitor it is on; a form
// larger than the work area keeps its top-left corner inside it.
void MakeFullyVisible(QWidget* Form) {
  const QRect frame = Form->frameGeometry();
  const QRect work = WorkAreaFor(frame);
  if (!work.isValid()) return;
  int left = frame.left();
  int top = frame.top();
  if (left + frame.width() > work.left() + work.width())
    left = work.left() + work.width() - frame.width();
  if (left < work.left()) left = work.left();
  if (top + frame.height() > work.top() + work.height())
    top = work.top() + work.height() - frame.height();
  if (top < work.top()) top = work.top();
  if (left == frame.left() && top == frame.top()) return;
  const TBounds b = Bounds(Form);
  SetBounds(Form, b.Left + (left - frame.left()), b.Top + (top - frame.top()), b.Width, b.Height);
}

bool IsEnteredContainer(const QWidget* Control) {
  return qobject_cast<const QGroupBox*>(Control) || qobject_cast<const TTabSheet*>(Control) ||
         qobject_cast<const TTabControl*>(Control) || qobject_cast<const TScrollBox*>(Control) ||
         qobject_cast<const TPanel*>(Control);
}

std::string GridColumnKey(const std::string& Grid, int Column) {
  return Grid + "_SB_" + std::to_string(Column);
}

// Makes Key current; a key that cannot be created (a read-only root) is still read.
bool MakeCurrent(TSelfReg& Reg, const std::string& Key) {
  return Reg.SetCurrent(Key, true) || Reg.SetCurrent(Key, false);
}

std::string FormKeyPath(TSelfReg& Reg, const QWidget* Form) {
  return Reg.Get_AppPath() + SelfRegFormKey(Form) + "\\";
}

void BackToAppKey(TSelfReg& Reg) noexcept {
  try {
    MakeCurrent(Reg, Reg.Get_AppPath());
  } catch (...) {
  }
}

}  // namespace

// --- form border ---

int FormBorderWidth(const QWidget* Form) {
  return Form ? Form->contentsMargins().left() : 0;
}

void SetFormBorderWidth(QWidget* Form, int Value) {
  if (!Form) return;
  const int m = std::max(Value, 0);
  Form->setContentsMargins(m, m, m, m);
  Realign(Form);
  Form->update();
}

// --- placement ---

bool TSelfRegForms::GetForm(QWidget* aForm) {
  if (!aForm) {
    ShowMessageBox(QStringLiteral("TSelfReg.GetForm: form=nil"));
    return false;
  }
  try {
    const TBounds now = Bounds(aForm);
    const int top = std::clamp(FReg.GetKey("Top", now.Top), -kMaxFormCoord, kMaxFormCoord);
    const int left = std::clamp(FReg.GetKey("Left", now.Left), -kMaxFormCoord, kMaxFormCoord);
    int height = now.Height;
    int width = now.Width;
    const TFormBorderStyle border = FormBorderStyle(aForm);
    if (IsSizeableBorder(border)) {
      // A size of 0 or less was never a real placement.
      const int storedHeight = FReg.GetKey("Height", height);
      const int storedWidth = FReg.GetKey("Width", width);
      if (storedHeight > 0) height = std::min(storedHeight, kMaxSize);
      if (storedWidth > 0) width = std::min(storedWidth, kMaxSize);
    }
    if (border == bsSizeable || border == bsDialog || border == bsToolWindow ||
        border == bsSizeToolWin) {
      const QRect work =
          WorkAreaAt(QPoint(left, top), QRect(left, top, std::max(width, 1), std::max(height, 1)));
      const TSizeConstraints c = Constraints(aForm);
      if (height < c.MinHeight) height = c.MinHeight;
      if (work.isValid() && height >= work.height())
        height = work.height() - DpiScale(kWorkAreaReserve);
      if (width < c.MinWidth) width = c.MinWidth;
      if (work.isValid() && width >= work.width())
        width = work.width() - DpiScale(kWorkAreaReserve);
    }
    SetBounds(aForm, left, top, width, height);
    MakeFullyVisible(aForm);
    if (FReg.GetExpModus()) {
      SetFormBorderWidth(aForm, 2);
      SetColor(aForm, clMoneyGreen);
    }
    rek_Control_Durchlauf_holen(aForm);
    return true;
  } catch (const std::exception& e) {
    ReportError("TSelfReg.GetForm", e);
    return false;
  }
}

bool TSelfRegForms::SetForm(QWidget* aForm) {
  if (!aForm) {
    ShowMessageBox(QStringLiteral("TSelfReg.SetForm: form=nil"));
    return false;
  }
  try {
    // Only the normal placement is worth keeping; the previous one stays.
    if (aForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
      return false;
    const TBounds b = Bounds(aForm);
    bool ok = FReg.SetKey("Top", b.Top);
    ok = FReg.SetKey("Left", b.Left) && ok;
    ok = FReg.SetKey("Height", b.Height) && ok;
    ok = FReg.SetKey("Width", b.Width) && ok;
    ok = rek_Control_Durchlauf_setzen(aForm) && ok;
    ok = rek_Panel_Align_setzen(aForm) && ok;
    ok = FReg.SetKey("FrmChange", NowText()) && ok;
    return ok;
  } catch (const std::exception& e) {
    ReportError("TSelfReg.SetForm", e);
    return false;
  }
}

// --- walks ---

void TSelfRegForms::rek_Control_Durchlauf_holen(QWidget* Control) {
  try {
    for (QWidget* c : ChildControls(Control)) {
      if (auto* typed = dynamic_cast<TSelfRegGrid*>(c)) {
        typed->GetRegOwnResize();
      } else if (qobject_cast<TSplitter*>(c)) {
        // a splitter keeps nothing
      } else if (auto* pages = qobject_cast<TPageControl*>(c)) {
        const std::string name = NameOf(pages);
        if (!name.empty()) {
          const int index = FReg.GetKey(name, pages->ActivePageIndex());
          if (index >= 0 && index < pages->PageCount()) pages->SetActivePageIndex(index);
        }
        rek_Control_Durchlauf_holen(pages);
      } else if (IsEnteredContainer(c)) {
        rek_Control_Durchlauf_holen(c);
      } else if (auto* grid = qobject_cast<TStringGrid*>(c)) {
        const std::string name = NameOf(grid);
        if (name.empty()) continue;
        for (int col = 0; col < grid->ColCount(); ++col) {
          const int width = FReg.GetKey(GridColumnKey(name, col), grid->ColWidths(col));
          grid->SetColWidths(col, std::max(width, kMinColWidth));
        }
      }
      // Data-bound grids (name + "_DB_" + column) would be restored here; there are none.
    }
  } catch (const std::exception& e) {
    ReportError("TSelfReg.rek_Control_Durchlauf_holen", e);
  }
}

bool TSelfRegForms::rek_Control_Durchlauf_setzen(QWidget* Control) {
  try {
    bool ok = true;
    for (QWidget* c : ChildControls(Control)) {
      if (auto* typed = dynamic_cast<TSelfRegGrid*>(c)) {
        typed->SetRegWidths();
        typed->SetRegOwnResize();
      } else if (qobject_cast<TSplitter*>(c)) {
        // a splitter keeps nothing
      } else if (auto* pages = qobject_cast<TPageControl*>(c)) {
        const std::string name = NameOf(pages);
        if (!name.empty()) ok = FReg.SetKey(name, pages->ActivePageIndex()) && ok;
        ok = rek_Control_Durchlauf_setzen(pages) && ok;
      } else if (IsEnteredContainer(c)) {
        ok = rek_Control_Durchlauf_setzen(c) && ok;
      } else if (auto* grid = qobject_cast<TStringGrid*>(c)) {
        const std::string name = NameOf(grid);
        if (name.empty()) continue;
        for (int col = 0; col < grid->ColCount(); ++col)
          ok = FReg.SetKey(GridColumnKey(name, col), grid->ColWidths(col)) && ok;
      }
      // Data-bound grids (name + "_DB_" + column) would be saved here; there are none.
    }
    return ok;
  } catch (const std::exception& e) {
    ReportError("TSelfReg.rek_Control_Durchlauf_setzen", e);
    return false;
  }
}

bool TSelfRegForms::rek_Panel_Align_setzen(QWidget* Control) {
  try {
    bool ok = true;
    for (QWidget* c : ChildControls(Control)) {
      if (!qobject_cast<TPanel*>(c)) continue;
      const std::string name = NameOf(c);
      if (!name.empty()) ok = FReg.SetKey(name + "Align", static_cast<int32_t>(Align(c))) && ok;
      ok = rek_Panel_Align_setzen(c) && ok;
    }
    return ok;
  } catch (const std::exception& e) {
    ReportError("TSelfReg.rek_Panel_Align_setzen", e);
    return false;
  }
}

// --- program level ---

std::string SelfRegFormKeyOfClass(const char* ClassName) {
  std::string key = ClassName ? ClassName : "";
  if (!key.empty()) key.erase(0, 1);
  const int ppi = ScreenPpi();
  if (ppi != LayoutPpi) key += "\\" + std::to_string(MulDiv(100, ppi, LayoutPpi));
  return key;
}

std::string SelfRegFormKey(const QWidget* Control) {
  return Control ? SelfRegFormKeyOfClass(Control->metaObject()->className()) : std::string();
}

bool SelfRegGetForm(QWidget* Form, TSelfReg* Reg) {
  TSelfReg* reg = Reg ? Reg : SelfRegGlobal;
  if (!Form || !reg) return false;
  bool result = false;
  try {
    if (MakeCurrent(*reg, FormKeyPath(*reg, Form))) {
      bool init = true;
      if (!reg->ValExist("FrmInit")) init = reg->SetKey("FrmInit", NowText());
      result = TSelfRegForms(*reg).GetForm(Form) && init;
    }
  } catch (...) {
    result = false;
  }
  BackToAppKey(*reg);
  return result;
}

bool SelfRegSetForm(QWidget* Form, TSelfReg* Reg) {
  TSelfReg* reg = Reg ? Reg : SelfRegGlobal;
  if (!Form || !reg) return false;
  bool result = false;
  try {
    if (MakeCurrent(*reg, FormKeyPath(*reg, Form))) result = TSelfRegForms(*reg).SetForm(Form);
  } catch (...) {
    result = false;
  }
  BackToAppKey(*reg);
  return result;
}
