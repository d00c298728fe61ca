/*
 * Shows one attribute value in a fixed-height panel with a choose button on the right and one
 * editor per value kind, all stacked in the same client area, of which only the active one is
 * visible and enabled. The host calls Set_InitValues with a descriptor and its class callbacks;
 * InitValues stores them, picks the kind through Get_ActiveCompFromAttrType and clears the value.
 * Each editor's change reaches OnTextChange only while its own kind is active. Text and SetText
 * read and write the active editor, with the "<kein Wert>" text kept or dropped by the flags
 * AbInKeinWert, AbOutKeinWert, AbWaehlenClick and AbInternWork. Choosing goes through the host's
 * callbacks or the value-suggestion dialog, and window setup runs on the first Show after creation
 * or after a parent change.
 */
#include "controls/attrtype/AttributTypeControl.h"

#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPointer>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"
#include "base/core/QtText.h"
#include "base/core/TBConvert.h"
#include "base/ui/ColorComboEdit.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/ReduceControl.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclControl.h"
#include "base/ui/ZolmFileDialogs.h"
#include "controls/datedlg/CalendarComboEdit.h"
#include "controls/multiwl/SelectMultiWerteListBox.h"
#include "controls/rxedit/RxSpinEdit.h"
#include "controls/wertelist/DlgWertVorschlag.h"
#include "controls/wertelist/WerteListBox.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Default hint of the choose button; Reset_Components restores it whenever the kind changes.
const char* const kHintWaehlen = "Auswahl aus vorhandenen Werten";
// Shown only while the material kind is active, set in Set_ActiveComp.
const char* const kHintMaterial = "Auswahl von Eigenschaften aus der\nMaterial-Datenbank";
// The classic field is exactly this high and its buttons this wide, whatever the density.
constexpr int kHeight = 21;
// With the initial panel width of 145 the button starts at x = 145 - 24 = 121.
constexpr int kButtonWidth = 24;
// Set again in CreateWnd, so the width holds after the window is set up.
constexpr int kComboButtonWidth = 16;

using qt_text::Q;

// Every editor text read for RawText passes through here as UTF-8.
std::string S(const QString& Text) {
  return Text.toUtf8().toStdString();
}

// Runs Body with Flag set, and resets it afterwards, also after a failure.
template <class F>
void WithFlag(bool& Flag, F&& Body) {
  // The guard resets Flag to false, not to its former value, when Body returns or throws, so a
  // failing dialog leaves no flag set.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{Flag};
  Flag = true;
  Body();
}

// Each editor gets its name, fills the client area and starts hidden; Set_ActiveComp shows the one
// of the active kind.
template <class T>
T* Part(T* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  SetAlign(Control, alClient);
  SetVisible(Control, false);
  return Control;
}

}  // namespace

// --- the calculator edit ---

TRxCalcEditAttrType::TRxCalcEditAttrType(QWidget* Parent) : TRxCalcEdit(Parent) {}

TRxCalcEditAttrType::~TRxCalcEditAttrType() = default;

// Opens the calculator as its own button does; TextDropDown uses it for the float kind.
void TRxCalcEditAttrType::DropDown() {
  ButtonClick();
}

// --- the control ---

