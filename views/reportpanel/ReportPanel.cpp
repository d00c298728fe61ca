/*
 * Implements the protocol panel: a tool bar, a comment line and a one-column tree view over a
 * TReportLineModel that callers fill through Write_Text and Write_Strings. Each written line is
 * appended to the model and widens the column when needed. Outside BeginUpdate/EndUpdate it also
 * scrolls into view, at a rate limited by the measured cost of scrolling. The host assigns events
 * through the SetOnGet setters: this makes the matching actions visible, a selection enables them,
 * and they pass the selected lines' object handles to the event. The protocol can be saved as text
 * or drawn by PaintProtocol onto a printer, or into a PDF file when no printer is chosen or found.
 */
#include "views/reportpanel/ReportPanel.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/core/MessageBox.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclImageList.h"
#include "base/ui/ZolmFileDialogs.h"
#include "controls/search/rhSearchBox.h"
#include "platform/sink/ErrorSink.h"
#include "views/printsetup/DlgPrinterSetup.h"
#include "views/reportpanel/ReportLineModel.h"
#include "views/reportpanel/ReportPanelImages.h"

namespace {

QString U(const char* Text) {
  return QString::fromUtf8(Text);
}

QString Text16(const std::string& s) {
  // The length is passed in, so bytes after an embedded zero are kept.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString CannotOpen(const QString& FileName) {
  return U("Datei <") + FileName + U("> kann nicht geöffnet werden!");
}

// A kind byte from outside: anything beyond the table is plain text.
TArtOfText KindOf(int artOfText) {
  // Example: 200 or -1 becomes rpText; values from rpText to rpISY pass unchanged.
  return artOfText >= rpText && artOfText <= rpISY ? static_cast<TArtOfText>(artOfText) : rpText;
}

std::string Bytes8(const QByteArray& s) {
  // Copies by size, so zero bytes are kept as well.
  return std::string(s.constData(), static_cast<size_t>(s.size()));
}

// Sizes of the classic layout, at 96 dpi.
constexpr int kPanelWidth = 420;
constexpr int kPanelHeight = 80;
constexpr int kCommentHeight = 26;
constexpr int kToolBarHeight = 24;
constexpr int kSearchBarWidth = 200;
constexpr int kFontComboWidth = 120;
constexpr int kHeadingHeight = 21;
constexpr int kTypWidth = 31;
// 16 ms, about one frame at 60 Hz; the lower bound of ShowWrittenLine's interval.
constexpr int kMinShowIntervalNs = 16'000'000;  // one frame

TReportPrinterHook& PrinterHook() {
  // One hook for the whole process, empty until SetReportPrinterHook installs one.
  static TReportPrinterHook hook;
  return hook;
}

}  // namespace

std::unique_ptr<QPrinter> MakeReportPrinter(const QString& PrinterName) {
  // The PDF entry never yields a printer; Print takes nullptr as the request to write a PDF file.
  if (PrinterName == U(kPdfFileEntry)) return nullptr;
  if (PrinterHook()) return PrinterHook()(PrinterName);
  const TPrinterList printers = AvailablePrinters();
  // Example: names {"A", "B"}, default "" and "X" asked for. "X" is not in the list and the
  // default is empty, so "A" is used. With no printers at all nullptr comes back, and Print asks
  // for a PDF file instead.
  QString name = printers.Names.contains(PrinterName) ? PrinterName : printers.DefaultName;
  if (name.isEmpty() && !printers.Names.isEmpty()) name = printers.Names.front();
  if (name.isEmpty()) return nullptr;
  // HighResolution makes the printer work at the device's full resolution, which PaintProtocol
  // reads through logicalDpiY.
  return std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
}

TReportPrinterHook SetReportPrinterHook(TReportPrinterHook Hook) {
  // Returns the previous hook so that it can be put back.
  return std::exchange(PrinterHook(), std::move(Hook));
}

// --- construction ---

TReportPanel::TReportPanel(QWidget* AOwner) : TPanel(AOwner) {
  // The order of steps matters. The image lists come first because the actions take their icons
  // from RImgList. The actions come before the menu and tool bar that show them. CreateWnd comes
  // last because it links the search bar to the tree view and wires up the controls.
  SetBounds(this, 0, 0, DpiScale(kPanelWidth), DpiScale(kPanelHeight));
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  CreateImageLists();

  RSaveDlg = new TZolmOpenSaveDialog(this);
  RSaveDlg->setObjectName(QStringLiteral("RSaveDlg"));
  RSaveDlg->SetDialogKind(dkaSave);
  RSaveDlg->SetDefaultExt("*.txt");
  RSaveDlg->SetFilter("Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*");
  RSaveDlg->SetTitle("Protokoll speichern");

  CreateActions();
  CreateCommentLine();
  CreatePopupMenu();
  CreateLineArea();
  // The tool bar is built under its own RunCrashReported; later code checks RToolBar,
  // FrhSearchBox, RFontComboBox and the buttons for null before using them.
  RunCrashReported("create additional controls", [&] { CreateToolBar(); });

  FShowTimer = new QTimer(this);
  // Single shot with interval 0: it fires once control returns to the event loop, so a burst of
  // lines is shown by one scroll.
  FShowTimer->setSingleShot(true);
  FShowTimer->setInterval(0);
  connect(FShowTimer, &QTimer::timeout, this,
          [this] { RunCrashReported("TReportPanel.Write_Text", [&] { ShowWrittenLineNow(); }); });

  CreateWnd();
}

TReportPanel::~TReportPanel() {
  // the search bar must not reach the tree while both go
  if (FrhSearchBox) FrhSearchBox->Set_SearchInObj(nullptr);
}

void TReportPanel::CreateImageLists() {
  RImgList = new TImageList(this);
  RImgList->setObjectName(QStringLiteral("RImgList"));
  RunCrashReported("TReportPanel.Create ImgList",
                   [&] { LoadReportImages(*RImgList, kReportToolImages, 16, 16); });
  RImgListTree = new TImageList(this);
  RImgListTree->setObjectName(QStringLiteral("RImgListTree"));
  RunCrashReported("TReportPanel.Create ImgListTree", [&] {
    LoadReportImages(*RImgListTree, kReportLineImages, kLineImageWidth, kLineImageHeight);
  });
}

