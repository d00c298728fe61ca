// The register views of TMainForm: the page "Rechner und Module" with the workstation tree and
// its detail, the module tree and its detail, and their refresh.

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVariant>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/DlgMain.h"
#include "admin/mainwindow/RegisterViewsFuncs.h"
#include "base/core/juxDBGlob.h"
#include "base/core/juxDataGlob.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclSplitter.h"
#include "base/ui/VclStringGrid.h"
#include "controls/objtree/VSTObjTree.h"
#include "controls/objtree/VSTZolmobjTreeBase.h"
#include "controls/objtree/VSTobjTree_Data.h"

namespace {

// Hands the events of the watched objects to a function of the window.
class TEventHook : public QObject {
 public:
  using TFn = std::function<void(QObject* Watched, QEvent* Event)>;
  TEventHook(QObject* Owner, TFn Fn) : QObject(Owner), FFn(std::move(Fn)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    FFn(Watched, Event);
    return false;
  }

 private:
  TFn FFn;
};

// The hourglass while a tree is refilled from the service.
class TScopedWaitCursor {
 public:
  TScopedWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TScopedWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TScopedWaitCursor(const TScopedWaitCursor&) = delete;
  TScopedWaitCursor& operator=(const TScopedWaitCursor&) = delete;
};

// Whether Tree holds exactly the categories Names, in that order.
bool HoldsExactly(TVSTObjTree* Tree, const std::vector<std::string>& Names) {
  if (Tree->CountKat() != static_cast<int32_t>(Names.size())) return false;
  for (int32_t i = 0; i < Tree->CountKat(); ++i)
    if (Tree->Kats(i)->GetName() != Names[static_cast<std::size_t>(i)]) return false;
  return true;
}

// The register text a tree shows now (a property of the tree): absent when unknown.
constexpr const char* kShownRegister = "ShownRegister";

// Refills Tree with the category names Names gives, in one batch: an item added again keeps its
// node, focus, selection and expansion. An idle refresh should cost little beside its round trip:
// a tree that shows the register text Register already, or the same names, is left alone.
// Without a focused item the first one gets the focus.
void RefillTree(TVSTObjTree* Tree, const QByteArray& Register,
                const std::function<std::vector<std::string>()>& Names) {
  const TScopedWaitCursor wait;
  const QVariant shown = Tree->property(kShownRegister);
  if (Register.isNull() || !shown.isValid() || shown.toByteArray() != Register) {
    Tree->setProperty(kShownRegister, QVariant());
    std::vector<std::string> names = Names();
    std::erase_if(names, [](const std::string& Name) { return Name.empty(); });
    if (!HoldsExactly(Tree, names)) {
      Tree->BeginUpdate();
      try {
        Tree->Clear();
        for (const std::string& name : names)
          Tree->AddKat(QString::fromStdString(name), uintptr_t(0), -1);
      } catch (...) {
        Tree->EndUpdate();
        throw;
      }
      Tree->EndUpdate();
    }
    if (!Register.isNull()) Tree->setProperty(kShownRegister, Register);
  }
  if (!Tree->FocusedItem() && Tree->CountKat() > 0) Tree->FocusFirstVisibleItem();
}

// Runs Fill; when the library fails with an exception the tree is emptied, as a refill that
// began with clearing it leaves it.
template <class F>
void EmptiedOnFailure(TVSTObjTree* Tree, F&& Fill) {
  try {
    Fill();
  } catch (...) {
    Tree->setProperty(kShownRegister, QVariant());
    Tree->Clear();
    throw;
  }
}

// Whether the tree shows Item's name cut: its text runs past the row's visible part.
bool NameIsCut(const TVSTZolmobjTreeBase* Tree, const TVSTobjTreedataCls* Item) {
  const PVirtualNode node = Item ? Item->GetVSTnode() : nullptr;
  if (!Tree || !node) return false;
  const QRect cell = Tree->visualRect(Tree->NodeIndex(node));
  if (cell.isEmpty()) return false;
  const int right = std::min(cell.left() + cell.width(), Tree->viewport()->width());
  return cell.left() < 0 || cell.left() + Tree->CellSizeHint(node, 0).width() > right;
}

TVSTObjTree* NewTree(QWidget* Parent, const char* Name) {
  auto* tree = new TVSTObjTree(Parent);
  tree->setObjectName(QLatin1String(Name));
  SetAlign(tree, alLeft);
  SetConstraints(tree, {DpiScale(200), 0, 0, 0});
  SetWidth(tree, DpiScale(200));
  // flat lists: no room for a root decoration
  TVirtualTreeOptions options = tree->TreeOptions();
  options.PaintOptions &= ~uint32_t(toShowRoot);
  tree->SetTreeOptions(options);
  // Names run longer than the tree is wide: a cut one shows whole in the tree's hint, at the
  // mouse, once it rests on the item; a name that fits has none. The hint text follows the item
  // under the mouse, and the hint machinery shows it where the tool tip would show.
  SetShowHint(tree, true);
  tree->OnMouseMove = [tree](QObject*, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    const TVSTobjTreedataCls* item = tree->GetNodeAt(X, Y);
    SetHint(tree,
            NameIsCut(tree->VST(), item) ? QString::fromStdString(item->GetName()) : QString());
  };
  return tree;
}

// The 4 pixel silver splitter right of a tree; it keeps the tree at its least width.
TSplitter* NewSplitter(QWidget* Parent, const char* Name) {
  auto* splitter = new TSplitter(Parent);
  splitter->setObjectName(QLatin1String(Name));
  SetAlign(splitter, alLeft);
  SetWidth(splitter, 4);
  SetColor(splitter, clSilver);
  splitter->SetMinSize(DpiScale(200));
  splitter->SetAutoSnap(false);
  return splitter;
}

TStringGrid* NewGrid(QWidget* Parent, const char* Name) {
  auto* grid = new TStringGrid(Parent);
  grid->setObjectName(QLatin1String(Name));
  SetAlign(grid, alClient);
  grid->SetBorderStyle(bsNone);
  grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                   goRowSelect);
  grid->SetDefaultRowHeight(DpiScale(18));
  grid->SetRowCount(2);
  grid->SetFixedRows(1);
  return grid;
}

