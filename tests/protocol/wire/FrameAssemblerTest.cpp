// The frame assembler: frames split anywhere, several per read, broken length fields, caps, and
// random input.

#include <gtest/gtest.h>

#include <random>

#include "protocol/wire/FrameAssembler.h"
#include "tests/protocol/wire/ProtocolTestUtil.h"

namespace {

// What came out of an assembler, copied (views die with the next Feed).
struct Got {
  TRequestID RequestID;
  uint8_t iID;
  uint8_t iError;
  TBytes Payload;

  // The defaulted equality compares all four fields, so EXPECT_EQ on two vectors of Got compares
  // frame by frame, in order, and a mismatch in RequestID, id, result byte or payload fails the
  // check.
  friend bool operator==(const Got&, const Got&) = default;
};

// Calls Next until it yields nothing, so every complete frame buffered so far comes out in arrival
// order, and a partial frame stays buffered for the next Feed.
std::vector<Got> Drain(TFrameAssembler& A) {
  std::vector<Got> out;
  while (auto f = A.Next())
    out.push_back({f->RequestID, f->iID, f->iError, TBytes(f->Payload.begin(), f->Payload.end())});
  return out;
}

// A raw frame with any id and length field; Payload may be shorter than Length says.
TBytes RawFrame(TFrameKind Kind, uint8_t Id, int32_t Length, const TBytes& Payload,
                uint8_t Error = seOK, uint8_t Token = 1) {
  // The first eight bytes form the RequestID, with Token first and 0xEE last, and the id byte
  // follows. A reply then adds its result byte, so the length field sits at bytes 9 to 12 in a
  // request and at bytes 10 to 13 in a reply, which gives the header sizes 13 and 14.
  TBytes f = {Token, 0, 0, 0, 0, 0, 0, 0xEE, Id};
  if (Kind == TFrameKind::Reply) f.push_back(Error);
  // The length is written little-endian from its unsigned bit pattern, so -1 becomes FF FF FF FF
  // and 65537 becomes 01 00 01 00; this is how the negative and oversized cases reach the
  // assembler.
  const auto u = static_cast<uint32_t>(Length);
  for (int i = 0; i < 4; ++i)
    f.push_back(static_cast<uint8_t>(u >> (8 * i)));
  f.insert(f.end(), Payload.begin(), Payload.end());
  return f;
}

TBytes WellFormed(TFrameKind Kind, uint8_t Id, const TBytes& Payload, uint8_t Token = 1) {
  // A reply gets seNotOK rather than seOK, so a result byte that is lost or shifted shows up as a
  // mismatch. A request has no result byte, so the value is not written there.
  return RawFrame(Kind, Id, static_cast<int32_t>(Payload.size()), Payload, seNotOK, Token);
}

Got Expect(TFrameKind Kind, uint8_t Id, const TBytes& Payload, uint8_t Token = 1) {
  // Mirrors RawFrame: the same eight RequestID bytes, and seNone as iError for a request, since a
  // request frame carries no result byte.
  return {{Token, 0, 0, 0, 0, 0, 0, 0xEE},
          Id,
          static_cast<uint8_t>(Kind == TFrameKind::Reply ? seNotOK : seNone),
          Payload};
}

const char* KindName(TFrameKind K) {
  return K == TFrameKind::Request ? "request" : "reply";
}

class ForBothKinds : public ::testing::TestWithParam<TFrameKind> {};

// The name generator turns each parameter into "request" or "reply" for the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, ForBothKinds,
                         ::testing::Values(TFrameKind::Request, TFrameKind::Reply),
                         [](const auto& p) { return std::string(KindName(p.param)); });

TEST_P(ForBothKinds, HeaderSizeAndCap) {
  const TFrameAssembler a(GetParam());
  if (GetParam() == TFrameKind::Request) {
    // A request header is 8 RequestID bytes, 1 id byte and 4 length bytes; a reply adds one result
    // byte, giving 14. The caps are 64 KiB and 16 MiB.
    EXPECT_EQ(a.HeaderSize(), 13u);
    EXPECT_EQ(a.SizeCap(), 65536);
  } else {
    EXPECT_EQ(a.HeaderSize(), 14u);
    EXPECT_EQ(a.SizeCap(), 16 * 1024 * 1024);
  }
}

