// Parsing of request payloads (service side) and reply payloads (client side): round trips
// through whole frames, malformed payloads, and the decided tolerances.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/protocol/wire/ProtocolTestUtil.h"

namespace {

// Little-endian, from the unsigned bit pattern: I32(-18) gives EE FF FF FF, and I32(3) gives 03 00
// 00 00.
TBytes I32(int32_t V) {
  const auto u = static_cast<uint32_t>(V);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
// A string field is its 4-byte length followed by its bytes, so Str("ab") is six bytes, and the
// string data starts at offset 4.
TBytes Str(std::string_view S) {
  return Cat({I32(static_cast<int32_t>(S.size())), BytesOf(S)});
}
TBytes Zeros(std::size_t N) {
  return TBytes(N, 0);
}

// --- round trips through whole frames and the assembler, as the two sides will use them ---

const std::vector<TRequest> kRequests = {
    TPingRequest{"WS-\xC3\xA4", -7},
    TPingModulIsOkRequest{"ws", INT64_MIN, 52, 15},
    TMeldeRechnerRequest{"", INT64_MAX, true},
    TMeldeRechnerRequest{"a@@b", 0, false},
    TGetDataFromRechnerRequest{std::string(300, 'n'), 1},
    TGetDataFromModulRequest{"", 0},
    TMeldeModulAnRequest{"x", 2, 1, 1, true},
    TMeldeModulAnRequest{"x", 2, 1, 1, false},
    TMeldeModulAbRequest{"x", 2, 3, 4},
    TGetListeRechnerRequest{},
};

// Each request is framed with its own token i+100, and all the frames are sent as one stream.
// Reading the token back through TokenOfRequestID checks that the RequestID survives assembly, and
// parsing checks the payload.
TEST(RequestRoundTrip, EveryRequestSurvivesFrameAssemblyAndParsing) {
  TBytes stream;
  for (std::size_t i = 0; i < kRequests.size(); ++i) {
    const TBytes f =
        BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(i + 100)), kRequests[i]);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  TFrameAssembler assembler(TFrameKind::Request);
  assembler.Feed(stream);
  for (std::size_t i = 0; i < kRequests.size(); ++i) {
    SCOPED_TRACE(i);
    const auto frame = assembler.Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(TokenOfRequestID(frame->RequestID), i + 100);
    EXPECT_EQ(frame->iID, MessageIDOf(kRequests[i]));
    const auto parsed = ParseRequestPayload(frame->iID, frame->Payload);
    ASSERT_TRUE(parsed) << parsed.Error;
    EXPECT_TRUE(*parsed.Value == kRequests[i]);
  }
  EXPECT_FALSE(assembler.Next());
  EXPECT_FALSE(assembler.Failed());
}

// The result byte is paired with each reply separately from its payload, and both seOK and seNotOK
// occur, so the round trip checks iError independently of the reply data.
const std::vector<std::pair<TSocketErrorCode, TReply>> kReplies = {
    {seOK, TPingReply{7, -1, 0xFFFFFFFFu, 0, 17, 4096}},
    {seNotOK, TPingModulIsOkReply{}},
    {seOK, TMeldeRechnerReply{}},
    {seOK, TGetDataFromRechnerReply{45123.75, 1.0 / 1440, std::string(36, '\x05')}},
    {seOK, TGetDataFromModulReply{0, 3, 0, "a@@1\r\nb@@2\r\nc@@3", std::string(24, '\x01')}},
    {seNotOK, TMeldeModulAnReply{}},
    {seOK, TMeldeModulAbReply{}},
    {seOK, TGetListeRechnerReply{"only@@-1"}},
};

TEST(ReplyRoundTrip, EveryReplySurvivesFrameAssemblyAndDecoding) {
  TBytes stream;
  // One fixed RequestID for all replies; the frame must hand back all eight bytes unchanged.
  const TRequestID id = {9, 8, 7, 6, 5, 4, 3, 2};
  for (const auto& [error, reply] : kReplies) {
    const TBytes f = BuildReplyFrame(id, error, reply);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  TFrameAssembler assembler(TFrameKind::Reply);
  assembler.Feed(stream);
  for (const auto& [error, reply] : kReplies) {
    SCOPED_TRACE(MessageIDName(MessageIDOf(reply)));
    const auto frame = assembler.Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->RequestID, id);
    EXPECT_EQ(frame->iID, MessageIDOf(reply));
    EXPECT_EQ(frame->iError, error);
    const auto decoded = DecodeReplyPayload(frame->iID, frame->Payload);
    ASSERT_TRUE(decoded) << decoded.Error;
    EXPECT_TRUE(*decoded.Value == reply);
  }
  EXPECT_FALSE(assembler.Next());
}

// Every id byte: a kept id has samples of its request and reply, and they parse back under
// that id; any other id has none.
TEST(KeptIds, EachRoundTripsItsRequestAndItsReply) {
  // Every possible id byte is tried, including ids for which the sample tables hold nothing.
  for (int id = 0; id <= 255; ++id) {
    SCOPED_TRACE(id);
    const auto iID = static_cast<uint8_t>(id);
    int requests = 0, replies = 0;
    for (const auto& request : kRequests) {
      if (MessageIDOf(request) != iID) continue;
      ++requests;
      const auto parsed = ParseRequestPayload(iID, EncodeRequestPayload(request));
      ASSERT_TRUE(parsed) << parsed.Error;
      EXPECT_TRUE(*parsed.Value == request);
    }
    for (const auto& [error, reply] : kReplies) {
      if (MessageIDOf(reply) != iID) continue;
      ++replies;
      const auto parsed = ParseReplyPayload(iID, EncodeReplyPayload(reply));
      ASSERT_TRUE(parsed) << parsed.Error;
      EXPECT_TRUE(*parsed.Value == reply);
    }
    // Having samples must match IsKeptMessageID, so kRequests and kReplies must each hold a sample
    // for every kept id and for no other id.
    EXPECT_EQ(requests > 0, IsKeptMessageID(iID));
    EXPECT_EQ(replies > 0, IsKeptMessageID(iID));
  }
}

// A payload cut anywhere before its last field ends is refused, with the message named, unless a
// tolerance says otherwise (the ping reply and the unread flag byte; see below).
TEST(ShortPayloads, AreRefusedAtEveryCut) {
  // Every length below Shortest is refused.
  auto expectRefusedBelow = [](std::size_t Shortest, uint8_t iID, const TBytes& Full,
                               const char* Direction, auto Parse) {
    // Every prefix shorter than Shortest is parsed, from the empty payload upwards.
    for (std::size_t n = 0; n < Shortest; ++n) {
      SCOPED_TRACE(testing::Message() << MessageIDName(iID) << " cut to " << n);
      // Exactly n bytes on the heap, so that ASan sees any read past them.
      const TBytes cut(Full.begin(), Full.begin() + static_cast<std::ptrdiff_t>(n));
      const auto parsed = Parse(iID, cut);
      EXPECT_FALSE(parsed);
      // rfind with position 0 checks that the error starts with the message name followed by
      // "-Anfrage: " or "-Antwort: ".
      EXPECT_EQ(parsed.Error.rfind(MessageIDName(iID) + Direction, 0), 0u) << parsed.Error;
    }
  };
  for (const auto& request : kRequests) {
    const uint8_t id = MessageIDOf(request);
    const TBytes full = EncodeRequestPayload(request);
    // For these two ids, dropping the final flag byte is accepted, so only prefixes shorter than
    // full.size() - 1 must fail.
    const bool unreadFlag = id == smPingModulIsOk || id == smMeldeModulAb;
    expectRefusedBelow(full.size() - (unreadFlag ? 1 : 0), id, full,
                       "-Anfrage: ", ParseRequestPayload);
  }
  for (const auto& [error, reply] : kReplies) {
    const TBytes full = EncodeReplyPayload(reply);
    // The ping reply is skipped because it accepts short payloads; PingReply checks that case
    // separately.
    if (MessageIDOf(reply) != smPing)
      expectRefusedBelow(full.size(), MessageIDOf(reply), full, "-Antwort: ", ParseReplyPayload);
  }
}

// --- malformed payloads ---

struct MalformedCase {
  const char* Name;
  bool Reply;  // parse as a plain reply payload, else as a request payload
  uint8_t iID;
  TBytes Payload;
  const char* ErrorPart;  // must appear in the error text
};

// Eight zero bytes, the size the parsers expect for ApplHandle.
const TBytes kHandle = Zeros(8);

const std::vector<MalformedCase>& MalformedCases() {
  // Each payload stops or breaks at one field. In PingLengthPastEnd, for example, the length 3 at
  // offset 0 puts the string at offsets 4 to 6, past the end of the 6-byte payload. Returned by
  // reference to a static, so the table is built once, on the first call.
  static const std::vector<MalformedCase> cases = {
      // requests
      {"PingEmpty", false, smPing, {}, "sRechnerName von 4 Bytes bei Offset 0"},
      {"PingLengthCut", false, smPing, {0x01, 0x00}, "sRechnerName von 4 Bytes"},
      {"PingNegativeLength", false, smPing, Cat({I32(-1), BytesOf("ab"), kHandle}),
       "sRechnerName hat die negative Länge -1"},
      {"PingLengthPastEnd", false, smPing, Cat({I32(3), BytesOf("ab")}),
       "sRechnerName von 3 Bytes bei Offset 4 reicht über das Ende der Nutzdaten (6 Bytes)"},
      {"PingHugeLength", false, smPing, Cat({I32(INT32_MAX), BytesOf("abcdefgh")}),
       "sRechnerName von 2147483647 Bytes"},
      {"PingHandleShort", false, smPing, Cat({Str("ab"), Zeros(7)}), "ApplHandle von 8 Bytes"},
      {"MeldeRechnerNoFlag", false, smMeldeRechner, Cat({Str("ab"), kHandle}), "bAnmelden"},
      {"GetDataFromRechnerNoHandle", false, smGetDataFromRechner, Str("ab"), "ApplHandle"},
      {"GetDataFromModulNoVersion", false, smGetDataFromModul, Str("JXA"), "iVersion"},
      {"MeldeModulAnNoModule", false, smMeldeModulAn, Cat({Str("ab"), kHandle}), "iModul"},
      {"MeldeModulAnNoFlag", false, smMeldeModulAn, Cat({Str("ab"), kHandle, {1, 1}}),
       "bDoStartAndRegister"},
      {"MeldeModulAbNoVersion", false, smMeldeModulAb, Cat({Str("ab"), kHandle, {1}}), "iVersion"},
      {"RequestIdZero", false, smNONE, {}, "keine Anfragedaten"},
      {"RequestReservedId", false, 3, Cat({Str("ab"), kHandle}), "keine Anfragedaten"},
      {"RequestIdAboveRange", false, 15, {}, "keine Anfragedaten"},
      // replies
      {"GetDataFromRechnerShort", true, smGetDataFromRechner, Zeros(19), "sListeModule"},
      {"GetDataFromRechnerNegativeL1", true, smGetDataFromRechner, Cat({Zeros(16), I32(-18)}),
       "sListeModule hat die negative Länge -18"},
      {"GetDataFromRechnerL1PastEnd", true, smGetDataFromRechner,
       Cat({Zeros(16), I32(18), Zeros(17)}), "sListeModule von 18 Bytes bei Offset 20"},
      {"GetDataFromModulShort", true, smGetDataFromModul, Zeros(15), "dtReserved"},
      {"GetDataFromModulNoL2", true, smGetDataFromModul, Cat({Zeros(16), Str("a@@1")}),
       "sListeAnmeldeZeiten von 4 Bytes"},
      {"GetDataFromModulNegativeL2", true, smGetDataFromModul,
       Cat({Zeros(16), Str(""), I32(INT32_MIN)}), "sListeAnmeldeZeiten hat die negative Länge"},
      {"GetDataFromModulL1PastEnd", true, smGetDataFromModul, Cat({Zeros(16), I32(100), Zeros(8)}),
       "sListeRechner von 100 Bytes"},
      {"GetListeRechnerEmpty", true, smGetListeRechner, {}, "sListeRechner von 4 Bytes"},
      {"GetListeRechnerNegative", true, smGetListeRechner, I32(-4), "negative Länge -4"},
      {"GetListeRechnerPastEnd", true, smGetListeRechner, Cat({I32(5), BytesOf("a@@1")}),
       "reicht über das Ende"},
      {"ReplyIdZero", true, smNONE, {}, "keine Antwortdaten"},
      {"ReplyReservedId", true, 14, Zeros(4), "keine Antwortdaten"},
  };
  return cases;
}

class MalformedPayload : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPayload, IsRejectedWithAReason) {
  const auto& c = GetParam();
  // A copy of exactly the payload's size, so that ASan sees any read past it.
  const auto heap = std::make_unique<uint8_t[]>(c.Payload.size());
  std::copy(c.Payload.begin(), c.Payload.end(), heap.get());
  const std::span<const uint8_t> payload(heap.get(), c.Payload.size());

