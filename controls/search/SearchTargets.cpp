/*
 * Search adapters for the line-like controls: item views, list widgets, string grids, plain-text
 * memos, tree views, a control's owned child controls, and data grids; two factories pick one by
 * qobject_cast. Most kinds feed the base walk through LineCount/LineText or their own WalkLines,
 * and answer line texts through PositionText or a single-pass PositionTexts. Memo and data grid
 * replace Search: the memo returns character positions, while the data grid marks record numbers
 * and filters its data set instead of returning positions. Positions are 1-based lines, except for
 * string-grid row numbers and memo character index + 1.
 */
#include "controls/search/SearchTargets.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclStringGrid.h"
#include "controls/search/DataSet.h"
#include "controls/search/SearchTarget.h"
#include "controls/search/rhSearchEngine.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Only A–Z are folded, so the data grid's comparison ignores case for ASCII letters alone; for
// example, "Ä" and "ä" still differ.
QString LowerAscii(QString Text) {
  for (QChar& c : Text)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return Text;
}

// --- list view ---

// The flat item views that are neither list box nor grid: a QListView (its items in list or icon
// mode) or a QTableView (items with columns). A line is a row under the view's root; its text,
// the item's caption, is that of the shown column of a list, of column 0 of a table. ItemIndex
// is the first selected row.
class TListViewTarget final : public TSearchTarget {
 public:
  // CaptionColumn is the model column whose text serves as a line's caption; the factory passes
  // modelColumn() for a list view and 0 for a table.
  TListViewTarget(TSearchEngine& Engine, QAbstractItemView* View, int CaptionColumn)
      : TSearchTarget(Engine, View, "TrhSearchBox.SearchStringInLines_ListView"),
        FView(View),
        FColumn(CaptionColumn) {}

  // P is 1-based; a position outside 1..LineCount changes neither the selection nor the colour.
  void Select(int32_t P) override {
    if (P < 1 || P > LineCount()) return;
    SetItemIndex(P - 1);
    ColourMarks();
  }
  void ReInit() override { ColourBack(); }

