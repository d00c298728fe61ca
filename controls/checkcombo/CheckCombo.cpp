/*
 * Provides a combo that picks several entries: a read-only edit with a drop-down button that opens
 * a frameless popup holding a checkable list. Checking entries builds FText, the checked texts
 * joined by CR LF, which the edit shows joined by commas and GetText returns quoted.
 * CheckComboText keeps that list as whole lines with a length limit, and sorts and quotes it.
 * TCheckListBox toggles checks on clicks in its left column or on Space and signals the combo,
 * which updates FText and FCheckedCount and fires OnChange. When nothing is checked the edit shows
 * the "leer" placeholder text, which is treated as an empty list.
 */
#include "controls/checkcombo/CheckCombo.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/core/MessageBox.h"
#include "base/core/QtText.h"
#include "base/core/TBStrings.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "base/ui/ZolmKeyFilter.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "platform/sink/ErrorSink.h"

namespace {

const std::string kCrLf = "\r\n";
// Fixed in pixels, while the gaps around the button are scaled.
constexpr int kButtonWidth = 16;  // not scaled
// How long the pointer must rest over the list, in milliseconds, before the hint is asked for
// anew.
constexpr int kHintDelayMs = 50;
// Upper bound for the popup's number of visible rows.
constexpr int kMaxLines = 50;

using qt_text::Q;

// The edit shows the lines of a text list joined by ",".
QString Shown(const std::string& L) {
  // Only CR LF pairs become commas; a comma inside an entry stays as it is, so the shown text does
  // not always split back into its entries.
  return Q(L).replace(QLatin1String("\r\n"), QLatin1String(","));
}

std::string Join(const std::vector<std::string>& Lines) {
  std::string out;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) out += kCrLf;
    out += Lines[i];
  }
  return out;
}

// The text lines of L: split at CR LF only (what the list joins with).
std::vector<std::string> CrLfLines(const std::string& L) {
  // An empty text has no lines. A trailing CR LF yields a last empty line, so "a\r\nb\r\n" gives
  // "a", "b" and "".
  std::vector<std::string> lines;
  if (L.empty()) return lines;
  size_t start = 0;
  for (;;) {
    const size_t at = L.find(kCrLf, start);
    lines.push_back(L.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos) break;
    start = at + kCrLf.size();
  }
  return lines;
}

bool LessNoCase(const std::string& A, const std::string& B) {
  return CompareAnsiLocaleNoCase(A.c_str(), B.c_str()) < 0;
}

// The one hint painter of the program and the combo it was set through.
struct THintHandler {
  // Only one painter exists for all combos; setting it through one combo replaces the painter of
  // every other.
  TOnPaintHint Handler;
  QPointer<QObject> Owner;
};

THintHandler& HintHandler() {
  static THintHandler handler;
  return handler;
}

// A dark downward triangle painted at the device pixel ratio, used as the button's glyph.
QImage ButtonGlyph(double Dpr) {
  return PaintedImage16(16, Dpr, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)}));
  });
}

// The folder glyph shown in place of the check boxes when checks are hidden.
QImage FolderGlyph(double Dpr) {
  return PaintedImage16(16, Dpr, [](QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(14.5, 5),
                             QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 130));
    p.drawRect(QRectF(2.5, 6.5, 11.5, 6.5));
  });
}

// Draws the entries: the check box (or the folder glyph) in the left area, then the text.
class TCheckItemDelegate : public QStyledItemDelegate {
 public:
  explicit TCheckItemDelegate(TCheckListBox* List) : QStyledItemDelegate(List), FList(List) {}

