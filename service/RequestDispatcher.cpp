#include "service/RequestDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/core/TBStrings.h"
#include "base/core/juxDBGlob.h"
#include "platform/sink/ErrorSink.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/Guarded.h"
#include "service/RequestHandler.h"
#include "service/ServiceLog.h"

namespace {

// --- log lines: "[" + result text + 18-character tag + the rest ---

constexpr std::string_view kTagPing = "]Ping            -";
constexpr std::string_view kTagModulOk = "]Modul ok        -";
constexpr std::string_view kTagRechnerAn = "]Workst register -";
constexpr std::string_view kTagRechnerAb = "]Workst unregist -";
constexpr std::string_view kTagModulData = "]Modul data      -";
constexpr std::string_view kTagModulAn = "]Modul register  -";
constexpr std::string_view kTagModulAb = "]Modul unregist  -";

// "%-<Width>.<Width>s" in characters: cut without splitting a UTF-8 sequence, then padded.
// The text comes from a client: control characters become "?", so that no client can break a
// log line or forge one.
std::string Column(const std::string& Text, std::size_t Width) {
  std::string cut = Utf8Left(Text, Width);
  for (char& c : cut)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::size_t chars = 0;
  for (char c : cut)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  if (chars < Width) cut.append(Width - chars, ' ');
  return cut;
}

// The catalogue's tables end at module 53 and version 17; a number beyond them (only an invalid
// request carries one) is shown as its decimal number, so the line still says what was asked.
std::string ModulText(uint8_t iModul) {
  return iModul < cjuxModulCount ? std::string(cjuxModule[iModul].sModulKuerzel)
                                 : std::to_string(iModul);
}

std::string VersionText(uint8_t iVersion) {
  return iVersion < cjuxVersionCount ? std::string(cjuxVersionStrings[iVersion])
                                     : std::to_string(iVersion);
}

std::string LogLine(TSocketErrorCode Result, std::string_view Tag, const std::string& Rest) {
  std::string line = "[";
  line += SocketErrorCodeText(Result);
  line += Tag;
  line += Rest;
  return line;
}

std::string RechnerRest(const std::string& sRechnerName, int64_t ApplHandle) {
  return " WS: " + Column(sRechnerName, 12) + " Handle: " + std::to_string(ApplHandle);
}

std::string ModulRest(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                      uint8_t iVersion) {
  return RechnerRest(sRechnerName, ApplHandle) + " Modul: " + Column(ModulText(iModul), 18) +
         " Version: " + VersionText(iVersion);
}

}  // namespace

// (outside the unnamed namespace: the caches, which the dispatcher's header names, hold it)
// A list's reply payload as it goes on the wire (scrambled: the key restarts at every payload's
// first byte, so it is the same in every reply), made once per change of the register and
// shared by every reply that carries it.
struct TSharedList {
  bool Valid = false;
  uint64_t Generation = 0;
  TSocketErrorCode iError = seNotOK;
  int32_t iAnzahlVerwendet = 0;
  QByteArray Payload;
};

namespace {

// What one request gives: the reply's result byte and payload (or a shared one), and the log
// line ("" for none).
struct TAnswer {
  TSocketErrorCode iError = seNotOK;
  TReply Reply;
  std::string Line;
  QByteArray Shared;  // not null: the payload as sent
};

// The scrambled payload of a reply, to be shared.
QByteArray SharedPayload(const TReply& Reply) {
  TBytes payload = EncodeReplyPayload(Reply);
  XorReplyPayload(payload);
  return QByteArray(reinterpret_cast<const char*>(payload.data()),
                    static_cast<qsizetype>(payload.size()));
}

}  // namespace

// The lists as made last: the workstation list, and each module's data by the short name and
// version asked (all made at one value of the register's module counter).
struct TSharedListCaches {
  TSharedList Liste;
  uint64_t ModulGeneration = 0;
  std::map<std::pair<std::string, uint8_t>, TSharedList> Modul;
};

