#include "protocol/wire/SocketDataObjGlob.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "platform/sink/ErrorSink.h"
#include "protocol/wire/WireFields.h"

using namespace juxwire;

namespace {

// --- the kept messages: id, name, and the fields of request and reply in wire order ---

// Workstation name and handle lead the requests of ids 1, 2, 5, 6, 8 and 9.
template <class S>
constexpr auto RechnerFields = Fields(Str(&S::sRechnerName, "sRechnerName"),
                                      I64(&S::ApplHandle, "ApplHandle"));

// Then module and version, in ids 2, 8 and 9.
template <class S>
constexpr auto ModulFields = Fields(RechnerFields<S>, U8(&S::iModul, "iModul"),
                                    U8(&S::iVersion, "iVersion"));

// The flag byte of ids 2 and 9: written 0 and never read, so a peer may leave it out.
constexpr auto UnreadFlag = IfPresent(IgnoredByte("flag"));

// What every description has besides its name and fields.
template <TSockMessID iID, class TRequestType, class TReplyType>
struct TMessage {
  static constexpr TSockMessID ID = iID;
  using Request = TRequestType;
  using Reply = TReplyType;
};

struct TPingMessage : TMessage<smPing, TPingRequest, TPingReply> {
  static constexpr std::string_view Name = "smPing";
  static constexpr auto RequestFields = RechnerFields<Request>;
  // The service always sends 21 bytes. A shorter reply gives what is there and version 0.0.0.0
  // rather than a failed ping.
  static constexpr auto ReplyFields =
      Fields(IfPresent(U8(&Reply::bReserved, "bReserved")),   // reserved
             IfPresent(I32(&Reply::iReserved, "iReserved")),  // reserved
             IfPresent(U32(&Reply::V1, "V1"), U32(&Reply::V2, "V2"), U32(&Reply::V3, "V3"),
                       U32(&Reply::V4, "V4")));  // the version counts only when it is there whole
};

struct TPingModulIsOkMessage
    : TMessage<smPingModulIsOk, TPingModulIsOkRequest, TPingModulIsOkReply> {
  static constexpr std::string_view Name = "smPingModulIsOk";
  static constexpr auto RequestFields = Fields(ModulFields<Request>, UnreadFlag);
  static constexpr auto ReplyFields = Fields();
};

struct TMeldeRechnerMessage : TMessage<smMeldeRechner, TMeldeRechnerRequest, TMeldeRechnerReply> {
  static constexpr std::string_view Name = "smMeldeRechner";
  static constexpr auto RequestFields =
      Fields(RechnerFields<Request>, Flag(&Request::bAnmelden, "bAnmelden"));
  static constexpr auto ReplyFields = Fields();
};

struct TGetDataFromRechnerMessage
    : TMessage<smGetDataFromRechner, TGetDataFromRechnerRequest, TGetDataFromRechnerReply> {
  static constexpr std::string_view Name = "smGetDataFromRechner";
  static constexpr auto RequestFields = RechnerFields<Request>;
  static constexpr auto ReplyFields =
      Fields(F64(&Reply::dtAnmeldeZeit, "dtAnmeldeZeit"), F64(&Reply::dtTimeOut, "dtTimeOut"),
             Str(&Reply::sListeModule, "sListeModule"));
};

struct TGetDataFromModulMessage
    : TMessage<smGetDataFromModul, TGetDataFromModulRequest, TGetDataFromModulReply> {
  static constexpr std::string_view Name = "smGetDataFromModul";
  static constexpr auto RequestFields =
      Fields(Str(&Request::sModulKuerzel, "sModulKuerzel"), U8(&Request::iVersion, "iVersion"));
  static constexpr auto ReplyFields =
      Fields(I32(&Reply::iReserved, "iReserved"), I32(&Reply::iAnzahlVerwendet, "iAnzahlVerwendet"),
             F64(&Reply::dtReserved, "dtReserved"), Str(&Reply::sListeRechner, "sListeRechner"),
             Str(&Reply::sListeAnmeldeZeiten, "sListeAnmeldeZeiten"));
};

struct TMeldeModulAnMessage : TMessage<smMeldeModulAn, TMeldeModulAnRequest, TMeldeModulAnReply> {
  static constexpr std::string_view Name = "smMeldeModulAn";
  static constexpr auto RequestFields =
      Fields(ModulFields<Request>, Flag(&Request::bDoStartAndRegister, "bDoStartAndRegister"));
  static constexpr auto ReplyFields = Fields();
};

struct TMeldeModulAbMessage : TMessage<smMeldeModulAb, TMeldeModulAbRequest, TMeldeModulAbReply> {
  static constexpr std::string_view Name = "smMeldeModulAb";
  static constexpr auto RequestFields = Fields(ModulFields<Request>, UnreadFlag);
  static constexpr auto ReplyFields = Fields();
};

struct TGetListeRechnerMessage
    : TMessage<smGetListeRechner, TGetListeRechnerRequest, TGetListeRechnerReply> {
  static constexpr std::string_view Name = "smGetListeRechner";
  static constexpr auto RequestFields = Fields();
  static constexpr auto ReplyFields = Fields(Str(&Reply::sListeRechner, "sListeRechner"));
};

// In the order of the TRequest and TReply alternatives.
using TMessages = std::tuple<TPingMessage, TPingModulIsOkMessage, TMeldeRechnerMessage,
                             TGetDataFromRechnerMessage, TGetDataFromModulMessage,
                             TMeldeModulAnMessage, TMeldeModulAbMessage, TGetListeRechnerMessage>;

// --- what the descriptions drive ---

template <class List>
struct TVariantsOf;
template <class... M>
struct TVariantsOf<std::tuple<M...>> {
  using Request = std::variant<typename M::Request...>;
  using Reply = std::variant<typename M::Reply...>;
};
static_assert(std::is_same_v<TVariantsOf<TMessages>::Request, TRequest> &&
                  std::is_same_v<TVariantsOf<TMessages>::Reply, TReply>,
              "one description per alternative of TRequest and TReply, in their order");

// Position in TMessages of the description whose request or reply S is.
template <class S, class... M>
consteval std::size_t PositionOf(std::type_identity<std::tuple<M...>>) {
  const bool match[] = {
      (std::is_same_v<S, typename M::Request> || std::is_same_v<S, typename M::Reply>)...};
  return static_cast<std::size_t>(std::find(std::begin(match), std::end(match), true) -
                                  std::begin(match));
}

template <class S>
using MessageOf = std::tuple_element_t<PositionOf<S>(std::type_identity<TMessages>{}), TMessages>;

template <class S>
constexpr const auto& FieldsOf() {
  if constexpr (std::is_same_v<S, typename MessageOf<S>::Request>)
    return MessageOf<S>::RequestFields;
  else
    return MessageOf<S>::ReplyFields;
}

template <class V>
TSockMessID IDOfAlternative(const V& Message) {
  return std::visit([](const auto& m) { return MessageOf<std::decay_t<decltype(m)>>::ID; },
                    Message);
}

template <class V>
TBytes EncodePayload(const V& Message, int32_t Cap, const char* What) {
  TBytes out;
  std::visit([&out](const auto& m) { FieldsOf<std::decay_t<decltype(m)>>().Write(out, m); },
             Message);
  if (out.size() > static_cast<std::size_t>(Cap))
    throw std::length_error(std::string(What) + " von " + std::to_string(out.size()) +
                            " Bytes über der Grenze von " + std::to_string(Cap));
  return out;
}

template <class V>
TDecodeResult<V> Failed(std::string Error) {
  TDecodeResult<V> r;
  r.Error = std::move(Error);
  return r;
}

// Parses the payload of S into the variant V (TRequest or TReply).
template <class V, class S>
TDecodeResult<V> ParseAs(std::span<const uint8_t> Payload) {
  constexpr std::string_view direction = std::is_same_v<V, TRequest> ? "-Anfrage" : "-Antwort";
  TWireReader r(Payload, std::string(MessageOf<S>::Name).append(direction));
  S m;
  FieldsOf<S>().Read(r, m);
  if (!r.Ok()) return Failed<V>(r.Error());
  TDecodeResult<V> result;
  result.Value.emplace(std::move(m));
  return result;
}

template <class V>
using TParser = TDecodeResult<V> (*)(std::span<const uint8_t>);

// What a message id byte stands for: its name in logs and the parsers of its payloads (none for
// ids without a message).
struct TIDEntry {
  std::string_view Name;
  TParser<TRequest> ParseRequest = nullptr;
  TParser<TReply> ParseReply = nullptr;
};

template <class... M>
consteval std::array<TIDEntry, 256> MakeIDTable(std::type_identity<std::tuple<M...>>) {
  std::array<TIDEntry, 256> table{};
  table[smNONE].Name = "smNONE";  // no message, but logs name it
  auto add = [&table](TSockMessID ID, TIDEntry Entry) {
    // Thrown while compiling, so a slip in the descriptions does not build.
    if (ID == smNONE || ID > smHighestID || !table[ID].Name.empty())
      throw "message ids must be distinct and within 1..smHighestID";
    table[ID] = Entry;
  };
  (add(M::ID,
       {M::Name, &ParseAs<TRequest, typename M::Request>, &ParseAs<TReply, typename M::Reply>}),
   ...);
  return table;
}

constexpr std::array<TIDEntry, 256> kByID = MakeIDTable(std::type_identity<TMessages>{});

}  // namespace

