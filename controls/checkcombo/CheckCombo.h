#pragma once
// The check-list combo box `TCheckedComboBox`: a read-only edit shows the checked entries
// separated by commas, the button beside it drops a borderless list window (`TFormListBox`) in
// which every entry has a check box, and the list's context menu checks all, none or the inverse.
// It also reports a click on an entry's text, can show a folder glyph in place of the check
// boxes, and lets one program-wide handler paint the hint of the entry under the mouse.
//
// The text list. The checked entries are kept as lines joined by CR LF (`Text`); the edit shows
// them joined by ",". With `bShowDefLeerText` an empty selection shows a placeholder instead
// (`_DefaultLEERtext`, or every entry followed by "; "). Whether the placeholder is shown is kept
// in a flag, so an entry that happens to begin like the placeholder is never taken for it.
//
// The drop-down window is a base form shown as a Qt pop-up (not the drop-down window base of the
// attribute controls, which is modal and carries a status bar): a click outside closes it, and
// the click on this control's own button that closed it does not open it again.
//
// Failures of the drawing, hint and pop-up routines are reported as "TCheckedComboBox.<name>: "
// ("TFormListBox.PaintHint: ") through the error sink. GUI thread only.

#include <QListWidget>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/VclPanels.h"

class QAction;
class QLineEdit;
class QMenu;
class QTimer;
class TCheckedComboBox;
class TSpeedButton;
class TZolmGraphicHintWindow;

enum TCHBQuoteStyle : uint8_t { qsNone, qsSingle, qsDouble };

using TCheckComboNotify = std::function<void(QObject* Sender)>;
using TCheckComboKeyEvent =
    std::function<void(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift)>;
using TProcItemClick = std::function<void(const std::string& sText)>;
// HintWindow is nullptr while the hint window is being activated.
using TOnPaintHint =
    std::function<void(TZolmGraphicHintWindow* HintWindow, const std::string& sItem)>;

// --- the text list (lines joined by CR LF) ---

namespace CheckComboText {
// A text list stays below this many bytes.
inline constexpr size_t kMaxLength = 32000;
bool Contains(const std::string& L, const std::string& E);
enum TAddResult : uint8_t { arAdded, arPresent, arNoRoom };
// Adds E unless present; no room: L stays and the caller says so.
TAddResult Add(std::string& L, const std::string& E);
// True when L changed.
bool Remove(std::string& L, const std::string& E);
// The order of sorted entries and lines: case-insensitive, by the user's locale (an umlaut goes
// with its base letter).
bool ItemLess(const std::string& A, const std::string& B);
// Lines sorted case-insensitively, empty lines dropped.
std::string Sorted(const std::string& L);
// The text "a,b" of the lines, each quoted by Style with the quote character inside doubled.
std::string Quoted(const std::string& L, TCHBQuoteStyle Style);
}  // namespace CheckComboText

// The list of the drop-down: every entry with a check box (or the folder glyph), a fixed item
// height, a check toggled by a click into the box or by the space key.
class TCheckListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TCheckListBox(QWidget* Parent);

  // False for an index outside the list.
  bool Checked(int Index) const;
  void SetItemChecked(int Index, bool Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  bool HideChecks() const { return FHideChecks; }
  void SetHideChecks(bool Value);
  // Width of the check box area at the left of every entry.
  static int CheckWidth();

 Q_SIGNALS:
  // The user toggled the box of entry Index (already toggled).
  void ClickCheck(int Index);
  // A click on an entry at X (list coordinates).
  void ItemClicked(int Index, int X);

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  int FItemHeight = 16;
  bool FHideChecks = false;
  int FPressRow = -1;
};

// The drop-down window.
class TFormListBox : public TZolm_Allgemein {
  Q_OBJECT

 public:
  TFormListBox(QWidget* AMainForm, TCheckedComboBox* Combo);

  // With the program-wide handler set: the handler paints the hint of the entry under the mouse
  // (true); without one false, and the list's own hint is shown.
  bool PaintHint(TZolmGraphicHintWindow* HintWindow, std::string& sHint) override;
  void FormKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift) override;

  TCheckListBox* FListBox = nullptr;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  QPointer<TCheckedComboBox> FCombo;
};

class TCheckedComboBox : public TPanel {
  Q_OBJECT

 public:
  explicit TCheckedComboBox(QWidget* AOwner);
  ~TCheckedComboBox() override;

  // --- entries ---

  const std::vector<std::string>& Items() const { return FItems; }
  // Replaces the entries: every check goes, CheckedCount 0, the placeholder shows; no OnChange.
  virtual void SetItems(const std::vector<std::string>& Value);
  void AddItem(const std::string& Item);
  // Placeholder, entries and list emptied.
  void Clear();
  // Replaces the lines of the drop-down list itself (CR LF separated), not Items.
  void SetListText(const std::string& sList);
  TCheckListBox* ListBox() const { return FListBox; }
  TFormListBox* DropDownForm() const { return FPrivForm; }

  // --- checks ---

  // The list's check of Index; an index outside the list throws std::out_of_range.
  bool IsChecked(int Index) const;
  // False for any index outside the list.
  bool GetChecked(int Index) const;
  void SetChecked(int Index, bool Value);
  void SetCheckedAll();
  void SetUnCheckedAll();
  void SetCheckedContrary();
  // The checked entries in the order of Items, joined by CR LF.
  std::string GetCheckedList() const;
  // Unchecks all, then checks the entry (first case-insensitive match) of every line.
  void SetCheckedList(const std::string& sList);
  int CheckedCount() const { return FCheckedCount; }