TAttributTypeControl::TAttributTypeControl(QWidget* AOwner) : TPanel(AOwner) {
  RunReported("TAttributTypeControl.Create", [&] {
    SetCaption(QString());
    SetBevelOuter(bvNone);
    // Equal minimum and maximum height pin the panel to kHeight.
    SetBounds(this, 0, 0, 145, kHeight);
    SetConstraints(this, {0, kHeight, 0, kHeight});

    ABtnWaehlen = new TSpeedButton(this);
    ABtnWaehlen->setObjectName(QStringLiteral("ABtnWaehlen"));
    ABtnWaehlen->SetGlyph(QImage(QStringLiteral(":/controls_attrtype/WAEHLEN.xpm")));
    ABtnWaehlen->SetNumGlyphs(2);
    SetHint(ABtnWaehlen, QString::fromUtf8(kHintWaehlen));
    SetShowHint(ABtnWaehlen, true);
    SetBounds(ABtnWaehlen, 145 - kButtonWidth, 0, kButtonWidth, kHeight);
    // Right-aligned, so the client-aligned editors take what is left of the panel.
    SetAlign(ABtnWaehlen, alRight);
    connect(ABtnWaehlen, &QToolButton::clicked, this, [this] { BtnWaehlenClick(); });

    AEdit = Part(new QLineEdit(this), "AEdit");
    SetVisible(AEdit, true);
    connect(AEdit, &QLineEdit::textChanged, this, [this] {
      // One line edit serves the text, object and material kinds, so its change is passed on for
      // any of the three.
      if (AActiveComp == acString || AActiveComp == acObject || AActiveComp == acMaterial)
        AllValuesTextChange();
    });

    AWListBox = Part(new TWerteListBox(this), "AWListBox");
    AWListBox->SetStyle(TWerteListBox::csDropDown);
    // This test, like those of the other editors, keeps changes of hidden editors, for example
    // while Reset_Components or SetText writes them, away from the owner.
    AWListBox->OnChange = [this](QObject*) {
      if (AActiveComp == acWLL) AllValuesTextChange();
    };

    ASelMultiWLBox = Part(new TSelectMultiWerteListBox(this), "ASelMultiWLBox");
    ASelMultiWLBox->OnChange = [this](QObject*) {
      if (AActiveComp == acMultiWL) AllValuesTextChange();
    };

    ASpinEdit = Part(new TRxSpinEdit(this), "ASpinEdit");
    ASpinEdit->SetValue(0);
    ASpinEdit->SetButtonKind(bkStandard);
    connect(ASpinEdit, &QSpinBox::textChanged, this, [this] {
      if (AActiveComp == acInteger) AllValuesTextChange();
    });

    ACalcEdit = Part(new TRxCalcEditAttrType(this), "ACalcEdit");
    // The value keeps 15 decimals while the display shows six; RawText turns the shown text back
    // into the plain number.
    ACalcEdit->SetDecimalPlaces(15);
    ACalcEdit->SetDisplayFormat("#0.,000000");
    ACalcEdit->SetZeroEmpty(false);
    ACalcEdit->SetValue(0);
    ACalcEdit->OnChange = [this](QObject*) {
      if (AActiveComp == acDouble) AllValuesTextChange();
    };

    AComboBox = Part(new QComboBox(this), "AComboBox");
    AComboBox->setEditable(false);
    FillBoolList();
    // activated fires only on a user's choice, so setCurrentIndex in SetText does not pass a
    // change on.
    connect(AComboBox, qOverload<int>(&QComboBox::activated), this, [this] {
      if (AActiveComp == acBool) AllValuesTextChange();
    });

    AFilenameEdit = Part(new TZolmFilenameEdit(this), "AFilenameEdit");
    AFilenameEdit->SetDialogKind(dkOpen);
    AFilenameEdit->SetFileName("");
    AFilenameEdit->OnBeforeDialog = [](QObject*, std::string&, bool&) {};
    AFilenameEdit->OnAfterDialog = [](QObject*, std::string&, bool&) {};
    AFilenameEdit->OnChange = [this](QObject*) {
      if (AActiveComp == acFile) AllValuesTextChange();
    };

    ACalendarEdit = Part(new TCalendarComboEdit(this), "ACalendarEdit");
    SetColor(ACalendarEdit, clBtnFace);
    ACalendarEdit->SetDirectInput(true);
    // std::floor keeps only the whole part of the clock's value.
    ACalendarEdit->SetDate(std::floor(SystemClock().Now()));
    ACalendarEdit->OnButtonClick = [this](QObject*) { ACalendarEditButtonClick(); };
    ACalendarEdit->OnAfterDialog = [this](QObject*) { ACalendarAfterDialog(); };
    ACalendarEdit->OnChange = [this](QObject*) {
      if (AActiveComp == acDate) AllValuesTextChange();
    };

    AComboEdit = Part(new TComboEdit(this), "AComboEdit");
    SetColor(AComboEdit, clBtnFace);
    AComboEdit->SetGlyphKind(gkEllipsis);
    AComboEdit->SetButtonWidth(kComboButtonWidth);
    // Without direct input a symbol can only come from the chooser in AComboEditButtonClick.
    AComboEdit->SetDirectInput(false);
    AComboEdit->OnButtonClick = [this](QObject*) { AComboEditButtonClick(); };
    AComboEdit->OnChange = [this](QObject*) {
      if (AActiveComp == acSymbol) AllValuesTextChange();
    };

    AColorComboEdit = Part(new TColorComboEdit(this), "AColorComboEdit");
    AColorComboEdit->SetDirectInput(true);
    AColorComboEdit->OnChange = [this](QObject*) {
      if (AActiveComp == acColor) AllValuesTextChange();
    };

    // The text kind holds until InitValues picks the attribute's own kind.
    Set_ActiveComp(acString);
  });
}