  // The error text comes from one parse, and the pass-or-fail result from a second parse of the
  // same bytes.
  const std::string error =
      c.Reply ? ParseReplyPayload(c.iID, payload).Error : ParseRequestPayload(c.iID, payload).Error;
  EXPECT_NE(error.find(c.ErrorPart), std::string::npos) << error;
  // The error names the message in the log.
  EXPECT_NE(error.find(MessageIDName(c.iID)), std::string::npos) << error;
  const bool parsed = c.Reply ? static_cast<bool>(ParseReplyPayload(c.iID, payload))
                              : static_cast<bool>(ParseRequestPayload(c.iID, payload));
  EXPECT_FALSE(parsed);
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedPayload, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

// --- decided tolerances ---

TEST(PingReply, ShorterThan21BytesGivesVersionZero) {
  // The full ping reply is 21 bytes: the first field takes byte 0, the second takes bytes 1 to 4,
  // and the other four fields take the remaining 16 bytes.
  const TBytes full = EncodeReplyPayload(TPingReply{9, 0x01020304, 1, 2, 3, 4});
  ASSERT_EQ(full.size(), 21u);
  struct Case {
    std::size_t Length;
    TPingReply Expected;
  };
  // Each field is filled only when its bytes are present. One to four bytes give only the first
  // field; five to twenty add the second; only all 21 bytes fill the rest, and missing fields stay
  // zero.
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 0, 0, 0}},           {1, {9, 0, 0, 0, 0, 0}},
      {4, {9, 0, 0, 0, 0, 0}},           {5, {9, 0x01020304, 0, 0, 0, 0}},
      {6, {9, 0x01020304, 0, 0, 0, 0}},  {20, {9, 0x01020304, 0, 0, 0, 0}},
      {21, {9, 0x01020304, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Length);
    const auto parsed = ParseReplyPayload(smPing, std::span(full).first(c.Length));
    ASSERT_TRUE(parsed) << parsed.Error;
    const auto* ping = std::get_if<TPingReply>(&*parsed.Value);
    ASSERT_NE(ping, nullptr);
    EXPECT_TRUE(*ping == c.Expected);
  }
}

