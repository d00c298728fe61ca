#pragma once
// A minimal data set of our own over a model, and the data grid that shows it: records are the
// rows of the source model, fields its columns, named by their horizontal header texts. A closed
// data set shows no records; with filtering on, the filter routine decides which records show.

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <cstdint>
#include <functional>

class TDataSet : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  // Whether record (source row) Record is shown while filtering is on.
  using TFilterRecordEvent = std::function<bool(const TDataSet& DataSet, int Record)>;

  explicit TDataSet(QObject* Parent = nullptr);
  ~TDataSet() override;

  bool Active() const { return FActive; }
  // Opens over the source model; false (and closed) without one.
  bool Open();
  void Close();

  bool Filtered() const { return FFiltered; }
  // Switching it on applies the filter routine again, also when it was on already.
  void SetFiltered(bool Value);
  void SetOnFilterRecord(TFilterRecordEvent Handler);
  bool HasOnFilterRecord() const { return static_cast<bool>(FOnFilterRecord); }
  // Applies the filter routine again.
  void Refilter();

  // Records of the source model (0 when closed).
  int RecordCount() const;
  // The column of a field, -1 for none.
  int FieldIndex(const QString& FieldName) const;
  // A field's value as text / as an integer; false for a missing field or record, or a value
  // that is no integer.
  bool FieldAsString(int Record, const QString& FieldName, QString& Value) const;
  bool FieldAsInteger(int Record, const QString& FieldName, int32_t& Value) const;

 protected:
  bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;

 private:
  bool FActive = false;
  bool FFiltered = false;
  TFilterRecordEvent FOnFilterRecord;
};

// A grid over a data set (the classic data-aware grid).
class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* Parent = nullptr);
  ~TDBGrid() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);

 private:
  QPointer<TDataSet> FDataSet;
};
