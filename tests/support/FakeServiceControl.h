#pragma once
// A service manager whose answer the test sets; it records what it was asked.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services/ServiceControl.h"

namespace systest {

class TFakeServiceControl : public TServiceControl {
 public:
  int32_t StateAnswer = ServiceState::Unknown;
  bool StartStopAnswer = true;
  std::string FailWith;  // when set, State throws std::runtime_error with it

  std::vector<std::string> Calls;  // "State(localhost,juxA)", "Start(juxA)", "Stop(juxA)"

  int32_t State(const std::string& Machine, const std::string& Service) override {
    Calls.push_back("State(" + Machine + "," + Service + ")");
    if (!FailWith.empty()) throw std::runtime_error(FailWith);
    return StateAnswer;
  }
  bool Start(const std::string& Service) override {
    Calls.push_back("Start(" + Service + ")");
    return StartStopAnswer;
  }
  bool Stop(const std::string& Service) override {
    Calls.push_back("Stop(" + Service + ")");
    return StartStopAnswer;
  }
};

}  // namespace systest
