/*
 * Works on TProps and on the host's attribute texts. TShortText stores a text cut to its capacity
 * without splitting a UTF-8 sequence. Display texts are built by Get_PropText as the name plus its
 * bracketed unit, and read back by Find_PropIndex. Find_PropIndex strips the unit, splits the
 * reference part off at the separator and compares both parts. The IS_ tests sort attribute types
 * into integer, float, bool and text, and the Langtext marker in a name overrides the type.
 * TBGetProp reads a value through the host's GetProp callback, and Set_arrObjProc adds one class's
 * callbacks to a list.
 */
#include "controls/attrprops/TBProps.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/core/FormatSettings.h"
#include "platform/sink/ErrorSink.h"

namespace {

bool IsContinuationByte(char c) {
  // UTF-8 continuation bytes have the form 10xxxxxx.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most Max bytes of S, ending before a UTF-8 sequence that would not fit whole.
std::string_view CutUtf8(std::string_view S, size_t Max) {
  if (S.size() <= Max) return S;
  size_t cut = Max;
  // If S[Max] is a continuation byte, the sequence crossing the limit began before Max. Backing up
  // to its lead byte drops it whole. For example, with Max 3, "ab" followed by a two-byte "é" is
  // cut to "ab".
  while (cut > 0 && IsContinuationByte(S[cut]))
    --cut;
  return S.substr(0, cut);
}

bool IsIntegerType(TCADUsrAttrType t) {
  return t == udSmall || t == udByte || t == udShort || t == udWord || t == udInteger ||
         t == udCardinal;
}

bool IsFloatType(TCADUsrAttrType t) {
  return t == udSingle || t == udDouble || t == udExtended;
}

// The text up to its first NUL byte: a host's C string ends there.
void CutAtNul(std::string& S) {
  const size_t nul = S.find('\0');
  if (nul != std::string::npos) S.resize(nul);
}

// Drops a UTF-8 sequence that a cut left incomplete at the end.
void DropIncompleteTail(std::string& S) {
  size_t lead = S.size();
  // Steps back over at most four trailing continuation bytes to reach the lead byte of the last
  // sequence.
  while (lead > 0 && S.size() - lead < 4 && IsContinuationByte(S[lead - 1]))
    --lead;
  // An empty text, or one made only of continuation bytes, is left as it is.
  if (lead == 0) return;
  const auto c = static_cast<unsigned char>(S[lead - 1]);
  // The sequence length comes from the lead byte. For example, 0xE2 starts three bytes, so a tail
  // of 0xE2 0x82 is removed.
  const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (S.size() - (lead - 1) < len) S.resize(lead - 1);
}

}  // namespace

std::string TrimText(std::string_view S) {
  // Every byte up to space counts as blank, control bytes included. The unsigned cast keeps UTF-8
  // bytes above 0x7F from being trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t b = 0, e = S.size();
  while (b < e && blank(S[b]))
    ++b;
  while (e > b && blank(S[e - 1]))
    --e;
  return std::string(S.substr(b, e - b));
}

void TShortText::Assign(std::string_view S) {
  // The stored text is at most Capacity bytes and ends on a whole UTF-8 sequence.
  const std::string_view kept = CutUtf8(S, Capacity);
  std::copy(kept.begin(), kept.end(), FData.begin());
  FLen = static_cast<uint8_t>(kept.size());
}

// Index 0 stands for kind 0, "no period", and Get_DatePeriodKind never searches for it.
const std::array<const char*, 5> DatePeriodSuffix = {"Unbekannt", " (Woche.Jahr)", " (Monat.Jahr)",
                                                     " (Quartal.Jahr)", " (Jahr)"};

std::string Get_FullAttrName(const TProps& props, const std::string& Separator) {
  // Without a reference part, the name stands alone, with no separator.
  if (props.sRefAttrName.empty()) return props.sAttrName.str();
  return props.sRefAttrName.str() + Separator + props.sAttrName.str();
}

void Split_FullAttrName(const std::string& Text, const std::string& Separator, std::string& RefPart,
                        std::string& AttrPart) {
  // An empty separator never splits, since find("") would match at 0 and leave an empty reference
  // part. Otherwise the split is at the first separator.
  const size_t at = Separator.empty() ? std::string::npos : Text.find(Separator);
  if (at == std::string::npos) {
    RefPart.clear();
    AttrPart = Text;
    return;
  }
  RefPart = Text.substr(0, at);
  AttrPart = Text.substr(at + Separator.size());
}

std::string Format_WithUnit(const std::string& Text, const std::string& Unit,
                            const std::string& Format) {
  // Without a unit, Text comes back unchanged and Format is not used.
  if (Unit.empty()) return Text;
  const std::string* args[] = {&Text, &Unit};
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < Format.size(); ++i) {
    // Only the first two "%s" and "%%" are replaced. A third "%s", other sequences and a trailing
    // "%" are copied as they are. For example, "Länge", "m" and "%s [%s]" give "Länge [m]".
    if (Format[i] == '%' && i + 1 < Format.size()) {
      if (Format[i + 1] == 's' && next < 2) {
        out += *args[next++];
        ++i;
        continue;
      }
      if (Format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += Format[i];
  }
  return out;
}

std::string Strip_Unit(const std::string& Text) {
  // Only a text ending in "]" has a unit. The last "[" starts it, and the rest is trimmed, so
  // "Länge [m]" gives "Länge".
  if (Text.empty() || Text.back() != ']') return Text;
  const size_t open = Text.rfind('[');
  if (open == std::string::npos) return Text;
  return TrimText(std::string_view(Text).substr(0, open));
}

std::string Get_UnitOfText(const std::string& Text, bool bStripBrackets) {
  // An unchanged Strip_Unit means no unit. A text such as "x]" with no "[" therefore gives the
  // empty text.
  if (Text.empty() || Strip_Unit(Text) == Text) return {};
  // Strip_Unit changed the text, so it ends in "]" and has a "[".
  std::string unit = TrimText(std::string_view(Text).substr(Text.rfind('[')));
  if (bStripBrackets) {
    // With bStripBrackets, "[m³/s]" becomes "m³/s".
    if (!unit.empty() && unit.front() == '[') unit.erase(0, 1);
    if (!unit.empty() && unit.back() == ']') unit.pop_back();
  }
  return unit;
}

int32_t Find_PropIndex(const std::string& DisplayText, const DynTPropsArray& List,
                       const std::string& Separator) {
  if (DisplayText.empty()) return -1;
  std::string ref, attr;
  // The unit is stripped before the split. Both parts must then match exactly, and the first match
  // wins.
  Split_FullAttrName(Strip_Unit(DisplayText), Separator, ref, attr);
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].sAttrName == attr && List[i].sRefAttrName == ref) return static_cast<int32_t>(i);
  return -1;
}