TAttributTypeControl::~TAttributTypeControl() {
  RunReported("TAttributTypeControl.Destroy", [&] {
    // The editors go with the panel; no change may reach the owner on the way.
    OnTextChange = nullptr;
    AActiveComp = acNone;
  });
}

// --- properties ---

void TAttributTypeControl::SetSorted(bool Value) {
  RunReported("TAttributTypeControl.Set_Sorted", [&] {
    // Both lists are told, so the sorting holds whichever of them becomes active.
    AbSorted = Value;
    AWListBox->SetSorted(Value);
    ASelMultiWLBox->SetSorted(Value);
  });
}

void TAttributTypeControl::SetStyle(TComboBoxStyle Value) {
  RunReported("TAttributTypeControl.Set_Style", [&] {
    AStyle = Value;
    AWListBox->SetStyle(Value);
  });
}

// Any call sets FLoading, whatever Value is; CreateWnd clears it, and until then Reset_Components
// keeps the list's short text.
void TAttributTypeControl::SetLoading(bool /*Value*/) {
  FLoading = true;
}

// Maps the kind to its editor, with AEdit for three kinds and null for acNone; Set_ActiveComp,
// SetFocus and SetEnabled depend on it.
QWidget* TAttributTypeControl::ActiveEditor() const {
  switch (AActiveComp) {
    case acWLL:
      return AWListBox;
    case acString:
    case acObject:
    case acMaterial:
      return AEdit;
    case acInteger:
      return ASpinEdit;
    case acDouble:
      return ACalcEdit;
    case acBool:
      return AComboBox;
    case acFile:
      return AFilenameEdit;
    case acDate:
      return ACalendarEdit;
    case acSymbol:
      return AComboEdit;
    case acColor:
      return AColorComboEdit;
    case acMultiWL:
      return ASelMultiWLBox;
    case acNone:
      return nullptr;
  }
  return nullptr;
}

bool TAttributTypeControl::IsLongText() const {
  // A long-text attribute reads and writes the lists' long texts instead of their short texts.
  return IS_Langtext(_props.sAttrName.view());
}

int32_t TAttributTypeControl::DatePeriod() const {
  // Stays 0 when the name holds none of DatePeriodSuffix 1 to 4.
  int32_t kind = 0;
  Get_DatePeriodKind(_props.sAttrName.view(), kind);
  return kind;
}

// --- initialisation ---

void TAttributTypeControl::Set_InitValues(
    TModelHandle hModel, QWidget* AMainForm, TStatusBar* StatusBar, const TProps& props,
    TGetAnzProc pAnz, TFirstObjProc pFirst, TNextObjProc pNext, TIterateObjsProc pIterate,
    TGetPropProc pGetProp, TsSelect dAuswahl, const std::string& sClassName, double dFaktor,
    TGetMatDBProperties pGetMatProp, TGetSybNameFromDialog pGetSybName,
    TAuswahlObjFromDialog pAuswahlObj) {
  RunReported("TAttributTypeControl.Set_InitValues", [&] {
    // Replaces any classes set before with the one class built from this single set of callbacks.
    _arrObjProc.clear();
    // A zero dFaktor is stored as 1.0 by Set_arrObjProc.
    Set_arrObjProc(_arrObjProc, props, sClassName, std::move(pAnz), std::move(pFirst),
                   std::move(pNext), std::move(pIterate), std::move(pGetProp),
                   std::move(pGetMatProp), dFaktor);
    InitValues(hModel, AMainForm, StatusBar, props, dAuswahl, pGetSybName, pAuswahlObj);
  });
}

