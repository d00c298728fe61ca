/*
 * Encodes and decodes the payloads and frames of the eight message types of the workstation
 * service. IDOf maps each request and reply type to its message id at compile time. The encoders
 * write fields with the juxwire Put helpers and throw once a payload passes its size cap. The
 * frame builders prepend the request id, the message id, for replies the error code, and the
 * payload length. Reply payloads, but not headers, are XORed with ReplyXorKey. DecodeReplyPayload
 * undoes this on a copy before ParseReplyPayload reads the fields through a TWireReader, whose
 * failure Finish turns into an Error result.
 */
#include "client/protocol/SocketDataObjGlob.h"

#include <stdexcept>
#include <type_traits>

#include "client/protocol/WireBytes.h"

using namespace juxwire;

namespace {

// Depends on T, so the static_assert below fires only when a type reaches the last branch, not
// when the template is parsed.
template <class>
inline constexpr bool AlwaysFalse = false;

// Message id of each request and reply type; one table for both variants keeps them in step.
template <class T>
constexpr TSockMessID IDOf() {
  // A request or reply type added to the variants but missing here stops compilation at the
  // static_assert.
  if constexpr (std::is_same_v<T, TPingRequest> || std::is_same_v<T, TPingReply>)
    return smPing;
  else if constexpr (std::is_same_v<T, TPingModulIsOkRequest> ||
                     std::is_same_v<T, TPingModulIsOkReply>)
    return smPingModulIsOk;
  else if constexpr (std::is_same_v<T, TMeldeRechnerRequest> ||
                     std::is_same_v<T, TMeldeRechnerReply>)
    return smMeldeRechner;
  else if constexpr (std::is_same_v<T, TGetDataFromRechnerRequest> ||
                     std::is_same_v<T, TGetDataFromRechnerReply>)
    return smGetDataFromRechner;
  else if constexpr (std::is_same_v<T, TGetDataFromModulRequest> ||
                     std::is_same_v<T, TGetDataFromModulReply>)
    return smGetDataFromModul;
  else if constexpr (std::is_same_v<T, TMeldeModulAnRequest> ||
                     std::is_same_v<T, TMeldeModulAnReply>)
    return smMeldeModulAn;
  else if constexpr (std::is_same_v<T, TMeldeModulAbRequest> ||
                     std::is_same_v<T, TMeldeModulAbReply>)
    return smMeldeModulAb;
  else if constexpr (std::is_same_v<T, TGetListeRechnerRequest> ||
                     std::is_same_v<T, TGetListeRechnerReply>)
    return smGetListeRechner;
  else
    static_assert(AlwaysFalse<T>, "not a message type");
}

// Runs after encoding and before the size is written as an int32 length. The message names the
// payload kind and both numbers.
void CheckCap(std::size_t Size, int32_t Cap, const char* What) {
  if (Size > static_cast<std::size_t>(Cap))
    throw std::length_error(std::string(What) + " of " + std::to_string(Size) +
                            " bytes exceeds the cap of " + std::to_string(Cap));
}

// Workstation name, handle, module, version and the flag byte of ids 2, 8 and 9.
void PutModulFields(TBytes& Out, std::string_view Name, int64_t Handle, uint8_t Modul,
                    uint8_t Version, bool Flag) {
  PutStr(Out, Name);
  PutI64(Out, Handle);
  PutU8(Out, Modul);
  PutU8(Out, Version);
  PutU8(Out, Flag ? 1 : 0);
}

// Gives the reader its context, such as "smPing reply", for its error texts.
std::string What(uint8_t iID, const char* Direction) {
  return MessageIDName(iID) + " " + Direction;
}

template <class T>
TDecodeResult<T> Failed(std::string Error) {
  TDecodeResult<T> r;
  r.Error = std::move(Error);
  return r;
}

// Returns a value only when the reader reports no error. Otherwise Value stays empty and Error
// carries the reader's text, so a short payload is never returned half-filled.
template <class T, class V>
TDecodeResult<T> Finish(const TWireReader& R, V&& Value) {
  if (!R.Ok()) return Failed<T>(R.Error());
  TDecodeResult<T> r;
  r.Value.emplace(std::forward<V>(Value));
  return r;
}

}  // namespace

// The eight ids that have a payload layout here. The encoders, parsers and MessageIDName cover the
// same set.
bool IsKeptMessageID(uint8_t iID) {
  switch (iID) {
    case smPing:
    case smPingModulIsOk:
    case smMeldeRechner:
    case smGetDataFromRechner:
    case smGetDataFromModul:
    case smMeldeModulAn:
    case smMeldeModulAb:
    case smGetListeRechner:
      return true;
    default:
      return false;
  }
}

