#pragma once
// Progress callbacks of long operations (the client library's host search reports through them,
// the admin program draws them on its status bar). A callback is a method pointer: the function
// and the object it belongs to, the object passed first.

#include <cstdint>

using TStBarInitFn = void (*)(void* Self, int32_t iAnz, const char* mess, int32_t iPanel,
                              uint8_t bMitZeitabschaetzung, double dDataSizeAll);
using TStBarProgressFn = void (*)(void* Self, int32_t iCount, const char* mess, int32_t iPanel);
using TStBarDoneFn = void (*)(void* Self);

struct TStBarInit {
  TStBarInitFn Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  void operator()(int32_t iAnz, const char* mess, int32_t iPanel, bool bMitZeitabschaetzung,
                  double dDataSizeAll) const {
    Code(Data, iAnz, mess, iPanel, bMitZeitabschaetzung ? 1 : 0, dDataSizeAll);
  }
};

struct TStBarProgress {
  TStBarProgressFn Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  void operator()(int32_t iCount, const char* mess, int32_t iPanel) const {
    Code(Data, iCount, mess, iPanel);
  }
};

struct TStBarDone {
  TStBarDoneFn Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  void operator()() const { Code(Data); }
};
