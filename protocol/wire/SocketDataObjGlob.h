#pragma once
// The wire protocol between the client library and the service: message ids, result codes,
// frame layout, reply scrambling, and the encoders and bounds-checked parsers of every kept
// message. Compiled once (jux_protocol) and linked by both sides, so they cannot drift apart.
//
// Qt-free on purpose: only the C++ standard library. 8-bit text is a std::string of UTF-8 bytes,
// a date-time a double (days since 1899-12-30), a workstation handle an int64_t. Every integer
// and double on the wire is little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Same alias as base/core/JuxDateTime.h; repeated here because the codec links nothing of the
// framework.
using TDateTime = double;

using TBytes = std::vector<uint8_t>;

// Message id, the byte at offset 8 of every frame. The gaps are reserved ids (no kept message).
enum TSockMessID : uint8_t {
  smNONE = 0,
  smPing = 1,
  smPingModulIsOk = 2,
  smMeldeRechner = 5,
  smGetDataFromRechner = 6,
  smGetDataFromModul = 7,
  smMeldeModulAn = 8,
  smMeldeModulAb = 9,
  smGetListeRechner = 11,
};

// Highest id of the enumeration; a frame with a higher id is read whole and not answered.
inline constexpr uint8_t smHighestID = 14;

// True for the eight ids that have a request and a reply (1, 2, 5, 6, 7, 8, 9, 11).
bool IsKeptMessageID(uint8_t iID);
// True for 3, 4, 10, 12, 13, 14.
bool IsReservedMessageID(uint8_t iID);
// "smPing" etc. for the kept ids and smNONE; "Id <n>" for any other byte.
std::string MessageIDName(uint8_t iID);

// Result byte of a reply (offset 9). The service sends only seOK and seNotOK.
enum TSocketErrorCode : uint8_t { seNone = 0, seOK = 1, seNotOK = 2, seException = 3 };

// The result texts, indexed by the result byte; three characters each ("OK " ends in a blank).
inline constexpr std::array<std::string_view, 4> SocketErrorCodeTexts = {"NON", "OK ", "ERR",
                                                                         "EXC"};
// The result text of a result byte; "???" for a byte above 3, so log columns stay aligned.
std::string_view SocketErrorCodeText(uint8_t iError);

// Default key of the reply scrambling: 12 ASCII digits, the same in client library and service.
inline constexpr std::string_view ReplyXorKey = "730248915602";

// The key in use, read once per process from the environment variable JUX_ADMIN_REPLY_KEY, so a
// site can give its service and its modules a key of their own; ReplyXorKey when unset. A value
// that is no key is reported once through the error sink, at the first call.
inline constexpr const char* ReplyKeyVariable = "JUX_ADMIN_REPLY_KEY";
std::string_view ReplyKey();
// The report for a value of that variable that is no key; "" for a key and for no value. It does
// not repeat the value, which may be most of a site's key.
std::string ReplyKeySettingProblem(const char* Value);
// The same without the name of the routine that reports it ("JUX_ADMIN_REPLY_KEY ungültig ..."),
// for a program that tells its operator elsewhere too.
std::string ReplyKeySettingFault(const char* Value);
// The key a value of that variable gives: exactly 12 printable ASCII characters (blank to tilde)
// are taken as they are; null, empty or anything else gives ReplyXorKey, so both ends fall back
// alike.
std::string_view ReplyKeyFromSetting(const char* Value);

// XORs Count bytes of Buffer, from index Start, with the key's characters in turn (byte j of the
// range with Key[j % Key.size()]); applying it twice restores the bytes. Returns the index of the
// last byte changed, Start + Count - 1. Throws std::out_of_range when the range is negative or
// leaves the buffer, std::invalid_argument for an empty key with Count > 0.
std::ptrdiff_t XorBufferWithKey(std::span<uint8_t> Buffer, std::ptrdiff_t Start,
                                std::ptrdiff_t Count, std::string_view Key);

// Scrambles, or unscrambles, a whole reply payload with ReplyKey() (the key restarts at the
// payload's first byte).
void XorReplyPayload(std::span<uint8_t> Payload);

// --- frames ---