std::string Get_PropDisplayText(const std::string& Text, const DynTPropsArray& List) {
  if (Text.empty() || List.empty()) return Text;
  const int32_t i = Find_PropIndex(Text, List, kRefSeparator);
  // The matched entry's canonical text replaces the input. An unmatched text is returned as it
  // came.
  return i < 0 ? Text : Get_PropText(List[size_t(i)]);
}

std::string Get_PropText(const TProps& props) {
  return Format_WithUnit(props.sAttrName.str(), props.sUnit.str(), kUnitFormat);
}

bool HasUnit(const TProps& props) {
  return !props.sUnit.empty();
}

bool IS_Langtext(std::string_view Name) {
  // The marker may sit anywhere in the name. Such an attribute is excluded from the integer, float
  // and bool tests and counts as text.
  return Name.find(kLangtextMarker) != std::string_view::npos;
}

bool IS_IntegerProp(const TProps& props) {
  return IsIntegerType(props.AttrType) && !IS_Langtext(props.sAttrName.view());
}

bool IS_FloatProp(const TProps& props) {
  return IsFloatType(props.AttrType) && !IS_Langtext(props.sAttrName.view());
}

bool IS_BoolProp(const TProps& props) {
  return props.AttrType == udBoolean && !IS_Langtext(props.sAttrName.view());
}

bool IS_TextProp(const TProps& props) {
  const TCADUsrAttrType t = props.AttrType;
  // udBoolean always counts as text here, even though IS_BoolProp also accepts it. TBGetProp
  // therefore reads booleans through the text path.
  return t == udBoolean || t == udChar || t == udString || t == udObject ||
         IS_Langtext(props.sAttrName.view());
}