QLabel* DetailLabel(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top,
                    bool Bold) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  SetCaption(label, QString::fromUtf8(Caption));
  QFont font = Font(label);
  font.setBold(Bold);
  SetFont(label, font);
  SetBounds(label, Left, Top, Bold ? QFontMetrics(font).horizontalAdvance(label->text()) + 4 : 200,
            QFontMetrics(font).height() + 2);
  return label;
}

struct TColumn {
  int Width;
  const char* Heading;
};

void SetColumns(TStringGrid* Grid, std::initializer_list<TColumn> Columns) {
  Grid->SetColCount(static_cast<int>(Columns.size()));
  int col = 0;
  for (const TColumn& c : Columns) {
    Grid->SetColWidths(col, DpiScale(c.Width));
    Grid->SetCells(col, 0, QString::fromUtf8(c.Heading));
    ++col;
  }
}

// The grid row under (X, Y) of the grid's coordinates: 0 on the heading, -1 below the last row
// or outside the cells.
int GridRowAt(TStringGrid* Grid, int X, int Y) {
  const QPoint point(X, Y);
  const QHeaderView* heading = Grid->horizontalHeader();
  if (heading->isVisible() && heading->geometry().contains(point)) return 0;
  const QPoint inView = Grid->viewport()->mapFrom(Grid, point);
  if (!Grid->viewport()->rect().contains(inView)) return -1;
  const int row = Grid->rowAt(inView.y());
  return row < 0 ? -1 : row + Grid->FixedRows();
}

}  // namespace