TAction* TReportPanel::MakeAction(const char* Name, const char* Caption, const char* HintText,
                                  int Image, bool Visible) {
  auto* action = new TAction(RActionList);
  action->setObjectName(QLatin1String(Name));
  action->setText(U(Caption));
  action->setToolTip(U(HintText));
  action->SetImageIndex(Image);
  // The icon comes from RImgList at the same index that SetImageIndex stores.
  action->setIcon(QIcon(QPixmap::fromImage(RImgList->Image(Image))));
  action->setVisible(Visible);
  // Every action starts disabled. Visible is only the initial state: host actions become visible
  // when their event is assigned.
  action->setEnabled(false);
  return action;
}

void TReportPanel::CreateActions() {
  RActionList = new TActionList(this);
  RActionList->setObjectName(QStringLiteral("RActionList"));
  RActionList->SetImages(RImgList);
  RActionChoise = MakeAction("RActionChoise", "Info", "Bearbeiten", 3, false);
  RActionShow = MakeAction("RActionShow", "Zeigen", "Zeigen", 13, false);
  RActionMarked = MakeAction("RActionMarked", "Markieren", "Markieren", 4, false);
  RActionFiltered = MakeAction("RActionFiltered", "Filtern", "Filtern", 5, false);
  RActionVisible = MakeAction("RActionVisible", "Sichtbar machen", "Sichtbar machen", 11, false);
  RActionNotVisible =
      MakeAction("RActionNotVisible", "Nicht-sichtbar machen", "Nicht-sichtbar machen", 12, false);
  RActionMehrere =
      MakeAction("RActionMehrere", "Mehrere Netzelemente", "Mehrere Netzelemente", 6, false);
  RActionFastReport = MakeAction("RActionFastReport", "Fastreport", "Fastreport", 8, false);
  RActionRechAllgModal = MakeAction("RActionRechAllgModal", "BerechnenNumerisch",
                                    "Berechnen DB-Feld numerisch", 9, false);
  RActionRechTexteModal =
      MakeAction("RActionRechTexteModal", "BerechnenTexte", "Berechnen DB-Feld Texte", 10, false);
  RActionPrint = MakeAction("RActionPrint", "", "Protokoll drucken (Alles)", 1, true);
  RActionPrintSetup =
      MakeAction("RActionPrintSetup", "", "Protokoll drucken (mit Auswahl)", 7, true);

  // The event is read through the member pointer when the action fires, not when it is connected,
  // so an event assigned later by a setter is the one called.
  const auto single = [this](TAction* Action, TGetObjHandle TReportPanel::*Event) {
    connect(Action, &QAction::triggered, this, [this, Event] {
      RunCrashReported("TReportPanel.RActionExecute", [&] { RunSingleLineEvent(this->*Event); });
    });
  };
  single(RActionChoise, &TReportPanel::ROnGetObjHandle);
  single(RActionShow, &TReportPanel::ROnGetObjHandle_show);
  const auto list = [this](TAction* Action, TGetObjList TReportPanel::*Event) {
    connect(Action, &QAction::triggered, this, [this, Event] {
      RunCrashReported("TReportPanel.RActionExecute", [&] { RunListEvent(this->*Event); });
    });
  };
  list(RActionMarked, &TReportPanel::ROnGetMarkedList);
  list(RActionFiltered, &TReportPanel::ROnGetFilteredList);
  list(RActionVisible, &TReportPanel::ROnGetVisibleList);
  list(RActionNotVisible, &TReportPanel::ROnGetNotVisibleList);
  list(RActionMehrere, &TReportPanel::ROnGetMehrereList);
  list(RActionFastReport, &TReportPanel::ROnGetFastReport);
  list(RActionRechAllgModal, &TReportPanel::ROnGetRechAllgModal);
  list(RActionRechTexteModal, &TReportPanel::ROnGetRechTextModal);
  connect(RActionPrint, &QAction::triggered, this, [this] { PrintAll(); });
  connect(RActionPrintSetup, &QAction::triggered, this, [this] { PrintWithSetup(); });
}

void TReportPanel::CreateCommentLine() {
  RCommentPanel = new TPanel(this);
  RCommentPanel->setObjectName(QStringLiteral("RCommentPanel"));
  SetBounds(RCommentPanel, 0, 0, Width(this), DpiScale(kCommentHeight));
  SetAlign(RCommentPanel, alTop);
  SetAnchors(RCommentPanel, {akLeft, akTop, akRight});
  RCommentPanel->SetBevelInner(bvRaised);
  RCommentPanel->SetBevelOuter(bvNone);

  RCommentLabel = new QLabel(U("Bemerkung zum Druck"), RCommentPanel);
  RCommentLabel->setObjectName(QStringLiteral("RCommentLabel"));
  RCommentLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  RCommentEdit = new QLineEdit(RCommentPanel);
  RCommentEdit->setObjectName(QStringLiteral("RCommentEdit"));
  RCommentEdit->setMaxLength(65);
  SetHint(RCommentEdit, U("Diese Bemerkung wird beim Drucken mit ausgegeben"));
  LayoutCommentLine();
}

// The label and the edit side by side; the label as high as the edit, so that both texts stand
// on one line.
void TReportPanel::LayoutCommentLine() {
  const int editHeight = CalcEditHeight(RCommentEdit->font());
  const int top = DpiScale(2);
  const int labelWidth =
      QFontMetrics(RCommentLabel->font()).horizontalAdvance(RCommentLabel->text());
  SetBounds(RCommentLabel, DpiScale(7), top, labelWidth, editHeight);
  // Example at 96 dpi: a label 120 wide puts the edit at 7 + 120 + 7 = 134. The edit takes the
  // rest of the panel minus 2, but never less than 20 scaled.
  const int left = DpiScale(7) + labelWidth + DpiScale(7);
  SetBounds(RCommentEdit, left, top,
            std::max(Width(RCommentPanel) - left - DpiScale(2), DpiScale(20)), editHeight);
  SetAnchors(RCommentEdit, {akLeft, akTop, akRight});
}

