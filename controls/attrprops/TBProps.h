#pragma once
// The shared vocabulary of the attribute controls: the attribute descriptor `TProps`, the host's
// classes with their callbacks (`TArrObjProc`), and the routines on both.
//
// The controls never see the host's objects. A host (a CAD-like application that links the
// framework) hands them descriptors and, per class, bound callbacks; every value is read through
// `TBGetProp`. Everything here is synchronous and runs on the thread of the user interface.
//
// Texts. A descriptor's texts hold at most 255 bytes of UTF-8 inside the record (`TShortText`),
// so a descriptor is a plain value that can be copied and handed to a host by address. Names and
// units are written "Name [unit]"; a reference attribute's full name is "Ref : Name".
//
// Every routine that may fail reports "<its name>: " + message through the error sink and returns
// what it had built so far.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/cadinterface.h"  // TCADUsrAttrType, TUsrClassIteratorProc

class QWidget;

// A text of at most 255 bytes kept in the record itself (a length and the bytes). A longer text
// is cut, never inside a UTF-8 sequence.
class TShortText {
 public:
  static constexpr size_t Capacity = 255;

  TShortText() = default;
  explicit TShortText(std::string_view S) { Assign(S); }
  TShortText& operator=(std::string_view S) {
    Assign(S);
    return *this;
  }
  TShortText& operator=(const std::string& S) { return *this = std::string_view(S); }
  TShortText& operator=(const char* S) { return *this = std::string_view(S ? S : ""); }

  std::string_view view() const { return {FData.data(), FLen}; }
  std::string str() const { return std::string(view()); }
  bool empty() const { return FLen == 0; }
  size_t size() const { return FLen; }

  friend bool operator==(const TShortText& A, const TShortText& B) { return A.view() == B.view(); }
  friend bool operator==(const TShortText& A, std::string_view B) { return A.view() == B; }

 private:
  void Assign(std::string_view S);

  uint8_t FLen = 0;
  std::array<char, Capacity> FData{};
};

// A set of value types (which types an attribute chooser offers).
class TAttributTyp {
 public:
  constexpr TAttributTyp() = default;
  constexpr TAttributTyp(std::initializer_list<TCADUsrAttrType> Types) {
    for (TCADUsrAttrType t : Types)
      Include(t);
  }
  constexpr bool Contains(TCADUsrAttrType t) const {
    return t <= udObjList && (FBits & Bit(t)) != 0;
  }
  constexpr TAttributTyp& Include(TCADUsrAttrType t) {
    if (t <= udObjList) FBits = uint16_t(FBits | Bit(t));
    return *this;
  }
  constexpr TAttributTyp& Exclude(TCADUsrAttrType t) {
    if (t <= udObjList) FBits = uint16_t(FBits & ~Bit(t));
    return *this;
  }
  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool Empty() const { return FBits == 0; }
  // Every value type.
  static constexpr TAttributTyp All() {
    TAttributTyp all;
    all.FBits = uint16_t((1u << (udObjList + 1)) - 1);
    return all;
  }
  friend constexpr bool operator==(TAttributTyp A, TAttributTyp B) { return A.FBits == B.FBits; }

 private:
  static constexpr uint16_t Bit(TCADUsrAttrType t) { return uint16_t(1u << t); }
  uint16_t FBits = 0;
};

// Refinement of a text attribute.
enum TChildAttrType : uint8_t { caUndef, caDate, caDeadLine, caMemo, caFilename, caMultiWL };

// The attribute descriptor. Every new one is empty: no texts, no pointers, no flags, a text
// attribute without refinement.
struct TProps {
  TShortText sAttrName;
  TShortText sPart;           // carried, not read
  TShortText sRefAttrName;    // the reference attribute it is reached through; empty: own attribute
  void* pRefClass = nullptr;  // carried, not read
  TShortText sCompName;
  void* pComponent = nullptr;  // only tested for being empty
  TShortText sObjClassName;
  TShortText sWLL;  // the value list that supplies the values; empty: none
  TCADUsrAttrType AttrType = udString;
  TChildAttrType ChildType = caUndef;
  bool bIsComponent = false;  // grouped under its component
  bool bIsDefault = false;    // carried, not read
  bool bIndexed = false;      // carried, not read
  TShortText sUnit;           // without brackets, e.g. mm
};
using DynTPropsArray = std::vector<TProps>;

// Handles only the host interprets.
using TObjectHandle = uint32_t;
using TModelHandle = uint32_t;

// Which objects a callback works on.
enum TsSelect : uint8_t { tsAll, tsMarked, tsFiltered, tsIndex, tsNotVisible, tsRegion };

// --- the host's callbacks (bound ones are functions with their object; empty = missing) ---

using TGetAnzProc = std::function<int32_t(TsSelect ts)>;
using TFirstObjProc = std::function<TObjectHandle(TsSelect ts)>;
using TNextObjProc = std::function<TObjectHandle(TsSelect ts, TObjectHandle Obj)>;
// The host calls pProc once per object of the selection, in its own order, with usrData; it stops
// when pProc returns false.
using TIterateObjsProc =
    std::function<void(TsSelect ts, TUsrClassIteratorProc pProc, void* usrData)>;