  void paint(QPainter* P, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    try {
      const QRect r = Option.rect;
      const int cw = TCheckListBox::CheckWidth();
      // The check column is left unfilled and only the text area takes the row's background,
      // unless checks are hidden and the whole row is filled.
      const bool selected = Option.state & QStyle::State_Selected;
      const QPalette& pal = Option.palette;
      const QRect textArea = FList->HideChecks() ? r : r.adjusted(cw, 0, 0, 0);
      P->fillRect(textArea, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
      if (FList->HideChecks()) {
        P->drawImage(QPoint(r.left() + DpiScale(1), r.top() + DpiScale(1)),
                     FolderGlyph(FList->devicePixelRatioF()));
      } else {
        QStyleOptionButton box;
        box.initFrom(FList);
        // The box is the smaller of row height and check width, less 3 scaled pixels, centred in
        // the check column.
        const int side = std::min(r.height(), cw) - DpiScale(3);
        box.rect = QRect(r.left() + (cw - side) / 2, r.top() + (r.height() - side) / 2, side, side);
        box.state = (Index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                           : QStyle::State_Off) |
                    QStyle::State_Enabled;
        FList->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, P, FList);
      }
      P->setFont(Option.font);
      P->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
      P->drawText(r.adjusted(cw + DpiScale(2), DpiScale(1), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                  Index.data(Qt::DisplayRole).toString());
    } catch (const std::exception& e) {
      // Errors while painting are reported under the combo's own name and the item stays as far as
      // it was drawn.
      ReportError("TCheckedComboBox.CheckListBox1DrawItem", e);
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Widens the hint by the check column and makes every row ItemHeight tall, which uniform item
    // sizes then apply to all rows.
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width() + TCheckListBox::CheckWidth(),
                 FList->ItemHeight());
  }

 private:
  TCheckListBox* FList;
};

}  // namespace

// --- the text list ---

namespace CheckComboText {

bool Contains(const std::string& L, const std::string& E) {
  // Both sides are wrapped in CR LF so only whole lines match: "b" is not found in "ab\r\nc",
  // because "\r\nb\r\n" does not occur in "\r\nab\r\nc\r\n".
  return (kCrLf + L + kCrLf).find(kCrLf + E + kCrLf) != std::string::npos;
}

TAddResult Add(std::string& L, const std::string& E) {
  // The room test counts the new entry plus one character against kMaxLength before anything is
  // changed, so a refused add leaves L as it was.
  if (L.size() + E.size() + 1 >= kMaxLength) return arNoRoom;
  if (L.empty()) {
    // Adding an empty entry to an empty list changes nothing and reports it as present.
    if (E.empty()) return arPresent;
    L = E;
    return arAdded;
  }
  if (Contains(L, E)) return arPresent;
  L += kCrLf + E;
  return arAdded;
}

bool Remove(std::string& L, const std::string& E) {
  if (L.empty()) return false;
  const std::string old = L;
  // Four cases, in order: the only line, the first line, a middle line, the last line. For
  // "a\r\nb\r\nc" without "b", the middle case finds "\r\nb\r\n" and erases the CR LF before b
  // with b itself, leaving "a\r\nc".
  if (L == E) {
    L.clear();
  } else if (L.compare(0, E.size() + 2, E + kCrLf) == 0) {
    L.erase(0, E.size() + 2);
  } else if (const size_t mid = L.find(kCrLf + E + kCrLf); mid != std::string::npos) {
    L.erase(mid, E.size() + 2);
  } else if (L.size() > E.size() + 2 &&
             L.compare(L.size() - E.size() - 2, E.size() + 2, kCrLf + E) == 0) {
    L.erase(L.size() - E.size() - 2);
  }
  // A longer result is cut to kMaxLength at a UTF-8 boundary; the result is true only when L
  // really changed.
  if (L.size() > kMaxLength) L = Utf8Left(L, kMaxLength);
  return L != old;
}

bool ItemLess(const std::string& A, const std::string& B) {
  return LessNoCase(A, B);
}

std::string Sorted(const std::string& L) {
  std::vector<std::string> lines;
  // Empty lines are dropped, then the rest sorted case-insensitively, keeping the order of equal
  // entries.
  for (std::string& s : CrLfLines(L))
    if (!s.empty()) lines.push_back(std::move(s));
  std::stable_sort(lines.begin(), lines.end(), LessNoCase);
  return Join(lines);
}

std::string Quoted(const std::string& L, TCHBQuoteStyle Style) {
  if (L.empty()) return {};
  const std::vector<std::string> lines = CrLfLines(L);
  // Without quoting, the lines are joined by commas as they are.
  if (Style == qsNone) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
      out += (i ? "," : "") + lines[i];
    return out;
  }
  const char q = Style == qsSingle ? '\'' : '"';
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    out += q;
    // A quote character inside an entry is doubled: with single quotes, the lines O'Neil and x
    // give 'O''Neil','x'.
    for (char c : lines[i]) {
      out += c;
      if (c == q) out += q;
    }
    out += q;
  }
  return out;
}

}  // namespace CheckComboText

// --- the list ---

