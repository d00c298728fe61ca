#pragma once
// How the tree's routines give up: a std::runtime_error with the message, for the caller's guard.

#include <stdexcept>
#include <string>

namespace objtree_detail {

[[noreturn]] inline void Fail(const std::string& Message) {
  throw std::runtime_error(Message);
}

}  // namespace objtree_detail
