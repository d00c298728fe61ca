#pragma once
// Little-endian field writer and bounds-checked field reader shared by the codec's sources.
// Internal to jux_protocol: not part of its interface.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace juxwire {

inline void PutU8(std::vector<uint8_t>& Out, uint8_t V) {
  Out.push_back(V);
}

// flag: 1 for true, 0 for false.
inline void PutFlag(std::vector<uint8_t>& Out, bool V) {
  Out.push_back(V ? 1 : 0);
}

inline void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i)
    Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

inline void PutU64(std::vector<uint8_t>& Out, uint64_t V) {
  for (int i = 0; i < 8; ++i)
    Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

inline void PutI32(std::vector<uint8_t>& Out, int32_t V) {
  PutU32(Out, static_cast<uint32_t>(V));
}
inline void PutI64(std::vector<uint8_t>& Out, int64_t V) {
  PutU64(Out, static_cast<uint64_t>(V));
}
inline void PutF64(std::vector<uint8_t>& Out, double V) {
  PutU64(Out, std::bit_cast<uint64_t>(V));
}

inline void PutBytes(std::vector<uint8_t>& Out, std::string_view Bytes) {
  Out.insert(Out.end(), Bytes.begin(), Bytes.end());
}

// str: int32 length, then the bytes. Throws std::length_error when the text cannot be described
// by an int32 length.
void PutStr(std::vector<uint8_t>& Out, std::string_view Text);

inline uint32_t GetU32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
         static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}

inline uint64_t GetU64(const uint8_t* P) {
  return static_cast<uint64_t>(GetU32(P)) | static_cast<uint64_t>(GetU32(P + 4)) << 32;
}

inline int32_t GetI32(const uint8_t* P) {
  return static_cast<int32_t>(GetU32(P));
}

// Reads fields in order from a payload. The first field that does not fit stops the reader: it
// keeps the error text and every later read fails too, so a parser may check once at the end.
class TWireReader {
 public:
  // What names the payload in error texts, e.g. "smPing-Anfrage".
  TWireReader(std::span<const uint8_t> Data, std::string What)
      : FData(Data), FWhat(std::move(What)) {}

  bool U8(uint8_t& V, const char* Field);
  // Any non-zero byte reads as true.
  bool Flag(bool& V, const char* Field);
  bool I32(int32_t& V, const char* Field);
  bool U32(uint32_t& V, const char* Field);
  bool I64(int64_t& V, const char* Field);
  bool F64(double& V, const char* Field);
  // str field: int32 length and that many bytes.
  bool Str(std::string& V, const char* Field);
  // Steps over Size bytes whose value does not matter.
  bool Skip(std::size_t Size, const char* Field) { return Take(Size, Field) != nullptr; }

  bool Ok() const { return FError.empty(); }
  const std::string& Error() const { return FError; }
  std::size_t Offset() const { return FPos; }
  std::size_t Left() const { return FData.size() - FPos; }

 private:
  const uint8_t* Take(std::size_t Size, const char* Field);

  std::span<const uint8_t> FData;
  std::string FWhat;
  std::size_t FPos = 0;
  std::string FError;
};

}  // namespace juxwire