TCheckListBox::TCheckListBox(QWidget* Parent) : QListWidget(Parent) {
  setObjectName(QStringLiteral("ListBoxVonCheckBox"));
  setItemDelegate(new TCheckItemDelegate(this));
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  // Columns are made by wrapping in ShowCheckList, so a horizontal scroll bar is never shown.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMouseTracking(true);
}

int TCheckListBox::CheckWidth() {
  return DpiScale(16);
}

bool TCheckListBox::Checked(int Index) const {
  const QListWidgetItem* it = item(Index);
  // A missing row reads as unchecked.
  return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetItemChecked(int Index, bool Value) {
  if (QListWidgetItem* it = item(Index)) it->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
}

void TCheckListBox::SetItemHeight(int Value) {
  if (Value == FItemHeight) return;
  FItemHeight = Value;
  // The delegate's size hint reads the item height, so the layout is redone for the new height to
  // take effect.
  doItemsLayout();
}

void TCheckListBox::SetHideChecks(bool Value) {
  FHideChecks = Value;
  viewport()->update();
}

void TCheckListBox::mousePressEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  FPressRow = indexAt(pos).row();
  QListWidget::mousePressEvent(Event);
  // A left press in the check column toggles the row at once and emits ClickCheck with the new
  // state already set; a press on the text only selects.
  if (Event->button() == Qt::LeftButton && FPressRow >= 0 && pos.x() < CheckWidth()) {
    SetItemChecked(FPressRow, !Checked(FPressRow));
    Q_EMIT ClickCheck(FPressRow);
  }
}

void TCheckListBox::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  const int row = indexAt(pos).row();
  QListWidget::mouseReleaseEvent(Event);
  // ItemClicked fires only when press and release land on the same row, with the release x so the
  // combo can tell the check column from the text.
  if (Event->button() == Qt::LeftButton && row >= 0 && row == FPressRow)
    Q_EMIT ItemClicked(row, pos.x());
  FPressRow = -1;
}

void TCheckListBox::keyPressEvent(QKeyEvent* Event) {
  // Space toggles the current row like a click in its check column and is not passed on.
  if (Event->key() == Qt::Key_Space && currentRow() >= 0) {
    const int row = currentRow();
    SetItemChecked(row, !Checked(row));
    Q_EMIT ClickCheck(row);
    return;
  }
  QListWidget::keyPressEvent(Event);
}

// --- the drop-down window ---

TFormListBox::TFormListBox(QWidget* AMainForm, TCheckedComboBox* Combo)
    : TZolm_Allgemein(AMainForm), FCombo(Combo) {
  // As a popup the window closes itself when the user clicks outside it, which closeEvent turns
  // into HideCheckList.
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  SetColor(this, clWindow);
  SetHeight(this, DpiScale(21));
  // The list lies on the window itself, inside the frame the window draws.
  SetVisible(Panel, false);
  FListBox = new TCheckListBox(this);
  SetHint(FListBox, QString::fromUtf8("...Rechtsklick für Kontextmenü."));
  SetShowHint(FListBox, true);
}

bool TFormListBox::PaintHint(TZolmGraphicHintWindow* HintWindow, std::string& /*sHint*/) {
  // Returns true whenever a painter is set, even when the pointer is over no row and nothing is
  // painted; without a painter it returns false.
  return RunReported("TFormListBox.PaintHint", [&] {
    const TOnPaintHint handler = TCheckedComboBox::OnPaintHint();
    if (!handler) return false;
    const QPoint at = FListBox->viewport()->mapFromGlobal(QCursor::pos());
    const int row = FListBox->viewport()->rect().contains(at) ? FListBox->indexAt(at).row() : -1;
    if (row >= 0) handler(HintWindow, FListBox->item(row)->text().toStdString());
    return true;
  });
}

bool TFormListBox::event(QEvent* Event) {
  // Losing activation while open closes the list the same way the combo does.
  if (Event->type() == QEvent::WindowDeactivate && isVisible() && FCombo && FCombo->FbOpen)
    FCombo->HideCheckList();
  return TZolm_Allgemein::event(Event);
}

void TFormListBox::FormKeyDown(QWidget* /*Sender*/, uint16_t& Key, Qt::KeyboardModifiers Shift) {
  // The combo's key event, with the list as sender; Esc closes.
  if (FCombo) FCombo->ListKeyDown(Key, Shift);
}

