#pragma once
// Every kind of write the registry offers, as the tests of files it cannot write run them all: on
// the open key \K, in a file that holds \K with "v" and the sub-key \K\Sub.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/registry/Registry.h"

namespace testkit {

// An operation on the open key \K; true when it did what it was asked.
struct TRegistryOp {
  const char* What;
  std::function<bool(TRegistry&)> Run;
};

inline const TRegistryOp kRegistryWrites[] = {
    {"write", [](TRegistry& r) { return r.WriteString("v", "new"); }},
    {"create key", [](TRegistry& r) { return r.CreateKey("\\K\\New"); }},
    {"open creating",
     [](TRegistry&) {
       TRegistry other;
       return other.OpenKey("\\K\\Other", true);
     }},
    {"delete key", [](TRegistry& r) { return r.DeleteKey("Sub"); }},
    {"delete value", [](TRegistry& r) { return r.DeleteValue("v"); }},
    {"update",
     [](TRegistry& r) {
       return r.UpdateRaw("v", [](std::optional<std::pair<uint32_t, std::string>>& Value) {
         Value.emplace(REG_SZ, "updated");
         return true;
       });
     }},
};

}  // namespace testkit