void TAttributTypeControl::Set_InitValues(TModelHandle hModel, QWidget* AMainForm,
                                          TStatusBar* StatusBar, TsSelect dAuswahl,
                                          const TAttrControl_InitVal1& InitVal) {
  Set_InitValues(hModel, AMainForm, StatusBar, InitVal.props, InitVal.pAnz, InitVal.pFirst,
                 InitVal.pNext, InitVal.pIterate, InitVal.pGetProp, dAuswahl, InitVal.sClassName,
                 InitVal.dFaktor, InitVal.pGetMatProp, InitVal.pGetSybName, InitVal.pAuswahlObj);
}

void TAttributTypeControl::Set_InitValues(TModelHandle hModel, QWidget* AMainForm,
                                          TStatusBar* StatusBar, const TProps& props,
                                          const TArrObjProc& arrObjProc, TsSelect dAuswahl,
                                          TGetSybNameFromDialog pGetSybName,
                                          TAuswahlObjFromDialog pAuswahlObj) {
  RunReported("TAttributTypeControl.Set_InitValues", [&] {
    // Takes a copy of the host's whole class list.
    _arrObjProc = arrObjProc;
    InitValues(hModel, AMainForm, StatusBar, props, dAuswahl, pGetSybName, pAuswahlObj);
  });
}

void TAttributTypeControl::Set_InitValues(TModelHandle hModel, QWidget* AMainForm,
                                          TStatusBar* StatusBar, TsSelect dAuswahl,
                                          const TAttrControl_InitVal2& InitVal) {
  Set_InitValues(hModel, AMainForm, StatusBar, InitVal.props, InitVal.arrObjProc, dAuswahl,
                 InitVal.pGetSybName, InitVal.pAuswahlObj);
}

void TAttributTypeControl::InitValues(TModelHandle hModel, QWidget* AMainForm,
                                      TStatusBar* StatusBar, const TProps& props, TsSelect dAuswahl,
                                      TGetSybNameFromDialog pGetSybName,
                                      TAuswahlObjFromDialog pAuswahlObj) {
  RunNamed("TAttributTypeControl.InitValues", [&] {
    _hModel = hModel;
    _AMainForm = AMainForm;
    _StatusBar = StatusBar;
    // _props must be set before Set_ActiveComp and SetText, which read the long-text and
    // date-period kind from it.
    _props = props;
    _dAuswahl = dAuswahl;
    _pGetSybName = pGetSybName;
    _pAuswahlObj = pAuswahlObj;
    // The kind depends on the descriptor and on AReadWriteComp.
    Set_ActiveComp(Get_ActiveCompFromAttrType(props, AReadWriteComp));
    // An empty value shows the no-value text when AbInKeinWert is set; for an integer attribute
    // that is "0", and the spin edit shows 0.
    SetText({});
  });
}

// --- the editor of the kind ---

void TAttributTypeControl::Reset_Components(bool bKeepValue) {
  RunNamed("TAttributTypeControl.Reset_Components", [&] {
    // Every editor is hidden and disabled first, so exactly one is shown again afterwards.
    for (QWidget* editor : std::initializer_list<QWidget*>{
             AEdit, AWListBox, ASelMultiWLBox, ASpinEdit, ACalcEdit, AComboBox, AFilenameEdit,
             ACalendarEdit, AComboEdit, AColorComboEdit})
      if (editor) {
        SetVisible(editor, false);
        editor->setEnabled(false);
      }
    // No editor is active while they are reset: their changes reach nobody.
    AActiveComp = acNone;
    // The list's short text is cleared unless loading or keeping the value, as SetEnabled does.
    if (!FLoading && !bKeepValue) AWListBox->SetKurzText({});
    // Restores the defaults that the switch of Set_ActiveComp changes for some kinds.
    AEdit->setReadOnly(false);
    SetColor(AEdit, clWindow);
    ACalendarEdit->SetDirectInput(true);
    SetColor(ACalendarEdit, clWindow);
    AColorComboEdit->SetDirectInput(true);
    SetHint(ABtnWaehlen, QString::fromUtf8(kHintWaehlen));
  });
}

