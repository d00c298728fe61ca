/*
 * Chooses the editor kind of an attribute from its TProps, gives the starting value for that kind,
 * and fills the two parameter bundles. Get_ActiveCompFromAttrType checks the value list first,
 * then the value type, and hands text types to ForTextType for their name, component and child
 * type. For dates, Get_StdValueProps uses TodayFor. TodayFor reads a period suffix from the
 * attribute name through Get_DatePeriodKind and formats with Get_DatePeriodText. Each public
 * function runs its body in RunNamed with the result preset, so a failure returns acNone or the
 * empty text.
 */
#include "controls/attrprops/AttrTypeControl_GLOB.h"

#include <cmath>
#include <utility>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"
#include "base/core/TBConvert.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Today in the user's short date format, or its week, month, quarter or year for an attribute
// that holds such a period.
std::string TodayFor(const TProps& props) {
  // Flooring keeps only the whole-day part of the clock value, so the time of day is dropped
  // before formatting.
  const TDateTime today = std::floor(SystemClock().Now());
  const std::string date = FormatDateTimeQt(UserFormatSettings().ShortDateFormat, today);
  int32_t kind = 0;
  // Get_DatePeriodKind sets kind to 0 when the name has no period suffix, and the plain date text
  // is then returned. For example, a name containing " (Monat.Jahr)" gives kind 2 and the month
  // text.
  Get_DatePeriodKind(props.sAttrName.view(), kind);
  return Get_DatePeriodText(date, kind);
}

TActiveComp ForTextType(const TProps& props, TReadWriteCompo ReadWrite) {
  // The order decides ties. The material-database name wins over everything, and the symbol editor
  // is used only when writable. A read-only "CAD-Symbole" attribute falls through to its child
  // type.
  if (props.sAttrName == "aus Material-Datenbank") return acMaterial;
  if (props.sCompName == "CAD-Symbole" && ReadWrite == rwcReadWrite) return acSymbol;
  switch (props.ChildType) {
    case caDate:
    case caDeadLine:
      return acDate;
    case caFilename:
      return acFile;
    default:
      return acString;
  }
}

}  // namespace

std::string Get_DatePeriodText(const std::string& DateText, int32_t Kind) {
  // Kinds 1 to 4 are the indices of DatePeriodSuffix in TBProps.cpp. Kind 0 and any other number
  // return the date text unchanged.
  switch (Kind) {
    case 1:
      return TBGetWocheJahrStr(DateText);
    case 2:
      return TBGetMonatJahrStr(DateText);
    case 3:
      return TBGetQuartalJahrStr(DateText);
    case 4:
      return TBGetJahrStr(DateText);
    default:
      return DateText;
  }
}

TActiveComp Get_ActiveCompFromAttrType(const TProps& props, TReadWriteCompo ReadWrite) {
  TActiveComp result = acNone;
  RunNamed("TAttributTypeControl.Get_ActiveCompFromAttrType", [&] {
    // A non-empty sWLL decides before the value type: acMultiWL for child type caMultiWL, acWLL
    // otherwise.
    if (!props.sWLL.empty()) {
      result = props.ChildType == caMultiWL ? acMultiWL : acWLL;
      return;
    }
    // A type not listed here keeps acNone.
    switch (props.AttrType) {
      case udBoolean:
        result = acBool;
        break;
      case udSmall:
      case udByte:
      case udShort:
      case udWord:
      case udCardinal:
        result = acInteger;
        break;
      case udInteger:
        // Only udInteger named "Farbe" becomes acColor. The other integer types with that name
        // stay acInteger.
        result = props.sAttrName == "Farbe" ? acColor : acInteger;
        break;
      case udSingle:
      case udDouble:
      case udExtended:
        result = acDouble;
        break;
      case udObject:
        result = acObject;
        break;
      case udBlob:
        result = acFile;
        break;
      case udChar:
      case udObjList:
        result = acString;
        break;
      case udString:
        result = ForTextType(props, ReadWrite);
        break;
    }
  });
  return result;
}

std::string Get_StdValueProps(TModelHandle /*hModel*/, const TProps& props, TActiveComp ACkind,
                              bool bNoValueAllowed) {
  std::string result;
  RunNamed("Get_StdValueProps", [&] {
    switch (ACkind) {
      case acInteger:
        result = "0";
        break;
      case acDouble:
        // Zero in the general float format, with the user's decimal separator.
        result = FloatToTextGeneral(0.0, FormatSettings().DecimalSeparator);
        break;
      case acBool:
        result = "nein";
        break;
      case acColor:
        // A new colour entry starts as white, written in the R;G;B text form.
        result = "R=255;G=255;B=255";
        break;
      case acDate:
        result = TodayFor(props);
        break;
      case acString:
      case acObject:
      case acFile:
      case acSymbol:
      case acMaterial:
        // Text-like kinds get the no-value text only when bNoValueAllowed. Trimming removes the
        // blanks Get_NoValue pads numbers with, so "       0" becomes "0". Otherwise the result
        // stays empty.
        if (bNoValueAllowed) {
          result = TrimText(Get_NoValue(props));
        }
        break;
      // Value lists and acNone get no starting value.
      case acNone:
      case acWLL:
      case acMultiWL:
        break;
    }
  });
  return result;
}

TAttrControl_InitVal1::TAttrControl_InitVal1(const std::string& ClassName, const TProps& Props,
                                             TGetAnzProc Anz, TFirstObjProc First,
                                             TNextObjProc Next, TIterateObjsProc Iterate,
                                             TGetPropProc GetProp, TReadWriteCompo ReadWrite,
                                             double Faktor, TGetMatDBProperties GetMatProp,
                                             TGetSybNameFromDialog GetSybName,
                                             TAuswahlObjFromDialog AuswahlObj) {
  RunNamed("TAttrControl_InitVal1.Create", [&] {
    sClassName = ClassName;
    props = Props;
    sAttrName = Props.sAttrName.str();
    // The factor is stored as given, even zero. Set_arrObjProc, by contrast, turns a zero factor
    // into 1.0.
    dFaktor = Faktor;
    pAnz = std::move(Anz);
    pFirst = std::move(First);
    pNext = std::move(Next);
    pIterate = std::move(Iterate);
    pGetProp = std::move(GetProp);
    pGetMatProp = std::move(GetMatProp);
    pGetSybName = GetSybName;
    pAuswahlObj = AuswahlObj;
    // The editor kind comes from the Props passed in, after the callbacks are stored.
    ACkind = Get_ActiveCompFromAttrType(Props, ReadWrite);
  });
}

TAttrControl_InitVal2::TAttrControl_InitVal2(const TProps& Props, const TArrObjProc& Classes,
                                             TReadWriteCompo ReadWrite,
                                             TGetSybNameFromDialog GetSybName,
                                             TAuswahlObjFromDialog AuswahlObj) {
  RunNamed("TAttrControl_InitVal2.Create", [&] {
    props = Props;
    sAttrName = Props.sAttrName.str();
    arrObjProc = Classes;
    pGetSybName = GetSybName;
    pAuswahlObj = AuswahlObj;
    // Same choice as in TAttrControl_InitVal1, for the attribute shared by the listed classes.
    ACkind = Get_ActiveCompFromAttrType(Props, ReadWrite);
  });
}