void TReportPanel::CreatePopupMenu() {
  RPopupMenu = new QMenu(this);
  RPopupMenu->setObjectName(QStringLiteral("RPopupMenu"));
  RPopupMenu->addAction(RActionShow);
  RPopupMenu->addAction(RActionChoise);
  RPopupMenu->addSeparator();
  for (TAction* a :
       {RActionMarked, RActionFiltered, RActionVisible, RActionNotVisible, RActionMehrere})
    RPopupMenu->addAction(a);
  RPopupMenu->addSeparator();
  RPopupMenu->addAction(RActionFastReport);
  RPopupMenu->addSeparator();
  RPopupMenu->addAction(RActionRechAllgModal);
  RPopupMenu->addAction(RActionRechTexteModal);
}

void TReportPanel::CreateLineArea() {
  RPanelTree = new TPanel(this);
  RPanelTree->setObjectName(QStringLiteral("RPanelTree"));
  RPanelTree->SetBevelOuter(bvLowered);
  SetAlign(RPanelTree, alClient);

  const auto heading = [this](const char* Name, const char* Caption) {
    auto* label = new QLabel(U(Caption), RPanelTree);
    label->setObjectName(QLatin1String(Name));
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    SetColor(label, clBtnFace);
    return label;
  };
  REditProtokoll = heading("REditProtokoll", " Protokoll");
  SetBounds(REditProtokoll, 0, 0, Width(RPanelTree), DpiScale(kHeadingHeight));
  SetAlign(REditProtokoll, alTop);
  // the text goes right of "Typ", which lies over the heading's left end
  REditProtokoll->setIndent(DpiScale(kTypWidth));

  FModel = new TReportLineModel(this);
  // The model takes its row icons from the line image list, and the view's icon size below matches
  // that list.
  FModel->SetImages(RImgListTree);
  RTreeView = new QTreeView(RPanelTree);
  RTreeView->setObjectName(QStringLiteral("RTreeView"));
  RTreeView->setFrameShape(QFrame::NoFrame);
  RTreeView->setHeaderHidden(true);
  RTreeView->setRootIsDecorated(false);
  RTreeView->setItemsExpandable(false);
  // Every row is one line high, which lets the view skip measuring each row separately.
  RTreeView->setUniformRowHeights(true);
  RTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  RTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  RTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  RTreeView->setIconSize(QSize(kLineImageWidth, kLineImageHeight));
  RTreeView->setIndentation(DpiScale(50));
  RTreeView->setModel(FModel);
  // The single section is not stretched. FitColumnToView sets its width, which may exceed the
  // viewport and so allows horizontal scrolling.
  RTreeView->header()->setStretchLastSection(false);
  // Viewport resizes reach eventFilter, which refits the column.
  RTreeView->viewport()->installEventFilter(this);
  SetAlign(RTreeView, alClient);

  REditTyp = heading("REditTyp", "Typ");
  const int bevel = RPanelTree->BevelWidth();
  SetBounds(REditTyp, bevel, bevel, DpiScale(kTypWidth), DpiScale(kHeadingHeight));
  // Made after the tree view and raised, so it lies over the heading's left end, placed at the
  // bevel's offset.
  REditTyp->raise();
}

QToolButton* TReportPanel::MakeToolButton(const char* Name, TAction* Action, int Image,
                                          const char* HintText) {
  auto* button = new QToolButton(RToolBar);
  button->setObjectName(QLatin1String(Name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(16, 16));
  if (Action) {
    button->setDefaultAction(Action);
    // The button follows the action's visibility from the start.
    button->setVisible(Action->isVisible());
    // a tool bar shows the buttons of the visible actions only
    connect(Action, &QAction::changed, this, [this, button, Action] {
      // changed is also emitted for enabling, text and other properties; if the visibility already
      // matches, nothing is relaid.
      if (button->isHidden() != Action->isVisible()) return;
      button->setVisible(Action->isVisible());
      LayoutToolBar();
    });
    SetHint(button, Action->toolTip());
  } else {
    button->setIcon(QIcon(QPixmap::fromImage(RImgList->Image(Image))));
    SetHint(button, U(HintText));
  }
  // Width 0 tells LayoutToolBar to make the button square, as wide as the tool bar is high.
  FToolItems.push_back({button, 0});
  return button;
}

QWidget* TReportPanel::MakeSeparator(const char* Name, int SeparatorWidth) {
  auto* separator = new QFrame(RToolBar);
  separator->setObjectName(QLatin1String(Name));
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Sunken);
  FToolItems.push_back({separator, DpiScale(SeparatorWidth)});
  return separator;
}

void TReportPanel::CreateToolBar() {
  RToolBar = new QWidget(this);
  RToolBar->setObjectName(QStringLiteral("RToolBar"));
  SetBounds(RToolBar, 0, 0, Width(this), DpiScale(kToolBarHeight));
  SetAlign(RToolBar, alTop);
  SetShowHint(RToolBar, true);
  RToolBar->lower();  // first of the top-aligned controls: above the comment line

  FrhSearchBox = new TrhSearchBox(RToolBar);
  // FToolItems keeps the creation order, which is the left-to-right order on the tool bar.
  FToolItems.push_back({FrhSearchBox, DpiScale(kSearchBarWidth)});
  MakeSeparator("RSeparator5", 8);
  RFontComboBox = new QFontComboBox(RToolBar);
  RFontComboBox->setObjectName(QStringLiteral("RFontComboBox"));
  RFontComboBox->setFocusPolicy(Qt::ClickFocus);
  // a pick list: a typed-in name that is no font has nothing to print with
  RFontComboBox->setEditable(false);
  FToolItems.push_back({RFontComboBox, DpiScale(kFontComboWidth)});
  MakeSeparator("RSeparator4", 8);
  MakeToolButton("RRechTexteModalBtn", RActionRechTexteModal, -1, nullptr);
  MakeToolButton("RRechAllgModalBtn", RActionRechAllgModal, -1, nullptr);
  MakeSeparator("RSeparator6", 4);
  MakeToolButton("RFastReportBtn", RActionFastReport, -1, nullptr);
  MakeToolButton("RMehrereBtn", RActionMehrere, -1, nullptr);
  MakeToolButton("RNotVisibleBtn", RActionNotVisible, -1, nullptr);
  MakeToolButton("RVisibleBtn", RActionVisible, -1, nullptr);
  MakeToolButton("RFilteredBtn", RActionFiltered, -1, nullptr);
  MakeToolButton("RMarkedBtn", RActionMarked, -1, nullptr);
  MakeToolButton("RChoiseBtn", RActionChoise, -1, nullptr);
  MakeToolButton("RShowBtn", RActionShow, -1, nullptr);
  RSeparator3 = MakeSeparator("RSeparator3", 4);
  // Hidden until SetHostAction shows it for an event assigned with a separator.
  RSeparator3->hide();
  RDeleteBtn = MakeToolButton("RDeleteBtn", nullptr, 2, "Protokoll löschen");
  MakeSeparator("RSeparator2", 4);
  RPrintSetupBtn = MakeToolButton("RPrintSetupBtn", RActionPrintSetup, -1, nullptr);
  RPrintBtn = MakeToolButton("RPrintBtn", RActionPrint, -1, nullptr);
  MakeSeparator("RSeparator1", 4);
  RSaveBtn = MakeToolButton("RSaveBtn", nullptr, 0, "Protokoll speichern");
}

