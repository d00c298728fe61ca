#pragma once
// Bridge between the system's 16-bit strings (QString) and its 8-bit C strings. 8-bit text is
// UTF-8, the system code page on Linux.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QString;

// Kind of a report line, stored as one byte.
enum TArtOfText : uint8_t { rpText, rpInfo, rpWarning, rpError, rpISY };

// Number of slots of the C-string ring: a handed-out pointer stays valid until this many later
// stores have gone by.
inline constexpr int32_t PCharRingSize = 99999;

// Stores S in the next slot of the ring and returns the slot number (the first store lands in 1).
int32_t PCharRingStore(const std::string& S);
// The C string held in a slot (for tests and diagnostics).
const char* PCharRingSlot(int32_t Slot);

// Conversions whose result lives in the ring: never freed by the caller.
const char* ToPAnsiChar(const QString& S);
const char* PWideToPAnsiChar(const char16_t* P);

// The C pointer of S itself (no copy); never null.
const char* AnsiPChar(const std::string& S);

std::string UnicodeToAnsi(const QString& S);
std::string PWideToAnsi(const char16_t* P);
QString AnsiToUnicode(const std::string& S);

// A 16-bit C string valid at least until the calling thread's next 15 calls of this routine.
const char16_t* AnsiToPWideChar(const std::string& S);

// 8-bit C-string primitives.
char* PCharNew(const char* S);
void PCharDispose(char* S);
int32_t PCharLen(const char* S);
std::string PCharToAnsi(const char* S);
int32_t PCharCompare(const char* A, const char* B);
int32_t PCharCompareNoCaseMax(const char* A, const char* B, int32_t MaxLen);
char* PCharCopy(char* Dest, const char* Source);
char* AnsiToPCharBuf(char* Dest, const std::string& S);

enum TMbcsByteType : uint8_t { mbSingleByte, mbLeadByte, mbTrailByte };
// Kind of the byte at Index (0-based) of a UTF-8 C string.
TMbcsByteType AnsiByteType(const char* S, int32_t Index);

// By the collation of the user's locale (the German one under C/POSIX: an umlaut goes with its
// base letter): -1, 0, +1.
int32_t CompareAnsiLocale(const char* A, const char* B);
int32_t CompareAnsiLocaleNoCase(const char* A, const char* B);

std::string ExtWithDot(const std::string& Ext);
std::string ExtWithoutDot(const std::string& Ext);

// Cuts S to at most MaxChars characters without splitting a UTF-8 sequence.
std::string Utf8Left(const std::string& S, size_t MaxChars);

// Whether two 8-bit texts are equal without regard to case. Valid UTF-8 compares character by
// character under Unicode's simple case folding; a byte that belongs to no valid UTF-8 sequence
// compares as itself, so texts that are not case variants of each other never come out equal
// (nothing is decoded into U+FFFD). ASCII is compared without decoding.
bool SameTextNoCase(std::string_view A, std::string_view B);
// A hash of a text under the same folding: texts SameTextNoCase takes for equal hash alike, so
// they can be looked up in a hash table without regard to case.
std::size_t HashTextNoCase(std::string_view S);

// The number of characters (not bytes) of a UTF-8 text.
size_t Utf8Length(std::string_view S);

// The lines of a text as a string list takes them: CR LF, LF and a lone CR each end a line; a
// break at the very end starts no further line, and an empty text has none.
std::vector<std::string> SplitLines(std::string_view Text);