// An id up to smHighestID that has no layout here. smNONE and ids above smHighestID are neither
// kept nor reserved.
bool IsReservedMessageID(uint8_t iID) {
  return iID != smNONE && iID <= smHighestID && !IsKeptMessageID(iID);
}

std::string MessageIDName(uint8_t iID) {
  switch (iID) {
    case smNONE:
      return "smNONE";
    case smPing:
      return "smPing";
    case smPingModulIsOk:
      return "smPingModulIsOk";
    case smMeldeRechner:
      return "smMeldeRechner";
    case smGetDataFromRechner:
      return "smGetDataFromRechner";
    case smGetDataFromModul:
      return "smGetDataFromModul";
    case smMeldeModulAn:
      return "smMeldeModulAn";
    case smMeldeModulAb:
      return "smMeldeModulAb";
    case smGetListeRechner:
      return "smGetListeRechner";
    default:
      // An unexpected id still gets a name, for example 12 gives "id 12", so error texts can be
      // built for any byte.
      return "id " + std::to_string(iID);
  }
}

std::string_view SocketErrorCodeText(uint8_t iError) {
  return iError < SocketErrorCodeTexts.size() ? SocketErrorCodeTexts[iError] : "???";
}

std::ptrdiff_t XorBufferWithKey(std::span<uint8_t> Buffer, std::ptrdiff_t Start,
                                std::ptrdiff_t Count, std::string_view Key) {
  const auto size = static_cast<std::ptrdiff_t>(Buffer.size());
  // Testing Count against size - Start, instead of Start + Count against size, keeps the check
  // itself from overflowing.
  if (Start < 0 || Count < 0 || Start > size || Count > size - Start)
    throw std::out_of_range("XorBufferWithKey: range " + std::to_string(Start) + "+" +
                            std::to_string(Count) + " outside a buffer of " + std::to_string(size) +
                            " bytes");
  // A zero count with an empty key is accepted, since no key byte is read.
  if (Count > 0 && Key.empty()) throw std::invalid_argument("XorBufferWithKey: empty key");
  std::size_t k = 0;
  // The key restarts at Start, not at the buffer's first byte. With a 3-byte key, Buffer[Start +
  // 3] takes Key[0] again.
  for (std::ptrdiff_t j = 0; j < Count; ++j) {
    Buffer[static_cast<std::size_t>(Start + j)] ^= static_cast<uint8_t>(Key[k]);
    if (++k == Key.size()) k = 0;
  }
  // Index of the last byte changed, or Start - 1 when Count is 0.
  return Start + Count - 1;
}

// XOR with the same key is its own inverse, so this call both scrambles and unscrambles. The key
// starts at the payload's first byte, as in BuildReplyFrame.
void XorReplyPayload(std::span<uint8_t> Payload) {
  XorBufferWithKey(Payload, 0, static_cast<std::ptrdiff_t>(Payload.size()), ReplyXorKey);
}

// Byte i holds bits 8i to 8i+7 of Token, so 0x01020304 gives the bytes 04 03 02 01.
TRequestID RequestIDFromToken(uint32_t Token) {
  TRequestID id{};
  for (std::size_t i = 0; i < 4; ++i)
    id[i] = static_cast<uint8_t>(Token >> (8 * i));
  return id;
}

uint32_t TokenOfRequestID(const TRequestID& RequestID) {
  return GetU32(RequestID.data());
}

// Looks up the active alternative's type in IDOf, so no runtime table is needed.
TSockMessID MessageIDOf(const TRequest& Request) {
  return std::visit([](const auto& r) { return IDOf<std::decay_t<decltype(r)>>(); }, Request);
}

TSockMessID MessageIDOf(const TReply& Reply) {
  return std::visit([](const auto& r) { return IDOf<std::decay_t<decltype(r)>>(); }, Reply);
}

// --- requests ---