void TReportPanel::CreateWnd() {
  RunCrashReported("TReportPanel.CreateWnd", [&] {
    SetCaption(QString());
    if (FrhSearchBox) {
      const auto name = [this] {
        FrhSearchBox->setObjectName(objectName() + QStringLiteral("_SB"));
      };
      name();
      // Renaming the panel renames the search bar too, always with the suffix _SB.
      connect(this, &QObject::objectNameChanged, this, name);
      FrhSearchBox->Set_NieZweireihig(true);
      FrhSearchBox->Set_SearchInObj(RTreeView);
    }
    if (RFontComboBox) {
      // Blocks currentFontChanged while the stored name is shown, so FontChange does not run here;
      // the handler is connected only afterwards.
      const QSignalBlocker block(RFontComboBox);
      RFontComboBox->setCurrentFont(QFont(Text16(FFontName)));
      connect(RFontComboBox, &QFontComboBox::currentFontChanged, this, [this] {
        RunCrashReported("TReportPanel.RFontComboBoxChange", [&] { FontChange(); });
      });
    }
    if (RDeleteBtn)
      connect(RDeleteBtn, &QToolButton::clicked, this, [this] {
        RunCrashReported("TReportPanel.RDeleteBtnClick", [&] { Clear_Report(); });
      });
    if (RSaveBtn) connect(RSaveBtn, &QToolButton::clicked, this, [this] { SaveWithDialog(); });

    QFont treeFont = RTreeView->font();
    // The tree view keeps its size and style; only the family comes from FFontName.
    treeFont.setFamily(Text16(FFontName));
    RTreeView->setFont(treeFont);
    LayoutToolBar();

    connect(RCommentEdit, &QLineEdit::textEdited, this,
            [this](const QString& Text) { SetBemerkung(Text.toStdString()); });
    connect(RTreeView, &QAbstractItemView::doubleClicked, this, [this] {
      RunCrashReported("TReportPanel.RTreeViewDblClick",
                       [&] { RunSingleLineEvent(ROnGetObjHandle); });
    });
    connect(RTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
      // Pops up only if at least one entry is visible and not a separator, that is, once some host
      // event has been assigned.
      const QList<QAction*> actions = RPopupMenu->actions();
      if (std::any_of(actions.begin(), actions.end(),
                      [](QAction* a) { return a->isVisible() && !a->isSeparator(); }))
        RPopupMenu->popup(RTreeView->viewport()->mapToGlobal(Pos));
    });
    connect(RTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SetHostActionsEnabled(RTreeView->selectionModel()->hasSelection()); });

    // Starting state: the report buttons stay disabled until the first line is written (see
    // Write_Text), and no line is remembered for the duplicate check.
    FbSetButton = false;
    SetReportButtonsEnabled(false);
    FHasMerkText = false;
    FRecMerkText = {};
  });
}

// --- layout ---

void TReportPanel::resizeEvent(QResizeEvent* Event) {
  TPanel::resizeEvent(Event);
  LayoutToolBar();
}

void TReportPanel::changeEvent(QEvent* Event) {
  TPanel::changeEvent(Event);
  // a font given to the panel reaches the tool bar: the font box is measured again
  if (Event->type() == QEvent::FontChange)
    RunCrashReported("TReportPanel.RFontComboBoxChange", [&] { FontChange(); });
}

bool TReportPanel::eventFilter(QObject* Watched, QEvent* Event) {
  if (RTreeView && Watched == RTreeView->viewport() && Event->type() == QEvent::Resize)
    FitColumnToView();
  return TPanel::eventFilter(Watched, Event);
}

void TReportPanel::FitColumn(const QString& Text) {
  const QFontMetrics fm(RTreeView->font());
  // a line that cannot be wider than the widest is not measured (most, in a fixed-pitch font)
  if (Text.size() * fm.maxWidth() <= FWidestLine) return;
  // Example: widest 300 and maxWidth 9. A 30-character line, at most 270 wide, is skipped. A
  // 40-character line is measured exactly and widens the column only if its advance exceeds 300.
  const int width = fm.horizontalAdvance(Text);
  if (width <= FWidestLine) return;
  FWidestLine = width;
  FitColumnToView();
}

void TReportPanel::FitColumnToView() {
  // icon, the view's margins around it and the text, and a little air at the end
  const int extra = kLineImageWidth + DpiScale(16);
  // The column is never narrower than the viewport, and wider only when some line needs it, which
  // brings up the horizontal scroll bar.
  const int width = std::max(RTreeView->viewport()->width(), FWidestLine + extra);
  // Resized only when the width differs, so repeated calls cost nothing.
  if (RTreeView->header()->sectionSize(0) != width) RTreeView->header()->resizeSection(0, width);
}

void TReportPanel::LayoutToolBar() {
  if (!RToolBar) return;
  const int h = RToolBar->height();
  int x = 0;
  for (const TToolItem& item : FToolItems) {
    // Hidden items take no room, and the items after them close the gap.
    if (item.Widget->isHidden()) continue;
    const int w = item.Width > 0 ? item.Width : h;
    item.Widget->setGeometry(x, 0, w, h);
    x += w;
  }
}

