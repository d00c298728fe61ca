#pragma once
// The input form of the base-form tests: one control of each kind on the form's panel, a sub
// panel with a nested one, and the edits of later units that the base form knows by their class
// names.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include "base/ui/ColorComboEdit.h"  // the colour edit and
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "base/ui/ZolmFileDialogs.h"  // the file-name edit are the real ones

// An edit of a later unit, known to the base form by its class name (a stand-in until it exists).
class TRxCalcEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
};

// One control of each kind on the form's panel, and a sub panel with a nested one.
class TInputForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TInputForm(QWidget* Main) : TZolm_Allgemein(Main) {
    Edit = Named(new QLineEdit(QStringLiteral("eins"), Panel), "Edit");
    Spin = Named(new QSpinBox(Panel), "Spin");
    Spin->setValue(5);
    DSpin = Named(new QDoubleSpinBox(Panel), "DSpin");
    DSpin->setValue(2.5);
    Memo = Named(new QPlainTextEdit(QStringLiteral("Notiz"), Panel), "Memo");
    Rich = Named(new QTextEdit(QStringLiteral("Text"), Panel), "Rich");
    Check = Named(new QCheckBox(QStringLiteral("Aktiv"), Panel), "Check");
    Check->setChecked(true);
    Combo = Named(new QComboBox(Panel), "Combo");
    Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    Combo->setCurrentIndex(1);
    List = Named(new QListWidget(Panel), "List");
    List->addItems({QStringLiteral("x"), QStringLiteral("y")});
    Label = Named(new QLabel(QStringLiteral("Beschriftung"), Panel), "Label");
    Button = Named(new QPushButton(QStringLiteral("OK"), Panel), "Button");
    Grid = Named(new TStringGrid(Panel), "Grid");
    Calc = Named(new TRxCalcEdit(QStringLiteral("12,5"), Panel), "Calc");
    ColorEdit = Named(new TColorComboEdit(Panel), "ColorEdit");
    FileEdit = Named(new TZolmFilenameEdit(Panel), "FileEdit");
    Sub = Named(new TPanel(Panel), "Sub");
    SubEdit = Named(new QLineEdit(Sub), "SubEdit");
    SubCheck = Named(new QCheckBox(Sub), "SubCheck");
    SubSub = Named(new TPanel(Sub), "SubSub");
    SubSubEdit = Named(new QLineEdit(SubSub), "SubSubEdit");
    // Design-time colours stay what they are.
    DesignPanel = Named(new TPanel(Panel), "DesignPanel");
    SetColor(DesignPanel, clSkyBlue);
    RedEdit = Named(new QLineEdit(Panel), "RedEdit");
    SetColor(RedEdit, clRed);
  }

  QLineEdit* Edit;
  QSpinBox* Spin;
  QDoubleSpinBox* DSpin;
  QPlainTextEdit* Memo;
  QTextEdit* Rich;
  QCheckBox* Check;
  QComboBox* Combo;
  QListWidget* List;
  QLabel* Label;
  QPushButton* Button;
  TStringGrid* Grid;
  TRxCalcEdit* Calc;
  TColorComboEdit* ColorEdit;
  TZolmFilenameEdit* FileEdit;
  TPanel* Sub;
  QLineEdit* SubEdit;
  QCheckBox* SubCheck;
  TPanel* SubSub;
  QLineEdit* SubSubEdit;
  TPanel* DesignPanel;
  QLineEdit* RedEdit;

 private:
  template <class T>
  static T* Named(T* Control, const char* Name) {
    Control->setObjectName(QString::fromLatin1(Name));
    return Control;
  }
};