void TAttributTypeControl::Set_ActiveComp(TActiveComp Kind, bool bKeepValue) {
  RunNamed("TAttributTypeControl.Set_ActiveComp", [&] {
    Reset_Components(bKeepValue);
    switch (Kind) {
      case acObject:
        // In read-write mode an object name is not typed but comes from the host's object chooser
        // in Get_SelectVal.
        AEdit->setReadOnly(AReadWriteComp == rwcReadWrite);
        break;
      case acDate:
        // In read-write mode a date is taken only through its dialog; the same holds for a colour
        // below.
        if (AReadWriteComp == rwcReadWrite) ACalendarEdit->SetDirectInput(false);
        break;
      case acMaterial:
        // A material is never typed; it comes from the host's material chooser.
        AEdit->setReadOnly(true);
        SetHint(ABtnWaehlen, QString::fromUtf8(kHintMaterial));
        break;
      case acColor:
        if (AReadWriteComp == rwcReadWrite) AColorComboEdit->SetDirectInput(false);
        break;
      default:
        break;
    }
    // The kind is set only after the reset, whose editor changes therefore reach nobody; the
    // editor then takes the panel's enabled state.
    AActiveComp = Kind;
    if (QWidget* editor = ActiveEditor()) {
      editor->setEnabled(isEnabled());
      SetVisible(editor, true);
    }
  });
}

// --- the value ---

std::string TAttributTypeControl::RawText() {
  // Gives the active editor's text as shown, the no-value text included; Text decides whether that
  // text stays.
  switch (AActiveComp) {
    case acWLL:
      // The long or short text follows the attribute name, as in SetText.
      return IsLongText() ? AWListBox->GetLangText(false) : AWListBox->GetKurzText(false);
    case acInteger:
      return S(ASpinEdit->text().trimmed());
    case acDouble: {
      // The shown value reads as the number it is, without the display's grouping; a typed text
      // not yet taken reads as typed.
      const std::string shown = S(ACalcEdit->text().trimmed());
      if (shown == ACalcEdit->FormatValue(ACalcEdit->Value()))
        return FloatToTextGeneral(ACalcEdit->Value(), FormatSettings().DecimalSeparator);
      return shown;
    }
    case acBool:
      // An empty selection reads as an empty text.
      return AComboBox->currentIndex() >= 0 ? S(AComboBox->currentText()) : std::string();
    case acFile:
      return AFilenameEdit->Text();
    case acDate:
      return ACalendarEdit->Text();
    case acSymbol:
      return S(AComboEdit->text());
    case acColor:
      return AColorComboEdit->Text();
    case acString:
    case acObject:
    case acMaterial:
      return S(AEdit->text());
    case acMultiWL:
      // Selected entries are joined with "," and read back with the same separator in SetText.
      return IsLongText() ? ASelMultiWLBox->GetSelecLangTextsAsString(",")
                          : ASelMultiWLBox->GetSelecKurzTextsAsString(",");
    case acNone:
      return {};
  }
  return {};
}

std::string TAttributTypeControl::Text() {
  return RunReported("TAttributTypeControl.Get_Text", [&]() -> std::string {
    std::string raw = RawText();
    // The no-value text is dropped unless AbOutKeinWert is set or a choose click is running;
    // AbInternWork drops it in every case. So during BtnWaehlenClick the dialogs get "<kein Wert>"
    // as the current value.
    if (TrimText(raw) == kKeinWert && ((!AbOutKeinWert && !AbWaehlenClick) || AbInternWork))
      raw.clear();
    return raw;
  });
}