namespace {

// Module data kept for this many different requests at most; more are a client trying names.
constexpr std::size_t kModulCacheEntries = 256;

// Calls the handler of each request under the one guard: a failure in the handler is reported
// under the innermost routine it left, and the request is still answered, with the guard's
// result 2 and empty payload, and logged. The register below catches its own failures and says
// false: whatever the handler had built by then is not sent either.
struct TDispatch {
  IRequestHandler& S;
  TSharedListCaches& C;
  const char* Where;  // the routine a failure is reported under

  template <class TRequestPayload, class TReplyPayload>
  THandlerReply<TReplyPayload> Call(THandlerReply<TReplyPayload> (IRequestHandler::*Handler)(
                                        const TjuxARegisterAccess&, const TRequestPayload&),
                                    const TRequestPayload& Request) const {
    // The register lock covers the handler alone: the access ends with the call, and on a failure
    // before the guard reports it, so no log write waits under the lock.
    auto answer = Guarded(Where, [&] { return (S.*Handler)(S.LockRegister(), Request); });
    if (answer.iError != seOK) answer.Reply = {};
    return answer;
  }

  // A request about one module of a workstation: the handler's answer, logged with the module.
  template <class TRequestPayload, class TReplyPayload>
  TAnswer ModulAnswer(THandlerReply<TReplyPayload> (IRequestHandler::*Handler)(
                          const TjuxARegisterAccess&, const TRequestPayload&),
                      const TRequestPayload& r, std::string_view Tag) const {
    const auto a = Call(Handler, r);
    return {a.iError,
            a.Reply,
            LogLine(a.iError, Tag, ModulRest(r.sRechnerName, r.ApplHandle, r.iModul, r.iVersion)),
            {}};
  }

  TAnswer operator()(const TPingRequest& r) const {
    const auto a = Call(&IRequestHandler::GotPing, r);
    // a ping is always answered as successful
    return {seOK, a.Reply, LogLine(seOK, kTagPing, RechnerRest(r.sRechnerName, r.ApplHandle)), {}};
  }

  TAnswer operator()(const TPingModulIsOkRequest& r) const {
    return ModulAnswer(&IRequestHandler::GetPingModulIsOK, r, kTagModulOk);
  }

  TAnswer operator()(const TMeldeRechnerRequest& r) const {
    const auto a =
        Call(r.bAnmelden ? &IRequestHandler::MeldeRechnerAn : &IRequestHandler::MeldeRechnerAb, r);
    return {a.iError,
            a.Reply,
            LogLine(a.iError, r.bAnmelden ? kTagRechnerAn : kTagRechnerAb,
                    RechnerRest(r.sRechnerName, r.ApplHandle)),
            {}};
  }

  TAnswer operator()(const TGetDataFromRechnerRequest& r) const {
    auto a = Call(&IRequestHandler::GetDataFromRechner, r);
    return {a.iError, std::move(a.Reply), {}, {}};
  }

  // The module's data, made again only when the register's entries changed since it was made.
  TAnswer operator()(const TGetDataFromModulRequest& r) const {
    const auto key = std::make_pair(r.sModulKuerzel, r.iVersion);
    std::optional<THandlerReply<TGetDataFromModulReply>> made;
    uint64_t generation = 0;
    const bool known = Guarded(Where, [&] {
      const auto reg = S.LockRegister();
      generation = S.ModulListGeneration(reg);
      if (generation != C.ModulGeneration) {
        C.Modul.clear();
        C.ModulGeneration = generation;
      }
      if (const auto it = C.Modul.find(key); it != C.Modul.end() && it->second.Valid) return true;
      made = S.GetDataFromModul(reg, r);
      return true;
    });
    TSharedList answer;
    if (!known || (made && made->iError != seOK)) {
      // as a handler's failure: result 2, empty payload; a list cut short is kept nowhere
      answer.Payload = SharedPayload(TGetDataFromModulReply{});
    } else if (made) {
      if (C.Modul.size() >= kModulCacheEntries) C.Modul.clear();
      TSharedList& list = C.Modul[key];
      list = {true, generation, made->iError, made->Reply.iAnzahlVerwendet,
              SharedPayload(made->Reply)};
      answer = list;
    } else {
      answer = C.Modul[key];
    }
    std::string rest = " Modul: " + Column(r.sModulKuerzel, 18) +
                       " Version: " + VersionText(r.iVersion) +
                       " Used: " + std::to_string(answer.iAnzahlVerwendet);
    return {answer.iError, {}, LogLine(answer.iError, kTagModulData, rest), answer.Payload};
  }

