/*
 * Implements the two out-of-line parts of the field codec: the length-prefixed text writer, and
 * the bounds check that every typed read of TWireReader goes through. Each read calls Take. Take
 * either returns a pointer to the next Size bytes and advances FPos, or stores one error text and
 * returns null. Once an error is stored, every later Take fails at once, so the text names only
 * the first field that did not fit.
 */
#include "protocol/wire/WireBytes.h"

#include <limits>
#include <stdexcept>

namespace juxwire {

void PutStr(std::vector<uint8_t>& Out, std::string_view Text) {
  // The length field is an int32, so a longer text could not be described by it.
  if (Text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("Text von " + std::to_string(Text.size()) + " Bytes ist zu lang");
  PutI32(Out, static_cast<int32_t>(Text.size()));
  PutBytes(Out, Text);
}

const uint8_t* TWireReader::Take(std::size_t Size, const char* Field) {
  if (!FError.empty()) return nullptr;
  // Comparing against Left() instead of adding Size to FPos cannot overflow, even for a length
  // near the int32 maximum read from the payload.
  if (Size > Left()) {
    FError = FWhat + ": " + Field + " von " + std::to_string(Size) + " Bytes bei Offset " +
             std::to_string(FPos) + " reicht über das Ende der Nutzdaten (" +
             std::to_string(FData.size()) + " Bytes)";
    return nullptr;
  }
  const uint8_t* p = FData.data() + FPos;
  FPos += Size;
  return p;
}

bool TWireReader::U8(uint8_t& V, const char* Field) {
  const uint8_t* p = Take(1, Field);
  if (p) V = *p;
  return p != nullptr;
}

bool TWireReader::Flag(bool& V, const char* Field) {
  uint8_t b = 0;
  if (!U8(b, Field)) return false;
  V = b != 0;
  return true;
}

bool TWireReader::I32(int32_t& V, const char* Field) {
  const uint8_t* p = Take(4, Field);
  if (p) V = GetI32(p);
  return p != nullptr;
}

bool TWireReader::U32(uint32_t& V, const char* Field) {
  const uint8_t* p = Take(4, Field);
  if (p) V = GetU32(p);
  return p != nullptr;
}

bool TWireReader::I64(int64_t& V, const char* Field) {
  const uint8_t* p = Take(8, Field);
  if (p) V = static_cast<int64_t>(GetU64(p));
  return p != nullptr;
}

bool TWireReader::F64(double& V, const char* Field) {
  const uint8_t* p = Take(8, Field);
  if (p) V = std::bit_cast<double>(GetU64(p));
  return p != nullptr;
}

bool TWireReader::Str(std::string& V, const char* Field) {
  // The offset of the length field itself, kept for the error text because I32 moves FPos past it.
  const std::size_t at = FPos;
  int32_t len = 0;
  if (!I32(len, Field)) return false;
  if (len < 0) {
    FError = FWhat + ": " + Field + " hat die negative Länge " + std::to_string(len) +
             " bei Offset " + std::to_string(at);
    return false;
  }
  // A length of 0 takes no bytes and yields an empty string.
  const uint8_t* p = Take(static_cast<std::size_t>(len), Field);
  if (!p) return false;
  V.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
  return true;
}

}  // namespace juxwire