// The 8 request-id bytes: opaque to the service, which echoes them. The client writes a 32-bit
// token zero-extended and matches replies on the low 4 bytes.
using TRequestID = std::array<uint8_t, 8>;
TRequestID RequestIDFromToken(uint32_t Token);
uint32_t TokenOfRequestID(const TRequestID& RequestID);

// The handle of a workstation is 64 bits on the wire; a 32-bit window handle is widened with a
// high half of 0 (so it reads back, and is listed, as its unsigned value).
constexpr int64_t HandleFromWindowHandle(uint32_t WindowHandle) {
  return static_cast<int64_t>(WindowHandle);
}

// Request: RequestID[8], iID[1], iSizeOfData[4] = N, N payload bytes (never scrambled).
inline constexpr std::size_t RequestHeaderSize = 13;
// Reply: RequestID[8], iID[1], iError[1], iSizeOfData[4] = L, L payload bytes (scrambled).
inline constexpr std::size_t ReplyHeaderSize = 14;
// Largest length field a receiver accepts; the encoders refuse to build anything larger.
inline constexpr int32_t RequestSizeCap = 64 * 1024;
inline constexpr int32_t ReplySizeCap = 16 * 1024 * 1024;

// --- request payloads, one type per kept message ---

struct TPingRequest {  // smPing
  std::string sRechnerName;
  int64_t ApplHandle = 0;

  friend bool operator==(const TPingRequest&, const TPingRequest&) = default;
};

struct TPingModulIsOkRequest {  // smPingModulIsOk (its flag byte is written 0 and not read)
  std::string sRechnerName;
  int64_t ApplHandle = 0;
  uint8_t iModul = 0;
  uint8_t iVersion = 0;

  friend bool operator==(const TPingModulIsOkRequest&, const TPingModulIsOkRequest&) = default;
};

struct TMeldeRechnerRequest {  // smMeldeRechner
  std::string sRechnerName;
  int64_t ApplHandle = 0;
  bool bAnmelden = false;  // log-on; any non-zero byte reads as true

  friend bool operator==(const TMeldeRechnerRequest&, const TMeldeRechnerRequest&) = default;
};

struct TGetDataFromRechnerRequest {  // smGetDataFromRechner
  std::string sRechnerName;
  int64_t ApplHandle = 0;

  friend bool operator==(const TGetDataFromRechnerRequest&,
                         const TGetDataFromRechnerRequest&) = default;
};

struct TGetDataFromModulRequest {  // smGetDataFromModul
  std::string sModulKuerzel;
  uint8_t iVersion = 0;

  friend bool operator==(const TGetDataFromModulRequest&,
                         const TGetDataFromModulRequest&) = default;
};

struct TMeldeModulAnRequest {  // smMeldeModulAn
  std::string sRechnerName;
  int64_t ApplHandle = 0;
  uint8_t iModul = 0;
  uint8_t iVersion = 0;
  bool bDoStartAndRegister = false;  // log-on (true) or keep-alive (false)

  friend bool operator==(const TMeldeModulAnRequest&, const TMeldeModulAnRequest&) = default;
};

struct TMeldeModulAbRequest {  // smMeldeModulAb (its flag byte is written 0 and not read)
  std::string sRechnerName;
  int64_t ApplHandle = 0;
  uint8_t iModul = 0;
  uint8_t iVersion = 0;

  friend bool operator==(const TMeldeModulAbRequest&, const TMeldeModulAbRequest&) = default;
};

struct TGetListeRechnerRequest {  // smGetListeRechner: no payload
  friend bool operator==(const TGetListeRechnerRequest&, const TGetListeRechnerRequest&) = default;
};

using TRequest = std::variant<TPingRequest, TPingModulIsOkRequest, TMeldeRechnerRequest,
                              TGetDataFromRechnerRequest, TGetDataFromModulRequest,
                              TMeldeModulAnRequest, TMeldeModulAbRequest, TGetListeRechnerRequest>;

// --- reply payloads, one type per kept message ---

struct TPingReply {  // smPing: 21 bytes
  uint8_t bReserved = 0;
  int32_t iReserved = 0;
  uint32_t V1 = 0, V2 = 0, V3 = 0, V4 = 0;  // the service's file version

  friend bool operator==(const TPingReply&, const TPingReply&) = default;
};