TEST_P(ForBothKinds, TwoFrameStreamSplitAtEveryOffset) {
  const TFrameKind kind = GetParam();
  const TBytes first = WellFormed(kind, smPing, {1, 2, 3, 4, 5}, 1);
  const TBytes second = WellFormed(kind, smGetListeRechner, {}, 2);
  const TBytes stream = Cat({first, second});
  const std::vector<Got> expected = {Expect(kind, smPing, {1, 2, 3, 4, 5}, 1),
                                     Expect(kind, smGetListeRechner, {}, 2)};

  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    TFrameAssembler a(kind);
    a.Feed(std::span(stream).first(cut));
    std::vector<Got> got = Drain(a);
    // Only frames wholly inside the first piece may have come out.
    const std::size_t whole = (cut >= first.size()) + (cut == stream.size());
    ASSERT_EQ(got.size(), whole);
    a.Feed(std::span(stream).subspan(cut));
    const std::vector<Got> rest = Drain(a);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected);
    // Once both pieces are fed, the two frames use up every byte, so nothing may stay buffered.
    EXPECT_EQ(a.BufferedBytes(), 0u);
    EXPECT_FALSE(a.Failed());
  }
}

TEST_P(ForBothKinds, ByteByByteEachFrameComesOutOnceWhenComplete) {
  const TFrameKind kind = GetParam();
  const std::vector<TBytes> frames = {WellFormed(kind, smPing, {9, 9}, 1),
                                      WellFormed(kind, smMeldeModulAb, {}, 2),
                                      WellFormed(kind, smGetDataFromModul, TBytes(30, 7), 3)};
  std::vector<std::size_t> ends;  // offset of the last byte of each frame
  TBytes stream;
  for (const auto& f : frames) {
    stream.insert(stream.end(), f.begin(), f.end());
    ends.push_back(stream.size() - 1);
  }
  TFrameAssembler a(kind);
  std::vector<Got> got;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    a.Feed(std::span(stream).subspan(i, 1));
    const std::vector<Got> now = Drain(a);
    // A frame must come out on exactly the byte that completes it, never earlier and never again
    // later. For a request, the frames are 15, 13 and 43 bytes, so the ends are bytes 14, 27 and
    // 70.
    const bool frameEnds = std::find(ends.begin(), ends.end(), i) != ends.end();
    ASSERT_EQ(now.size(), frameEnds ? 1u : 0u) << "after byte " << i;
    got.insert(got.end(), now.begin(), now.end());
  }
  EXPECT_EQ(got,
            (std::vector<Got>{Expect(kind, smPing, {9, 9}, 1), Expect(kind, smMeldeModulAb, {}, 2),
                              Expect(kind, smGetDataFromModul, TBytes(30, 7), 3)}));
}

TEST_P(ForBothKinds, ManySmallFramesInOneReadAllComeOutInOrder) {
  const TFrameKind kind = GetParam();
  TBytes stream;
  std::vector<Got> expected;
  // Payload lengths cycle through 0 to 4, and the token wraps at 256, so each frame differs from
  // its neighbours in both payload and RequestID.
  for (int i = 0; i < 3000; ++i) {
    const TBytes payload(static_cast<std::size_t>(i % 5), static_cast<uint8_t>(i));
    const auto token = static_cast<uint8_t>(i);
    const TBytes f = WellFormed(kind, smPingModulIsOk, payload, token);
    stream.insert(stream.end(), f.begin(), f.end());
    expected.push_back(Expect(kind, smPingModulIsOk, payload, token));
  }
  // All in one read, then the same stream again in odd-sized reads (the buffer's consumed front
  // is dropped while frames remain in it).
  TFrameAssembler once(kind);
  once.Feed(stream);
  EXPECT_EQ(Drain(once), expected);

  TFrameAssembler pieces(kind);
  std::vector<Got> got;
  // 1013 is a multiple of none of the frame sizes, so most reads end in the middle of a frame. The
  // min trims the last read to the bytes that remain.
  for (std::size_t at = 0; at < stream.size(); at += 1013) {
    pieces.Feed(std::span(stream).subspan(at, std::min<std::size_t>(1013, stream.size() - at)));
    const auto now = Drain(pieces);
    got.insert(got.end(), now.begin(), now.end());
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(pieces.BufferedBytes(), 0u);
}

TEST_P(ForBothKinds, ZeroLengthPayload) {
  const TFrameKind kind = GetParam();
  TFrameAssembler a(kind);
  a.Feed(WellFormed(kind, smMeldeRechner, {}));
  const auto f = a.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->iID, smMeldeRechner);
  EXPECT_TRUE(f->Payload.empty());
  EXPECT_FALSE(a.Next());
}