bool IsKeptMessageID(uint8_t iID) {
  return kByID[iID].ParseRequest != nullptr;
}

bool IsReservedMessageID(uint8_t iID) {
  return iID != smNONE && iID <= smHighestID && !IsKeptMessageID(iID);
}

std::string MessageIDName(uint8_t iID) {
  const std::string_view name = kByID[iID].Name;
  return name.empty() ? "Id " + std::to_string(iID) : std::string(name);
}

std::string_view SocketErrorCodeText(uint8_t iError) {
  return iError < SocketErrorCodeTexts.size() ? SocketErrorCodeTexts[iError] : "???";
}

std::ptrdiff_t XorBufferWithKey(std::span<uint8_t> Buffer, std::ptrdiff_t Start,
                                std::ptrdiff_t Count, std::string_view Key) {
  const auto size = static_cast<std::ptrdiff_t>(Buffer.size());
  if (Start < 0 || Count < 0 || Start > size || Count > size - Start)
    throw std::out_of_range("XorBufferWithKey: Bereich " + std::to_string(Start) + "+" +
                            std::to_string(Count) + " außerhalb eines Puffers von " +
                            std::to_string(size) + " Bytes");
  if (Count > 0 && Key.empty()) throw std::invalid_argument("XorBufferWithKey: leerer Schlüssel");
  std::size_t k = 0;
  for (std::ptrdiff_t j = 0; j < Count; ++j) {
    Buffer[static_cast<std::size_t>(Start + j)] ^= static_cast<uint8_t>(Key[k]);
    if (++k == Key.size()) k = 0;
  }
  return Start + Count - 1;
}