// Three extra bytes after each encoded payload must parse to the same value, for every sample
// request and reply.
TEST(TrailingBytes, AreIgnoredOnBothSides) {
  const TBytes extra = {0xAA, 0xBB, 0xCC};
  for (const auto& request : kRequests) {
    SCOPED_TRACE(MessageIDName(MessageIDOf(request)));
    const auto parsed =
        ParseRequestPayload(MessageIDOf(request), Cat({EncodeRequestPayload(request), extra}));
    ASSERT_TRUE(parsed) << parsed.Error;
    EXPECT_TRUE(*parsed.Value == request);
  }
  for (const auto& [error, reply] : kReplies) {
    SCOPED_TRACE(MessageIDName(MessageIDOf(reply)));
    const auto parsed =
        ParseReplyPayload(MessageIDOf(reply), Cat({EncodeReplyPayload(reply), extra}));
    ASSERT_TRUE(parsed) << parsed.Error;
    EXPECT_TRUE(*parsed.Value == reply);
  }
}

TEST(RequestFlags, AnyNonZeroByteIsTrue) {
  // A two-character name, an 8-byte handle and the flag byte 2; any non-zero flag reads as true.
  const auto melde = ParseRequestPayload(smMeldeRechner, Cat({Str("ws"), Zeros(8), {2}}));
  ASSERT_TRUE(melde) << melde.Error;
  EXPECT_TRUE(std::get<TMeldeRechnerRequest>(*melde.Value).bAnmelden);

  // After the handle come two one-byte fields and then the flag, 0x80 here.
  const auto an = ParseRequestPayload(smMeldeModulAn, Cat({Str("ws"), Zeros(8), {1, 1, 0x80}}));
  ASSERT_TRUE(an) << an.Error;
  EXPECT_TRUE(std::get<TMeldeModulAnRequest>(*an.Value).bDoStartAndRegister);
}