void TFormListBox::paintEvent(QPaintEvent* Event) {
  TZolm_Allgemein::paintEvent(Event);
  QPainter p(this);
  p.setPen(ColorToQColor(clGrayText));
  // The frame is drawn inside the window's rectangle, which is why the list is placed one pixel in
  // on each side.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFormListBox::closeEvent(QCloseEvent* Event) {
  TZolm_Allgemein::closeEvent(Event);
  // Closed from outside (a click elsewhere): the same as the combo closing it.
  if (FCombo && FCombo->FbOpen && !FCombo->FbHiding) FCombo->HideCheckList();
}

// --- the combo ---

TCheckedComboBox::TCheckedComboBox(QWidget* AOwner) : TPanel(AOwner) {
  try {
    SetBevelOuter(bvLowered);
    SetCaption(QString());
    SetBounds(this, Left(this), Top(this), DpiScale(121), DpiScale(24));

    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("Edit"));
    // Nothing can be typed; the text comes only from the checks and from SetText.
    FEdit->setReadOnly(true);
    SetColor(FEdit, clWhite);
    FEdit->installEventFilter(this);

    FButton = new TSpeedButton(this);
    FButton->setObjectName(QStringLiteral("Button"));
    FButton->SetGlyph(ButtonGlyph(devicePixelRatioF()));
    FButton->setFocusPolicy(Qt::NoFocus);
    connect(FButton, &QToolButton::clicked, this, [this] { ShowCheckList(); });

    // The popup window is made once here and reused for every drop-down; the destructor frees it.
    FPrivForm = CreateForm<TFormListBox>(this, this);
    FPrivForm->setObjectName(QStringLiteral("FormListBox"));
    FListBox = FPrivForm->FListBox;
    connect(FListBox, &TCheckListBox::ClickCheck, this, [this](int i) { ListClickCheck(i); });
    connect(FListBox, &TCheckListBox::ItemClicked, this,
            [this](int i, int x) { ListItemClicked(i, x); });
    FListViewport = FListBox->viewport();
    // Mouse moves over the list arrive in eventFilter and drive the delayed hint.
    FListViewport->installEventFilter(this);
    FListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ListContextMenu(p); });

    FPopup = new QMenu(FListBox);
    FSelectAll = FPopup->addAction(Q(FCapSelAll));
    FDeSelectAll = FPopup->addAction(Q(FCapDeselAll));
    FSelectContrary = FPopup->addAction(Q(FCapSelContrary));
    connect(FSelectAll, &QAction::triggered, this, [this] { SetCheckedAll(); });
    connect(FDeSelectAll, &QAction::triggered, this, [this] { SetUnCheckedAll(); });
    connect(FSelectContrary, &QAction::triggered, this, [this] { SetCheckedContrary(); });

    FTimerHint = new QTimer(FPrivForm);
    FTimerHint->setInterval(kHintDelayMs);
    connect(FTimerHint, &QTimer::timeout, this, [this] { TimerHintTimer(); });

    AdjustHeight();
  } catch (const std::exception& e) {
    ReportError("TCheckedComboBox.Create", e);
  }
}

TCheckedComboBox::~TCheckedComboBox() {
  // With FbHiding set and FPrivForm cleared before the form is freed, a closeEvent during freeing
  // cannot call HideCheckList or reach OnCloseUp.
  FbHiding = true;  // no close-up events while going
  if (FListViewport) FListViewport->removeEventFilter(this);
  TFormListBox* form = FPrivForm;
  FPrivForm = nullptr;
  FreeForm(form);
}

// --- entries ---

void TCheckedComboBox::SetItems(const std::vector<std::string>& Value) {
  FItems = Value;
  // Sorted entries are ordered case-insensitively, keeping equal entries in their given order.
  if (FSorted) std::stable_sort(FItems.begin(), FItems.end(), LessNoCase);
  ItemsChanged();
}

void TCheckedComboBox::AddItem(const std::string& Item) {
  if (FSorted)
    FItems.insert(std::upper_bound(FItems.begin(), FItems.end(), Item, LessNoCase), Item);
  else
    FItems.push_back(Item);
  ItemsChanged();
}

void TCheckedComboBox::Clear() {
  FItems.clear();
  ItemsChanged();
}

void TCheckedComboBox::ItemsChanged() {
  // Rebuilding the list drops every check, so the count goes to 0 and the edit falls back to the
  // placeholder text.
  FListBox->clear();
  FCheckedCount = 0;
  ShowLeerText();
  CopyItemsToList();
}