namespace {
// Exactly as long as the default key, printable ASCII (blank to tilde) throughout.
bool IsReplyKey(std::string_view V) {
  return V.size() == ReplyXorKey.size() &&
         std::all_of(V.begin(), V.end(), [](char c) { return c >= ' ' && c <= '~'; });
}
}  // namespace

std::string_view ReplyKeyFromSetting(const char* Value) {
  return Value && IsReplyKey(Value) ? std::string_view(Value) : ReplyXorKey;
}

std::string ReplyKeySettingFault(const char* Value) {
  if (!Value || !*Value || IsReplyKey(Value)) return {};
  return std::string(ReplyKeyVariable) + " ungültig (" +
         std::to_string(std::string_view(Value).size()) + " Bytes; verlangt sind genau " +
         std::to_string(ReplyXorKey.size()) +
         " druckbare ASCII-Zeichen), es gilt der Standardschlüssel";
}

std::string ReplyKeySettingProblem(const char* Value) {
  const std::string fault = ReplyKeySettingFault(Value);
  return fault.empty() ? fault : "ReplyKey: " + fault;
}

std::string_view ReplyKey() {
  // A copy: the environment may change later, the key of a running process must not.
  static const std::string key(ReplyKeyFromSetting(std::getenv(ReplyKeyVariable)));
  // Reported once, outside the initialisation above: the sink may run a nested event loop in
  // which a reply asks for the key again.
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true))
    if (const std::string problem = ReplyKeySettingProblem(std::getenv(ReplyKeyVariable));
        !problem.empty())
      ShowMessagePChar(problem.c_str());
  return key;
}