bool Get_DatePeriodKind(std::string_view Name, int32_t& Kind) {
  // Suffixes are tried in the order week, month, quarter, year, and the first found wins. With
  // none found, Kind is 0 and the result is false.
  for (size_t k = 1; k < DatePeriodSuffix.size(); ++k) {
    if (Name.find(DatePeriodSuffix[k]) != std::string_view::npos) {
      Kind = static_cast<int32_t>(k);
      return true;
    }
  }
  Kind = 0;
  return false;
}

std::string Get_NoValue(const TProps& props) {
  // kKeinWert is returned for an empty name, for types not covered below, and after a failure.
  std::string result = kKeinWert;
  RunNamed("Get_NoValue", [&] {
    if (props.sAttrName.empty()) return;
    char buf[64];
    if (IS_IntegerProp(props)) {
      // Width 8 gives seven blanks and "0".
      std::snprintf(buf, sizeof buf, "%*d", 8, 0);
      result = buf;
    } else if (IS_FloatProp(props)) {
      // Width 17 with six decimals gives nine blanks and "0.000000". The point is then replaced by
      // the user's decimal separator.
      std::snprintf(buf, sizeof buf, "%*.*f", 17, 6, 0.0);
      result = buf;
      const char sep = FormatSettings().DecimalSeparator;
      std::replace(result.begin(), result.end(), '.', sep);
    } else if (IS_BoolProp(props)) {
      result = "nein";
    }
  });
  return result;
}

std::string TBGetProp(TObjectHandle Obj, const TProps& props, int32_t Lae,
                      const TGetPropProc& GetProp, int32_t Dez, double faktor) {
  std::string result;
  RunNamed("TBGetProp", [&] {
    if (!GetProp) return;
    // Text values take two calls. The first passes no buffer and gets back the needed length, and
    // the second fills a buffer of that size. The props are copied fresh for each call because the
    // callback receives a writable TProps.
    if (IS_TextProp(props)) {
      TProps copy = props;
      const int32_t needed = GetProp(Obj, &copy, nullptr, Lae, Dez, faktor);
      // Nothing to read, or more than any value of a form can be: no second call.
      if (needed <= 0 || needed > kMaxHostTextLength) return;
      result.assign(size_t(needed), '\0');
      copy = props;
      GetProp(Obj, &copy, result.data(), Lae, Dez, faktor);
    } else {
      TProps copy = props;
      // Other values take a single call into a Capacity-byte buffer. The returned count is clamped
      // to 0 through Capacity before resizing.
      result.assign(TShortText::Capacity, '\0');
      const int32_t written = GetProp(Obj, &copy, result.data(), Lae, Dez, faktor);
      result.resize(size_t(std::clamp<int32_t>(written, 0, int32_t(TShortText::Capacity))));
      // A host that had more to say than the buffer held: its text was cut at 255 bytes.
      if (written > int32_t(TShortText::Capacity)) DropIncompleteTail(result);
    }
  });
  // Also after a failure: what the host wrote so far, as a C string.
  CutAtNul(result);
  return result;
}

void Set_arrObjProc(TArrObjProc& arrObjProc, const TProps& props, const std::string& ClassName,
                    TGetAnzProc pAnz, TFirstObjProc pFirst, TNextObjProc pNext,
                    TIterateObjsProc pIterate, TGetPropProc pGetProp,
                    TGetMatDBProperties pGetMatProp, double dFaktor) {
  RunNamed("Set_arrObjProc", [&] {
    TObjProcedure entry;
    entry.props = props;
    entry.Obj_Class = ClassName;
    entry.Obj_Anz = std::move(pAnz);
    entry.Obj_First = std::move(pFirst);
    entry.Obj_Next = std::move(pNext);
    entry.Obj_Iterate = std::move(pIterate);
    entry.Obj_GetProp = std::move(pGetProp);
    entry.Obj_GetMatProp = std::move(pGetMatProp);
    // A zero factor is stored as 1.0. Any other factor is kept.
    entry.dFaktor = FloatIsZero(dFaktor) ? 1.0 : dFaktor;
    // The entry is appended. Earlier entries stay, and duplicates are not checked.
    arrObjProc.push_back(std::move(entry));
  });
}