void TMainForm::BuildDetailsPage() {
  PageControl1 = new TPageControl(TabSheetDetails);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  SetAlign(PageControl1, alClient);
  TabSheetRechner = new TTabSheet(PageControl1);
  TabSheetRechner->setObjectName(QStringLiteral("TabSheetRechner"));
  TabSheetRechner->SetCaption(QStringLiteral("Rechner"));
  TabSheetModul = new TTabSheet(PageControl1);
  TabSheetModul->setObjectName(QStringLiteral("TabSheetModul"));
  TabSheetModul->SetCaption(QStringLiteral("Modul"));

  // Workstations: the tree, and for the selected one its times and modules.
  VSTObjTreeRechner = NewTree(TabSheetRechner, "VSTObjTreeRechner");
  SplitterRechner = NewSplitter(TabSheetRechner, "SplitterRechner");
  GroupBoxRechner = new TGroupBox(TabSheetRechner);
  GroupBoxRechner->setObjectName(QStringLiteral("GroupBoxRechner"));
  SetAlign(GroupBoxRechner, alClient);
  auto* head = new TPanel(GroupBoxRechner);
  head->setObjectName(QStringLiteral("PanelRechnerDetail"));
  head->SetBevelOuter(bvNone);
  SetParentColor(head, true);
  SetAlign(head, alTop);
  QLabel* an = DetailLabel(head, "LabelAnmeldeZeitText", "Anmeldezeit:", 8, 4, true);
  QLabel* rest = DetailLabel(head, "LabelTimeOutRestZeitText", "Timeout-Restzeit:", 8,
                             Top(an) + Height(an) + 4, true);
  QLabel* module = DetailLabel(head, "LabelAngemeldeteModuleText", "angemeldete Module:", 8,
                               Top(rest) + Height(rest) + 10, true);
  const int values = std::max(Width(an), Width(rest)) + 8 + 12;
  LabelAnmeldeZeit = DetailLabel(head, "LabelAnmeldeZeit", "", values, Top(an), false);
  LabelTimeOutRestZeit = DetailLabel(head, "LabelTimeOutRestZeit", "", values, Top(rest), false);
  SetHeight(head, Top(module) + Height(module) + 4);
  StringGridAngemeldetetModule = NewGrid(GroupBoxRechner, "StringGridAngemeldetetModule");

  PopupMenu1Module = new QMenu(this);
  PopupMenu1Module->setObjectName(QStringLiteral("PopupMenu1Module"));
  ModulmitTimeoutentfernen1 = PopupMenu1Module->addAction(QStringLiteral("Modul entfernen ..."));
  ModulmitTimeoutentfernen1->setObjectName(QStringLiteral("ModulmitTimeoutentfernen1"));
  ModulmitTimeoutentfernen1->setEnabled(false);
  connect(ModulmitTimeoutentfernen1, &QAction::triggered, this,
          [this] { ModulmitTimeoutentfernen1Click(); });

  // Modules: the tree, and for the selected one the workstations that run it.
  VSTObjTreeModule = NewTree(TabSheetModul, "VSTObjTreeModule");
  SplitterModul = NewSplitter(TabSheetModul, "SplitterModul");
  StringGridModuleDetail = NewGrid(TabSheetModul, "StringGridModuleDetail");

  VSTObjTreeRechner->OnClick = [this](TVSTObjTree*) { VSTObjTreeRechnerClick(); };
  VSTObjTreeModule->OnClick = [this](TVSTObjTree*) { VSTObjTreeModuleClick(); };

  // Every mouse button on the grid (its heading included) goes through the mouse-down handler
  // first; the right one then opens the menu. The hook watches the grid's two viewports only:
  // both lie inside the grid, so their points map into its coordinates.
  TStringGrid* grid = StringGridAngemeldetetModule;
  const std::array<QWidget*, 2> gridViewports = {grid->viewport(),
                                                 grid->horizontalHeader()->viewport()};
  auto* gridHook =
      new TEventHook(this, [this, grid, gridViewports](QObject* Watched, QEvent* Event) {
        if (Event->type() != QEvent::MouseButtonPress) return;
        const auto viewport = std::find(gridViewports.begin(), gridViewports.end(), Watched);
        if (viewport == gridViewports.end()) return;
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint at = (*viewport)->mapTo(grid, mouse->position().toPoint());
        StringGridAngemeldetetModuleMouseDown(mouse->button(), mouse->modifiers(), at.x(), at.y());
      });
  for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(grid),
                                    static_cast<QAbstractScrollArea*>(grid->horizontalHeader())}) {
    area->viewport()->installEventFilter(gridHook);
    // a scroll area's menu position is one of its viewport
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint& Pos) {
      PopupMenu1Module->popup(area->viewport()->mapToGlobal(Pos));
    });
  }
  // The module page fills its tree when it shows; its mouse presses are none of the grid's.
  auto* modulHook = new TEventHook(this, [this](QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Show && Watched == TabSheetModul) TabSheetModulShow();
  });
  TabSheetModul->installEventFilter(modulHook);
}