void TReportPanel::FontChange() {
  if (!RFontComboBox || !RTreeView) return;
  // the font the combo box shows, which for a name it does not list is the one it chose instead
  // (its currentFont() keeps the name asked for)
  if (!RFontComboBox->currentText().isEmpty())
    FFontName = RFontComboBox->currentText().toStdString();
  QFont treeFont = RTreeView->font();
  treeFont.setFamily(Text16(FFontName));
  RTreeView->setFont(treeFont);
  // Widths depend on the font, so the widest line is found again from scratch over all lines.
  FWidestLine = 0;
  for (int32_t i = 0; i < FModel->Count(); ++i)
    FitColumn(FModel->Text(i));
  FitColumnToView();
  const QFontMetrics fm(RFontComboBox->font());
  // The font box's slot on the tool bar is the current name's width plus 60 scaled for arrow and
  // frame. The opened list is at least as wide as its longest entry plus the same margin.
  const int width = fm.horizontalAdvance(RFontComboBox->currentText()) + DpiScale(60);
  int widest = 0;
  for (int i = 0; i < RFontComboBox->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(RFontComboBox->itemText(i)));
  RFontComboBox->view()->setMinimumWidth(std::max(width, widest + DpiScale(60)));
  for (TToolItem& item : FToolItems)
    if (item.Widget == RFontComboBox) item.Width = width;
  LayoutToolBar();
}

void TReportPanel::SetFontName(const std::string& sValue) {
  RunCrashReported("TReportPanel.SetFontName2", [&] {
    // The same name changes nothing, not even the column width.
    if (sValue == FFontName) return;
    FFontName = sValue;
    if (!RFontComboBox) return;
    {
      // Blocked so the combo box does not run FontChange itself; it runs once just below.
      const QSignalBlocker block(RFontComboBox);
      RFontComboBox->setCurrentFont(QFont(Text16(sValue)));
    }
    FontChange();
  });
}

void TReportPanel::SetBemerkung(const std::string& Value) {
  RunCrashReported("TReportPanel.SetComment", [&] {
    if (Value == FsComment) return;
    FsComment = Value;
    // Written into the edit only when the text differs, so typing in the edit does not reset its
    // cursor.
    if (RCommentEdit && RCommentEdit->text() != Text16(Value)) RCommentEdit->setText(Text16(Value));
  });
}

std::string TReportPanel::ProtocolTitle() const {
  // An empty title falls back to "Protokoll"; the result is used as print title, document name and
  // proposed file name.
  return FProtocolTitle.empty() ? std::string("Protokoll") : FProtocolTitle;
}

// --- enabling ---

void TReportPanel::SetReportButtonsEnabled(bool Value) {
  if (RDeleteBtn) RDeleteBtn->setEnabled(Value);
  RActionPrintSetup->setEnabled(Value);
  RActionPrint->setEnabled(Value);
  if (RSaveBtn) RSaveBtn->setEnabled(Value);
  if (FrhSearchBox) FrhSearchBox->setEnabledAll(Value);
}

// A host action can be run when the host took it (its event is assigned) and lines are selected.
void TReportPanel::SetHostActionsEnabled(bool Value) {
  // An action is enabled only if it is visible, that is, only if its host event was assigned.
  for (TAction* a : {RActionChoise, RActionShow, RActionMarked, RActionFiltered, RActionVisible,
                     RActionNotVisible, RActionMehrere, RActionFastReport, RActionRechAllgModal,
                     RActionRechTexteModal})
    a->setEnabled(Value && a->isVisible());
}

void TReportPanel::ButtonEnabled(bool bEnabled) {
  RunCrashReported("TReportPanel.ButtonEnabled", [&] {
    SetReportButtonsEnabled(bEnabled);
    // Each call flips FbSetButton. Write_Text enables the buttons on the first line only while the
    // flag is false, so after one call the host's own setting is kept, and a second call restores
    // the automatic enabling.
    FbSetButton = !FbSetButton;
  });
}

// --- lines ---

bool TReportPanel::TextIsEqual(const std::string& sText, TArtOfText artOfText, int32_t hObj) const {
  return RunCrashReported("TReportPanel.TextIsEqual", [&] {
    // When many blank lines are allowed, a blank line is never taken as a duplicate.
    if (sText == " " && FbManyBlankLines) return false;
    // Lines are dropped as duplicates only when FDubLineIgnore is set and a line is remembered;
    // text, kind and handle must all match the last line written.
    if (!FDubLineIgnore || !FHasMerkText) return false;
    return sText == FRecMerkText.sText && artOfText == FRecMerkText.artOfText &&
           hObj == FRecMerkText.hObj;
  });
}

void TReportPanel::Write_Text(const std::string& sText, TArtOfText artOfText, int32_t hObj) {
  RunCrashReported("TReportPanel.Write_Text", [&] {
    if (!RTreeView) return;
    // Before the first line, one blank line is written. FbFirstClearLine is set before the
    // recursive call, so that call does not repeat this step; Clear_Report resets the flag.
    if (FbFirstLine && !FbFirstClearLine) {
      FbFirstClearLine = true;
      Write_Text(std::string(" "), rpText, 0);
    }
    if (TextIsEqual(sText, artOfText, hObj)) return;
    // Remembered only after passing the duplicate test, so a dropped line never replaces the last
    // written one.
    FRecMerkText = {sText, artOfText, hObj};
    FHasMerkText = true;
    const QString text = Text16(sText);
    // The handle is stored only when FObjHandle is set; otherwise the model keeps 0.
    FModel->Append(text, GetImageArtOfText(artOfText), hObj, FObjHandle);
    FitColumn(text);
    // Inside BeginUpdate/EndUpdate the view is not scrolled for each line.
    if (FUpdateCount == 0) ShowWrittenLine();
    // A count of 1 means this append was the first line after creation or after clearing.
    if (FModel->Count() == 1 && !FbSetButton) SetReportButtonsEnabled(true);
  });
}

void TReportPanel::Write_Text(const QByteArray& sText, int artOfText, qint32 hObj) {
  // The kind is clamped by KindOf; for example, 99 becomes plain text.
  Write_Text(Bytes8(sText), KindOf(artOfText), hObj);
}

void TReportPanel::Write_Strings(const std::string& sList, TArtOfText artOfText, int32_t hObj) {
  RunCrashReported("TReportPanel.Write_Strings", [&] {
    // One BeginUpdate covers all lines, so the view is neither repainted nor scrolled per line.
    BeginUpdate();
    try {
      for (const std::string& line : SplitLines(sList))
        Write_Text(line, artOfText, hObj);
    } catch (...) {
      // EndUpdate also runs on an exception, which is then rethrown, so FUpdateCount stays
      // balanced and the view does not stay without updates.
      EndUpdate();
      throw;
    }
    EndUpdate();
  });
}

