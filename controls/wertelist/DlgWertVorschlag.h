#pragma once
// TWertVorschlag: the modal dialog that lists the values an attribute has on the host's objects
// (each value once, filterable) and takes one of them over. The values are read through the
// classes' callbacks (TArrObjProc); the dialog also tells which class the chosen value came from.
//
// A class whose count, iterate or get-property callback is missing is skipped for what it lacks;
// without a status bar no progress is shown. OK without a chosen value says so in a box and keeps
// the dialog open.

#include <cstdint>
#include <string>

#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "controls/attrprops/TBProps.h"

class TBitBtn;
class TFilterPanel;
class TPanel;
class TStatusBar;

class TWertVorschlag : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Use CreateForm or Dlg.
  explicit TWertVorschlag(QWidget* AMainForm = nullptr);
  ~TWertVorschlag() override;

  // Shows the values of the first class's attribute on the objects of dAuswahl. On OK sValue is
  // the chosen value and idxErgProp the index of its class (-1: none); otherwise both stay. The
  // result is the modal result (cancel for an empty class list, which is reported).
  static int Dlg(std::string& sValue, int32_t& idxErgProp, TStatusBar* StatusBar,
                 const TArrObjProc& arrObjProc, TsSelect dAuswahl);

  void FormShow() override;
  void FormClose() override;
  void FilterPanelListBoxClick(QObject* Sender);
  void FilterPanelListBoxDblClick(QObject* Sender);
  void BtnUebernahmeClick();
  // OK is refused (the dialog stays open) while no value is chosen.
  void done(int Result) override;

  const std::string& Value() const { return _sValue; }
  int32_t ClassIndex() const { return _idxErgProp; }
  bool ValueChosen() const { return wertAusgew; }

  TPanel* PanelFilter = nullptr;
  TFilterPanel* FilterPanel = nullptr;
  TPanel* PanelButtons = nullptr;
  TBitBtn* BtnAbbrechen = nullptr;
  TBitBtn* BtnUebernahme = nullptr;

 private:
  // The collecting function the host calls once per object.
  static bool _FillList(uint32_t hModel, void* UsrClass, uint32_t ObjID, void* usrData);
  void AddValue(uint32_t ObjID);

  std::string _sValue;
  int32_t _idxErgProp = -1;
  TStatusBar* _statusBar = nullptr;
  TArrObjProc _arrObjProc;
  TsSelect _dAuswahl = tsAll;
  bool wertAusgew = false;
  // The class being read and the objects read so far (the progress).
  size_t FCurrent = 0;
  int32_t FCount = 0;
};
