#pragma once
// Which editor an attribute gets, the default value of a new entry, and the two parameter
// bundles a host fills once and hands to an attribute editor.

#include <cstdint>
#include <string>

#include "controls/attrprops/TBProps.h"

enum TActiveComp : uint8_t {
  acNone,
  acWLL,
  acString,
  acObject,
  acInteger,
  acDouble,
  acBool,
  acFile,
  acDate,
  acSymbol,
  acMaterial,
  acColor,
  acMultiWL
};

enum TReadWriteCompo : uint8_t { rwcRead, rwcReadWrite };

// The editor of an attribute: a value list first, then by value type; text attributes by their
// name, component and refinement. acNone after a failure.
TActiveComp Get_ActiveCompFromAttrType(const TProps& props, TReadWriteCompo ReadWrite);

// The week, month, quarter or year text (Kind 1 to 4, as Get_DatePeriodKind gives it) of a date
// text; the date text itself for any other kind.
std::string Get_DatePeriodText(const std::string& DateText, int32_t Kind);

// The value a new entry starts with for editor kind ACkind (hModel is not used). Texts, objects,
// files, symbols and materials start with the no-value text when bNoValueAllowed, else empty.
std::string Get_StdValueProps(TModelHandle hModel, const TProps& props, TActiveComp ACkind,
                              bool bNoValueAllowed);

// One class with its callbacks, for an editor of that class's attribute.
class TAttrControl_InitVal1 {
 public:
  TAttrControl_InitVal1(const std::string& ClassName, const TProps& Props, TGetAnzProc Anz,
                        TFirstObjProc First, TNextObjProc Next, TIterateObjsProc Iterate,
                        TGetPropProc GetProp, TReadWriteCompo ReadWrite, double Faktor,
                        TGetMatDBProperties GetMatProp, TGetSybNameFromDialog GetSybName,
                        TAuswahlObjFromDialog AuswahlObj);

  std::string sAttrName;
  std::string sClassName;
  TProps props;
  double dFaktor = 0.0;
  TGetAnzProc pAnz;
  TFirstObjProc pFirst;
  TNextObjProc pNext;
  TIterateObjsProc pIterate;
  TGetPropProc pGetProp;
  TActiveComp ACkind = acNone;
  TGetMatDBProperties pGetMatProp;
  TGetSybNameFromDialog pGetSybName = nullptr;
  TAuswahlObjFromDialog pAuswahlObj = nullptr;
};

// A list of classes, for an editor of an attribute several classes carry.
class TAttrControl_InitVal2 {
 public:
  TAttrControl_InitVal2(const TProps& Props, const TArrObjProc& Classes, TReadWriteCompo ReadWrite,
                        TGetSybNameFromDialog GetSybName, TAuswahlObjFromDialog AuswahlObj);

  std::string sAttrName;
  TProps props;
  TArrObjProc arrObjProc;
  TActiveComp ACkind = acNone;
  TGetSybNameFromDialog pGetSybName = nullptr;
  TAuswahlObjFromDialog pAuswahlObj = nullptr;
};
