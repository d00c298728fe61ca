#pragma once
// Helpers shared by the codec tests.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// "0D 0C 0B ..." so that a mismatch shows which byte differs.
inline std::string Hex(std::span<const uint8_t> Bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < Bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", Bytes[i]);
    out += buf;
  }
  return out;
}

inline std::vector<uint8_t> BytesOf(std::string_view S) {
  return {S.begin(), S.end()};
}

inline std::string TextOf(std::span<const uint8_t> Bytes) {
  return {Bytes.begin(), Bytes.end()};
}

// Concatenation of byte sequences.
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> Parts) {
  std::vector<uint8_t> out;
  for (const auto& p : Parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}