void TReportPanel::Write_Strings(const QByteArray& sList, int artOfText, qint32 hObj) {
  Write_Strings(Bytes8(sList), KindOf(artOfText), hObj);
}

std::string TReportPanel::Read_Strings() const {
  return RunCrashReported("TReportPanel.Read_Strings", [&] {
    std::string text;
    for (int32_t i = 0; i < FModel->Count(); ++i) {
      // CRLF between lines and none after the last: lines "a" and "b" give "a\r\nb", and no lines
      // give an empty string.
      if (i > 0) text += "\r\n";
      text += FModel->Text(i).toStdString();
    }
    return text;
  });
}

int32_t TReportPanel::Get_LineCount() const {
  return FModel ? FModel->Count() : 0;
}

std::string TReportPanel::Get_Line(int32_t Index) const {
  return RunCrashReported("TReportPanel.Get_Line", [&] {
    // An index outside 0..count-1 throws inside RunCrashReported instead of reading past the
    // vector.
    if (Index < 0 || Index >= Get_LineCount())
      throw std::out_of_range("Zeile " + std::to_string(Index) + " gibt es nicht");
    return FModel->Text(Index).toStdString();
  });
}

TArtOfText TReportPanel::Get_ArtOfText(int32_t Index) const {
  return RunCrashReported("TReportPanel.Get_ArtOfText", [&] {
    if (Index < 0 || Index >= Get_LineCount())
      throw std::out_of_range("Zeile " + std::to_string(Index) + " gibt es nicht");
    // The kind is recovered from the stored image index by GetArtOfText.
    return GetArtOfText(FModel->ImageIndex(Index));
  });
}

int32_t TReportPanel::Get_ObjHandle(int32_t Index) const {
  return RunCrashReported("TReportPanel.Get_ObjHandle", [&] {
    if (Index < 0 || Index >= Get_LineCount())
      throw std::out_of_range("Zeile " + std::to_string(Index) + " gibt es nicht");
    // 0 for a line whose handle was not stored.
    return FModel->ObjHandle(Index);
  });
}

void TReportPanel::Clear_Report() {
  RunCrashReported("TReportPanel.Clear_Report", [&] {
    // Bracketed so the view repaints once after the reset.
    BeginUpdate();
    FModel->Clear();
    EndUpdate();
    // A pending show would scroll the emptied view, so it is cancelled.
    FShowTimer->stop();
    SetReportButtonsEnabled(false);
    SetHostActionsEnabled(false);
    FHasMerkText = false;
    FRecMerkText = {};
    // The next written line is again preceded by the blank first line, and the column shrinks back
    // to the viewport.
    FbFirstClearLine = false;
    FWidestLine = 0;
    FitColumnToView();
  });
}

void TReportPanel::BeginUpdate() {
  RunCrashReported("TReportPanel.BeginUpdate", [&] {
    // Only the outermost BeginUpdate turns painting off; nested calls just count.
    if (FUpdateCount++ == 0 && RTreeView) RTreeView->setUpdatesEnabled(false);
  });
}

void TReportPanel::EndUpdate() {
  RunCrashReported("TReportPanel.EndUpdate", [&] {
    // Extra EndUpdate calls at 0 are ignored, so the count never goes negative.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0 && RTreeView) {
      RTreeView->setUpdatesEnabled(true);
      // Painted at once rather than queued, so lines written during the update show before this
      // returns.
      RTreeView->viewport()->repaint();
    }
  });
}

void TReportPanel::RepaintProtokoll() {
  RunCrashReported("TReportPanel.RepaintProtokoll", [&] {
    if (!RTreeView) return;
    // A line waiting for the timer is shown now, with its scroll; otherwise the view is only
    // repainted.
    if (FShowTimer->isActive())
      ShowWrittenLineNow();
    else
      RTreeView->viewport()->repaint();
  });
}

// Scrolling lays out every row of the view: at most once per frame, and never more often than
// leaves nine tenths of the time to the writing; the last line waits for the event loop.
void TReportPanel::ShowWrittenLine() {
  // Example: if the last scroll took 3 ms, the next one may come after 30 ms; if it took 1 ms, the
  // 16 ms floor applies.
  const qint64 interval = std::max<qint64>(kMinShowIntervalNs, 10 * FShowCostNs);
  // A first line is shown at once. A line that comes too soon is left to the timer, and a timer
  // that is already running is not restarted, so a steady stream of lines still gets shown.
  if (!FLastShown.isValid() || FLastShown.nsecsElapsed() >= interval)
    ShowWrittenLineNow();
  else if (!FShowTimer->isActive())
    FShowTimer->start();
}

void TReportPanel::ShowWrittenLineNow() {
  // Stopped first, because this direct call takes the place of any pending timed show.
  FShowTimer->stop();
  QElapsedTimer cost;
  cost.start();
  RTreeView->scrollToBottom();
  // Back to the left edge, where every line starts.
  RTreeView->horizontalScrollBar()->setValue(0);
  RTreeView->viewport()->repaint();
  // The measured cost sets the next interval in ShowWrittenLine.
  FShowCostNs = cost.nsecsElapsed();
  FLastShown.start();
}

// --- host actions ---

void TReportPanel::SetHostAction(TAction* Action, bool Assigned, bool WithSeparator) {
  RunCrashReported("TReportPanel.SetHostEvent", [&] {
    // Visible means assigned; the separator follows only for events flagged with one.
    Action->setVisible(Assigned);
    if (WithSeparator && RSeparator3) RSeparator3->setVisible(Assigned);
    // Enabled only if lines are selected right now; later selection changes are handled by the
    // selectionChanged connection.
    Action->setEnabled(Assigned && RTreeView->selectionModel()->hasSelection());
    // Relaid because showing or hiding a button changes which items take room.
    LayoutToolBar();
  });
}

