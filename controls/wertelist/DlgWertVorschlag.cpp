/*
 * Runs the modal dialog that offers an attribute's existing values. Dlg fills a new dialog from
 * its arguments, shows it, and copies the chosen value and class index back only on accept.
 * FormShow fills the filter list class by class: yes/no for booleans, and otherwise one entry per
 * object that the host's iterate callback passes through _FillList to AddValue, with progress
 * shown on the status bar. Each entry carries its class index + 1. A click reads the value and
 * index back into _sValue and _idxErgProp and sets wertAusgew. done and FormClose check wertAusgew
 * so that OK without a choice is refused.
 */
#include "controls/wertelist/DlgWertVorschlag.h"

#include <QCheckBox>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "base/core/MessageBox.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/StatusBarProgress.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "controls/filterpanel/FilterPanel.h"
#include "platform/sink/ErrorSink.h"

namespace {

const char* const kCaption = "verfügbare Werte";
// The status bar panel that shows what is being read.
constexpr int32_t kMessagePanel = 1;

// Naming and returning the same pointer lets each control be created and named in one expression.
template <class T>
T* Named(T* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

// The object stored with an entry: the class index + 1 (0 stands for none).
void* ClassTag(size_t Index) {
  // The +1 keeps class 0 from being a null pointer, which the click handler reads as "no class".
  // Index 2 is stored as 3 and read back as 3-1 = 2.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(Index + 1));
}

// Leading blanks and control characters.
std::string TrimLeftText(const std::string& S) {
  size_t i = 0;
  // The unsigned cast keeps UTF-8 bytes (0x80 and above) from reading as negative and being
  // trimmed.
  while (i < S.size() && static_cast<unsigned char>(S[i]) <= ' ')
    ++i;
  return S.substr(i);
}

std::string CrLfToComma(std::string S) {
  // Each CRLF becomes one comma, so "a\r\nb" gives "a,b". The next search starts after the comma.
  for (size_t at = S.find("\r\n"); at != std::string::npos; at = S.find("\r\n", at + 1))
    S.replace(at, 2, ",");
  return S;
}

}  // namespace

TWertVorschlag::TWertVorschlag(QWidget* AMainForm) : TZolm_Allgemein(AMainForm) {
  SetCaption(this, QString::fromUtf8(kCaption));
  // System menu and minimise only.
  setWindowFlags(
      (windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)) |
      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  SetBounds(this, x(), y(), 284, 195);
  // The classic minimum of 300 x 234 counts the frame; this is the client area it leaves.
  SetConstraints(this, {284, 195, 0, 0});

  PanelButtons = Named(new TPanel(Panel), "PanelButtons");
  PanelButtons->SetBevelOuter(bvNone);
  PanelButtons->SetCaption(QString());
  // The button panel takes the bottom 33 of the 195-pixel client before alignment takes over.
  SetBounds(PanelButtons, 0, 195 - 33, 284, 33);
  SetAlign(PanelButtons, alBottom);

  PanelFilter = Named(new TPanel(Panel), "PanelFilter");
  PanelFilter->SetBevelOuter(bvNone);
  PanelFilter->SetBorderStyle(bsSingle);
  PanelFilter->SetCaption(QString());
  SetAlign(PanelFilter, alClient);

  FilterPanel = Named(new TFilterPanel(PanelFilter), "FilterPanel");
  FilterPanel->SetBevelInner(bvRaised);
  FilterPanel->SetBevelOuter(bvLowered);
  FilterPanel->SetFilterTyp(ftString);
  FilterPanel->setEnabled(false);
  SetAlign(FilterPanel, alClient);
  FilterPanel->OnListBoxClick = [this](QObject* Sender) { FilterPanelListBoxClick(Sender); };
  FilterPanel->OnListBoxDblClick = [this](QObject* Sender) { FilterPanelListBoxDblClick(Sender); };

  const int buttonWidth = 97;
  const int buttonHeight = 25;
  BtnUebernahme = Named(new TBitBtn(PanelButtons), "BtnUebernahme");
  BtnUebernahme->SetCaption(QString::fromUtf8("Ü&bernehmen"));
  SetHint(BtnUebernahme, QString::fromUtf8("Übernehmen des ausgewählten Wertes"));
  SetShowHint(BtnUebernahme, true);
  BtnUebernahme->setDefault(true);
  // OK sits 6 px from the right edge at x = 284-6-97 = 181. Cancel sits at 284-206 = 78 and ends
  // at 175, which leaves a 6 px gap before OK.
  SetBounds(BtnUebernahme, 284 - 6 - buttonWidth, 4, buttonWidth, buttonHeight);
  SetAnchors(BtnUebernahme, {akRight, akTop});
  connect(BtnUebernahme, &QPushButton::clicked, this, [this] {
    // BtnUebernahmeClick only warns when nothing is chosen. done then refuses the accept, so the
    // dialog stays open.
    BtnUebernahmeClick();
    done(QDialog::Accepted);
  });

  BtnAbbrechen = Named(new TBitBtn(PanelButtons), "BtnAbbrechen");
  BtnAbbrechen->SetCaption(QStringLiteral("Abbrechen"));
  SetHint(BtnAbbrechen, QStringLiteral("Abbrechen des Wertevorschlages"));
  SetShowHint(BtnAbbrechen, true);
  BtnAbbrechen->setAutoDefault(false);
  SetBounds(BtnAbbrechen, 284 - 2 * (6 + buttonWidth), 4, buttonWidth, buttonHeight);
  SetAnchors(BtnAbbrechen, {akRight, akTop});
  connect(BtnAbbrechen, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

  // Our font is wider than the classic one: the client grows until the match-case caption fits.
  QCheckBox* check = FilterPanel->FCheckBox;
  const int left = check->mapTo(this, QPoint(0, 0)).x();
  const int rightGap = 284 - left - check->width();
  // The right gap is kept as it is. With left 10, width 200 and a size hint of 260, rightGap is 74
  // and the width becomes max(284, 344) = 344.
  const int width = std::max(284, left + check->sizeHint().width() + rightGap);
  if (width > 284) {
    SetConstraints(this, {width, 195, 0, 0});
    SetBounds(this, x(), y(), width, 195);
  }
}

TWertVorschlag::~TWertVorschlag() = default;

int TWertVorschlag::Dlg(std::string& sValue, int32_t& idxErgProp, TStatusBar* StatusBar,
                        const TArrObjProc& arrObjProc, TsSelect dAuswahl) {
  // An empty class list is reported and rejected without creating a dialog.
  if (arrObjProc.empty()) {
    ShowMessagePChar("Keine Klassen für das Lesen der verfügbaren Werte angegeben!");
    return QDialog::Rejected;
  }
  TFormPtr<TWertVorschlag> dlg(CreateForm<TWertVorschlag>(ApplicationMainForm()));
  dlg->_sValue = sValue;
  dlg->_statusBar = StatusBar;
  dlg->_arrObjProc = arrObjProc;
  dlg->_dAuswahl = dAuswahl;
  dlg->_idxErgProp = -1;
  std::string caption;
  // The class name is put in front only when there is exactly one class. The attribute name always
  // comes from the first class.
  if (arrObjProc.size() == 1) caption = arrObjProc.front().Obj_Class + ": ";
  caption += kCaption;
  caption += " <" + arrObjProc.front().props.sAttrName.str() + ">";
  SetCaption(dlg.get(), QString::fromStdString(caption));
  const int result = ShowModalDialog(dlg.get());
  // The caller's sValue and idxErgProp change only on accept.
  if (result == QDialog::Accepted) {
    sValue = dlg->_sValue;
    idxErgProp = dlg->_idxErgProp;
  }
  return result;
}

void TWertVorschlag::FormShow() {
  TZolm_Allgemein::FormShow();
  RunReported("TWertVorschlag.FormShow", [&] {
    FilterPanel->SetEditText({});
    FilterPanel->ListBoxClear();
    int32_t total = 0;
    for (const TObjProcedure& cls : _arrObjProc)
      if (cls.Obj_Anz) total += std::max(cls.Obj_Anz(_dAuswahl), 0);
    FCount = 0;
    if (_statusBar) TBStatusBarInit(_statusBar, total, "Einlesen Werte ...", kMessagePanel);
    FilterPanel->ListBoxBeginUpdate();
    // Finally, also after a failure: the list as far as it was read, the incoming value selected
    // and the selection taken; then the failure is reported.
    std::exception_ptr failure;
    try {
      // FCurrent is a member because AddValue, called back from the host, must know which class is
      // being read.
      for (FCurrent = 0; FCurrent < _arrObjProc.size(); ++FCurrent) {
        const TObjProcedure& cls = _arrObjProc[FCurrent];
        if (cls.props.AttrType == udBoolean) {
          FilterPanel->ListBoxAddObject("ja", ClassTag(FCurrent));
          FilterPanel->ListBoxAddObject("nein", ClassTag(FCurrent));
        } else {
          if (cls.Obj_Iterate) cls.Obj_Iterate(_dAuswahl, &TWertVorschlag::_FillList, this);
          // ListBoxCount counts the whole list, so the no-value entry is added only while the list
          // is still empty overall, not once per class. That entry has no class tag, so choosing
          // it gives index -1.
          if (FilterPanel->ListBoxCount() <= 0) FilterPanel->ListBoxAdd(Get_NoValue(cls.props));
        }
        // Each class sets the filter type in turn, so the last class's type is the one that stays.
        if (IS_IntegerProp(cls.props))
          FilterPanel->SetFilterTyp(ftInteger);
        else if (IS_FloatProp(cls.props))
          FilterPanel->SetFilterTyp(ftDouble);
        else
          FilterPanel->SetFilterTyp(ftString);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    FilterPanel->ListBoxEndUpdate();
    if (_statusBar) TBStatusBarDone(_statusBar, kMessagePanel);
    if (!_sValue.empty()) FilterPanel->SetSelectedString(_sValue);
    // Running the click handler makes a preselected incoming value count as chosen, so OK works at
    // once.
    FilterPanelListBoxClick(FilterPanel);
    if (failure) std::rethrow_exception(failure);
  });
}

bool TWertVorschlag::_FillList(uint32_t /*hModel*/, void* /*UsrClass*/, uint32_t ObjID,
                               void* usrData) {
  // Any std::exception is reported here and turned into false, so none crosses the host's
  // callback. usrData is the dialog that FormShow passed to Obj_Iterate.
  try {
    auto* self = static_cast<TWertVorschlag*>(usrData);
    if (!self) throw std::invalid_argument("no dialog");
    self->AddValue(ObjID);
    return true;
  } catch (const std::exception& e) {
    ReportError("_FillList", e);
    return false;
  }
}

void TWertVorschlag::AddValue(uint32_t ObjID) {
  if (FCurrent >= _arrObjProc.size()) throw std::out_of_range("no class is being read");
  const TObjProcedure& cls = _arrObjProc[FCurrent];
  // The class's property, get-property callback and factor decide the text.
  std::string s = TBGetProp(ObjID, cls.props, -1, cls.Obj_GetProp, 0, cls.dFaktor);
  // Multi-value list texts are joined with commas and text values are trimmed on the left. An
  // empty result shows the class's no-value text.
  if (cls.props.ChildType == caMultiWL) s = CrLfToComma(s);
  if (IS_TextProp(cls.props)) s = TrimLeftText(s);
  if (s.empty()) s = Get_NoValue(cls.props);
  FilterPanel->ListBoxAddObject(s, ClassTag(FCurrent));
  ++FCount;
  if (_statusBar) TBStatusBarProgress(_statusBar, FCount);
}

void TWertVorschlag::FilterPanelListBoxClick(QObject* /*Sender*/) {
  wertAusgew = false;
  const std::string selected = FilterPanel->SelectedString();
  // A selection counts when it has text or a class tag.
  const bool any = !selected.empty() || FilterPanel->SelectedObjects() != nullptr;
  if (!any) return;
  _sValue = TrimText(selected);
  _idxErgProp =
      static_cast<int32_t>(reinterpret_cast<uintptr_t>(FilterPanel->SelectedObjects())) - 1;
  wertAusgew = true;
}

void TWertVorschlag::FilterPanelListBoxDblClick(QObject* /*Sender*/) {
  BtnUebernahmeClick();
  done(QDialog::Accepted);
}

void TWertVorschlag::BtnUebernahmeClick() {
  if (!wertAusgew)
    MessageDlg(QString::fromUtf8("Kein Wert ausgewählt!"), mtInformation, mbOK, mrOk);
}

void TWertVorschlag::FormClose() {
  // The close goes ahead only when a value is chosen or the result is a rejection.
  if (wertAusgew || result() == QDialog::Rejected) TZolm_Allgemein::FormClose();
}

void TWertVorschlag::done(int Result) {
  // The result is set before FormClose because FormClose reads result().
  if (Result == QDialog::Accepted && !wertAusgew) return;
  setResult(Result);
  FormClose();
  TZolm_Allgemein::done(Result);
}