void TCheckedComboBox::CopyItemsToList() {
  for (const std::string& s : FItems) {
    auto* it = new QListWidgetItem(Q(s), FListBox);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    it->setCheckState(Qt::Unchecked);
  }
}

void TCheckedComboBox::SetListText(const std::string& sList) {
  // Replaces the shown entries without touching FItems, FText or the count; GetCheckedList only
  // reads up to the shorter of the two lists.
  FListBox->clear();
  for (const std::string& s : SplitLines(sList)) {
    auto* it = new QListWidgetItem(Q(s), FListBox);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    it->setCheckState(Qt::Unchecked);
  }
}

std::string TCheckedComboBox::ListItemText(int Index) const {
  return FListBox->item(Index)->text().toStdString();
}

// --- texts ---

void TCheckedComboBox::ShowText(const std::string& Value, bool bLeerText) {
  FText = Value;
  // The placeholder counts as shown only when it is not empty, so an empty placeholder leaves
  // FText plainly empty.
  FbLeerTextShown = bLeerText && !Value.empty();
  FEdit->setText(Shown(Value));
  FEdit->setCursorPosition(0);
}

void TCheckedComboBox::SetText(const std::string& Value) {
  ShowText(Value, false);
}

void TCheckedComboBox::ShowLeerText() {
  ShowText(DefaultLEERtext(), true);
}

std::string TCheckedComboBox::DefaultLEERtext() const {
  // Without the option there is no placeholder. Otherwise a set text wins, else every entry
  // followed by "; ": entries a and b give "a; b; ".
  if (!FbShowDefLeerText) return {};
  if (!F_DefaultLEERtext.empty()) return F_DefaultLEERtext;
  std::string s;
  for (const std::string& item : FItems)
    s += item + "; ";
  return s;
}

void TCheckedComboBox::SetDefaultLEERtext(const std::string& Value) {
  if (Value == F_DefaultLEERtext) return;
  F_DefaultLEERtext = Value;
  DoChange();
}

void TCheckedComboBox::SetbShowDefLeerText(bool Value) {
  if (Value == FbShowDefLeerText) return;
  FbShowDefLeerText = Value;
  DoChange();
}

void TCheckedComboBox::DoChange() {
  // Any change to the placeholder's settings is shown at once when the edit holds no checked text.
  if (FText.empty() || FbLeerTextShown) ShowLeerText();
  if (OnChange) OnChange(this);
}

std::string TCheckedComboBox::GetText() const {
  // The value is the CR LF list in the chosen quote style, never the placeholder shown in the
  // edit.
  return CheckComboText::Quoted(FText, FQuoteStyle);
}

std::string TCheckedComboBox::EditText() const {
  return FEdit->text().toStdString();
}

// --- checks ---

