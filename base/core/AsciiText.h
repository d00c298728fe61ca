#pragma once
// ASCII-only case folding, blanks and the folder of a path: what the file formats, names and
// settings this layer reads use, whatever the locale.

#include <string>

namespace ascii_text {

inline char AsciiUpper(char C) {
  return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

inline char AsciiLower(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

inline std::string AsciiUpper(std::string S) {
  for (char& c : S)
    c = AsciiUpper(c);
  return S;
}

inline std::string AsciiLower(std::string S) {
  for (char& c : S)
    c = AsciiLower(c);
  return S;
}

// Blanks and control characters, as the tolerant parsers ignore them.
inline bool IsBlank(char C) {
  return static_cast<unsigned char>(C) <= ' ';
}

// The folder part of Path, up to and including its last "/"; empty without one.
inline std::string FolderPart(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

}  // namespace ascii_text
