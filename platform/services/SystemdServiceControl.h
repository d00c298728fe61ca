#pragma once
// The service manager on Linux: systemd. States are read over the system bus; start and stop run
// "systemctl start|stop <unit>" detached through the system layer (argument vector, no shell).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/ServiceControl.h"

// What systemd says of a unit (its LoadState and ActiveState properties).
struct TUnitStates {
  std::string LoadState;
  std::string ActiveState;
};

// Reads the states of a unit; the seam between the mapping and the bus.
class TUnitStateReader {
 public:
  virtual ~TUnitStateReader() = default;
  // std::nullopt when no systemd answers (no system bus, no systemd on it, a refused call).
  virtual std::optional<TUnitStates> Read(const std::string& Unit) = 0;
};

// Asks org.freedesktop.systemd1 on the system bus (GetUnit, else LoadUnit, then the two
// properties), each call bounded by TimeoutMs.
class TDBusUnitStateReader : public TUnitStateReader {
 public:
  explicit TDBusUnitStateReader(int TimeoutMs = 3000) : FTimeoutMs(TimeoutMs) {}
  std::optional<TUnitStates> Read(const std::string& Unit) override;

 private:
  int FTimeoutMs;
};

// The unit of a service: Service + ".service" unless it names the suffix already.
std::string SystemdUnitName(const std::string& Service);

// The service manager's state for what systemd says of the unit.
int32_t ServiceStateOf(const TUnitStates& States);

class TSystemdServiceControl : public TServiceControl {
 public:
  // Reader: the bus reader to use; nullptr for a TDBusUnitStateReader of its own. The caller
  // keeps ownership of a reader it passes.
  explicit TSystemdServiceControl(TUnitStateReader* Reader = nullptr);
  ~TSystemdServiceControl() override;

  // Only "localhost" (exactly) is asked; any other machine is Unknown.
  int32_t State(const std::string& Machine, const std::string& Service) override;
  bool Start(const std::string& Service) override;
  bool Stop(const std::string& Service) override;

 private:
  bool RunSystemctl(const char* Verb, const std::string& Service);

  std::unique_ptr<TUnitStateReader> FOwnReader;
  TUnitStateReader* FReader;
};
