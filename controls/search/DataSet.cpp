/*
 * Wraps a source model in a filter proxy that behaves like a dataset. Open and Close show or hide
 * every row, and with Filtered on, the OnFilterRecord handler decides for each source row. Field
 * reads go by header name straight to the source model, so Record is a source row number. TDBGrid
 * shows such a proxy in a table view.
 */
#include "controls/search/DataSet.h"

#include "base/ui/CustomControlFuncs.h"

TDataSet::TDataSet(QObject* Parent) : QSortFilterProxyModel(Parent) {}
TDataSet::~TDataSet() = default;

bool TDataSet::Open() {
  FActive = sourceModel() != nullptr;
  Refilter();
  return FActive;
}

void TDataSet::Close() {
  FActive = false;
  Refilter();
}

void TDataSet::SetFiltered(bool Value) {
  FFiltered = Value;
  Refilter();
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent Handler) {
  FOnFilterRecord = std::move(Handler);
  Refilter();
}

void TDataSet::Refilter() {
  invalidateRowsFilter();
}

int TDataSet::RecordCount() const {
  // Counts source rows, not the rows the filter lets through.
  return FActive && sourceModel() ? sourceModel()->rowCount() : 0;
}

int TDataSet::FieldIndex(const QString& FieldName) const {
  const QAbstractItemModel* source = sourceModel();
  if (!source) return -1;
  for (int col = 0; col < source->columnCount(); ++col)
    if (source->headerData(col, Qt::Horizontal)
            .toString()
            .compare(FieldName, Qt::CaseInsensitive) == 0)
      return col;
  return -1;
}

bool TDataSet::FieldAsString(int Record, const QString& FieldName, QString& Value) const {
  Value.clear();
  const int col = FieldIndex(FieldName);
  if (col < 0 || Record < 0 || Record >= RecordCount()) return false;
  Value = sourceModel()->index(Record, col).data().toString();
  return true;
}

bool TDataSet::FieldAsInteger(int Record, const QString& FieldName, int32_t& Value) const {
  Value = 0;
  QString text;
  if (!FieldAsString(Record, FieldName, text)) return false;
  bool ok = false;
  // Example: " 42 " reads as 42, while "4.2" fails and leaves Value at 0.
  const int number = text.trimmed().toInt(&ok);
  if (ok) Value = number;
  return ok;
}

bool TDataSet::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
  // Rows with a parent are never shown, so only a flat table gets through.
  if (!FActive || SourceParent.isValid()) return false;
  if (!FFiltered || !FOnFilterRecord) return true;
  return FOnFilterRecord(*this, SourceRow);
}

TDBGrid::TDBGrid(QWidget* Parent) : QTableView(Parent) {
  SetClassicGridStyle(this);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSet(TDataSet* Value) {
  FDataSet = Value;
  setModel(Value);
}