bool TCheckedComboBox::IsChecked(int Index) const {
  // Unlike GetChecked, which reads a missing row as unchecked, an index outside the list throws.
  if (Index < 0 || Index >= FListBox->count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return FListBox->Checked(Index);
}

bool TCheckedComboBox::GetChecked(int Index) const {
  return FListBox->Checked(Index);
}

TCheckedComboBox::TListChange TCheckedComboBox::ChangeTextList(int Index, bool bCheck,
                                                               std::string& L) const {
  // The list starts empty while the placeholder is shown, so the placeholder never becomes part of
  // the value.
  L = FbLeerTextShown ? std::string() : FText;
  const std::string E = ListItemText(Index);
  if (!bCheck) return CheckComboText::Remove(L, E) ? lcChanged : lcUnchanged;
  switch (CheckComboText::Add(L, E)) {
    case CheckComboText::arAdded:
      return lcChanged;
    case CheckComboText::arPresent:
      return lcUnchanged;
    case CheckComboText::arNoRoom:
      break;
  }
  // Only a refused add reaches this point, after the user is told.
  ShowMessageBox(QStringLiteral("There is no room for Selected"));
  return lcRefused;
}

void TCheckedComboBox::ShowTextList(const std::string& L) {
  SetText(FTextSorted ? CheckComboText::Sorted(L) : L);
  DoChange();
}

void TCheckedComboBox::ListClickCheck(int Index) {
  if (Index < 0 || Index >= FListBox->count()) return;
  // The list box has already toggled the row, so this is the new state.
  const bool now = FListBox->Checked(Index);
  std::string L;
  const TListChange r = ChangeTextList(Index, now, L);
  if (r == lcRefused) {
    // The list stays as it was, and so does the box.
    FListBox->SetItemChecked(Index, !now);
    return;
  }
  // The count moves only when the text really changed, so a line already present does not count
  // twice.
  if (r == lcChanged) FCheckedCount += now ? 1 : -1;
  ShowTextList(L);
}

void TCheckedComboBox::SetChecked(int Index, bool Value) {
  if (Index < 0 || Index >= FListBox->count()) return;
  if (FListBox->Checked(Index) == Value) return;
  std::string L;
  // The text is checked before the box, so a refused or redundant change leaves both untouched.
  if (ChangeTextList(Index, Value, L) != lcChanged) return;
  FListBox->SetItemChecked(Index, Value);
  FCheckedCount += Value ? 1 : -1;
  ShowTextList(L);
}

void TCheckedComboBox::SetCheckedAll() {
  std::vector<std::string> texts;
  for (int i = 0; i < FListBox->count(); ++i) {
    FListBox->SetItemChecked(i, true);
    // The text is rebuilt from every entry in list order, replacing what was there.
    texts.push_back(ListItemText(i));
  }
  FCheckedCount = FListBox->count();
  ShowTextList(Join(texts));
}

void TCheckedComboBox::SetUnCheckedAll() {
  FCheckedCount = 0;
  for (int i = 0; i < FListBox->count(); ++i)
    FListBox->SetItemChecked(i, false);
  // The edit shows the placeholder and OnChange fires even when nothing was checked.
  ShowLeerText();
  DoChange();
}

void TCheckedComboBox::SetCheckedContrary() {
  std::vector<std::string> texts;
  for (int i = 0; i < FListBox->count(); ++i) {
    // Each row is flipped and the text rebuilt from the rows checked afterwards.
    FListBox->SetItemChecked(i, !FListBox->Checked(i));
    if (FListBox->Checked(i)) texts.push_back(ListItemText(i));
  }
  FCheckedCount = int(texts.size());
  ShowTextList(Join(texts));
}

std::string TCheckedComboBox::GetCheckedList() const {
  std::vector<std::string> texts;
  const int n = std::min(int(FItems.size()), FListBox->count());
  for (int i = 0; i < n; ++i)
    if (FListBox->Checked(i)) texts.push_back(FItems[size_t(i)]);
  return Join(texts);
}

void TCheckedComboBox::SetCheckedList(const std::string& sList) {
  // Starts from nothing checked, which already fires OnChange once.
  SetUnCheckedAll();
  for (const std::string& line : SplitLines(sList)) {
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [&](const std::string& s) { return SameTextNoCase(s, line); });
    // Each line checks the first entry that matches it case-insensitively; lines that match no
    // entry are skipped.
    if (it != FItems.end()) SetChecked(int(it - FItems.begin()), true);
  }
}

// --- properties ---

void TCheckedComboBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  // Turning sorting off keeps the current order; turning it on rebuilds the list only when the
  // entries are out of order, and a rebuild drops every check.
  if (!FSorted || std::is_sorted(FItems.begin(), FItems.end(), LessNoCase)) return;
  std::stable_sort(FItems.begin(), FItems.end(), LessNoCase);
  ItemsChanged();
}

void TCheckedComboBox::SetTextSorted(bool Value) {
  FTextSorted = Value;
  // Only a real checked text is re-sorted; the placeholder is left as it is.
  if (FbLeerTextShown) return;
  SetText(FTextSorted ? CheckComboText::Sorted(FText) : FText);
}

void TCheckedComboBox::SetColumns(int Value) {
  if (Value == FColumns) return;
  FColumns = Value;
  FListBox->setWrapping(FColumns >= 2);
}

void TCheckedComboBox::SetDropDownLines(int Value) {
  // Values outside 1 to 50 and unchanged values are ignored; ShowCheckList sets the row count from
  // the entries anyway.
  if (Value < 1 || Value > kMaxLines || Value == FDropDownLines) return;
  FDropDownLines = Value;
}

void TCheckedComboBox::SetNotFocusColor(TColor Value) {
  if (Value == FNotFocusColor) return;
  FNotFocusColor = Value;
  SetColor(FEdit, Value);
}

void TCheckedComboBox::Set_bHideChecks(bool Value) {
  F_bHideChecks1 = Value;
  FListBox->SetHideChecks(Value);
}