TBytes EncodeRequestPayload(const TRequest& Request) {
  TBytes out;
  std::visit(
      [&out](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        // Ping and GetDataFromRechner share the name-and-handle layout.
        if constexpr (std::is_same_v<T, TPingRequest> ||
                      std::is_same_v<T, TGetDataFromRechnerRequest>) {
          PutStr(out, r.sRechnerName);
          PutI64(out, r.ApplHandle);
        } else if constexpr (std::is_same_v<T, TMeldeRechnerRequest>) {
          PutStr(out, r.sRechnerName);
          PutI64(out, r.ApplHandle);
          PutU8(out, r.bAnmelden ? 1 : 0);
        } else if constexpr (std::is_same_v<T, TPingModulIsOkRequest> ||
                             std::is_same_v<T, TMeldeModulAbRequest>) {
          // These two send a zero flag byte, so all three module requests have the same layout as
          // MeldeModulAn.
          PutModulFields(out, r.sRechnerName, r.ApplHandle, r.iModul, r.iVersion, false);
        } else if constexpr (std::is_same_v<T, TMeldeModulAnRequest>) {
          PutModulFields(out, r.sRechnerName, r.ApplHandle, r.iModul, r.iVersion,
                         r.bDoStartAndRegister);
        } else if constexpr (std::is_same_v<T, TGetDataFromModulRequest>) {
          PutStr(out, r.sModulKuerzel);
          PutU8(out, r.iVersion);
        } else {
          // GetListeRechner has no payload. The assertion stops compilation when a new request
          // type has no branch here.
          static_assert(std::is_same_v<T, TGetListeRechnerRequest>);
        }
      },
      Request);
  CheckCap(out.size(), RequestSizeCap, "request payload");
  return out;
}

