#pragma once
// The error sink (platform/sink, repeated here for the framework's callers) and a few routines
// shared by every part of the framework.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sink/ErrorSink.h"

class QString;

// Value type of an attribute; the attribute controls build their type sets on it.
enum TCADUsrAttrType : uint8_t {
  udBoolean,
  udSmall,
  udByte,
  udShort,
  udWord,
  udInteger,
  udCardinal,
  udSingle,
  udDouble,
  udExtended,
  udChar,
  udString,
  udObject,
  udBlob,
  udObjList
};

using TIntegerArray = std::vector<int32_t>;
using TUsrClassIteratorProc = bool (*)(uint32_t hModel, void* UsrClass, uint32_t ObjID,
                                       void* usrData);

// --- built on the sink ---

void ShowMessageStr(const QString& Text) noexcept;

// --- shared routines ---

bool FloatIsZero(double X);
bool FloatEquals(double A, double B);

// Puts an "all supported formats" entry in front of a file-dialog filter.
std::string Set_FilterAll(const std::string& Filter);

// C-buffer convention: returns the size the path and its NUL need; copies them into Buffer when
// it is not null. The caller asks with nullptr first.
int32_t ApplGetMainPath(char* Buffer);
int32_t ApplGetPatternPath(char* Buffer);

// The program's folder with a trailing separator (what ApplGetMainPath hands out).
std::string ApplMainPath();
