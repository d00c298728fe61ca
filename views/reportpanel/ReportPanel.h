#pragma once
// TReportPanel: the protocol view of a window. Report lines one below the other, each with the
// image of its kind; a tool bar to search them, pick the printer font, print, save and clear them;
// a comment line printed with them; host actions on the selected lines.
//
// The lines are the top-level rows of a tree view over TReportLineModel. Appending a line costs
// the same however many lines there are: one row insertion, and the "scroll to the end and paint
// at once" of a written line is done at most once per frame (the last one follows from the event
// loop), since the view lays out all its rows when it scrolls.
//
// The report stream drives the panel by name (Q_INVOKABLE Write_Text, Write_Strings,
// RepaintProtokoll); 8-bit texts are UTF-8. Every operation reports its failures as
// "TReportPanel.<operation>: " + message through ReportException, so that the crash reporter
// sees them as well, and keeps the lines.

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core/TBStrings.h"  // TArtOfText
#include "base/stream/ReportPanel_GLOB.h"
#include "base/ui/VclPanels.h"

class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTimer;
class QToolButton;
class QTreeView;
class TAction;
class TActionList;
class TImageList;
class TReportLineModel;
class TrhSearchBox;
class TZolmOpenSaveDialog;

// A dynamic array of object handles.
using DynObjArray = std::vector<int32_t>;
// The host's events: one object handle, or the handles of the selected lines.
using TGetObjHandle = std::function<void(QObject* Sender, int32_t hObj)>;
using TGetObjList = std::function<void(QObject* Sender, const DynObjArray& hObjArr)>;

// The printer the print step prints on: PrinterName as chosen in the printer setup pop-up (empty:
// the system's default); nullptr when there is none or the PDF file was chosen (kPdfFileEntry):
// then the print step prints into a PDF file.
using TReportPrinterHook = std::function<std::unique_ptr<QPrinter>(const QString& PrinterName)>;
std::unique_ptr<QPrinter> MakeReportPrinter(const QString& PrinterName);
// Installs Hook (an empty one restores the default) and returns the previous one.
TReportPrinterHook SetReportPrinterHook(TReportPrinterHook Hook);

// Titles of the file dialog of printing into a PDF file: chosen, or without a printer.
inline constexpr const char* kPdfDialogTitle = "Protokoll in PDF-Datei drucken";
inline constexpr const char* kPdfDialogTitleNoPrinter =
    "Kein Drucker vorhanden: Protokoll in PDF-Datei drucken";

class TReportPanel : public TPanel {
  Q_OBJECT

 public:
  explicit TReportPanel(QWidget* AOwner = nullptr);
  ~TReportPanel() override;

  // --- lines ---
  void Write_Text(const std::string& sText, TArtOfText artOfText, int32_t hObj = 0);
  void Write_Text(const char* sText, TArtOfText artOfText, int32_t hObj = 0) {
    Write_Text(std::string(sText ? sText : ""), artOfText, hObj);
  }
  // For the report stream: a kind above rpISY counts as rpText.
  Q_INVOKABLE void Write_Text(const QByteArray& sText, int artOfText, qint32 hObj);
  // Every CR/LF line of sList, inside BeginUpdate/EndUpdate.
  void Write_Strings(const std::string& sList, TArtOfText artOfText, int32_t hObj = 0);
  Q_INVOKABLE void Write_Strings(const QByteArray& sList, int artOfText, qint32 hObj);
  // The texts of all lines joined with CR LF.
  std::string Read_Strings() const;
  int32_t Get_LineCount() const;
  std::string Get_Line(int32_t Index) const;
  TArtOfText Get_ArtOfText(int32_t Index) const;
  // The stored object handle of the line (0 when none is stored).
  int32_t Get_ObjHandle(int32_t Index) const;
  // Removes all lines; the leading blank line is due again.
  void Clear_Report();

  void BeginUpdate();
  void EndUpdate();
  // Paints the lines at once.
  Q_INVOKABLE void RepaintProtokoll();

  // Sets delete, print setup, print, save and the search bar to bEnabled, and hands their
  // enabling by the first line over to the host (a second call hands it back).
  void ButtonEnabled(bool bEnabled);

  // The protocol file: TAB "Protokoll", a blank line, then "label TAB text" per line, CR LF.
  void SaveToFile(const std::string& sFileName);
  // The save button: the file dialog, preset to the protocol title, then SaveToFile.
  void SaveWithDialog();