void TAttributTypeControl::SetText(const std::string& Value) {
  RunReported("TAttributTypeControl.Set_Text", [&] {
    std::string t = Value;
    // An empty value with AbInKeinWert writes the no-value text; for a list, Get_NoValueProp also
    // adds it as an entry.
    if (Value.empty() && AbInKeinWert) t = TrimText(Get_NoValueProp());
    switch (AActiveComp) {
      case acWLL:
        if (IsLongText())
          AWListBox->SetLangText(t);
        else
          AWListBox->SetKurzText(t);
        break;
      case acInteger: {
        int32_t value = 0;
        // Text that does not parse leaves the spin edit as it was; an empty text sets 0.
        if (t.empty() || ParseIntRobust(t.c_str(), value)) ASpinEdit->SetValue(value);
        break;
      }
      case acDouble: {
        double value = 0;
        // As for integers: an empty text sets 0, one that does not parse changes nothing.
        if (t.empty() || ParseFloatRobust(t.c_str(), value)) ACalcEdit->SetValue(value);
        break;
      }
      case acBool: {
        int at = -1;
        // Takes the first entry equal regardless of case, so "JA" selects "ja"; with no match the
        // index is -1 and nothing is selected.
        for (int i = 0; i < AComboBox->count() && at < 0; ++i)
          if (QString::compare(AComboBox->itemText(i), Q(t), Qt::CaseInsensitive) == 0) at = i;
        AComboBox->setCurrentIndex(at);
        break;
      }
      case acFile:
        AFilenameEdit->SetText(t);
        break;
      case acDate:
        // The text is given in the date-period form that matches the attribute name.
        ACalendarEdit->SetText(Get_DatePeriodText(t, DatePeriod()));
        break;
      case acSymbol:
        AComboEdit->setText(Q(t));
        break;
      case acColor:
        // The colour editor gets Value as passed, so the no-value text substituted above is not
        // written here.
        AColorComboEdit->SetText(Value);
        break;
      case acString:
      case acObject:
      case acMaterial:
        AEdit->setText(Q(t));
        break;
      case acMultiWL:
        if (IsLongText())
          ASelMultiWLBox->SetSelecLangTextsAsString(t, ",");
        else
          ASelMultiWLBox->SetSelecKurzTextsAsString(t, ",");
        break;
      case acNone:
        break;
    }
  });
}

// --- no value ---

std::string TAttributTypeControl::Get_NoValueProp() {
  // Gives the trimmed no-value text of the descriptor and, for a list, also edits the list on
  // every call.
  return RunNamed("TAttributTypeControl.Get_NoValueProp", [&]() -> std::string {
    const std::string noValue = TrimText(Get_NoValue(_props));
    if (AActiveComp == acWLL) {
      // Read before the list changes, since removing and inserting entries shifts the indexes.
      const std::string remembered = AWListBox->GetKurzText(false);
      const int empty = AWListBox->findText(QString(), Qt::MatchExactly);
      // An empty entry is removed and the no-value text becomes the first entry if missing.
      if (empty >= 0) AWListBox->removeItem(empty);
      if (AWListBox->GetIndexOf(noValue) < 0) AWListBox->insertItem(0, Q(noValue));
      // Reselects the remembered short text, or the no-value entry when nothing was shown.
      const int at = AWListBox->GetIndexOf(remembered.empty() ? noValue : remembered);
      if (at >= 0) {
        AWListBox->setCurrentIndex(at);
        if (AWListBox->isEditable()) AWListBox->setEditText(AWListBox->itemText(at));
      }
    }
    return noValue;
  });
}

void TAttributTypeControl::Set_NoValueProp() {
  RunReported("TAttributTypeControl.Set_NoValueProp",
              [&] { SetText(TrimText(Get_NoValueProp())); });
}

void TAttributTypeControl::Set_StdValueProp() {
  // The standard value depends on model, descriptor, kind and AbInKeinWert.
  RunReported("TAttributTypeControl.Set_StdValueProp",
              [&] { SetText(Get_StdValueProps(_hModel, _props, AActiveComp, AbInKeinWert)); });
}

bool TAttributTypeControl::IS_NoValueProp() {
  return RunReported("TAttributTypeControl.IS_NoValueProp", [&] {
    const std::string raw = RawText();
    // For a list this call also adds and selects the no-value entry.
    const std::string noValue = Get_NoValueProp();
    if (AActiveComp != acInteger && AActiveComp != acDouble) return raw == noValue;
    // Numbers read back without the display's format: equal as numbers.
    double a = 0;
    double b = 0;
    // Numbers are compared as values, so a raw 0 matches a no-value text with six decimals when
    // both parse as zero.
    return ParseFloatRobust(raw.c_str(), a) && ParseFloatRobust(noValue.c_str(), b) &&
           FloatEquals(a, b);
  });
}