struct TPingModulIsOkReply {
  friend bool operator==(const TPingModulIsOkReply&, const TPingModulIsOkReply&) = default;
};
struct TMeldeRechnerReply {
  friend bool operator==(const TMeldeRechnerReply&, const TMeldeRechnerReply&) = default;
};

struct TGetDataFromRechnerReply {  // smGetDataFromRechner: 20 + L1 bytes
  TDateTime dtAnmeldeZeit = 0;
  TDateTime dtTimeOut = 0;
  std::string sListeModule;  // running-module records, 18 bytes each (RegisterLists.h)

  friend bool operator==(const TGetDataFromRechnerReply&,
                         const TGetDataFromRechnerReply&) = default;
};

struct TGetDataFromModulReply {  // smGetDataFromModul: 24 + L1 + L2 bytes
  int32_t iReserved = 0;
  int32_t iAnzahlVerwendet = 0;
  TDateTime dtReserved = 0;
  std::string sListeRechner;        // workstation list
  std::string sListeAnmeldeZeiten;  // log-on time list, 8 bytes per line

  friend bool operator==(const TGetDataFromModulReply&, const TGetDataFromModulReply&) = default;
};

struct TMeldeModulAnReply {
  friend bool operator==(const TMeldeModulAnReply&, const TMeldeModulAnReply&) = default;
};
struct TMeldeModulAbReply {
  friend bool operator==(const TMeldeModulAbReply&, const TMeldeModulAbReply&) = default;
};

struct TGetListeRechnerReply {  // smGetListeRechner: 4 + L1 bytes
  std::string sListeRechner;

  friend bool operator==(const TGetListeRechnerReply&, const TGetListeRechnerReply&) = default;
};

using TReply = std::variant<TPingReply, TPingModulIsOkReply, TMeldeRechnerReply,
                            TGetDataFromRechnerReply, TGetDataFromModulReply, TMeldeModulAnReply,
                            TMeldeModulAbReply, TGetListeRechnerReply>;

TSockMessID MessageIDOf(const TRequest& Request);
TSockMessID MessageIDOf(const TReply& Reply);

// --- encoding ---
// Throw std::length_error when the payload would exceed the receiver's cap (RequestSizeCap,
// ReplySizeCap), since the peer would refuse the frame and drop the connection.

TBytes EncodeRequestPayload(const TRequest& Request);
// The whole request frame: header (id and N from the request) and payload.
TBytes BuildRequestFrame(const TRequestID& RequestID, const TRequest& Request);
// The 13-byte request header alone, its length field as given: what a peer sends ahead of a
// payload it writes itself, or a length that is no length.
TBytes BuildRequestHeader(const TRequestID& RequestID, uint8_t iID, int32_t Length);

// The plain (unscrambled) reply payload.
TBytes EncodeReplyPayload(const TReply& Reply);
// The whole reply frame as it goes on the wire: header plain, payload scrambled with ReplyKey().
TBytes BuildReplyFrame(const TRequestID& RequestID, TSocketErrorCode iError, const TReply& Reply);

// --- parsing ---

// Outcome of a parser: Value on success, else Error says what was wrong (one short line, meant
// for a log). Parsers never read outside the bytes they are given.
template <class T>
struct TDecodeResult {
  std::optional<T> Value;
  std::string Error;

  explicit operator bool() const { return Value.has_value(); }
};

// Service side: the payload of a request frame with message id iID. Fails for ids without a
// request payload (0, reserved, above 14), for a short payload, a negative text length, or a
// text running past the end. Bytes after the last field are ignored, and the unread flag byte of
// smPingModulIsOk and smMeldeModulAb may be missing.
TDecodeResult<TRequest> ParseRequestPayload(uint8_t iID, std::span<const uint8_t> Payload);

// Client side: an unscrambled reply payload with message id iID. Fails like the request parser.
// Exception: a ping reply shorter than 21 bytes is not an error; V1..V4 are then 0 (the reserved
// fields are read as far as present). Bytes after the last field are ignored.
TDecodeResult<TReply> ParseReplyPayload(uint8_t iID, std::span<const uint8_t> PlainPayload);

// Client side, straight from the wire: unscrambles a copy of the payload, then parses it.
TDecodeResult<TReply> DecodeReplyPayload(uint8_t iID, std::span<const uint8_t> ScrambledPayload);