// Writes attribute o of Obj as text into fldValue and returns its length; with fldValue null it
// only returns the length the text needs. Lae, Dez and faktor are passed through from the caller.
using TGetPropProc = std::function<int32_t(TObjectHandle Obj, TProps* o, char* fldValue,
                                           int32_t Lae, int32_t Dez, double faktor)>;
// The host's material chooser: true when a material was chosen, its text in sProperties.
using TGetMatDBProperties =
    std::function<bool(QWidget* Parentform, QWidget* AMainForm, std::string& sProperties)>;
// The host's symbol chooser (a plain function): true when a symbol was chosen.
using TGetSybNameFromDialog = bool (*)(TModelHandle hModel, QWidget* ParentForm,
                                       std::string& sSybName);
// The host's object chooser (a plain function): true when an object was chosen, its name in
// sObjName. sLstClsName holds class names one per line.
using TAuswahlObjFromDialog = bool (*)(TModelHandle hModel, QWidget* MainForm, QWidget* Parentform,
                                       const std::string& sLstClsName, const std::string& sNoValue,
                                       TsSelect& datenSelect, std::string& sObjName,
                                       bool bShowLinkDel, bool bShowTippbutton);

// One host class with its callbacks. Obj_First and Obj_Next are kept but never called.
struct TObjProcedure {
  TProps props;  // the attribute as this class carries it
  std::string Obj_Class;
  TGetAnzProc Obj_Anz;
  TFirstObjProc Obj_First;
  TNextObjProc Obj_Next;
  TIterateObjsProc Obj_Iterate;
  TGetPropProc Obj_GetProp;
  TGetMatDBProperties Obj_GetMatProp;
  double dFaktor = 1.0;
};
using TArrObjProc = std::vector<TObjProcedure>;

// --- text conventions ---

inline constexpr const char* kRefSeparator = " : ";
inline constexpr const char* kUnitFormat = "%s [%s]";
inline constexpr const char* kLangtextMarker = " (Langtext)";
inline constexpr const char* kKeinWert = "<kein Wert>";

// Indexed 0 to 4; a name containing entry 1 to 4 holds a week, month, quarter or year.
extern const std::array<const char*, 5> DatePeriodSuffix;

// sRefAttrName + Separator + sAttrName, or sAttrName alone without reference attribute.
std::string Get_FullAttrName(const TProps& props, const std::string& Separator);
// Split at the first Separator: (text before, text after); without it ("", Text).
void Split_FullAttrName(const std::string& Text, const std::string& Separator, std::string& RefPart,
                        std::string& AttrPart);
// Text when Unit is empty, else Format with its "%s" taken by Text and Unit in turn.
std::string Format_WithUnit(const std::string& Text, const std::string& Unit,
                            const std::string& Format);
// S without blanks and control characters at both ends.
std::string TrimText(std::string_view S);
// A text ending in "]": what stands before its last "[", trimmed; any other text unchanged.
std::string Strip_Unit(const std::string& Text);
// The unit of a text: from its last "[" on, trimmed ("" when Strip_Unit leaves the text as it
// is); with bStripBrackets without the "[" and "]".
std::string Get_UnitOfText(const std::string& Text, bool bStripBrackets);
// The first entry whose reference and attribute name equal those of DisplayText (unit removed,
// split at Separator); -1 when none or DisplayText is empty.
int32_t Find_PropIndex(const std::string& DisplayText, const DynTPropsArray& List,
                       const std::string& Separator);
// The entry's name with unit when Text names one of List (" : " separates a reference part);
// else Text itself.
std::string Get_PropDisplayText(const std::string& Text, const DynTPropsArray& List);
// sAttrName with its unit: "Name [unit]".
std::string Get_PropText(const TProps& props);
bool HasUnit(const TProps& props);

// --- kinds ---

bool IS_Langtext(std::string_view Name);
bool IS_IntegerProp(const TProps& props);
bool IS_FloatProp(const TProps& props);
bool IS_BoolProp(const TProps& props);
bool IS_TextProp(const TProps& props);
// The first of DatePeriodSuffix 1 to 4 that Name contains: true and its kind; else false, 0.
bool Get_DatePeriodKind(std::string_view Name, int32_t& Kind);
// What an object without value shows: "<kein Wert>", or 0 as an integer (8 wide) or a float
// (17 wide, 6 decimals), or "nein" for a truth value.
std::string Get_NoValue(const TProps& props);

// --- values and classes ---

// The value of attribute props of object Obj as text, read through GetProp (a text attribute:
// its length first, then the text; any other: up to 255 bytes at once). The host's lengths are
// held to the buffer it was given, the text ends at a NUL byte, and a missing callback gives "".
std::string TBGetProp(TObjectHandle Obj, const TProps& props, int32_t Lae,
                      const TGetPropProc& GetProp, int32_t Dez, double faktor);
// The largest text length TBGetProp asks a host to write; a longer one reads as "".
inline constexpr int32_t kMaxHostTextLength = 1 << 20;

// Appends one class with these values; a factor that is zero (|x| < 1e-10) is stored as 1.0.
void Set_arrObjProc(TArrObjProc& arrObjProc, const TProps& props, const std::string& ClassName,
                    TGetAnzProc pAnz, TFirstObjProc pFirst, TNextObjProc pNext,
                    TIterateObjsProc pIterate, TGetPropProc pGetProp,
                    TGetMatDBProperties pGetMatProp, double dFaktor);