  // --- printing ---
  // Prints the lines whose kind's print class is in Choice, with title and comment, on the
  // printer of the printer setup pop-up (or the default); into a PDF file when that was chosen or
  // there is no printer (asking for its name); false when nothing was printed.
  bool Print(TPrintTypeSet Choice);
  // Prints into the PDF file FileName, which is replaced only once the whole document is written;
  // false (after the box) when it cannot be written.
  bool PrintToPdf(TPrintTypeSet Choice, const QString& FileName);
  // The print button: all classes.
  void PrintAll();
  // The print setup button: the pop-up below the button, then the print step with its choice.
  void PrintWithSetup();
  // Paints the protocol onto the pages of Printer (a printer or a PDF writer); the number of pages.
  int PaintProtocol(QPagedPaintDevice& Printer, TPrintTypeSet Choice) const;

  // --- properties ---
  std::string FontName() const { return FFontName; }
  void SetFontName(const std::string& sValue);
  std::string Bemerkung() const { return FsComment; }
  void SetBemerkung(const std::string& Value);
  // "Protokoll" while empty.
  std::string ProtocolTitle() const;
  void SetProtocolTitle(const std::string& Value) { FProtocolTitle = Value; }
  bool DubLineIgnore() const { return FDubLineIgnore; }
  void SetDubLineIgnore(bool Value) { FDubLineIgnore = Value; }
  // Whether each line keeps its object handle.
  bool SetObjHandle() const { return FObjHandle; }
  void SetSetObjHandle(bool Value) { FObjHandle = Value; }
  bool bFirstLine() const { return FbFirstLine; }
  void SetbFirstLine(bool Value) { FbFirstLine = Value; }
  bool bManyBlankLines() const { return FbManyBlankLines; }
  void SetbManyBlankLines(bool Value) { FbManyBlankLines = Value; }

  // --- host events: assigning one shows its action exactly when it is assigned ---
  void SetOnGetObjHandle(TGetObjHandle Value);
  void SetOnGetObjHandle_show(TGetObjHandle Value);
  void SetOnGetMarkedList(TGetObjList Value);
  void SetOnGetFilteredList(TGetObjList Value);
  void SetOnGetVisibleList(TGetObjList Value);
  void SetOnGetNotVisibleList(TGetObjList Value);
  void SetOnGetMehrereList(TGetObjList Value);
  void SetOnGetFastReport(TGetObjList Value);
  void SetOnGetRechAllgModal(TGetObjList Value);
  void SetOnGetRechTextModal(TGetObjList Value);