void TReportPanel::SetOnGetObjHandle(TGetObjHandle Value) {
  AssignHostEvent(ROnGetObjHandle, std::move(Value), RActionChoise, true);
}
void TReportPanel::SetOnGetObjHandle_show(TGetObjHandle Value) {
  AssignHostEvent(ROnGetObjHandle_show, std::move(Value), RActionShow, false);
}
void TReportPanel::SetOnGetMarkedList(TGetObjList Value) {
  AssignHostEvent(ROnGetMarkedList, std::move(Value), RActionMarked, true);
}
void TReportPanel::SetOnGetFilteredList(TGetObjList Value) {
  AssignHostEvent(ROnGetFilteredList, std::move(Value), RActionFiltered, true);
}
void TReportPanel::SetOnGetVisibleList(TGetObjList Value) {
  AssignHostEvent(ROnGetVisibleList, std::move(Value), RActionVisible, true);
}
void TReportPanel::SetOnGetNotVisibleList(TGetObjList Value) {
  AssignHostEvent(ROnGetNotVisibleList, std::move(Value), RActionNotVisible, true);
}
void TReportPanel::SetOnGetMehrereList(TGetObjList Value) {
  AssignHostEvent(ROnGetMehrereList, std::move(Value), RActionMehrere, true);
}
void TReportPanel::SetOnGetFastReport(TGetObjList Value) {
  AssignHostEvent(ROnGetFastReport, std::move(Value), RActionFastReport, false);
}
void TReportPanel::SetOnGetRechAllgModal(TGetObjList Value) {
  AssignHostEvent(ROnGetRechAllgModal, std::move(Value), RActionRechAllgModal, false);
}
void TReportPanel::SetOnGetRechTextModal(TGetObjList Value) {
  AssignHostEvent(ROnGetRechTextModal, std::move(Value), RActionRechTexteModal, false);
}

DynObjArray TReportPanel::SelectedHandles() const {
  QModelIndexList rows = RTreeView->selectionModel()->selectedRows();
  // selectedRows returns rows in the order they were selected; sorting gives the handles in line
  // order.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  DynObjArray handles;
  for (const QModelIndex& row : rows)
    handles.push_back(FModel->ObjHandle(row.row()));
  return handles;
}

bool TReportPanel::SingleLineSelected() const {
  const qsizetype selected = RTreeView->selectionModel()->selectedRows().size();
  // With more than one row there is a message and no event; with no row there is no event and no
  // message.
  if (selected > 1) ShowMessageBox(U("Es darf nur eine Zeile ausgewählt sein!"));
  return selected == 1;
}

void TReportPanel::RunSingleLineEvent(const TGetObjHandle& Event) {
  if (!SingleLineSelected() || !Event) return;
  // front() has a row to read, since exactly one row is selected.
  Event(this, SelectedHandles().front());
}

void TReportPanel::RunListEvent(const TGetObjList& Event) {
  // The event receives the handles of all selected lines in line order.
  if (Event) Event(this, SelectedHandles());
}

// --- saving ---

void TReportPanel::WriteProtocol(const std::string& sFileName) {
  RunCrashReported("TReportPanel.SaveTreeView", [&] {
    if (sFileName.empty()) {
      ShowMessageBox(U("Kein Dateiname angegeben"));
      return;
    }
    // Format: a header line and a blank line, then for each line the kind label, a tab and the
    // UTF-8 text, every line ending in CRLF.
    QByteArray text("\tProtokoll\r\n \r\n");
    for (int32_t i = 0; i < FModel->Count(); ++i) {
      text += ArtOfTextRow(GetArtOfText(FModel->ImageIndex(i))).sArtOfText;
      text += '\t';
      text += FModel->Text(i).toUtf8();
      text += "\r\n";
    }
    QFile file(Text16(sFileName));
    // Truncate replaces an existing file instead of appending to it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      ShowMessageBox(CannotOpen(Text16(sFileName)));
      return;
    }
    // A short write or a failed flush is raised as an exception carrying Qt's error text.
    if (file.write(text) != text.size() || !file.flush())
      throw std::runtime_error(file.errorString().toStdString());
  });
}

void TReportPanel::SaveToFile(const std::string& sFileName) {
  RunCrashReported("TReportPanel.SaveToFile", [&] { WriteProtocol(sFileName); });
}

void TReportPanel::SaveWithDialog() {
  RunCrashReported("TReportPanel.RSaveBtnClick", [&] {
    RSaveDlg->SetParentWindow(window());
    // The dialog proposes the protocol title as the file name.
    RSaveDlg->SetFileName(ProtocolTitle());
    if (RSaveDlg->Execute()) WriteProtocol(RSaveDlg->FileName());
  });
}

// --- printing ---

