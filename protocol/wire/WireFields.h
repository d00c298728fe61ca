#pragma once
// Field descriptors for payload layouts: a payload's fields are listed once, in wire order, and
// the same list drives the writer and the bounds-checked reader, so the two cannot disagree.
// Internal to jux_protocol: not part of its interface.
//
//   constexpr auto kLayout = Fields(Str(&TFoo::sName, "sName"), I64(&TFoo::Handle, "Handle"));
//   kLayout.Write(Out, Foo);  kLayout.Read(Reader, Foo);
//
// The names are the ones the reader's error texts use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/wire/WireBytes.h"

namespace juxwire {

// How a value of type T goes on the wire: the writer and reader of WireBytes.h, and the size
// (0 for a str, whose size is in its length field).
template <class T, auto Put, auto Get, std::size_t FixedSize>
struct TWireKind {
  using Type = T;
  static constexpr std::size_t Size = FixedSize;
  static void Write(std::vector<uint8_t>& Out, const T& V) { Put(Out, V); }
  static void Read(TWireReader& R, T& V, const char* Name) { (R.*Get)(V, Name); }
};

using TU8Wire = TWireKind<uint8_t, &PutU8, &TWireReader::U8, 1>;
using TFlagWire = TWireKind<bool, &PutFlag, &TWireReader::Flag, 1>;
using TI32Wire = TWireKind<int32_t, &PutI32, &TWireReader::I32, 4>;
using TU32Wire = TWireKind<uint32_t, &PutU32, &TWireReader::U32, 4>;
using TI64Wire = TWireKind<int64_t, &PutI64, &TWireReader::I64, 8>;
using TF64Wire = TWireKind<double, &PutF64, &TWireReader::F64, 8>;
using TStrWire = TWireKind<std::string, &PutStr, &TWireReader::Str, 0>;

// One member of S on the wire.
template <class Kind, class S>
struct TField {
  static constexpr std::size_t Size = Kind::Size;
  typename Kind::Type S::*Member;
  const char* Name;

  void Write(std::vector<uint8_t>& Out, const S& Msg) const { Kind::Write(Out, Msg.*Member); }
  void Read(TWireReader& R, S& Msg) const { Kind::Read(R, Msg.*Member, Name); }
};

// U8(&S::iModul, "iModul") and so on: the member's type must be the kind's.
template <class Kind>
struct TFieldOfKind {
  template <class S>
  constexpr TField<Kind, S> operator()(typename Kind::Type S::*Member, const char* Name) const {
    return {Member, Name};
  }
};

inline constexpr TFieldOfKind<TU8Wire> U8;
inline constexpr TFieldOfKind<TFlagWire> Flag;
inline constexpr TFieldOfKind<TI32Wire> I32;
inline constexpr TFieldOfKind<TU32Wire> U32;
inline constexpr TFieldOfKind<TI64Wire> I64;
inline constexpr TFieldOfKind<TF64Wire> F64;
inline constexpr TFieldOfKind<TStrWire> Str;

// A byte without a member: written 0, stepped over when read.
struct TIgnoredByte {
  static constexpr std::size_t Size = 1;
  const char* Name;

  void Write(std::vector<uint8_t>& Out, const auto&) const { PutU8(Out, 0); }
  void Read(TWireReader& R, const auto&) const { R.Skip(Size, Name); }
};

constexpr TIgnoredByte IgnoredByte(const char* Name) {
  return {Name};
}

// Fields in wire order; a list may hold lists, so that shared leading fields are named once.
template <class... F>
struct TFields {
  std::tuple<F...> Items;

  template <class S>
  void Write(std::vector<uint8_t>& Out, const S& Msg) const {
    std::apply([&](const auto&... f) { (f.Write(Out, Msg), ...); }, Items);
  }
  template <class S>
  void Read(TWireReader& R, S& Msg) const {
    std::apply([&](const auto&... f) { (f.Read(R, Msg), ...); }, Items);
  }
};

template <class... F>
constexpr TFields<F...> Fields(F... Items) {
  return {{Items...}};
}

// Fixed-size fields a payload may stop short of: read only when all of them are there, else left
// as they are. Always written.
template <class... F>
struct TIfPresent {
  static_assert(((F::Size > 0) && ...), "only fixed-size fields can be optional");
  static constexpr std::size_t Size = (F::Size + ...);
  TFields<F...> Inner;

  template <class S>
  void Write(std::vector<uint8_t>& Out, const S& Msg) const {
    Inner.Write(Out, Msg);
  }
  template <class S>
  void Read(TWireReader& R, S& Msg) const {
    if (R.Left() >= Size) Inner.Read(R, Msg);
  }
};

template <class... F>
constexpr TIfPresent<F...> IfPresent(F... Items) {
  return {Fields(Items...)};
}

}  // namespace juxwire