TEST_P(ForBothKinds, ZeroAndReservedIdsAreYieldedWhole) {
  const TFrameKind kind = GetParam();
  // Id 0, reserved ids and 255 pass through the assembler unchanged; it does not judge ids, and
  // refusing them is left to the payload parsers. Each token equals its id, so the frames stay
  // distinguishable.
  const std::vector<uint8_t> ids = {smNONE, 3, 4, 10, 12, 13, 14, 15, 255};
  TBytes stream;
  std::vector<Got> expected;
  for (uint8_t id : ids) {
    const TBytes payload = {id, 0xAB, 0xCD};
    const TBytes f = WellFormed(kind, id, payload, id);
    stream.insert(stream.end(), f.begin(), f.end());
    expected.push_back(Expect(kind, id, payload, id));
  }
  // A normal frame after the unusual ids shows that the stream goes on past them.
  const TBytes last = WellFormed(kind, smPing, {1}, 99);
  stream.insert(stream.end(), last.begin(), last.end());
  expected.push_back(Expect(kind, smPing, {1}, 99));

  TFrameAssembler a(kind);
  a.Feed(stream);
  EXPECT_EQ(Drain(a), expected);
}

TEST_P(ForBothKinds, LengthExactlyAtTheCapIsAccepted) {
  const TFrameKind kind = GetParam();
  TFrameAssembler a(kind);
  // A payload of exactly SizeCap bytes makes the length field equal to the cap, which is the
  // largest length allowed.
  const TBytes payload(static_cast<std::size_t>(a.SizeCap()), 0x5A);
  a.Feed(WellFormed(kind, smGetListeRechner, payload));
  const auto f = a.Next();
  ASSERT_TRUE(f);
  EXPECT_FALSE(a.Failed());
  EXPECT_EQ(f->Payload.size(), payload.size());
  EXPECT_TRUE(std::equal(f->Payload.begin(), f->Payload.end(), payload.begin()));
}

struct BadLengthCase {
  TFrameKind Kind;
  int32_t Length;
  const char* Error;
};

class BadLength : public ::testing::TestWithParam<BadLengthCase> {};

TEST_P(BadLength, FailsTheStreamAfterTheFramesBeforeIt) {
  const auto& c = GetParam();
  const TBytes good = WellFormed(c.Kind, smPing, {1, 2}, 1);
  // Header only: the error must not wait for payload bytes that will never be sent.
  const TBytes bad = RawFrame(c.Kind, smPing, c.Length, {});

  TFrameAssembler a(c.Kind);
  // The first good frame comes out and the bad header fails the stream. The second good frame
  // never comes out, even though its bytes arrived in the same read.
  a.Feed(Cat({good, bad, good}));
  EXPECT_EQ(Drain(a), (std::vector<Got>{Expect(c.Kind, smPing, {1, 2}, 1)}));
  EXPECT_TRUE(a.Failed());
  EXPECT_EQ(a.Error(), c.Error);

  // Nothing more, whatever follows.
  a.Feed(good);
  EXPECT_FALSE(a.Next());
  // After a failure, the buffer is empty and a later Feed leaves it empty, while the error text
  // stays the same.
  EXPECT_EQ(a.BufferedBytes(), 0u);
  EXPECT_EQ(a.Error(), c.Error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLength,
    ::testing::Values(BadLengthCase{TFrameKind::Request, -1, "Anfragerahmen: negative Länge -1"},
                      BadLengthCase{TFrameKind::Request, INT32_MIN,
                                    "Anfragerahmen: negative Länge -2147483648"},
                      BadLengthCase{TFrameKind::Request, 65537,
                                    "Anfragerahmen: Länge 65537 über der Grenze von 65536"},
                      BadLengthCase{TFrameKind::Request, INT32_MAX,
                                    "Anfragerahmen: Länge 2147483647 über der Grenze von 65536"},
                      BadLengthCase{TFrameKind::Reply, -20, "Antwortrahmen: negative Länge -20"},
                      BadLengthCase{TFrameKind::Reply, 16 * 1024 * 1024 + 1,
                                    "Antwortrahmen: Länge 16777217 über der Grenze von 16777216"}),
    [](const auto& p) {
      // The index keeps names unique when two cases share both a kind and a sign, as the two
      // negative request lengths do.
      return std::string(KindName(p.param.Kind)) + "_" +
             (p.param.Length < 0 ? "negative" : "above") + std::to_string(p.index);
    });

TEST(FrameAssembler, ReplyCarriesTheResultByteRequestDoesNot) {
  TFrameAssembler reply(TFrameKind::Reply);
  // A reply with length 0 and the result byte seException, so only the result byte carries
  // information.
  reply.Feed(RawFrame(TFrameKind::Reply, smPing, 0, {}, seException));
  const auto r = reply.Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iError, seException);

  // The same 14 bytes read as a request: byte 9 starts the length field, not a result byte.
  TFrameAssembler request(TFrameKind::Request);
  request.Feed(RawFrame(TFrameKind::Request, smPing, 1, {0x42}));
  const auto q = request.Next();
  ASSERT_TRUE(q);
  // A request frame reports seNone as its result.
  EXPECT_EQ(q->iError, seNone);
  EXPECT_EQ(Hex(q->Payload), "42");
}