void TMainForm::InitGrids() {
  Handle("InitGrids", [&] {
    SetColumns(StringGridAngemeldetetModule, {{10, ""},
                                              {200, " Modul"},
                                              {150, " Anmeldezeit"},
                                              {150, " Timeout-Restzeit"},
                                              {50, " Version"}});
    SetColumns(StringGridModuleDetail, {{10, ""}, {300, " Computer"}, {150, " Anmeldezeit Modul"}});
  });
}

void TMainForm::FillRechnerTree() {
  Handle("FillRechnerTree", [&] {
    EmptiedOnFailure(VSTObjTreeRechner, [&] {
      std::string liste;
      if (!GetListeAngemeldeteteRechner(liste)) liste.clear();
      RefillTree(VSTObjTreeRechner, QByteArray::fromStdString(liste), [&] {
        std::vector<std::string> names;
        for (const std::string& line : SplitLines(liste))
          names.push_back(RechnerItemName(line));
        return names;
      });
    });
  });
}

void TMainForm::FillModulTree() {
  Handle("FillModulTree", [&] {
    EmptiedOnFailure(VSTObjTreeModule, [&] {
      RefillTree(VSTObjTreeModule, QByteArray(), [] {
        // the distinct pairs that the logged-on workstations' records name
        TModulVersionPairs pairs;
        std::string liste;
        if (GetListeAngemeldeteteRechner(liste))
          for (const std::string& line : SplitLines(liste)) {
            std::string name, handleText, records;
            SplitRechnerItem(RechnerItemName(line), name, handleText);
            uint32_t handle = 0;
            TDateTime an = 0, rest = 0;
            if (TryParseHandle(handleText, handle) &&
                GetDataFromRechner(name, handle, an, rest, records))
              AddModulVersionPairs(WholeModulRecords(records), pairs);
          }
        std::vector<std::string> names;
        for (const auto& [modul, version] : pairs)
          names.push_back(ModulItemName(modul, version));
        return names;
      });
    });
  });
}

void TMainForm::VSTObjTreeRechnerClick() {
  Handle("VSTObjTreeRechnerClick", [&] {
    const TVSTobjTreedataCls* item = VSTObjTreeRechner->FocusedItem();
    if (!item || item->GetName().empty()) {
      ShowDataFromRechner("", 0);
      return;
    }
    std::string name, handleText;
    SplitRechnerItem(item->GetName(), name, handleText);
    uint32_t handle = 0;
    if (!TryParseHandle(handleText, handle)) {
      ShowDataFromRechner("", 0);
      throw std::invalid_argument("'" + handleText + "' ist kein gültiger Integerwert");
    }
    ShowDataFromRechner(name, handle);
  });
}

void TMainForm::ShowDataFromRechner(const std::string& sName, uint32_t Handle) {
  this->Handle("ShowDataFromRechner", [&] {
    TStringGrid* grid = StringGridAngemeldetetModule;
    grid->SetFixedRows(1);
    // The labels keep the last values while the library waits for the service (a round trip on
    // a LAN, painted): they change once, when the new ones are there.
    auto reset = [&] {
      LabelAnmeldeZeit->clear();
      LabelTimeOutRestZeit->clear();
      ClearGridRows(grid, true);
    };
    TDateTime an = 0, rest = 0;
    std::string bytes;
    bool ok = false;
    try {
      ok = !sName.empty() && GetDataFromRechner(sName, Handle, an, rest, bytes);
    } catch (...) {
      reset();
      throw;
    }
    if (!ok) {
      reset();
      return;
    }
    LabelAnmeldeZeit->setText(QString::fromStdString(datetimetostr(an)));
    LabelTimeOutRestZeit->setText(QString::fromStdString(TimeText(rest)));
    const std::vector<TRunningModulRecord> records = WholeModulRecords(bytes);
    grid->SetRowCount(std::max(static_cast<int>(records.size()) + 1, 2));
    grid->SetRows(1, {});
    int row = 1;
    for (const TRunningModulRecord& r : records) {
      const std::string restText = TimeText(r.dtTimeOut);
      grid->SetRows(row++, {QString(), QString::fromStdString(ModulDisplayName(r.FModul)),
                            QString::fromStdString(datetimetostr(r.dtAnmeldeZeit)),
                            QString::fromStdString(restText.empty() ? "(---)" : restText),
                            QString::fromStdString(VersionTextOf(r.FVersion))});
    }
  });
}

