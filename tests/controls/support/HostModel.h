#pragma once
// A small host data model for the attribute controls' tests: two classes of objects (pipes and
// manholes) that carry attributes of every kind the descriptor knows — every value type, value
// lists with their long-text side, dates and date periods, files, memos, multi-value lists,
// components, reference attributes, units, colour, material and symbol — with the host callbacks
// bound to the model, as a host application would hand them to the controls.
//
// Faults a host may have can be switched on per attribute, so that tests see the controls keep
// their neutral results: callbacks left out, over-long texts, lengths that do not match what is
// written, NUL bytes in a value, negative lengths, a callback that throws. Whatever the fault, the
// model never writes past the length it announced (a buffer's size is all a host knows of it).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "controls/attrprops/TBProps.h"

enum THostFault : uint8_t {
  hfNone,
  hfMissing,         // the class's callbacks are left empty
  hfOverLong,        // a text longer than any buffer: 300 bytes for a value, 1 MiB + 1 for a text
  hfLengthMismatch,  // announces 10 more than it writes
  hfNulBytes,        // the value carries a NUL byte in its middle
  hfNegative,        // returns -5 as length
  hfThrows           // the get-property callback throws "Host kaputt"
};

// One call of a get-property callback, as the model saw it.
struct THostCall {
  TObjectHandle Obj = 0;
  std::string Attr;  // full name of the descriptor handed in
  bool WithBuffer = false;
  int32_t Lae = 0;
  int32_t Dez = 0;
  double faktor = 0;
};

class THostModel {
 public:
  struct TClass {
    std::string Name;
    std::vector<TObjectHandle> Objects;  // tsAll, in the host's order
    std::vector<TObjectHandle> Marked;   // tsMarked
    double Faktor = 1.0;
    std::string Material;  // what the material chooser answers; empty: no chooser
  };

  static constexpr TModelHandle kModel = 4711;
  static constexpr const char* kPipe = "Haltung";
  static constexpr const char* kManhole = "Schacht";

  THostModel();
  // The callbacks it hands out point into the model.
  THostModel(const THostModel&) = delete;
  THostModel& operator=(const THostModel&) = delete;

  // Every descriptor of the model, in its order (own attributes first, then those reached through
  // a reference attribute).
  const DynTPropsArray& Attributes() const { return FAttributes; }
  // The descriptor of that full name ("Ref : Name" or "Name").
  const TProps& Attr(const std::string& FullName) const;
  // A copy of the descriptors whose value type is one of Types.
  DynTPropsArray AttributesOf(TAttributTyp Types) const;

  const std::vector<TClass>& Classes() const { return FClasses; }
  TClass& Class(const std::string& Name);

  void SetValue(TObjectHandle Obj, const std::string& FullName, const std::string& Value);
  std::string Value(TObjectHandle Obj, const std::string& FullName) const;

  void SetFault(const std::string& FullName, THostFault Fault);

  // The class with callbacks bound to this model for the attribute FullName.
  TObjProcedure ObjProc(const std::string& ClassName, const std::string& FullName);
  // Every class of the model, each for FullName, built through Set_arrObjProc.
  TArrObjProc ClassList(const std::string& FullName);

  // The get-property callback of the model (faults as set).
  int32_t GetProp(TObjectHandle Obj, TProps* o, char* fldValue, int32_t Lae, int32_t Dez,
                  double faktor);

  std::vector<THostCall> Calls;
  int AnzCalls = 0;
  int IterateCalls = 0;

 private:
  TProps& Add(const std::string& Name, TCADUsrAttrType Type, const std::string& Unit = {});
  THostFault FaultOf(const std::string& FullName) const;
  // The text the model holds for the object, with the attribute's fault applied.
  std::string Stored(TObjectHandle Obj, const std::string& FullName) const;

  DynTPropsArray FAttributes;
  std::vector<TClass> FClasses;
  std::map<std::pair<TObjectHandle, std::string>, std::string> FValues;
  std::map<std::string, THostFault> FFaults;
  // The length a text call announced, per object and attribute (what the second call may write).
  std::map<std::pair<TObjectHandle, std::string>, int32_t> FAnnounced;
};
