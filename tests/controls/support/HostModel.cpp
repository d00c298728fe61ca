/*
 * Holds a small host model for the controls' tests: a list of attribute descriptors, two classes
 * with their object handles, a value map keyed by object and full attribute name, and
 * per-attribute faults keyed by full name. Stored applies an attribute's fault to its value, and
 * GetProp answers the get-property protocol from it while logging every call in Calls. ObjProc
 * copies one descriptor, renames its class and passes Set_arrObjProc lambdas that capture this
 * model and the class element by reference, so the model must outlive every procedure it hands
 * out. For text attributes, a buffer-less GetProp call announces a length that the following call
 * with a buffer may not exceed.
 */
#include "tests/controls/support/HostModel.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Descriptors land in FAttributes in this order, which is the order Attributes() shows. Add
// returns a reference to the vector's back element, and the next push_back may invalidate it. So
// each chained field assignment below finishes in the same statement, and the reference is not
// kept.
THostModel::THostModel() {
  // Own attributes of both classes.
  Add("Länge", udDouble, "m");
  Add("Durchmesser", udInteger, "mm");
  Add("Anzahl", udSmall);
  Add("Stufe", udByte);
  Add("Versatz", udShort);
  Add("Nennweite", udWord, "mm");
  Add("Kennzahl", udCardinal);
  Add("Gewicht", udSingle, "kg/m");
  Add("Volumen", udExtended, "m³");
  Add("Saniert", udBoolean);
  Add("Kennung", udChar);
  Add("Bezeichnung", udString);
  Add("Bauart", udString).sWLL = "Bauarten";
  Add("Bauart (Langtext)", udString).sWLL = "Bauarten";
  Add("Zustandsklasse (Langtext)", udInteger);
  Add("Schäden", udString).sWLL = "Schadenskatalog";
  // FAttributes.back() is the "Schäden" descriptor just added, so it becomes a multi-value list on
  // top of its value list.
  FAttributes.back().ChildType = caMultiWL;
  Add("Prüfdatum", udString).ChildType = caDate;
  Add("Frist", udString).ChildType = caDeadLine;
  Add("Baujahr (Jahr)", udString).ChildType = caDate;
  Add("Inspektion (Woche.Jahr)", udString).ChildType = caDate;
  Add("Bemerkung", udString).ChildType = caMemo;
  Add("Foto", udString).ChildType = caFilename;
  Add("Eigentümer", udObject);
  Add("Dokument", udBlob);
  Add("Teile", udObjList);
  Add("Farbe", udInteger);
  Add("aus Material-Datenbank", udString);
  Add("Symbol", udString).sCompName = "CAD-Symbole";
  // The names are compared as std::string so that their text is compared: "Werkstoff" becomes a
  // string without a unit, and "Wandstärke" becomes a double in mm. Both are components of "Rohr".
  for (const char* name : {"Werkstoff", "Wandstärke"}) {
    TProps& p = Add(name, name == std::string("Werkstoff") ? udString : udDouble,
                    name == std::string("Werkstoff") ? "" : "mm");
    p.sCompName = "Rohr";
    p.bIsComponent = true;
  }
  // Reached through reference attributes.
  Add("Tiefe", udDouble, "m").sRefAttrName = "Schacht";
  Add("Länge", udDouble, "m").sRefAttrName = "Haltung";
  for (const char* name : {"Material", "Klasse"}) {
    TProps& p = Add(name, udString);
    p.sRefAttrName = "Schacht";
    p.sCompName = "Deckel";
    p.bIsComponent = true;
  }

  // Field order is Name, Objects, Marked, Faktor, Material. Pipes are 1, 2 and 3, only 2 is
  // marked, the factor is 1.0 and a material chooser is present. Manholes are 11 and 12, none is
  // marked, the factor is 0.001 and the empty Material leaves the chooser out.
  FClasses.push_back({kPipe, {1, 2, 3}, {2}, 1.0, "Steinzeug"});
  FClasses.push_back({kManhole, {11, 12}, {}, 0.001, ""});

  // Values are stored as text, with the decimal comma. The empty "Bezeichnung" of object 3 reads
  // the same through Value as an unset one.
  SetValue(1, "Länge", "12,5");
  SetValue(2, "Länge", "40");
  SetValue(3, "Länge", "12,5");
  SetValue(11, "Länge", "1,75");
  SetValue(1, "Bezeichnung", "H 100");
  SetValue(2, "Bezeichnung", "H 200");
  SetValue(3, "Bezeichnung", "");
  SetValue(11, "Bezeichnung", "S 1");
  SetValue(12, "Bezeichnung", "S 2");
  SetValue(1, "Saniert", "ja");
  SetValue(1, "Durchmesser", "300");
  SetValue(1, "Bemerkung", "Wurzeleinwuchs bei 3 m");
}