  // --- parts, for hosts and tests ---
  QTreeView* TreeView() const { return RTreeView; }
  TReportLineModel* Model() const { return FModel; }
  TrhSearchBox* SearchBox() const { return FrhSearchBox; }
  QFontComboBox* FontComboBox() const { return RFontComboBox; }
  QLineEdit* CommentEdit() const { return RCommentEdit; }
  QLabel* CommentLabel() const { return RCommentLabel; }
  TPanel* CommentPanel() const { return RCommentPanel; }
  QWidget* ToolBar() const { return RToolBar; }
  QMenu* PopupMenu() const { return RPopupMenu; }
  TImageList* ImgList() const { return RImgList; }
  TImageList* ImgListTree() const { return RImgListTree; }
  TActionList* ActionList() const { return RActionList; }
  TZolmOpenSaveDialog* SaveDialog() const { return RSaveDlg; }
  QToolButton* DeleteBtn() const { return RDeleteBtn; }
  QToolButton* SaveBtn() const { return RSaveBtn; }
  QToolButton* PrintBtn() const { return RPrintBtn; }
  QToolButton* PrintSetupBtn() const { return RPrintSetupBtn; }
  QWidget* Separator3() const { return RSeparator3; }
  TAction* ActionChoise() const { return RActionChoise; }
  TAction* ActionShow() const { return RActionShow; }
  TAction* ActionMarked() const { return RActionMarked; }
  TAction* ActionFiltered() const { return RActionFiltered; }
  TAction* ActionVisible() const { return RActionVisible; }
  TAction* ActionNotVisible() const { return RActionNotVisible; }
  TAction* ActionMehrere() const { return RActionMehrere; }
  TAction* ActionFastReport() const { return RActionFastReport; }
  TAction* ActionRechAllgModal() const { return RActionRechAllgModal; }
  TAction* ActionRechTexteModal() const { return RActionRechTexteModal; }
  TAction* ActionPrint() const { return RActionPrint; }
  TAction* ActionPrintSetup() const { return RActionPrintSetup; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TToolItem {
    QWidget* Widget;
    int Width;  // 0: a square button as high as the tool bar
  };

  void CreateImageLists();
  void CreateActions();
  void CreateCommentLine();
  void CreatePopupMenu();
  void CreateLineArea();
  void CreateToolBar();
  void CreateWnd();
  TAction* MakeAction(const char* Name, const char* Caption, const char* HintText, int Image,
                      bool Visible);
  QToolButton* MakeToolButton(const char* Name, TAction* Action, int Image, const char* HintText);
  QWidget* MakeSeparator(const char* Name, int Width);
  void LayoutToolBar();
  void LayoutCommentLine();
  void SetReportButtonsEnabled(bool Value);
  void SetHostActionsEnabled(bool Value);
  void FontChange();
  void SetHostAction(TAction* Action, bool Assigned, bool WithSeparator);
  template <typename TEvent>
  void AssignHostEvent(TEvent& Field, TEvent Value, TAction* Action, bool WithSeparator) {
    Field = std::move(Value);
    SetHostAction(Action, bool(Field), WithSeparator);
  }
  // The handles of the selected lines, in line order.
  DynObjArray SelectedHandles() const;
  // "Info", "Zeigen" and the double click: exactly one line may be selected.
  bool SingleLineSelected() const;
  void RunSingleLineEvent(const TGetObjHandle& Event);
  void RunListEvent(const TGetObjList& Event);
  bool TextIsEqual(const std::string& sText, TArtOfText artOfText, int32_t hObj) const;
  void ShowWrittenLine();
  // The column grows with the widest line, so that long lines scroll instead of being cut.
  void FitColumn(const QString& Text);
  void FitColumnToView();
  void ShowWrittenLineNow();
  void WriteProtocol(const std::string& sFileName);
  // The PDF file to print into, asked through the file dialog; "" when cancelled.
  QString AskPdfFileName(bool NoPrinter);

  TImageList* RImgList = nullptr;
  TImageList* RImgListTree = nullptr;
  TZolmOpenSaveDialog* RSaveDlg = nullptr;
  TActionList* RActionList = nullptr;
  TAction* RActionChoise = nullptr;
  TAction* RActionShow = nullptr;
  TAction* RActionMarked = nullptr;
  TAction* RActionFiltered = nullptr;
  TAction* RActionVisible = nullptr;
  TAction* RActionNotVisible = nullptr;
  TAction* RActionMehrere = nullptr;
  TAction* RActionFastReport = nullptr;
  TAction* RActionRechAllgModal = nullptr;
  TAction* RActionRechTexteModal = nullptr;
  TAction* RActionPrintSetup = nullptr;
  TAction* RActionPrint = nullptr;

  QWidget* RToolBar = nullptr;
  std::vector<TToolItem> FToolItems;
  QToolButton* RDeleteBtn = nullptr;
  QToolButton* RPrintSetupBtn = nullptr;
  QToolButton* RPrintBtn = nullptr;
  QToolButton* RSaveBtn = nullptr;
  QWidget* RSeparator3 = nullptr;

  TPanel* RCommentPanel = nullptr;
  QLabel* RCommentLabel = nullptr;
  QLineEdit* RCommentEdit = nullptr;
  QMenu* RPopupMenu = nullptr;

  TPanel* RPanelTree = nullptr;
  QLabel* REditTyp = nullptr;
  QLabel* REditProtokoll = nullptr;
  QTreeView* RTreeView = nullptr;
  TReportLineModel* FModel = nullptr;

  TrhSearchBox* FrhSearchBox = nullptr;
  QFontComboBox* RFontComboBox = nullptr;

  bool FbFirstLine = true;
  bool FbManyBlankLines = true;
  std::string FFontName = "Courier New";
  std::string FsComment;
  bool FObjHandle = false;
  bool FbFirstClearLine = false;
  std::string FProtocolTitle;
  bool FDubLineIgnore = true;
  int32_t FUpdateCount = 0;
  bool FbSetButton = false;
  TRecMerkText FRecMerkText;
  bool FHasMerkText = false;
  QString FPrinterName;  // the printer chosen last in the printer setup pop-up
  QString FPdfFolder;    // where the last PDF file went

  TGetObjHandle ROnGetObjHandle;
  TGetObjHandle ROnGetObjHandle_show;
  TGetObjList ROnGetMarkedList;
  TGetObjList ROnGetFilteredList;
  TGetObjList ROnGetVisibleList;
  TGetObjList ROnGetNotVisibleList;
  TGetObjList ROnGetMehrereList;
  TGetObjList ROnGetFastReport;
  TGetObjList ROnGetRechAllgModal;
  TGetObjList ROnGetRechTextModal;

  // The written line is shown at once at most once per frame; the timer shows the last one.
  QTimer* FShowTimer = nullptr;
  QElapsedTimer FLastShown;
  qint64 FShowCostNs = 0;
  int FWidestLine = 0;
};