// A peer may leave out the flag byte of ids 2 and 9; a payload that stops before the version
// still fails, with the same error as ever.
TEST(RequestFlags, UnreadFlagOfModuleKeepAliveAndLogOffMayBeMissing) {
  // Both requests carry handle 0 from kHandle and the bytes 5 and 6 after it.
  const std::vector<TRequest> expected = {TPingModulIsOkRequest{"ws", 0, 5, 6},
                                          TMeldeModulAbRequest{"ws", 0, 5, 6}};
  struct Case {
    const char* Name;
    TBytes Payload;
    const char* Error;  // after "<name>-Anfrage: "; none when the payload parses
  };
  const std::vector<Case> cases = {
      {"WithTheFlag", Cat({Str("ws"), kHandle, {5, 6, 0}}), nullptr},
      {"WithoutTheFlag", Cat({Str("ws"), kHandle, {5, 6}}), nullptr},
      {"CutBeforeTheVersion", Cat({Str("ws"), kHandle, {5}}),
       "iVersion von 1 Bytes bei Offset 15 reicht über das Ende der Nutzdaten (15 Bytes)"},
  };
  for (const auto& request : expected) {
    const uint8_t id = MessageIDOf(request);
    for (const auto& c : cases) {
      SCOPED_TRACE(MessageIDName(id) + " " + c.Name);
      const TBytes payload = c.Payload;  // exactly its size on the heap, for ASan
      const auto parsed = ParseRequestPayload(id, payload);
      if (c.Error) {
        EXPECT_FALSE(parsed);
        EXPECT_EQ(parsed.Error, MessageIDName(id) + "-Anfrage: " + c.Error);
      } else {
        EXPECT_TRUE(parsed) << parsed.Error;
        if (parsed) {
          EXPECT_TRUE(*parsed.Value == request);
        }
      }
    }
  }
}