// Every descriptor starts with the pipe class name. ObjProc replaces that name only on its own
// copy.
TProps& THostModel::Add(const std::string& Name, TCADUsrAttrType Type, const std::string& Unit) {
  TProps p;
  p.sAttrName = Name;
  p.AttrType = Type;
  p.sUnit = Unit;
  p.sObjClassName = kPipe;
  FAttributes.push_back(p);
  return FAttributes.back();
}

// Linear search over full names built with kRefSeparator, and the first match wins. An unknown
// name throws, which ObjProc and ClassList pass on.
const TProps& THostModel::Attr(const std::string& FullName) const {
  for (const TProps& p : FAttributes)
    if (Get_FullAttrName(p, kRefSeparator) == FullName) return p;
  throw std::out_of_range("no attribute " + FullName);
}

// Copies the matching descriptors in model order. The result is empty if no type matches.
DynTPropsArray THostModel::AttributesOf(TAttributTyp Types) const {
  DynTPropsArray out;
  std::copy_if(FAttributes.begin(), FAttributes.end(), std::back_inserter(out),
               [&](const TProps& p) { return Types.Contains(p.AttrType); });
  return out;
}

// Returns a mutable reference, so changes to Objects, Marked or Material reach the lambdas of any
// procedure already built for that class.
THostModel::TClass& THostModel::Class(const std::string& Name) {
  for (TClass& c : FClasses)
    if (c.Name == Name) return c;
  throw std::out_of_range("no class " + Name);
}

void THostModel::SetValue(TObjectHandle Obj, const std::string& FullName,
                          const std::string& Value) {
  // Overwrites any earlier value for the same object and name.
  FValues[{Obj, FullName}] = Value;
}

std::string THostModel::Value(TObjectHandle Obj, const std::string& FullName) const {
  const auto it = FValues.find({Obj, FullName});
  // An unset value reads as an empty string.
  return it == FValues.end() ? std::string() : it->second;
}

void THostModel::SetFault(const std::string& FullName, THostFault Fault) {
  FFaults[FullName] = Fault;
}

THostFault THostModel::FaultOf(const std::string& FullName) const {
  const auto it = FFaults.find(FullName);
  // Attributes without a fault read as hfNone.
  return it == FFaults.end() ? hfNone : it->second;
}

std::string THostModel::Stored(TObjectHandle Obj, const std::string& FullName) const {
  // hfOverLong yields kMaxHostTextLength + 1 bytes of 'x' for text attributes and 300 bytes of '7'
  // for any other. hfNulBytes yields 5 bytes with a NUL at index 2. Every other fault, including
  // hfLengthMismatch, returns the stored value.
  switch (FaultOf(FullName)) {
    case hfOverLong:
      return IS_TextProp(Attr(FullName)) ? std::string(size_t(kMaxHostTextLength) + 1, 'x')
                                         : std::string(300, '7');
    case hfNulBytes:
      return std::string("ab\0cd", 5);
    default:
      return Value(Obj, FullName);
  }
}