  // --- texts ---

  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  // The edit's text quoted by QuoteStyle (see CheckComboText::Quoted); "" for an empty text.
  std::string GetText() const;
  std::string EditText() const;
  std::string DefaultLEERtext() const;
  void SetDefaultLEERtext(const std::string& Value);
  bool bShowDefLeerText() const { return FbShowDefLeerText; }
  void SetbShowDefLeerText(bool Value);
  // The placeholder is what the edit shows now.
  bool ShowsLeerText() const { return FbLeerTextShown; }

  // --- properties ---

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool TextSorted() const { return FTextSorted; }
  void SetTextSorted(bool Value);
  TCHBQuoteStyle QuoteStyle() const { return FQuoteStyle; }
  void SetQuoteStyle(TCHBQuoteStyle Value) { FQuoteStyle = Value; }
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  int DropDownLines() const { return FDropDownLines; }
  void SetDropDownLines(int Value);  // 1 .. 50
  TColor NotFocusColor() const { return FNotFocusColor; }
  void SetNotFocusColor(TColor Value);
  bool _bHideChecks() const { return F_bHideChecks1; }
  void Set_bHideChecks(bool Value);
  std::string CapSelectAll() const { return FCapSelAll; }
  void SetCapSelectAll(const std::string& Value) { FCapSelAll = Value; }
  std::string CapDeSelectAll() const { return FCapDeselAll; }
  void SetCapDeSelectAll(const std::string& Value) { FCapDeselAll = Value; }
  std::string CapSelectContrary() const { return FCapSelContrary; }
  void SetCapSelectContrary(const std::string& Value) { FCapSelContrary = Value; }

  // The one hint painter of all check-list combos. It stays in place only while the combo it was
  // set through lives: a handler of a form that is gone is never called.
  static TOnPaintHint OnPaintHint();
  void SetOnPaintHint(TOnPaintHint Value);

  TCheckComboNotify OnChange;
  TCheckComboNotify OnEnter;
  TCheckComboNotify OnExit;
  TCheckComboNotify OnCloseUp;
  TCheckComboNotify OnClick;
  TCheckComboKeyEvent OnKeyDown;
  TProcItemClick OnItemClick;

  // --- the drop-down ---

  void DropDown(bool bDrop);
  bool IsDroppedDown() const;
  void ShowCheckList();
  void HideCheckList();
  void SetStayOnTop(bool bStayOnTop);
  QLineEdit* Edit() const { return FEdit; }
  TSpeedButton* Button() const { return FButton; }
  QMenu* PopupMenu() const { return FPopup; }
  QAction* SelectAllItem() const { return FSelectAll; }
  QAction* DeSelectAllItem() const { return FDeSelectAll; }
  QAction* SelectContraryItem() const { return FSelectContrary; }

  // Height from the font, then edit and button placed (runs on size and font changes).
  void AdjustHeight();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TFormListBox;

  void ItemsChanged();
  void DoChange();
  void ShowText(const std::string& Value, bool bLeerText);
  void ShowLeerText();
  enum TListChange : uint8_t { lcChanged, lcUnchanged, lcRefused };
  // L: the text list with entry Index checked or unchecked; a refusal is shown.
  TListChange ChangeTextList(int Index, bool bCheck, std::string& L) const;
  // Text := L (sorted), then DoChange.
  void ShowTextList(const std::string& L);
  void ListClickCheck(int Index);
  void ListItemClicked(int Index, int X);
  void ListMouseMove(const QPoint& Pos);
  void TimerHintTimer();
  void ListKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift);
  void ListContextMenu(const QPoint& Pos);
  std::string ListItemText(int Index) const;
  void CopyItemsToList();
  void LayoutChildren();

  std::string FCapSelAll = "&alle auswählen";
  std::string FCapDeselAll = "&alle abwählen";
  std::string FCapSelContrary = "Auswahl &umkehren";
  QLineEdit* FEdit = nullptr;
  TSpeedButton* FButton = nullptr;
  std::vector<std::string> FItems;
  TFormListBox* FPrivForm = nullptr;
  TCheckListBox* FListBox = nullptr;
  // Compared by address only: events may come while the list is being destroyed.
  QPointer<QWidget> FListViewport;
  QMenu* FPopup = nullptr;
  QAction* FSelectAll = nullptr;
  QAction* FDeSelectAll = nullptr;
  QAction* FSelectContrary = nullptr;
  TColor FNotFocusColor = clWhite;
  bool FSorted = false;
  TCHBQuoteStyle FQuoteStyle = qsNone;
  int FCheckedCount = 0;
  int FColumns = 1;
  int FDropDownLines = 1;
  std::string FText;
  std::string F_DefaultLEERtext;
  QTimer* FTimerHint = nullptr;
  int Fx = -1;
  int Fy = -1;
  bool F_bHideChecks1 = false;
  bool FTextSorted = true;
  bool FbShowDefLeerText = false;
  bool FbLeerTextShown = false;
  bool FbHiding = false;
  // The list is dropped down: set when it is shown, cleared by HideCheckList. The window's own
  // deactivation and closing end only an open list, so that one hiding closes up once.
  bool FbOpen = false;
};
