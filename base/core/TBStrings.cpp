#include "base/core/TBStrings.h"

#include <QChar>
#include <QCollator>
#include <QLocale>
#include <QString>

#include <strings.h>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// The ring: slots are allocated on first use. The index is atomic so that two threads that do
// store at the same moment still get slots of their own.
struct TPCharRing {
  std::unique_ptr<std::string[]> Slots{new std::string[PCharRingSize]};
  std::atomic<int32_t> Index{0};
};

TPCharRing& Ring() {
  static TPCharRing ring;
  return ring;
}

const char kEmpty[] = "";

// The collation of the user's locale; under C/POSIX the German one, as for the format settings
// (the product is German, and the C locale would order by code points: umlauts last).
const QCollator& UserCollator() {
  thread_local QCollator collator;
  thread_local QString name;
  QLocale locale = QLocale::system();
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::German, QLocale::Germany);
  if (name != locale.name()) {
    collator = QCollator(locale);
    name = locale.name();
  }
  return collator;
}

unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// What a byte that belongs to no valid UTF-8 sequence compares as: above every code point, so it
// equals only the same byte.
constexpr char32_t kRawByte = 0x110000;

// The unit at S[I], folded, and I moved past it. A unit is a well-formed UTF-8 sequence (no
// overlong forms, no surrogates, nothing above U+10FFFF) or else one byte on its own.
char32_t NextFoldedUnit(std::string_view S, std::size_t& I) {
  const auto lead = static_cast<unsigned char>(S[I]);
  if (lead < 0x80) {
    ++I;
    return AsciiLower(lead);
  }
  std::size_t len = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  }
  bool ok = len != 0 && S.size() - I >= len;
  for (std::size_t k = 1; ok && k < len; ++k) {
    const auto b = static_cast<unsigned char>(S[I + k]);
    ok = b >= (k == 1 ? lo : 0x80) && b <= (k == 1 ? hi : 0xBF);
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (!ok) {
    ++I;
    return kRawByte + lead;
  }
  I += len;
  return QChar::toCaseFolded(cp);
}

}  // namespace

int32_t PCharRingStore(const std::string& S) {
  TPCharRing& ring = Ring();
  int32_t cur = ring.Index.load(std::memory_order_relaxed);
  int32_t next;
  do {
    next = cur + 1 >= PCharRingSize ? 0 : cur + 1;
  } while (!ring.Index.compare_exchange_weak(cur, next, std::memory_order_relaxed));
  ring.Slots[next] = S;
  return next;
}

const char* PCharRingSlot(int32_t Slot) {
  if (Slot < 0 || Slot >= PCharRingSize) return nullptr;
  return Ring().Slots[Slot].c_str();
}

const char* ToPAnsiChar(const QString& S) {
  return PCharRingSlot(PCharRingStore(UnicodeToAnsi(S)));
}

const char* PWideToPAnsiChar(const char16_t* P) {
  return PCharRingSlot(PCharRingStore(PWideToAnsi(P)));
}

const char* AnsiPChar(const std::string& S) {
  return S.empty() ? kEmpty : S.c_str();
}

std::string UnicodeToAnsi(const QString& S) {
  return S.toUtf8().toStdString();
}

std::string PWideToAnsi(const char16_t* P) {
  if (!P) return {};
  return UnicodeToAnsi(QString::fromUtf16(P));
}

QString AnsiToUnicode(const std::string& S) {
  return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

const char16_t* AnsiToPWideChar(const std::string& S) {
  // a small ring per thread: the result outlives the platform call it is passed to
  thread_local std::array<QString, 16> slots;
  thread_local size_t next = 0;
  QString& slot = slots[next];
  next = (next + 1) % slots.size();
  slot = AnsiToUnicode(S);
  return reinterpret_cast<const char16_t*>(slot.utf16());
}

char* PCharNew(const char* S) {
  if (!S) return nullptr;
  size_t n = std::strlen(S);
  char* p = new char[n + 1];
  std::memcpy(p, S, n + 1);
  return p;
}

void PCharDispose(char* S) {
  delete[] S;
}

int32_t PCharLen(const char* S) {
  return S ? static_cast<int32_t>(std::strlen(S)) : 0;
}

std::string PCharToAnsi(const char* S) {
  return S ? std::string(S) : std::string();
}

namespace {
int32_t Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
}  // namespace

int32_t PCharCompare(const char* A, const char* B) {
  return Sign(std::strcmp(A ? A : kEmpty, B ? B : kEmpty));
}

int32_t PCharCompareNoCaseMax(const char* A, const char* B, int32_t MaxLen) {
  if (MaxLen <= 0) return 0;
  return Sign(strncasecmp(A ? A : kEmpty, B ? B : kEmpty, static_cast<size_t>(MaxLen)));
}

char* PCharCopy(char* Dest, const char* Source) {
  if (!Dest) return Dest;
  const char* s = Source ? Source : kEmpty;
  std::memcpy(Dest, s, std::strlen(s) + 1);
  return Dest;
}

char* AnsiToPCharBuf(char* Dest, const std::string& S) {
  if (!Dest) return Dest;
  std::memcpy(Dest, S.c_str(), S.size() + 1);
  return Dest;
}

TMbcsByteType AnsiByteType(const char* S, int32_t Index) {
  if (!S || Index < 0) return mbSingleByte;
  auto b = static_cast<unsigned char>(S[Index]);
  if (b < 0x80) return mbSingleByte;
  if ((b & 0xC0) == 0x80) return mbTrailByte;
  return mbLeadByte;
}

int32_t CompareAnsiLocale(const char* A, const char* B) {
  return Sign(UserCollator().compare(AnsiToUnicode(PCharToAnsi(A)), AnsiToUnicode(PCharToAnsi(B))));
}

int32_t CompareAnsiLocaleNoCase(const char* A, const char* B) {
  return Sign(UserCollator().compare(AnsiToUnicode(PCharToAnsi(A)).toCaseFolded(),
                                     AnsiToUnicode(PCharToAnsi(B)).toCaseFolded()));
}

std::string ExtWithDot(const std::string& Ext) {
  if (Ext.empty() || Ext[0] == '.') return Ext;
  return "." + Ext;
}

std::string ExtWithoutDot(const std::string& Ext) {
  if (!Ext.empty() && Ext[0] == '.') return Ext.substr(1);
  return Ext;
}

std::string Utf8Left(const std::string& S, size_t MaxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) {
      if (chars == MaxChars) return S.substr(0, i);
      ++chars;
    }
  }
  return S;
}

bool SameTextNoCase(std::string_view A, std::string_view B) {
  std::size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const auto a = static_cast<unsigned char>(A[i]);
    const auto b = static_cast<unsigned char>(B[j]);
    if ((a | b) < 0x80) {
      if (a != b && AsciiLower(a) != AsciiLower(b)) return false;
      ++i;
      ++j;
    } else if (NextFoldedUnit(A, i) != NextFoldedUnit(B, j)) {
      return false;
    }
  }
  return i == A.size() && j == B.size();
}

std::size_t HashTextNoCase(std::string_view S) {
  // FNV-1a over the folded units, as SameTextNoCase compares them
  uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < S.size();) {
    h ^= NextFoldedUnit(S, i);
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

size_t Utf8Length(std::string_view S) {
  size_t chars = 0;
  for (char c : S)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  return chars;
}

std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') continue;
    lines.emplace_back(Text.substr(start, i - start));
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  return lines;
}