int TReportPanel::PaintProtocol(QPagedPaintDevice& Printer, TPrintTypeSet Choice) const {
  QPainter p;
  // A device that cannot be painted on raises an error naming the printer, or the PDF file when
  // the device is not a QPrinter.
  if (!p.begin(&Printer)) {
    const auto* printer = dynamic_cast<const QPrinter*>(&Printer);
    throw std::runtime_error(printer ? "Drucker <" + printer->printerName().toStdString() +
                                           "> kann nicht drucken"
                                     : std::string("PDF-Datei kann nicht gedruckt werden"));
  }
  const QRect page = p.viewport();
  // Device units per inch; the gaps below are fractions of it, so the layout has the same
  // proportions at any resolution.
  const int res = Printer.logicalDpiY();
  const QFont titleFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
  const QFont plainFont(QStringLiteral("DejaVu Sans"), 9);
  const QFont lineFont(Text16(FFontName), 9);
  const QFontMetrics lineMetrics(lineFont, &Printer);
  // The kind label column is as wide as "[FEHL] " in the line font, and every line's text starts
  // to its right.
  const int labelWidth = lineMetrics.horizontalAdvance(QStringLiteral("[FEHL] "));
  // Example: at 1200 dpi the gap is 100 units, that is 1/12 inch.
  const int gap = res / 12;  // about 2 mm
  int pages = 1;
  int y = 0;

  const auto footer = [&] {
    p.setFont(plainFont);
    p.drawText(QRect(0, page.height() - QFontMetrics(plainFont, &Printer).height(), page.width(),
                     page.height()),
               Qt::AlignRight | Qt::AlignTop, QStringLiteral("Seite %1").arg(pages));
  };
  // Lines must end above the footer line, with one gap to spare.
  const int bottom = page.height() - QFontMetrics(plainFont, &Printer).height() - gap;

  p.setFont(titleFont);
  // The title wraps within the page width, and its measured rectangle sets where the comment
  // starts.
  const QRect title = p.boundingRect(QRect(0, 0, page.width(), page.height()),
                                     Qt::AlignLeft | Qt::TextWordWrap, Text16(ProtocolTitle()));
  p.drawText(title, Qt::AlignLeft | Qt::TextWordWrap, Text16(ProtocolTitle()));
  y = title.bottom() + gap;
  if (!FsComment.empty()) {
    p.setFont(plainFont);
    const QString comment = Text16(FsComment);
    const QRect r = p.boundingRect(QRect(0, y, page.width(), page.height()),
                                   Qt::AlignLeft | Qt::TextWordWrap, comment);
    p.drawText(r, Qt::AlignLeft | Qt::TextWordWrap, comment);
    y = r.bottom() + gap;
  }
  // A rule under the header, then the protocol lines.
  p.drawLine(0, y, page.width(), y);
  y += gap;

  p.setFont(lineFont);
  for (int32_t i = 0; i < FModel->Count(); ++i) {
    const TRecArtOfText& kind = ArtOfTextRow(GetArtOfText(FModel->ImageIndex(i)));
    // Lines whose kind is not in Choice are skipped entirely.
    if (!Choice.Contains(kind.prChoise)) continue;
    const QRect textArea(labelWidth, y, page.width() - labelWidth, page.height());
    // Wraps anywhere, so a long word or path breaks at the page edge instead of running off it.
    const int flags = Qt::AlignLeft | Qt::TextWrapAnywhere;
    QRect r = p.boundingRect(textArea, flags, FModel->Text(i));
    // A line that would cross the bottom starts a new page, but only when something is already on
    // the page (y > 0).
    if (r.bottom() > bottom && y > 0) {
      footer();
      if (!Printer.newPage()) throw std::runtime_error("neue Seite nicht möglich");
      ++pages;
      // The footer switched to the plain font, so the line font is set again.
      p.setFont(lineFont);
      y = 0;
      r.moveTop(0);
    }
    p.drawText(QRect(0, y, labelWidth, r.height()), Qt::AlignLeft, U(kind.sArtOfText));
    p.drawText(QRect(labelWidth, y, textArea.width(), r.height()), flags, FModel->Text(i));
    // Advances by at least one line height, so an empty line still takes its place.
    y += std::max(r.height(), lineMetrics.height());
  }
  // The last page gets its number as well.
  footer();
  p.end();
  // At least 1 whenever painting began.
  return pages;
}

bool TReportPanel::Print(TPrintTypeSet Choice) {
  return RunCrashReported("TReportPanel.Print", [&] {
    std::unique_ptr<QPrinter> printer = MakeReportPrinter(FPrinterName);
    // Without a printer the protocol goes into a PDF file the user names; a cancelled dialog
    // returns false.
    if (!printer) {
      // The dialog title tells whether the PDF entry was chosen or no printer was found.
      const QString file = AskPdfFileName(FPrinterName != U(kPdfFileEntry));
      return !file.isEmpty() && PrintToPdf(Choice, file);
    }
    printer->setDocName(Text16(ProtocolTitle()));
    return PaintProtocol(*printer, Choice) > 0;
  });
}

QString TReportPanel::AskPdfFileName(bool NoPrinter) {
  // the title as a file name: no folders, nothing the file system refuses
  QString name = Text16(ProtocolTitle());
  // Example: "a/b" becomes "a_b"; a title of only blanks, ".", or ".." becomes "Protokoll".
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
  if (name.trimmed().isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
    name = QStringLiteral("Protokoll");
  TFileDialogRequest request;
  request.Parent = window();
  request.Save = true;
  request.Title = U(NoPrinter ? kPdfDialogTitleNoPrinter : kPdfDialogTitle);
  request.NameFilters = VclFilterToNameFilters("PDF-Dateien (*.pdf)|*.pdf");
  request.InitialDir = FPdfFolder;
  request.FileName = name + QStringLiteral(".pdf");
  request.DefaultSuffix = QStringLiteral("pdf");
  request.OverwritePrompt = true;
  const TFileDialogAnswer answer = RunFileDialog(request);
  if (!answer.Accepted || answer.Files.isEmpty() || answer.Files.front().isEmpty()) return {};
  // The folder is remembered for the next PDF dialog.
  FPdfFolder = QFileInfo(answer.Files.front()).absolutePath();
  return answer.Files.front();
}

bool TReportPanel::PrintToPdf(TPrintTypeSet Choice, const QString& FileName) {
  return RunCrashReported("TReportPanel.PrintToPdf", [&] {
    // Printed into a file beside it that takes its place only once the whole document is written:
    // a print that fails leaves the file that was there.
    QSaveFile file(FileName);
    // An empty name or a file that cannot be opened gives a message and false, not an exception.
    if (FileName.isEmpty() || !file.open(QIODevice::WriteOnly)) {
      ShowMessageBox(CannotOpen(FileName));
      return false;
    }
    QPdfWriter pdf(&file);
    pdf.setTitle(Text16(ProtocolTitle()));
    pdf.setCreator(QStringLiteral("juxAdmin"));
    const int pages = PaintProtocol(pdf, Choice);
    // Only commit replaces the target; a failed commit raises an error naming the file.
    if (!file.commit())
      throw std::runtime_error(
          "Datei <" + FileName.toStdString() +
          "> kann nicht geschrieben werden: " + file.errorString().toStdString());
    return pages > 0;
  });
}

void TReportPanel::PrintAll() {
  // Prints all kinds, to the printer last chosen in this panel (FPrinterName).
  RunCrashReported("TReportPanel.RActionPrintExecute", [&] { Print(TPrintTypeSet::All()); });
}

void TReportPanel::PrintWithSetup() {
  RunCrashReported("TReportPanel.RActionPrintSetupExecute", [&] {
    // The dialog always starts with all kinds checked, not with the previous choice.
    TPrintTypeSet choice = TPrintTypeSet::All();
    QString printer = FPrinterName;
    if (!T_PrinterSetup::Dlg(RPrintSetupBtn, choice, printer)) return;
    // The printer is kept only when the dialog ended with printing, and later PrintAll calls use
    // it too.
    FPrinterName = printer;
    Print(choice);
  });
}