TOnPaintHint TCheckedComboBox::OnPaintHint() {
  THintHandler& h = HintHandler();
  // The painter is dropped once the combo that set it is destroyed, so a painter tied to a gone
  // combo is never called.
  if (!h.Owner) h.Handler = nullptr;  // the combo it came with is gone
  return h.Handler;
}

void TCheckedComboBox::SetOnPaintHint(TOnPaintHint Value) {
  HintHandler().Handler = std::move(Value);
  HintHandler().Owner = this;
}

// --- the drop-down ---

void TCheckedComboBox::DropDown(bool bDrop) {
  if (bDrop)
    ShowCheckList();
  else
    HideCheckList();
}

bool TCheckedComboBox::IsDroppedDown() const {
  return FPrivForm && FPrivForm->isVisible();
}

void TCheckedComboBox::ShowCheckList() {
  RunReported("TCheckedComboBox.ShowCheckList", [this] {
    // An empty list never opens; the window only gets its minimal height.
    if (FListBox->count() == 0) {
      SetHeight(FPrivForm, DpiScale(21));
      return;
    }
    // The click that closed the list over the button arrives here next; the mark from
    // HideCheckList swallows it so the list closes instead of reopening.
    if (Tag(FButton) == 1) {
      SetTag(FButton, 0);
      return;
    }
    if (OnClick) OnClick(this);
    const int n = FListBox->count();
    // One row per entry, or with columns the entries per column plus one: 7 entries in 3 columns
    // give 7 / 3 + 1 = 3 rows, clamped to 1 to 50.
    FDropDownLines = std::clamp(FColumns < 2 ? n : n / FColumns + 1, 1, kMaxLines);
    const QPoint p = mapToGlobal(QPoint(0, height()));
    FSelectAll->setText(Q(FCapSelAll));
    FDeSelectAll->setText(Q(FCapDeselAll));
    FSelectContrary->setText(Q(FCapSelContrary));

    FPrivForm->setFont(font());
    FListBox->setFont(font());
    // The layout density is 96 everywhere: the item height follows the font only.
    const int fontPx = QFontInfo(font()).pixelSize();
    // For a 13 pixel font the rows are max(16 scaled, trunc(1.35 × 13) = 17) pixels tall.
    FListBox->SetItemHeight(std::max(DpiScale(16), int(std::trunc(1.35 * std::abs(fontPx)))));
    const int w = width();
    const int h = FListBox->ItemHeight() * FDropDownLines + DpiScale(2);
    int top = p.y();
    QScreen* screen = this->screen();
    const int screenBottom = screen ? screen->geometry().bottom() + 1 : top + h;
    // When the list would come within 20 scaled pixels of the screen's bottom, it opens above the
    // combo instead, its bottom at the combo's top.
    if (screenBottom - DpiScale(20) < p.y() + h) top = p.y() - h - height();
    SetBounds(FPrivForm, p.x(), top, w, h);
    // The list sits one pixel inside the window's frame on every side.
    SetBounds(FListBox, 1, 1, w - 2, h - 2);
    if (FColumns >= 2) {
      FListBox->setFlow(QListView::TopToBottom);
      FListBox->setWrapping(true);
      // With columns, entries flow top to bottom and wrap into columns of equal width.
      FListBox->setGridSize(QSize((w - 2) / FColumns, FListBox->ItemHeight()));
    } else {
      FListBox->setWrapping(false);
      FListBox->setGridSize(QSize());
    }
    SetShowHint(FPrivForm, ShowHint(this));
    SetShowHint(FListBox, ShowHint(this));
    // The surrounding form is marked as having an outside window open while the list shows;
    // HideCheckList removes the mark.
    if (TZolm_Allgemein* mama = GetSomeMamaForm(this)) mama->IncludeDataState(dsOutside);
    FPrivForm->show();
    FbOpen = true;
    FPrivForm->update();
    FListBox->setFocus();
  });
}

void TCheckedComboBox::HideCheckList() {
  // FbHiding keeps the close below from coming back here through closeEvent.
  if (FbHiding || !FPrivForm) return;
  FbHiding = true;
  FbOpen = false;
  const bool wasOpen = FPrivForm->isVisible();
  const QPoint at = FButton->mapFromGlobal(QCursor::pos());
  // Records whether the pointer is over the button as the list goes, so that the same click
  // reaching ShowCheckList does not reopen it.
  SetTag(
      FButton,
      at.x() > 0 && at.x() < FButton->width() && at.y() > 0 && at.y() < FButton->height() ? 1 : 0);
  FTimerHint->stop();
  if (wasOpen) FPrivForm->close();
  if (TZolm_Allgemein* mama = GetSomeMamaForm(this)) mama->ExcludeDataState(dsOutside);
  FbHiding = false;
  // Every call closes up, also one for a list that was not open.
  if (OnCloseUp) OnCloseUp(this);
}

