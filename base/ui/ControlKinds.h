#pragma once
// Which kind of control a widget is, in the classic sense the base form and the dialog colours
// sort controls by.
//
// Input controls on Qt (what the classic edit, memo, check box, combo box and list box are):
//   edit       QLineEdit; QAbstractSpinBox (spin edits: QSpinBox, QDoubleSpinBox); the memos;
//              combo edits (IComboEdit) and the later edits TComboEdit, TRxCalcEdit,
//              TZolmFilenameEdit, TColorComboEdit (found by class name)
//   memo       QPlainTextEdit, QTextEdit
//   check box  QCheckBox
//   combo box  QComboBox
//   list box   QListWidget

class QObject;
class QWidget;

bool IsEditControl(const QWidget* Control);
bool IsMemoControl(const QWidget* Control);
bool IsCheckBoxControl(const QWidget* Control);
bool IsComboBoxControl(const QWidget* Control);
bool IsListBoxControl(const QWidget* Control);
// An edit of any kind, a check box or a combo box.
bool IsInputControl(const QWidget* Control);

// The edits of later units, known by their class names (IsEditControl counts them all).
bool IsComboEditControl(const QObject* Control);  // IComboEdit or TComboEdit
bool IsColorComboEdit(const QObject* Control);
bool IsRxCalcEdit(const QObject* Control);
bool IsFilenameEdit(const QObject* Control);
// Any of the four above.
bool IsLaterEdit(const QObject* Control);

// A tool bar: QToolBar or the classic TToolBar (by class name).
bool IsToolBar(const QObject* Control);
// A status bar: QStatusBar or the classic TStatusBar (by class name).
bool IsStatusBar(const QObject* Control);