TEST(RequestFlags, UnreadFlagOfModuleKeepAliveAndLogOffDoesNotMatter) {
  for (uint8_t id : {smPingModulIsOk, smMeldeModulAb}) {
    SCOPED_TRACE(MessageIDName(id));
    // The flag byte is 0 in one payload and 1 in the other; equal results show that it is not
    // stored.
    const auto a = ParseRequestPayload(id, Cat({Str("ws"), Zeros(8), {5, 6, 0}}));
    const auto b = ParseRequestPayload(id, Cat({Str("ws"), Zeros(8), {5, 6, 1}}));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a.Value == *b.Value);
  }
}

// --- encoders refuse what the receiver would refuse ---

TEST(EncoderCaps, RequestAtTheCapIsBuiltOneByteMoreIsRefused) {
  // ping: N = L + 12
  const std::string atCap(RequestSizeCap - 12, 'w');
  // A ping payload is a 4-byte length, L bytes of name and an 8-byte handle, which is L + 12. A
  // name of RequestSizeCap - 12 characters therefore fills the payload to exactly the cap.
  EXPECT_EQ(BuildRequestFrame({}, TPingRequest{atCap, 0}).size(),
            RequestHeaderSize + RequestSizeCap);
  // One more character puts the payload one byte over the cap, and the builder throws instead of
  // building a frame the receiver would refuse.
  EXPECT_THROW(BuildRequestFrame({}, TPingRequest{atCap + "w", 0}), std::length_error);
}

TEST(EncoderCaps, ReplyAboveTheCapIsRefused) {
  // smGetListeRechner: L = 4 + L1
  std::string list(ReplySizeCap - 4, 'x');
  // A list of ReplySizeCap - 4 bytes plus its 4-byte length fills the payload to exactly the cap.
  EXPECT_EQ(EncodeReplyPayload(TGetListeRechnerReply{list}).size(),
            static_cast<std::size_t>(ReplySizeCap));
  list += 'x';
  // One byte more goes over the cap, so building the reply frame throws std::length_error.
  EXPECT_THROW(BuildReplyFrame({}, seOK, TGetListeRechnerReply{list}), std::length_error);
}

}  // namespace