 protected:
  // Only the rows directly under rootIndex count as lines; children of a row are never walked.
  int32_t LineCount() const override {
    const QAbstractItemModel* model = Model();
    return model ? model->rowCount(FView->rootIndex()) : 0;
  }
  bool LineText(int32_t Line, bool, QString& Text) const override {
    Text = Caption(Line);
    return true;
  }
  // The current line is looked up once for all positions.
  bool PositionTexts(const std::vector<int32_t>& Positions, QStringList& Texts) override {
    // Cached here because GetLineStrings calls IsCurrentPosition once per position right after
    // this, so the selection is scanned once instead of each time.
    FItemIndex = ItemIndex();
    return TSearchTarget::PositionTexts(Positions, Texts);
  }
  bool PositionText(int32_t P, QString& Text) override {
    if (P < 1 || P > LineCount()) return false;
    Text = Caption(P - 1);
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override {
    return FItemIndex >= 0 && P == FItemIndex + 1;
  }
  void DoGotoLine(int32_t I) override {
    if (I >= 0 && I < LineCount()) SetItemIndex(I);
  }

 private:
  const QAbstractItemModel* Model() const { return FView ? FView->model() : nullptr; }
  // Callers first check the row against LineCount, which is 0 without a model, so Model() is not
  // null when this runs.
  QModelIndex ItemAt(int32_t Row) const { return Model()->index(Row, FColumn, FView->rootIndex()); }
  QString Caption(int32_t Row) const { return ItemAt(Row).data().toString(); }

  // The only selected item, the current one, in view.
  void SetItemIndex(int32_t Row) {
    // ClearAndSelect with Rows leaves this whole row as the only selection and the current one, so
    // ItemIndex finds it afterwards.
    const QModelIndex item = ItemAt(Row);
    FView->selectionModel()->setCurrentIndex(
        item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(item);
  }
  // This is the lowest selected row under the root, not the current index; several selected cells
  // of one row count once, and no selection gives -1.
  int32_t ItemIndex() const {
    if (!Model() || !FView->selectionModel()) return -1;
    const QModelIndex root = FView->rootIndex();
    int32_t first = -1;
    for (const QModelIndex& index : FView->selectionModel()->selectedIndexes())
      if (index.parent() == root && (first < 0 || index.row() < first)) first = index.row();
    return first;
  }

  QPointer<QAbstractItemView> FView;
  int FColumn;
  int32_t FItemIndex = -1;
};

// --- list box ---

class TListBoxTarget final : public TSearchTarget {
 public:
  TListBoxTarget(TSearchEngine& Engine, QListWidget* List)
      : TSearchTarget(Engine, List, "TrhSearchBox.SearchStringInLines_ListBox"), FList(List) {}

  // P is 1-based; out-of-range positions or a vanished list change nothing.
  void Select(int32_t P) override {
    if (!FList || P < 1 || P > FList->count()) return;
    FList->setCurrentRow(P - 1, QItemSelectionModel::ClearAndSelect);
    FList->scrollToItem(FList->item(P - 1));
    ColourMarks();
  }
  void ReInit() override { ColourBack(); }

 protected:
  int32_t LineCount() const override { return FList ? FList->count() : 0; }
  bool LineText(int32_t Line, bool, QString& Text) const override {
    Text = FList->item(Line)->text();
    return true;
  }
  bool PositionText(int32_t P, QString& Text) override {
    if (!FList || P < 1 || P > FList->count()) return false;
    Text = FList->item(P - 1)->text();
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override { return FList && FList->currentRow() == P - 1; }
  void DoGotoLine(int32_t I) override {
    if (!FList) return;
    FList->setCurrentRow(I, QItemSelectionModel::ClearAndSelect);
    if (FList->focusPolicy() != Qt::NoFocus && FList->isEnabled() && !FList->hasFocus())
      FList->setFocus();
  }

 private:
  QPointer<QListWidget> FList;
};

// --- string grid ---

class TStringGridTarget final : public TSearchTarget {
 public:
  TStringGridTarget(TSearchEngine& Engine, TStringGrid* Grid)
      : TSearchTarget(Engine, Grid, "TrhSearchBox.SearchStringInLines_Stringgrid"), FGrid(Grid) {}

  // P is a row number. Positions below the fixed rows go to the first non-fixed row; for example,
  // with FixedRows 1, P = 0 selects row 1. A grid of fixed rows only is left alone.
  void Select(int32_t P) override {
    if (!FGrid || FGrid->FixedRows() >= FGrid->RowCount()) return;
    FGrid->SetRow(P < FGrid->FixedRows() ? FGrid->FixedRows() : P);
    ColourMarks();
  }
  void ReInit() override { ColourBack(); }

  // Fixed rows and the rows whose positions are hits keep their height; with an empty edit all.
  void Restrict() override {
    if (!FGrid) return;
    const bool all = FEngine.View().EditText().isEmpty();
    // Hidden rows get height 0 instead of being removed, so row numbers, and with them the
    // positions, stay valid.
    const std::vector<int32_t> hits = FEngine.Results().Positions();
    const std::set<int32_t> shown(hits.begin(), hits.end());
    FGrid->setUpdatesEnabled(false);
    for (int row = 0; row < FGrid->RowCount(); ++row) {
      const bool show = all || row < FGrid->FixedRows() || shown.contains(row);
      FGrid->SetRowHeights(row, show ? FGrid->DefaultRowHeight() : 0);
    }
    FGrid->setUpdatesEnabled(true);
  }

 protected:
  // Rows from S + FixedRows - 1 on; a row's position is its row number.
  void WalkLines(int32_t S, bool Wildcard, const TLineVisitor& Visit) override {
    if (!FGrid) return;
    QString text;
    // For example, with FixedRows 1, S = 1 starts at row 1, the first data row; S = 0 starts at
    // row 0.
    for (int32_t row = std::max(S + FGrid->FixedRows() - 1, 0);
         row < FGrid->RowCount() && !Broken(); ++row) {
      text = RowText(row);
      // In wildcard mode the line breaks are dropped, so "ab\r\ncd" is matched as "abcd".
      if (Wildcard) text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
      // The position is the row number itself, as Select, PositionText and IsCurrentPosition
      // expect.
      if (!Visit(row, &text, 1)) return;
    }
  }
  bool PositionText(int32_t P, QString& Text) override {
    if (!FGrid || P < 0 || P >= FGrid->RowCount()) return false;
    Text = GetPathString_StringGrid(FGrid->Rows(P).join(kCrLf));
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override { return FGrid && FGrid->Row() == P; }
  void DoGotoLine(int32_t I) override {
    if (FGrid) FGrid->SetRow(I + FGrid->FixedRows());
  }

 private:
  // With the GetListName hook set, the row's text is whatever the hook returns for the name in
  // column ColNameForGrid; an empty name or a failing hook gives an empty text.
  QString RowText(int32_t Row) const {
    if (!FEngine.GetListName) return FGrid->Rows(Row).join(kCrLf);
    const QString name = FGrid->Cells(FEngine.ColNameForGrid, Row);
    QString text;
    if (!name.isEmpty() && !FEngine.GetListName(name, text)) text.clear();
    return text;
  }

  QPointer<TStringGrid> FGrid;
};

// --- memo ---

class TMemoTarget final : public TSearchTarget {
 public:
  TMemoTarget(TSearchEngine& Engine, QPlainTextEdit* Memo)
      : TSearchTarget(Engine, Memo, "TrhSearchBox.MemoSearchFuntion"), FMemo(Memo) {}

  // Character positions of the term in the whole text; the list holds only this term's.
  bool Search(const QString& Term, TIntegerArray& Positions, int32_t S, bool OnlyOne) override {
    if (!FMemo) {
      Positions.clear();
      return false;
    }
    const TSearchOptions& o = FEngine.Options;
    return TeilWortSuche(FMemo->toPlainText(), Term, Positions, o.CaseSensitive, o.WholeWords, S,
                         OnlyOne);
  }
  // This Search bypasses the engine's line matching, so there is nothing to replace.
  bool MatchingReplaceable() const override { return false; }

  // P - 1 is the character index; the cursor lands there with no selection, which SelectLength
  // then extends from.
  void Select(int32_t P) override {
    if (!FMemo) return;
    QTextCursor cursor = FMemo->textCursor();
    cursor.setPosition(Clamp(P - 1));
    FMemo->setTextCursor(cursor);
    ColourMarks();
  }
  // The selection runs from its start for N characters; a negative N gives an empty selection, and
  // the end is clamped to the text.
  void SelectLength(int32_t N) override {
    if (!FMemo) return;
    QTextCursor cursor = FMemo->textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(Clamp(start + std::max(N, 0)), QTextCursor::KeepAnchor);
    FMemo->setTextCursor(cursor);
  }
  void ReInit() override { ColourBack(); }

 protected:
  // The line that holds the hit's first character: position - 1 is its character index.
  bool PositionText(int32_t P, QString& Text) override {
    if (!FMemo || P < 1) return false;
    const QTextBlock block = FMemo->document()->findBlock(P - 1);
    if (!block.isValid()) return false;
    Text = block.text();
    return true;
  }
  // Any hit on the line that holds the selection start counts as current, not just the selected
  // hit itself.
  bool IsCurrentPosition(int32_t P) const override {
    if (!FMemo || P < 1) return false;
    const QTextDocument* doc = FMemo->document();
    return doc->findBlock(P - 1).blockNumber() ==
           doc->findBlock(FMemo->textCursor().selectionStart()).blockNumber();
  }
  void DoGotoLine(int32_t I) override {
    if (!FMemo) return;
    QTextCursor cursor = FMemo->textCursor();
    cursor.setPosition(Clamp(I));
    FMemo->setTextCursor(cursor);
    SelectLength(int32_t(FEngine.View().EditText().size()));
  }

 private:
  // characterCount includes the final paragraph separator, hence the - 1; for example, "abc"
  // counts 4, so the range is 0..3, and an empty document gives 0..0.
  int Clamp(int Pos) const {
    return std::clamp(Pos, 0, std::max(FMemo->document()->characterCount() - 1, 0));
  }

  QPointer<QPlainTextEdit> FMemo;
};

// --- tree ---

// The next index in pre-order over column 0 (children before the next sibling); invalid at the
// end.
QModelIndex NextPreOrder(const QAbstractItemModel* Model, const QModelIndex& Index) {
  // Only column-0 children are followed. Otherwise the walk climbs until an ancestor has a next
  // sibling; from the last descendant of the last top-level node it returns invalid.
  if (Model->rowCount(Index) > 0) return Model->index(0, 0, Index);
  QModelIndex at = Index;
  while (at.isValid()) {
    const QModelIndex parent = at.parent();
    if (at.row() + 1 < Model->rowCount(parent)) return Model->index(at.row() + 1, 0, parent);
    at = parent;
  }
  return {};
}

// Column-0 display texts from the root down, joined with backslashes, for example "A\B\C".
QString NodePath(const QModelIndex& Index) {
  QStringList parts;
  for (QModelIndex at = Index; at.isValid(); at = at.parent())
    parts.push_front(at.data().toString());
  return parts.join(QLatin1Char('\\'));
}

class TTreeTarget final : public TSearchTarget {
 public:
  TTreeTarget(TSearchEngine& Engine, QTreeView* Tree)
      : TSearchTarget(Engine, Tree, "TrhSearchBox.SearchStringInLines_TreeView"), FTree(Tree) {}

  // P is 1-based; the hit colour is set only when a node was found at that line.
  void Select(int32_t P) override {
    if (SelectNode(P - 1)) ColourMarks();
  }
  void ReInit() override { ColourBack(); }

 protected:
  // Nodes in absolute (pre-order) order; one pass, no list of nodes.
  void WalkLines(int32_t S, bool, const TLineVisitor& Visit) override {
    // Every node counts, collapsed or not. Nodes before S are still stepped over, since pre-order
    // has no jump.
    const QAbstractItemModel* model = Model();
    if (!model) return;
    QString text;
    int32_t line = 0;
    for (QModelIndex at = model->index(0, 0); at.isValid(); at = NextPreOrder(model, at), ++line) {
      if (line < S - 1) continue;
      if (Broken()) return;
      text = at.data().toString();
      if (!Visit(line + 1, &text, 1)) return;
    }
  }
  // One walk up to the greatest position asked for, however many there are.
  bool PositionTexts(const std::vector<int32_t>& Positions, QStringList& Texts) override {
    Texts.clear();
    FCurrent = -1;
    const QAbstractItemModel* model = Model();
    if (!model) return false;
    std::map<int32_t, QString> paths;
    for (int32_t p : Positions)
      paths.emplace(p, QString());
    if (paths.empty()) return true;
    // The walk ends after the greatest wanted position, however many smaller ones there are.
    const int32_t last = paths.rbegin()->first;
    // The current cell may be in another column, so its column-0 sibling is compared with the
    // column-0 walk.
    const QModelIndex current = FTree->currentIndex().siblingAtColumn(0);
    auto wanted = paths.begin();
    int32_t pos = 1;
    for (QModelIndex at = model->index(0, 0); at.isValid() && pos <= last;
         at = NextPreOrder(model, at), ++pos) {
      if (at == current) FCurrent = pos;
      // Duplicate positions already collapsed in the map; wanted skips to the first entry at or
      // beyond pos.
      while (wanted != paths.end() && wanted->first < pos)
        ++wanted;
      if (wanted != paths.end() && wanted->first == pos) wanted->second = NodePath(at);
    }
    // Fails when a position is below 1 or the tree ended early; for example, positions {2,5} over
    // 4 nodes leave pos at 5, which is not beyond last = 5.
    if (paths.begin()->first < 1 || pos <= last) return false;
    // Texts follow the caller's order, with duplicates repeated.
    for (int32_t p : Positions)
      Texts.push_back(paths[p]);
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override { return P == FCurrent; }
  // -1 means no line; other negative values are turned down by SelectNode.
  void DoGotoLine(int32_t I) override {
    if (I != -1) SelectNode(I);
  }

 private:
  const QAbstractItemModel* Model() const { return FTree ? FTree->model() : nullptr; }

  // Line is a 0-based pre-order index, walked from the first node on each call; it returns false
  // past the end.
  bool SelectNode(int32_t Line) {
    const QAbstractItemModel* model = Model();
    if (!model || Line < 0) return false;
    QModelIndex at = model->index(0, 0);
    for (int32_t k = 0; k < Line && at.isValid(); ++k)
      at = NextPreOrder(model, at);
    if (!at.isValid()) return false;
    FTree->setCurrentIndex(at);
    FTree->scrollTo(at);
    return true;
  }

  QPointer<QTreeView> FTree;
  int32_t FCurrent = -1;
};

// --- general control: its child controls ---

// The red frame around the control found, on that control's parent; clicks go through it.
class TSelectFrame final : public QWidget {
 public:
  explicit TSelectFrame(QWidget* Parent) : QWidget(Parent) {
    // Clicks pass to the control under the frame, so framing a control never blocks it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("qt_search_frame"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(ColorToQColor(clRed));
    // The -1 adjustment keeps the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

class TControlTarget final : public TSearchTarget {
 public:
  // The list is stored as QPointers: a child deleted later reads as null, is skipped by the walk
  // and gives no text.
  TControlTarget(TSearchEngine& Engine, QWidget* Control)
      : TSearchTarget(Engine, Control, "TrhSearchBox.SearchStringInLines_Control") {
    // Collected for this target only: a new target gets a new list.
    for (QWidget* child : OwnedControls(Control))
      FControls.emplace_back(child);
  }
  // The frame belongs to another widget's parent, so it is deleted here; if that parent already
  // deleted it, QPointer yields null.
  ~TControlTarget() override { delete FFrame.data(); }

  void Select(int32_t P) override { FrameControl(P - 1); }
  void ReInit() override {
    // Zero geometry makes the frame vanish; FrameControl gives it a size again and shows it.
    if (FFrame) FFrame->setGeometry(0, 0, 0, 0);
  }

 protected:
  // Each control yields up to three texts (caption, text, hint), trimmed, with empty ones dropped;
  // a null control keeps its position but is not visited.
  void WalkLines(int32_t S, bool, const TLineVisitor& Visit) override {
    QString texts[3];
    for (auto k = size_t(std::max(S - 1, 0)); k < FControls.size() && !Broken(); ++k) {
      QWidget* control = FControls[k];
      if (!control) continue;
      int count = 0;
      for (const QString& text : {Caption(control), Text(control), Hint(control)}) {
        const QString trimmed = TrimControlChars(text);
        if (!trimmed.isEmpty()) texts[count++] = trimmed;
      }
      if (!Visit(int32_t(k) + 1, texts, count)) return;
    }
  }
  // The result text is the caption alone, untrimmed.
  bool PositionText(int32_t P, QString& Text) override {
    QWidget* control = At(P - 1);
    if (!control) return false;
    Text = Caption(control);
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override {
    QWidget* control = At(P - 1);
    return control && control == FLastControl;
  }
  void DoGotoLine(int32_t I) override { FrameControl(I); }

 private:
  QWidget* At(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= FControls.size()) return nullptr;
    return FControls[size_t(Index)];
  }

  // The frame moves to the control's parent and extends DpiScale(1) beyond it on each side; raise
  // keeps it above the siblings. A control without a parent gets no frame. FLastControl is the
  // line IsCurrentPosition reports.
  void FrameControl(int32_t Index) {
    QWidget* control = At(Index);
    if (!control || !control->parentWidget()) return;
    QWidget* parent = control->parentWidget();
    if (!FFrame) FFrame = new TSelectFrame(parent);
    if (FFrame->parentWidget() != parent) FFrame->setParent(parent);
    const int d = DpiScale(1);
    FFrame->setGeometry(control->geometry().adjusted(-d, -d, d, d));
    FFrame->raise();
    FFrame->show();
    FFrame->update();
    control->update();
    if (FLastControl && FLastControl != control) FLastControl->update();
    FLastControl = control;
    if (FEngine.OnSelect) FEngine.OnSelect(FEngine.View().Sender(), control);
  }

  std::vector<QPointer<QWidget>> FControls;
  QPointer<TSelectFrame> FFrame;
  QPointer<QWidget> FLastControl;
};

// --- data grid ---

class TDataGridTarget final : public TSearchTarget {
 public:
  // The data set is taken once and its texts are collected now; records added later are never
  // seen.
  TDataGridTarget(TSearchEngine& Engine, TDBGrid* Grid)
      : TSearchTarget(Engine, Grid, "TrhSearchBox.DataSetSearchFuntion"),
        FDataSet(Grid->DataSet()) {
    Collect();
  }
  // The routine captures this, so it is removed here, but only when ReInit installed it.
  ~TDataGridTarget() override {
    if (FDataSet && FFilterSet) FDataSet->SetOnFilterRecord(nullptr);
  }

  // Marks the texts that hold the edit's whole text; no positions.
  bool Search(const QString&, TIntegerArray&, int32_t, bool) override {
    // Marks accumulate across calls until SelectLength clears them; an empty edit text is
    // contained in every text and marks them all.
    const QString needle = LowerAscii(FEngine.View().EditText());
    for (const auto& [nr, text] : FTexts)
      if (LowerAscii(text).contains(needle)) FMarked.insert(nr);
    // Refilter lets the grid show the new marks while filtering is on.
    if (FDataSet && FDataSet->Filtered()) FDataSet->Refilter();
    return !FMarked.empty();
  }
  bool MatchingReplaceable() const override { return false; }
  void Select(int32_t) override {}
  // Here SelectLength clears the marks and switches filtering on, which applies the filter routine
  // again.
  void SelectLength(int32_t) override {
    FMarked.clear();
    if (FDataSet) FDataSet->SetFiltered(true);
  }
  // ReInit installs the filter routine; with an empty edit text every record passes it.
  void ReInit() override {
    if (!FDataSet) return;
    FFilterSet = true;
    FDataSet->SetOnFilterRecord(
        [this](const TDataSet& DataSet, int Record) { return Accepts(DataSet, Record); });
  }
  bool GetLineStrings(QStringList&) override { return false; }
  void GotoLine(int32_t) override {}

 protected:
  void DoGotoLine(int32_t) override {}

 private:
  // The texts by record number: a map, so a large "Nr" costs one entry and nothing more. The
  // records are read from the model, whatever the filter shows.
  void Collect() {
    if (!FDataSet) return;
    // A closed data set is opened first; if it cannot be opened, nothing is collected.
    if (!FDataSet->Active() && !FDataSet->Open()) return;
    QString text;
    for (int record = 0; record < FDataSet->RecordCount(); ++record) {
      int32_t nr = 0;
      // Records without an integer Nr, or with Nr < 1, are skipped; a later record with the same
      // Nr overwrites the earlier text.
      if (!FDataSet->FieldAsInteger(record, QStringLiteral("Nr"), nr) || nr < 1) continue;
      FDataSet->FieldAsString(record, FEngine.DataSetFieldName, text);
      FTexts[nr] = text;
    }
  }

  // A record shows when the edit is empty, or when its Nr was collected and marked.
  bool Accepts(const TDataSet& DataSet, int Record) const {
    if (FEngine.View().EditText().isEmpty()) return true;
    int32_t nr = 0;
    return DataSet.FieldAsInteger(Record, QStringLiteral("Nr"), nr) && FTexts.contains(nr) &&
           FMarked.contains(nr);
  }

  QPointer<TDataSet> FDataSet;
  std::map<int32_t, QString> FTexts;
  std::set<int32_t> FMarked;
  bool FFilterSet = false;
};

}  // namespace

// The order of tests matters: TDBGrid is a QTableView, so it must come before the table test.
// QListWidget is a QListView, so it is excluded from the list-view branch. Anything else gives
// nullptr.
std::unique_ptr<TSearchTarget> MakeListKindTarget(QWidget* Control, TSearchEngine& Engine) {
  if (auto* grid = qobject_cast<TDBGrid*>(Control))
    return std::make_unique<TDataGridTarget>(Engine, grid);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(Control))
    return std::make_unique<TMemoTarget>(Engine, memo);
  if (auto* grid = qobject_cast<TStringGrid*>(Control))
    return std::make_unique<TStringGridTarget>(Engine, grid);
  // QListWidget is a QListView too, but it is the list box
  if (auto* view = qobject_cast<QListView*>(Control); view && !qobject_cast<QListWidget*>(view))
    return std::make_unique<TListViewTarget>(Engine, view, view->modelColumn());
  if (auto* table = qobject_cast<QTableView*>(Control))
    return std::make_unique<TListViewTarget>(Engine, table, 0);
  if (auto* list = qobject_cast<QListWidget*>(Control))
    return std::make_unique<TListBoxTarget>(Engine, list);
  return nullptr;
}

// Every control that is no QTreeView gets the child-control target, so this never returns nullptr.
std::unique_ptr<TSearchTarget> MakeTreeOrControlTarget(QWidget* Control, TSearchEngine& Engine) {
  if (auto* tree = qobject_cast<QTreeView*>(Control))
    return std::make_unique<TTreeTarget>(Engine, tree);
  return std::make_unique<TControlTarget>(Engine, Control);
}

QString GetPathString_StringGrid(const QString& sLine) {
  QString text = TrimControlChars(sLine);
  text.replace(kCrLf, QStringLiteral(" \\ "));
  return text;
}