// The call is recorded before the fault checks, so throwing and negative-length calls still show
// in Calls. For example, text "H 100" under hfLengthMismatch: the buffer-less call announces and
// returns 5 + 10 = 15. The buffer call then copies min(5, 15) = 5 bytes and returns 15.
int32_t THostModel::GetProp(TObjectHandle Obj, TProps* o, char* fldValue, int32_t Lae, int32_t Dez,
                            double faktor) {
  const std::string name = Get_FullAttrName(*o, kRefSeparator);
  Calls.push_back({Obj, name, fldValue != nullptr, Lae, Dez, faktor});
  const THostFault fault = FaultOf(name);
  if (fault == hfThrows) throw std::runtime_error("Host kaputt");
  if (fault == hfNegative) return -5;
  const std::string value = Stored(Obj, name);
  const auto length = static_cast<int32_t>(value.size());
  const int32_t extra = fault == hfLengthMismatch ? 10 : 0;
  const std::pair<TObjectHandle, std::string> key{Obj, name};
  if (IS_TextProp(*o)) {
    if (!fldValue) {
      FAnnounced[key] = length + extra;
      return length + extra;
    }
    // Never more than the length announced: that is the buffer's size.
    const int32_t room = FAnnounced.count(key) ? FAnnounced[key] : 0;
    const int32_t n = std::min(length, room);
    std::memcpy(fldValue, value.data(), size_t(std::max(n, 0)));
    return n + extra;
  }
  // Non-text values have no announcement. The copy is capped at TShortText::Capacity, but the full
  // length is still returned. For example, hfOverLong returns 300 even when fewer bytes were
  // written.
  if (!fldValue) return length + extra;
  const int32_t n = std::min<int32_t>(length, int32_t(TShortText::Capacity));
  std::memcpy(fldValue, value.data(), size_t(n));
  return length + extra;
}

// The descriptor is a copy carrying the requested class name. Unknown class or attribute names
// throw before any callback is built.
TObjProcedure THostModel::ObjProc(const std::string& ClassName, const std::string& FullName) {
  TArrObjProc list;
  TClass& cls = Class(ClassName);
  TProps props = Attr(FullName);
  props.sObjClassName = ClassName;
  // hfMissing passes no callbacks at all, only the class factor.
  if (FaultOf(FullName) == hfMissing) {
    Set_arrObjProc(list, props, ClassName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   cls.Faktor);
    return list.front();
  }
  // Counts every call in AnzCalls. Selections other than tsAll and tsMarked count 0.
  auto anz = [this, &cls](TsSelect ts) -> int32_t {
    ++AnzCalls;
    if (ts == tsAll) return int32_t(cls.Objects.size());
    if (ts == tsMarked) return int32_t(cls.Marked.size());
    return 0;
  };
  auto first = [&cls](TsSelect) -> TObjectHandle {
    // Handle 0 stands for "no object", both for an empty class here and at the end in next.
    return cls.Objects.empty() ? 0 : cls.Objects.front();
  };
  // With Objects {1, 2, 3}, next(2) is 3, and next(3) and next(99) are both 0.
  auto next = [&cls](TsSelect, TObjectHandle Obj) -> TObjectHandle {
    auto it = std::find(cls.Objects.begin(), cls.Objects.end(), Obj);
    return it == cls.Objects.end() || ++it == cls.Objects.end() ? 0 : *it;
  };
  // tsAll walks Objects, and any other selection walks Marked. The walk stops as soon as pProc
  // returns false.
  auto iterate = [this, &cls](TsSelect ts, TUsrClassIteratorProc pProc, void* usrData) {
    ++IterateCalls;
    const auto& objs = ts == tsAll ? cls.Objects : cls.Marked;
    for (TObjectHandle obj : objs)
      if (!pProc(kModel, &cls, obj, usrData)) return;
  };
  // Forwards to GetProp, so calls through the procedure are logged and see the faults.
  auto getProp = [this](TObjectHandle Obj, TProps* o, char* fldValue, int32_t Lae, int32_t Dez,
                        double faktor) { return GetProp(Obj, o, fldValue, Lae, Dez, faktor); };
  TGetMatDBProperties mat;
  // When Material is empty, mat stays empty and no chooser is passed on.
  if (!cls.Material.empty())
    mat = [&cls](QWidget*, QWidget*, std::string& sProperties) {
      sProperties = cls.Material;
      return true;
    };
  Set_arrObjProc(list, props, ClassName, anz, first, next, iterate, getProp, mat, cls.Faktor);
  return list.front();
}

// Builds one procedure per class in FClasses order, each looking the attribute up again.
TArrObjProc THostModel::ClassList(const std::string& FullName) {
  TArrObjProc list;
  for (const TClass& c : FClasses)
    list.push_back(ObjProc(c.Name, FullName));
  return list;
}