void TMainForm::VSTObjTreeModuleClick() {
  Handle("VSTObjTreeModuleClick", [&] {
    const TVSTobjTreedataCls* item = VSTObjTreeModule->FocusedItem();
    std::string display, versionText;
    Split_Modul_Version(item ? item->GetName() : std::string(), display, versionText);
    ShowDataFromModul(ModulShortName(display), VersionNummerFromVersionString(versionText));
  });
}

void TMainForm::ShowDataFromModul(const std::string& sName, uint8_t iVersion) {
  Handle("ShowDataFromModul", [&] {
    if (sName.empty()) return;
    TStringGrid* grid = StringGridModuleDetail;
    // the reset drops the rows; the row the user stands on is taken again when it is still there
    const int current = grid->Row();
    // The rows stay while the library waits for the service; they are reset and refilled at once
    // when the answer is there.
    auto reset = [&] {
      grid->SetFixedRows(1);
      ClearGridRows(grid, true);
    };
    int32_t count = 0;
    std::string liste, zeiten;
    bool ok = false;
    try {
      ok = GetDataFromModul(sName, iVersion, count, liste, zeiten);
    } catch (...) {
      reset();
      throw;
    }
    reset();
    if (!ok) return;
    const std::vector<std::string> lines = SplitLines(liste);
    grid->SetRowCount(std::max(static_cast<int>(lines.size()) + 1, 2));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      TDateTime an = 0;
      const std::string time = DateTimeAt(zeiten, i, an) ? datetimetostr(an) : std::string();
      grid->SetRows(static_cast<int>(i) + 1,
                    {QString(), QString::fromStdString(lines[i]), QString::fromStdString(time)});
    }
    if (current < grid->RowCount()) grid->SetRow(current);
  });
}

void TMainForm::StringGridAngemeldetetModuleMouseDown(Qt::MouseButton /*Button*/,
                                                      Qt::KeyboardModifiers /*Shift*/, int X,
                                                      int Y) {
  Handle("StringGridAngemeldetetModuleMouseDown", [&] {
    TStringGrid* grid = StringGridAngemeldetetModule;
    const int row = GridRowAt(grid, X, Y);
    if (row < 1 || row >= grid->RowCount()) {
      ModulmitTimeoutentfernen1->setEnabled(false);
      return;
    }
    ModulmitTimeoutentfernen1->setEnabled(IsZeroTimeText(grid->Cells(3, row).toStdString()));
    grid->SetRow(row);
  });
}

void TMainForm::ModulmitTimeoutentfernen1Click() {
  Handle("ModulmitTimeoutentfernen1Click", [&] {
    const TVSTobjTreedataCls* item = VSTObjTreeRechner->FocusedItem();
    if (!item) return;
    std::string name, handleText;
    SplitRechnerItem(item->GetName(), name, handleText);
    uint32_t handle = 0;
    TryParseHandle(handleText, handle);  // not a number: 0, which stops here
    if (handle == 0) return;
    TStringGrid* grid = StringGridAngemeldetetModule;
    const int row = grid->Row();
    if (row < 1 || row >= grid->RowCount()) return;
    const std::string shortName = ModulShortName(grid->Cells(1, row).toStdString());
    if (shortName.empty()) return;
    MeldeModulAb(name, handle, ModulNummerFromModulName(shortName),
                 VersionNummerFromVersionString(grid->Cells(4, row).toStdString()));
  });
}

void TMainForm::TabSheetModulShow() {
  Handle("TabSheetModulShow", [&] { FillModulTree(); });
}

void TMainForm::RefreshRegisterViews() {
  Handle("TimerRefreshTimer", [&] {
    if (PageControlMain->ActivePage() != TabSheetDetails) return;
    if (PageControl1->ActivePage() == TabSheetRechner) {
      FillRechnerTree();
      if (VSTObjTreeRechner->FocusedItem())
        VSTObjTreeRechnerClick();
      else
        ShowDataFromRechner("", 0);
    } else if (PageControl1->ActivePage() == TabSheetModul) {
      FillModulTree();
      if (VSTObjTreeModule->FocusedItem())
        VSTObjTreeModuleClick();
      else
        ClearGridRows(StringGridModuleDetail, true);
    }
  });
}