// --- choosing ---

void TAttributTypeControl::BtnWaehlenClick() {
  RunReported("TAttributTypeControl.BtnWaehlenClick", [&] {
    // AbWaehlenClick makes Text keep the no-value text as the start value for the dialogs.
    WithFlag(AbWaehlenClick, [&] {
      std::string s = Text();
      // The mark goes again only when this click set it.
      QPointer<TZolm_Allgemein> form = qobject_cast<TZolm_Allgemein*>(AParentForm);
      // The form is marked only when it exists and is not already marked; the QPointer skips the
      // unmarking if the form is destroyed during the dialog.
      const bool marked = form && !form->IsInDataState(dsOutside);
      if (marked) form->IncludeDataState(dsOutside);
      // The guard removes the mark on any return, including a cancelled choice or a failure.
      struct TUnmark {
        QPointer<TZolm_Allgemein>& Form;
        bool Marked;
        ~TUnmark() {
          if (Marked && Form) Form->ExcludeDataState(dsOutside);
        }
      } unmark{form, marked};
      // A cancelled choice leaves the value and tells the owner nothing.
      if (!Get_SelectVal(s)) return;
      SetText(s);
      FireTextChange();
    });
  });
}

bool TAttributTypeControl::Get_SelectVal(std::string& s) {
  return RunNamed("TAttributTypeControl.Get_SelectVal", [&]() -> bool {
    // In read-write mode the host's object chooser gets every class name on its own "\r\n" line,
    // the no-value text and the selection tsAll; without a chooser nothing is chosen.
    if (AActiveComp == acObject && AReadWriteComp == rwcReadWrite) {
      if (!_pAuswahlObj) return false;
      std::string classes;
      for (const TObjProcedure& cls : _arrObjProc)
        classes += cls.props.sObjClassName.str() + "\r\n";
      TsSelect select = tsAll;
      return _pAuswahlObj(_hModel, _AMainForm, AParentForm, classes, TrimText(Get_NoValueProp()),
                          select, s, true, true);
    }
    // The material chooser is used only with exactly one class that has one; otherwise the
    // value-suggestion dialog below is opened.
    if (AActiveComp == acMaterial && _arrObjProc.size() == 1 && _arrObjProc[0].Obj_GetMatProp)
      return _arrObjProc[0].Obj_GetMatProp(AParentForm, _AMainForm, s);
    int32_t classIndex = -1;
    // A value counts as chosen only when the value-suggestion dialog over all classes is accepted.
    return TWertVorschlag::Dlg(s, classIndex, _StatusBar, _arrObjProc, _dAuswahl) ==
           QDialog::Accepted;
  });
}

void TAttributTypeControl::AComboEditButtonClick() {
  RunReported("TAttributTypeControl.AComboEditButtonClick", [&] {
    // AbInternWork makes Text drop the no-value text, so the symbol chooser starts from an empty
    // name.
    WithFlag(AbInternWork, [&] {
      std::string s = Text();
      if (_pGetSybName && _pGetSybName(_hModel, AParentForm, s)) {
        SetText(s);
        FireTextChange();
      }
    });
  });
}

void TAttributTypeControl::ACalendarEditButtonClick() {
  RunReported("TAttributTypeControl.ACalendarEditButtonClick", [&] {
    const std::string text = ACalendarEdit->Text();
    const std::string noValue = TrimText(Get_NoValueProp());
    const int32_t kind = DatePeriod();
    // Before the dialog the no-value text is cleared, and a period text is turned back into a full
    // date for the calendar.
    if (text == noValue) {
      ACalendarEdit->SetText({});
    } else if (kind > 0) {
      std::string date;
      TBGetDateStrFromDateKurz(text, static_cast<uint8_t>(kind), date);
      ACalendarEdit->SetText(date);
    }
  });
}