// Frame: request id bytes, message id byte, int32 payload length, then the payload. Unlike
// replies, requests are not XORed here. The encoder throws before any frame is built when the cap
// is exceeded.
TBytes BuildRequestFrame(const TRequestID& RequestID, const TRequest& Request) {
  const TBytes payload = EncodeRequestPayload(Request);
  TBytes frame;
  frame.reserve(RequestHeaderSize + payload.size());
  frame.insert(frame.end(), RequestID.begin(), RequestID.end());
  PutU8(frame, MessageIDOf(Request));
  PutI32(frame, static_cast<int32_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Reads fields in the same order as EncodeRequestPayload writes them.
TDecodeResult<TRequest> ParseRequestPayload(uint8_t iID, std::span<const uint8_t> Payload) {
  TWireReader r(Payload, What(iID, "request"));
  // Name and handle lead every payload but those of ids 7 and 11.
  auto rechner = [&r](auto& m) {
    r.Str(m.sRechnerName, "sRechnerName");
    r.I64(m.ApplHandle, "ApplHandle");
  };
  auto modul = [&r, &rechner](auto& m) {
    rechner(m);
    r.U8(m.iModul, "iModul");
    r.U8(m.iVersion, "iVersion");
  };
  switch (iID) {
    case smPing: {
      TPingRequest m;
      rechner(m);
      return Finish<TRequest>(r, std::move(m));
    }
    case smPingModulIsOk: {
      TPingModulIsOkRequest m;
      modul(m);
      // The flag byte is read and dropped, so a payload missing it still fails in the reader.
      uint8_t unused = 0;
      r.U8(unused, "flag");
      return Finish<TRequest>(r, std::move(m));
    }
    case smMeldeRechner: {
      TMeldeRechnerRequest m;
      rechner(m);
      r.Flag(m.bAnmelden, "bAnmelden");
      return Finish<TRequest>(r, std::move(m));
    }
    case smGetDataFromRechner: {
      TGetDataFromRechnerRequest m;
      rechner(m);
      return Finish<TRequest>(r, std::move(m));
    }
    case smGetDataFromModul: {
      TGetDataFromModulRequest m;
      r.Str(m.sModulKuerzel, "sModulKuerzel");
      r.U8(m.iVersion, "iVersion");
      return Finish<TRequest>(r, std::move(m));
    }
    case smMeldeModulAn: {
      TMeldeModulAnRequest m;
      modul(m);
      r.Flag(m.bDoStartAndRegister, "bDoStartAndRegister");
      return Finish<TRequest>(r, std::move(m));
    }
    case smMeldeModulAb: {
      TMeldeModulAbRequest m;
      modul(m);
      uint8_t unused = 0;
      r.U8(unused, "flag");
      return Finish<TRequest>(r, std::move(m));
    }
    case smGetListeRechner:
      return Finish<TRequest>(r, TGetListeRechnerRequest{});
    default:
      // A reserved or unknown id yields an Error result instead of throwing.
      return Failed<TRequest>(MessageIDName(iID) + ": no request payload for this message id");
  }
}

// --- replies ---

TBytes EncodeReplyPayload(const TReply& Reply) {
  TBytes out;
  std::visit(
      [&out](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        // 1 + 4 + 4 × 4 = 21 bytes, the length ParseReplyPayload needs before it reads the
        // version.
        if constexpr (std::is_same_v<T, TPingReply>) {
          PutU8(out, r.bReserved);
          PutI32(out, r.iReserved);
          PutU32(out, r.V1);
          PutU32(out, r.V2);
          PutU32(out, r.V3);
          PutU32(out, r.V4);
        } else if constexpr (std::is_same_v<T, TGetDataFromRechnerReply>) {
          PutF64(out, r.dtAnmeldeZeit);
          PutF64(out, r.dtTimeOut);
          PutStr(out, r.sListeModule);
        } else if constexpr (std::is_same_v<T, TGetDataFromModulReply>) {
          PutI32(out, r.iReserved);
          PutI32(out, r.iAnzahlVerwendet);
          PutF64(out, r.dtReserved);
          PutStr(out, r.sListeRechner);
          PutStr(out, r.sListeAnmeldeZeiten);
        } else if constexpr (std::is_same_v<T, TGetListeRechnerReply>) {
          PutStr(out, r.sListeRechner);
        }
        // ids 2, 5, 8, 9: no payload
      },
      Reply);
  CheckCap(out.size(), ReplySizeCap, "reply payload");
  return out;
}

// Frame: request id, message id, error code byte, int32 payload length, then the payload.
TBytes BuildReplyFrame(const TRequestID& RequestID, TSocketErrorCode iError, const TReply& Reply) {
  const TBytes payload = EncodeReplyPayload(Reply);
  TBytes frame;
  frame.reserve(ReplyHeaderSize + payload.size());
  frame.insert(frame.end(), RequestID.begin(), RequestID.end());
  PutU8(frame, MessageIDOf(Reply));
  PutU8(frame, iError);
  PutI32(frame, static_cast<int32_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  // Header stays plain; the key restarts at the first payload byte.
  XorBufferWithKey(frame, static_cast<std::ptrdiff_t>(ReplyHeaderSize),
                   static_cast<std::ptrdiff_t>(payload.size()), ReplyXorKey);
  return frame;
}

TDecodeResult<TReply> ParseReplyPayload(uint8_t iID, std::span<const uint8_t> PlainPayload) {
  TWireReader r(PlainPayload, What(iID, "reply"));
  switch (iID) {
    case smPing: {
      // The service always sends 21 bytes; a shorter payload gives what is there and a version
      // of 0.0.0.0 rather than a failed ping.
      TPingReply m;
      // Each group is read only when the payload reaches its end: 1 byte for bReserved, 5 for
      // iReserved, 21 for V1 to V4. A 10-byte payload fills the first two fields and leaves the
      // version at 0.
      if (PlainPayload.size() >= 1) r.U8(m.bReserved, "bReserved");
      if (PlainPayload.size() >= 5) r.I32(m.iReserved, "iReserved");
      if (PlainPayload.size() >= 21) {
        r.U32(m.V1, "V1");
        r.U32(m.V2, "V2");
        r.U32(m.V3, "V3");
        r.U32(m.V4, "V4");
      }
      return Finish<TReply>(r, m);
    }
    case smPingModulIsOk:
      // Replies without fields still pass through Finish, so the reader's state decides success.
      return Finish<TReply>(r, TPingModulIsOkReply{});
    case smMeldeRechner:
      return Finish<TReply>(r, TMeldeRechnerReply{});
    case smGetDataFromRechner: {
      TGetDataFromRechnerReply m;
      r.F64(m.dtAnmeldeZeit, "dtAnmeldeZeit");
      r.F64(m.dtTimeOut, "dtTimeOut");
      r.Str(m.sListeModule, "sListeModule");
      return Finish<TReply>(r, std::move(m));
    }
    case smGetDataFromModul: {
      TGetDataFromModulReply m;
      r.I32(m.iReserved, "iReserved");
      r.I32(m.iAnzahlVerwendet, "iAnzahlVerwendet");
      r.F64(m.dtReserved, "dtReserved");
      r.Str(m.sListeRechner, "sListeRechner");
      r.Str(m.sListeAnmeldeZeiten, "sListeAnmeldeZeiten");
      return Finish<TReply>(r, std::move(m));
    }
    case smMeldeModulAn:
      return Finish<TReply>(r, TMeldeModulAnReply{});
    case smMeldeModulAb:
      return Finish<TReply>(r, TMeldeModulAbReply{});
    case smGetListeRechner: {
      TGetListeRechnerReply m;
      r.Str(m.sListeRechner, "sListeRechner");
      return Finish<TReply>(r, std::move(m));
    }
    default:
      return Failed<TReply>(MessageIDName(iID) + ": no reply payload for this message id");
  }
}

// Unscrambles a copy because the input span is const. The key starts at the copy's first byte,
// matching the offset BuildReplyFrame used after the header.
TDecodeResult<TReply> DecodeReplyPayload(uint8_t iID, std::span<const uint8_t> ScrambledPayload) {
  TBytes plain(ScrambledPayload.begin(), ScrambledPayload.end());
  XorReplyPayload(plain);
  return ParseReplyPayload(iID, plain);
}