void TCheckedComboBox::SetStayOnTop(bool bStayOnTop) {
  RunReported("TCheckedComboBox.SetStayOnTop", [this, bStayOnTop] {
    const bool shown = FPrivForm->isVisible();
    FPrivForm->setWindowFlag(Qt::WindowStaysOnTopHint, bStayOnTop);
    // Changing window flags hides a shown window, so it is shown again.
    if (shown) FPrivForm->show();
  });
}

void TCheckedComboBox::ListItemClicked(int Index, int X) {
  RunReported("TCheckedComboBox.OnListBoxClick", [this, Index, X] {
    // Only clicks on the text, right of the check column, count, and only while an OnItemClick
    // handler is set.
    if (X < TCheckListBox::CheckWidth() || !OnItemClick || Index < 0) return;
    // The text is read before the list is hidden, then handed to the handler.
    const std::string text = ListItemText(Index);
    HideCheckList();
    OnItemClick(text);
  });
}

void TCheckedComboBox::ListMouseMove(const QPoint& Pos) {
  RunReported("TCheckedComboBox.FormMouseMove", [this, Pos] {
    // Repeated moves to the same point are ignored, so a resting pointer keeps its running delay.
    if (Pos.x() == Fx && Pos.y() == Fy) return;
    FTimerHint->stop();
    Fx = Pos.x();
    Fy = Pos.y();
    CancelHint();
    // Each real move cancels the shown hint and restarts the delay, so the hint comes only after
    // the pointer has rested for 50 ms.
    if (ShowHint(this)) FTimerHint->start();
  });
}

void TCheckedComboBox::TimerHintTimer() {
  RunReported("TCheckedComboBox.TimerHintTimer", [this] {
    FTimerHint->stop();
    RefreshControlHint(FListBox);
  });
}

void TCheckedComboBox::ListKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift) {
  // The handler sees the key first and may change it, for example to 0, before Escape is tested.
  if (OnKeyDown) OnKeyDown(FListBox, Key, Shift);
  if (Key != VK_ESCAPE) return;
  HideCheckList();
  Key = 0;
}

void TCheckedComboBox::ListContextMenu(const QPoint& Pos) {
  FPopup->popup(FListBox->viewport()->mapToGlobal(Pos));
}

// --- layout and events ---

void TCheckedComboBox::AdjustHeight() {
  const int h = CalcEditHeight(font());
  if (Height(this) != h) SetHeight(this, h);
  LayoutChildren();
}

void TCheckedComboBox::LayoutChildren() {
  const int h = height();
  // For a width of 121 at 100 %, the edit gets 121 − 16 − 3 = 102 pixels and the button starts at
  // 103, inset 2 pixels at top and bottom.
  const int editWidth = width() - kButtonWidth - DpiScale(3);
  FEdit->setGeometry(0, 0, std::max(0, editWidth), h);
  FButton->setGeometry(editWidth + DpiScale(1), DpiScale(2), kButtonWidth, h - DpiScale(4));
}

void TCheckedComboBox::resizeEvent(QResizeEvent* Event) {
  TPanel::resizeEvent(Event);
  LayoutChildren();
}

void TCheckedComboBox::changeEvent(QEvent* Event) {
  TPanel::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    // A new font changes the edit's height, so the combo's height and its children's layout
    // follow.
    AdjustHeight();
    update();
  } else if (Event->type() == QEvent::EnabledChange) {
    FEdit->setEnabled(isEnabled());
    FButton->setEnabled(isEnabled());
  }
}

bool TCheckedComboBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FEdit) {
    if (Event->type() == QEvent::FocusIn) {
      // The edit is white while it has focus and takes NotFocusColor otherwise.
      SetColor(FEdit, clWhite);
      if (OnEnter) OnEnter(this);
    } else if (Event->type() == QEvent::FocusOut) {
      SetColor(FEdit, FNotFocusColor);
      if (OnExit) OnExit(this);
    }
  } else if (Watched == FListViewport && Event->type() == QEvent::MouseMove) {
    ListMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
  }
  return TPanel::eventFilter(Watched, Event);
}