void XorReplyPayload(std::span<uint8_t> Payload) {
  XorBufferWithKey(Payload, 0, static_cast<std::ptrdiff_t>(Payload.size()), ReplyKey());
}

TRequestID RequestIDFromToken(uint32_t Token) {
  TRequestID id{};
  for (std::size_t i = 0; i < 4; ++i)
    id[i] = static_cast<uint8_t>(Token >> (8 * i));
  return id;
}

uint32_t TokenOfRequestID(const TRequestID& RequestID) {
  return GetU32(RequestID.data());
}

TSockMessID MessageIDOf(const TRequest& Request) {
  return IDOfAlternative(Request);
}

TSockMessID MessageIDOf(const TReply& Reply) {
  return IDOfAlternative(Reply);
}

// --- requests ---

TBytes EncodeRequestPayload(const TRequest& Request) {
  return EncodePayload(Request, RequestSizeCap, "Anfragedaten");
}

TBytes BuildRequestFrame(const TRequestID& RequestID, const TRequest& Request) {
  // A client reads the key before its first request, not in the middle of reading a reply, so a
  // key that is none is reported where the caller can be told.
  ReplyKey();
  const TBytes payload = EncodeRequestPayload(Request);
  TBytes frame =
      BuildRequestHeader(RequestID, MessageIDOf(Request), static_cast<int32_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

TBytes BuildRequestHeader(const TRequestID& RequestID, uint8_t iID, int32_t Length) {
  TBytes header;
  header.reserve(RequestHeaderSize + (Length > 0 ? static_cast<std::size_t>(Length) : 0));
  header.insert(header.end(), RequestID.begin(), RequestID.end());
  PutU8(header, iID);
  PutI32(header, Length);
  return header;
}

TDecodeResult<TRequest> ParseRequestPayload(uint8_t iID, std::span<const uint8_t> Payload) {
  if (const auto parse = kByID[iID].ParseRequest) return parse(Payload);
  return Failed<TRequest>(MessageIDName(iID) + ": keine Anfragedaten zu dieser Nachrichten-Id");
}

// --- replies ---

TBytes EncodeReplyPayload(const TReply& Reply) {
  return EncodePayload(Reply, ReplySizeCap, "Antwortdaten");
}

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
                   static_cast<std::ptrdiff_t>(payload.size()), ReplyKey());
  return frame;
}

TDecodeResult<TReply> ParseReplyPayload(uint8_t iID, std::span<const uint8_t> PlainPayload) {
  if (const auto parse = kByID[iID].ParseReply) return parse(PlainPayload);
  return Failed<TReply>(MessageIDName(iID) + ": keine Antwortdaten zu dieser Nachrichten-Id");
}

TDecodeResult<TReply> DecodeReplyPayload(uint8_t iID, std::span<const uint8_t> ScrambledPayload) {
  TBytes plain(ScrambledPayload.begin(), ScrambledPayload.end());
  XorReplyPayload(plain);
  return ParseReplyPayload(iID, plain);
}