TEST(FrameAssembler, CharFeedAndEmptyFeed) {
  TFrameAssembler a(TFrameKind::Request);
  const TBytes f = WellFormed(TFrameKind::Request, smPing, {7});
  // A null pointer with length 0 and an empty span must both be accepted and add nothing; then the
  // char-pointer overload feeds the whole frame.
  a.Feed(nullptr, 0);
  a.Feed(std::span<const uint8_t>());
  a.Feed(reinterpret_cast<const char*>(f.data()), f.size());
  EXPECT_EQ(Drain(a), (std::vector<Got>{Expect(TFrameKind::Request, smPing, {7})}));
}

// Random bytes in random pieces: never a crash or an overrun (run under ASan too), every byte fed
// is either handed out in a frame or still buffered until the stream fails, and every frame
// respects the cap. Each yielded payload also goes through the parsers.
TEST_P(ForBothKinds, RandomBytesRobustness) {
  const TFrameKind kind = GetParam();
  // A fixed seed makes every round reproducible.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    TFrameAssembler a(kind);
    std::size_t fed = 0, handedOut = 0;
    // Stops feeding once the stream has failed, since a failed assembler takes nothing more.
    for (int read = 0; read < 20 && !a.Failed(); ++read) {
      TBytes chunk(rng() % 64);
      for (auto& b : chunk)
        b = static_cast<uint8_t>(byte(rng));
      // Small lengths now and then, so that frames do come out.
      if (chunk.size() >= a.HeaderSize() && rng() % 2) {
        // HeaderSize - 4 is the first length byte, 9 for a request and 10 for a reply. A value of
        // 0 to 39 with zero upper bytes gives a small, non-negative length, so whole frames can
        // complete within a few reads.
        const std::size_t at = a.HeaderSize() - 4;
        chunk[at] = static_cast<uint8_t>(rng() % 40);
        chunk[at + 1] = chunk[at + 2] = chunk[at + 3] = 0;
      }
      a.Feed(chunk);
      fed += chunk.size();
      while (auto f = a.Next()) {
        ASSERT_LE(f->Payload.size(), static_cast<std::size_t>(a.SizeCap()));
        // Each frame accounts for its header plus its payload, so while the stream is healthy,
        // handed-out bytes plus buffered bytes must equal the bytes fed.
        handedOut += a.HeaderSize() + f->Payload.size();
        if (kind == TFrameKind::Request)
          (void)ParseRequestPayload(f->iID, f->Payload);
        else
          (void)DecodeReplyPayload(f->iID, f->Payload);
      }
      if (!a.Failed()) {
        // This balance is checked only while the stream is healthy, because a failure empties the
        // buffer.
        ASSERT_EQ(handedOut + a.BufferedBytes(), fed);
      }
    }
  }
}

TEST(Parsers, RandomPayloadsForEveryIdAreHandled) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 3000; ++round) {
    // Ids 0 to 15 cover the kept ids and the reserved ids between them.
    const auto id = static_cast<uint8_t>(rng() % 16);
    // Exactly sized heap copy, so an overrun is caught by ASan.
    const std::size_t n = rng() % 48;
    auto heap = std::make_unique<uint8_t[]>(n);
    for (std::size_t i = 0; i < n; ++i)
      heap[i] = static_cast<uint8_t>(rng() % 4 ? rng() % 8 : rng());
    const std::span<const uint8_t> payload(heap.get(), n);
    const auto request = ParseRequestPayload(id, payload);
    const auto reply = ParseReplyPayload(id, payload);
    // A result holds a value exactly when its error text is empty, on both sides.
    ASSERT_EQ(request.Value.has_value(), request.Error.empty());
    ASSERT_EQ(reply.Value.has_value(), reply.Error.empty());
    if (request) {
      // A parsed value must report the same message id it was parsed under.
      ASSERT_EQ(MessageIDOf(*request.Value), id);
    }
    if (reply) {
      ASSERT_EQ(MessageIDOf(*reply.Value), id);
    }
  }
}

}  // namespace