  TAnswer operator()(const TMeldeModulAnRequest& r) const {
    return ModulAnswer(&IRequestHandler::MeldeModulAn, r, kTagModulAn);
  }

  TAnswer operator()(const TMeldeModulAbRequest& r) const {
    return ModulAnswer(&IRequestHandler::MeldeModulAb, r, kTagModulAb);
  }

  // The workstation list, made again only when a workstation came or went since it was made.
  TAnswer operator()(const TGetListeRechnerRequest& r) const {
    TSharedList& list = C.Liste;
    std::optional<THandlerReply<TGetListeRechnerReply>> made;
    uint64_t generation = 0;
    const bool known = Guarded(Where, [&] {
      const auto reg = S.LockRegister();
      generation = S.RechnerListGeneration(reg);
      if (!list.Valid || list.Generation != generation) made = S.GetListeRechner(reg, r);
      return true;
    });
    // as a handler's failure: result 2, empty payload; a list cut short is kept nowhere
    if (!known || (made && made->iError != seOK)) return {seNotOK, TGetListeRechnerReply{}, {}, {}};
    if (made) list = {true, generation, seOK, 0, SharedPayload(made->Reply)};
    return {list.iError, {}, {}, list.Payload};
  }
};

// The 14-byte reply header: request id, message id, result, payload length.
QByteArray ReplyHeader(const TRequestID& RequestID, uint8_t iID, TSocketErrorCode iError,
                       qsizetype Length) {
  QByteArray header(static_cast<qsizetype>(ReplyHeaderSize), '\0');
  std::copy(RequestID.begin(), RequestID.end(), header.begin());
  header[8] = static_cast<char>(iID);
  header[9] = static_cast<char>(iError);
  const auto length = static_cast<uint32_t>(Length);
  for (int i = 0; i < 4; ++i)
    header[10 + i] = static_cast<char>(length >> (8 * i));
  return header;
}

}  // namespace

TRequestDispatcher::TRequestDispatcher(IRequestHandler& Service, const char* Where)
    : FService(Service), FWhere(Where), FCaches(std::make_unique<TSharedListCaches>()) {}

TRequestDispatcher::~TRequestDispatcher() = default;

std::optional<TOutgoingReply> TRequestDispatcher::AnswerFrame(const TFrameView& Frame) {
  // id 0, reserved ids and ids above 14: consumed whole, neither answered nor logged
  if (!IsKeptMessageID(Frame.iID)) return std::nullopt;
  return Guarded(FWhere, [&]() -> std::optional<TOutgoingReply> {
    TDecodeResult<TRequest> request = ParseRequestPayload(Frame.iID, Frame.Payload);
    if (!request) {
      ShowMessagePChar((std::string(FWhere) + ": " + request.Error).c_str());
      return std::nullopt;
    }
    const TAnswer answer = std::visit(TDispatch{FService, *FCaches, FWhere}, *request.Value);
    TOutgoingReply out;
    if (!answer.Shared.isNull()) {
      out.Frame = ReplyHeader(Frame.RequestID, Frame.iID, answer.iError, answer.Shared.size());
      out.Shared = answer.Shared;
    } else {
      const TBytes reply = BuildReplyFrame(Frame.RequestID, answer.iError, answer.Reply);
      out.Frame = QByteArray(reinterpret_cast<const char*>(reply.data()),
                             static_cast<qsizetype>(reply.size()));
    }
    if (!answer.Line.empty()) ReportToFile(answer.Line.c_str());
    return out;
  });
}
