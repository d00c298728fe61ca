/*
 * Sorts widgets into kinds: Qt classes are matched by qobject_cast, and the edits of other units
 * by class name through QObject::inherits, which also matches their subclasses. IsInputControl
 * joins the edit, check box and combo box tests; a list box does not count as input.
 */
#include "base/ui/ControlKinds.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>

#include "base/ui/CustomControlFuncs.h"

bool IsMemoControl(const QWidget* Control) {
  return qobject_cast<const QPlainTextEdit*>(Control) || qobject_cast<const QTextEdit*>(Control);
}

bool IsEditControl(const QWidget* Control) {
  // A null Control gives false before IsLaterEdit calls a method on it.
  if (!Control) return false;
  return qobject_cast<const QLineEdit*>(Control) ||
         qobject_cast<const QAbstractSpinBox*>(Control) || IsMemoControl(Control) ||
         IsLaterEdit(Control);
}

bool IsCheckBoxControl(const QWidget* Control) {
  return qobject_cast<const QCheckBox*>(Control) != nullptr;
}

bool IsComboBoxControl(const QWidget* Control) {
  return qobject_cast<const QComboBox*>(Control) != nullptr;
}

bool IsListBoxControl(const QWidget* Control) {
  return qobject_cast<const QListWidget*>(Control) != nullptr;
}

bool IsInputControl(const QWidget* Control) {
  return IsEditControl(Control) || IsCheckBoxControl(Control) || IsComboBoxControl(Control);
}

bool IsComboEditControl(const QObject* Control) {
  // The dynamic_cast finds every class deriving from IComboEdit, TComboEdit included.
  return dynamic_cast<const IComboEdit*>(Control) || Control->inherits("TComboEdit");
}

bool IsColorComboEdit(const QObject* Control) {
  return Control->inherits("TColorComboEdit");
}

bool IsRxCalcEdit(const QObject* Control) {
  return Control->inherits("TRxCalcEdit");
}

bool IsFilenameEdit(const QObject* Control) {
  return Control->inherits("TZolmFilenameEdit");
}

bool IsLaterEdit(const QObject* Control) {
  // TColorComboEdit derives from TComboEdit, so the first test already finds it.
  return IsComboEditControl(Control) || IsColorComboEdit(Control) || IsRxCalcEdit(Control) ||
         IsFilenameEdit(Control);
}

bool IsToolBar(const QObject* Control) {
  // inherits reads the Q_OBJECT metadata, so a subclass without Q_OBJECT reports the name of its
  // nearest class that has it.
  return qobject_cast<const QToolBar*>(Control) || Control->inherits("TToolBar");
}

bool IsStatusBar(const QObject* Control) {
  return qobject_cast<const QStatusBar*>(Control) || Control->inherits("TStatusBar");
}
