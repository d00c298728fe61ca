#pragma once
// The host's callbacks as the client side keeps them: function and context pointer (the types
// of the public header), called with the context first.

#include <string>

#include "client/include/JUXkClient_32.h"

struct TCB_Report {
  TCB_ReportFn Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  // Text stays owned by the caller and valid during the call.
  void operator()(const std::string& Text, bool bError) const {
    Code(Data, Text.c_str(), bError ? 1 : 0);
  }
};

struct TNotifyEvent {
  TNotifyEventFn Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  void operator()(void* Sender) const { Code(Data, Sender); }
};
