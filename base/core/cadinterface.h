#pragma once
// The error sink and a few routines shared by every part of the framework.
//
// ShowMessagePChar and ReportException are defined once per deliverable by the sink it links:
// the message-box sink (admin program, client library), the log-file sink (service) or the
// capturing sink (tests). Nothing else in the framework knows which one it calls.

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// --- the sink (one definition per deliverable) ---

// Reports a text. Never throws.
void ShowMessagePChar(const char* Text) noexcept;

// Reports Prefix followed by the message of E when E holds a std::exception (after handing it to
// the crash reporter, where the deliverable has one); for anything else, or no exception, Prefix
// alone. Never throws.
void ReportException(const std::string& Prefix, std::exception_ptr E) noexcept;

// --- built on the sink ---

void ShowMessageStr(const QString& Text) noexcept;

// The message of E when it holds a std::exception, after handing that to OnException (when
// given); "" for anything else or no exception. What every sink's ReportException appends.
std::string ExceptionMessage(std::exception_ptr E,
                             void (*OnException)(const std::exception&) = nullptr) noexcept;

// The reporting convention of every routine: "<Where>: <message>" through the sink.
void ReportError(const char* Where, const std::exception& E) noexcept;

// Runs Body under the reporting convention: a std::exception is reported as "<Where>: <message>"
// and the neutral result (false, 0, empty) is returned. Other raised objects pass on, unless
// AnyObject, where they are reported as "<Where>: " alone (for the outermost handlers of a
// program, which must not let anything out).
template <typename F>
auto RunReported(const char* Where, F&& Body, bool AnyObject = false) -> decltype(Body()) {
  try {
    return std::forward<F>(Body)();
  } catch (const std::exception& e) {
    ReportError(Where, e);
  } catch (...) {
    if (!AnyObject) throw;
    ReportException(std::string(Where) + ": ", std::current_exception());
  }
  if constexpr (!std::is_void_v<decltype(Body())>) return {};
}

// Crash reporter hook used by the message-box sink's ReportException; none by default.
using TCrashReportHook = void (*)(const std::exception& E);
void SetCrashReportHook(TCrashReportHook Hook) noexcept;
TCrashReportHook GetCrashReportHook() noexcept;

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