void TAttributTypeControl::ACalendarAfterDialog() {
  RunReported("TAttributTypeControl.ACalendarAfterDialog", [&] {
    const int32_t kind = DatePeriod();
    // After the dialog the chosen date is written again in the period form of the attribute.
    if (kind > 0) ACalendarEdit->SetText(Get_DatePeriodText(ACalendarEdit->Text(), kind));
  });
}

void TAttributTypeControl::TextDropDown() {
  RunReported("TAttributTypeControl.TextDropDown", [&] {
    // Opens the active editor's chooser; the text, object, material and integer kinds have none
    // and do nothing.
    switch (AActiveComp) {
      case acWLL:
        AWListBox->showPopup();
        break;
      case acDouble:
        ACalcEdit->DropDown();
        break;
      case acBool:
        AComboBox->showPopup();
        break;
      case acFile:
        AFilenameEdit->ButtonClick();
        break;
      case acDate:
        ACalendarEdit->ButtonClick();
        break;
      case acSymbol:
        AComboEditButtonClick();
        break;
      case acColor:
        AColorComboEdit->ButtonClick();
        break;
      case acMultiWL:
        ASelMultiWLBox->DropDown(true);
        break;
      default:
        break;
    }
  });
}

void TAttributTypeControl::BtnVorschlagClick() {
  RunReported("TAttributTypeControl.BtnVorschlagClick", [&] { BtnWaehlenClick(); });
}

void TAttributTypeControl::AllValuesTextChange() {
  // Every editor change of the active kind ends here.
  RunReported("TAttributTypeControl.AllValuesTextChange", [&] { FireTextChange(); });
}

void TAttributTypeControl::FireTextChange() {
  // The destructor clears OnTextChange, so nothing reaches the owner during teardown.
  if (OnTextChange) OnTextChange(this);
}

// --- focus, enabled, window ---

void TAttributTypeControl::SetFocus() {
  RunReported("TAttributTypeControl.SetFocus", [&] {
    QWidget* editor = ActiveEditor();
    // Focus goes only to an editor that is visible, enabled and focusable.
    if (editor && editor->isVisible() && editor->isEnabled() &&
        editor->focusPolicy() != Qt::NoFocus)
      editor->setFocus();
  });
}

void TAttributTypeControl::SetEnabled(bool Value) {
  RunReported("TAttributTypeControl.SetEnabled", [&] {
    if (QWidget* editor = ActiveEditor()) editor->setEnabled(Value);
    // The editor is set up again; its value stays.
    Set_ActiveComp(AActiveComp, true);
    ABtnWaehlen->setEnabled(Value);
    setEnabled(Value);
  });
  // Runs after the panel has taken Value, and outside the reported block, so the editor ends with
  // Value even when the body failed.
  if (QWidget* editor = ActiveEditor()) editor->setEnabled(Value);
}

void TAttributTypeControl::FillBoolList() {
  // Filled once: "ja" and "nein", with "ja" selected.
  if (AComboBox->count() > 0) return;
  AComboBox->addItem(QStringLiteral("ja"));
  AComboBox->addItem(QStringLiteral("nein"));
  AComboBox->setCurrentIndex(0);
}

void TAttributTypeControl::CreateWnd() {
  RunReported("TAttributTypeControl.CreateWnd", [&] {
    SetCaption(QString());
    AComboEdit->SetButtonWidth(kComboButtonWidth);
    ASpinEdit->SetButtonKind(bkStandard);
    // The list exists from the start, so a value written before the window keeps its entry.
    FillBoolList();
    // The dialogs and the dsOutside mark of BtnWaehlenClick use this form.
    AParentForm = Get_FormFromComponent(this);
    FLoading = false;
  });
}

bool TAttributTypeControl::event(QEvent* Event) {
  // A parent change makes the next Show run CreateWnd again, which finds the new parent form.
  if (Event->type() == QEvent::ParentChange) FWndCreated = false;
  // CreateWnd runs before the base class handles the first Show.
  if (Event->type() == QEvent::Show && !FWndCreated) {
    FWndCreated = true;
    CreateWnd();
  }
  return TPanel::event(Event);
}
