#pragma once
// What the request dispatcher asks of the service: the register behind its lock, a handler per
// request and the change counters of the lists. The service object offers it and hands itself
// to its socket server as this alone, so the dispatcher and the socket server know nothing else
// of the service.
//
// Threads and failures as the service object says (service/DSSCK.h): the handlers run inside the
// caller's access and under the caller's guard, and only name themselves.

#include <cstdint>
#include <memory>

#include "protocol/wire/SocketDataObjGlob.h"
#include "service/Locked.h"

class TRechnerModulContainer;

// What the register lock guards: the register, there from ServiceCreate to ServiceDestroy. Made
// and destroyed out of line, where the container is complete: whoever includes this header alone
// (the dispatcher, a test's handler) sees it declared only.
struct TjuxARegister {
  TjuxARegister();
  ~TjuxARegister();
  TjuxARegister(const TjuxARegister&) = delete;
  TjuxARegister& operator=(const TjuxARegister&) = delete;

  std::unique_ptr<TRechnerModulContainer> RMC;
};
using TjuxARegisterAccess = TLocked<TjuxARegister>::TAccess;

// What a handler gives: the reply's result byte and payload. As a guard's neutral result: result
// 2 with an empty payload.
template <class TReplyPayload>
struct THandlerReply {
  TSocketErrorCode iError = seNotOK;
  TReplyPayload Reply{};
};

class IRequestHandler {
 public:
  virtual ~IRequestHandler() = default;

  // The only way to the register: the access holds the register lock while it lives.
  virtual TjuxARegisterAccess LockRegister() = 0;

  virtual THandlerReply<TPingReply> GotPing(const TjuxARegisterAccess& Register,
                                            const TPingRequest& Request) = 0;
  virtual THandlerReply<TPingModulIsOkReply> GetPingModulIsOK(
      const TjuxARegisterAccess& Register, const TPingModulIsOkRequest& Request) = 0;
  virtual THandlerReply<TMeldeRechnerReply> MeldeRechnerAn(const TjuxARegisterAccess& Register,
                                                           const TMeldeRechnerRequest& Request) = 0;
  virtual THandlerReply<TMeldeRechnerReply> MeldeRechnerAb(const TjuxARegisterAccess& Register,
                                                           const TMeldeRechnerRequest& Request) = 0;
  virtual THandlerReply<TGetDataFromRechnerReply> GetDataFromRechner(
      const TjuxARegisterAccess& Register, const TGetDataFromRechnerRequest& Request) = 0;
  virtual THandlerReply<TGetDataFromModulReply> GetDataFromModul(
      const TjuxARegisterAccess& Register, const TGetDataFromModulRequest& Request) = 0;
  virtual THandlerReply<TMeldeModulAnReply> MeldeModulAn(const TjuxARegisterAccess& Register,
                                                         const TMeldeModulAnRequest& Request) = 0;
  virtual THandlerReply<TMeldeModulAbReply> MeldeModulAb(const TjuxARegisterAccess& Register,
                                                         const TMeldeModulAbRequest& Request) = 0;
  virtual THandlerReply<TGetListeRechnerReply> GetListeRechner(
      const TjuxARegisterAccess& Register, const TGetListeRechnerRequest& Request) = 0;

  // The register's change counters of its lists: a list made at one value is still right while
  // the value stays.
  virtual uint64_t RechnerListGeneration(const TjuxARegisterAccess& Register) const = 0;
  virtual uint64_t ModulListGeneration(const TjuxARegisterAccess& Register) const = 0;
};
