#pragma once
// The service manager: a service's state, starting and stopping it. Behind one interface so that
// tests put a fake in its place; the default asks systemd (SystemdServiceControl.h).

#include <cstdint>
#include <string>

// States with the numbers of the Windows service manager, which the callers were written for.
namespace ServiceState {
inline constexpr int32_t Unknown = 0;  // not installed, or nobody to ask
inline constexpr int32_t Stopped = 1;
inline constexpr int32_t StartPending = 2;
inline constexpr int32_t StopPending = 3;
inline constexpr int32_t Running = 4;
inline constexpr int32_t ContinuePending = 5;
inline constexpr int32_t PausePending = 6;
inline constexpr int32_t Paused = 7;
}  // namespace ServiceState

class TServiceControl {
 public:
  virtual ~TServiceControl() = default;

  // The state of Service on Machine ("localhost" for this computer); ServiceState::Unknown when
  // it cannot be read.
  virtual int32_t State(const std::string& Machine, const std::string& Service) = 0;
  // Ask this computer's service manager to start or stop Service, without waiting for it; false
  // when the request could not even be issued.
  virtual bool Start(const std::string& Service) = 0;
  virtual bool Stop(const std::string& Service) = 0;
};

// The service manager in use; never null.
TServiceControl& ServiceControl();

// Installs Control (nullptr restores the default) and returns the previous one (nullptr when
// that was the default). The caller keeps ownership and keeps Control alive while installed.
TServiceControl* SetServiceControl(TServiceControl* Control) noexcept;
