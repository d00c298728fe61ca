// The request dispatcher on a handler of the test's own (no service object, no register, no
// socket): the two lists are made once per value of the register's counters, and a list whose
// making failed is answered with result 2 and an empty payload and made again at the next request.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "base/core/juxDBGlob.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/RequestDispatcher.h"
#include "service/RequestHandler.h"

namespace {

// Answers the two list requests with what the test puts next, and counts how often they are made.
class TListHandler : public IRequestHandler {
 public:
  // Both counter methods return this one value, so a step's generation drives the computer list
  // and the module list alike: going from 2 to 3 also moves the module list's counter.
  uint64_t Generation = 1;
  // The result the handler reports for the list it makes; seNotOK stands for a list cut short.
  TSocketErrorCode Result = seOK;
  // Must hold the payload type of the request being asked, or Make's std::get throws
  // std::bad_variant_access.
  TReply Next;
  // Counts calls of GetListeRechner and GetDataFromModul together; a cached answer leaves it
  // unchanged.
  int Made = 0;

  // The dispatcher takes the register lock through here, so the counters are read under a real
  // lock.
  TjuxARegisterAccess LockRegister() override { return FRegister.Lock(); }
  THandlerReply<TGetListeRechnerReply> GetListeRechner(const TjuxARegisterAccess&,
                                                       const TGetListeRechnerRequest&) override {
    return Make<TGetListeRechnerReply>();
  }
  THandlerReply<TGetDataFromModulReply> GetDataFromModul(const TjuxARegisterAccess&,
                                                         const TGetDataFromModulRequest&) override {
    return Make<TGetDataFromModulReply>();
  }
  uint64_t RechnerListGeneration(const TjuxARegisterAccess&) const override { return Generation; }
  uint64_t ModulListGeneration(const TjuxARegisterAccess&) const override { return Generation; }

  // not asked here: the neutral result
  THandlerReply<TPingReply> GotPing(const TjuxARegisterAccess&, const TPingRequest&) override {
    return {};
  }
  THandlerReply<TPingModulIsOkReply> GetPingModulIsOK(const TjuxARegisterAccess&,
                                                      const TPingModulIsOkRequest&) override {
    return {};
  }
  THandlerReply<TMeldeRechnerReply> MeldeRechnerAn(const TjuxARegisterAccess&,
                                                   const TMeldeRechnerRequest&) override {
    return {};
  }
  THandlerReply<TMeldeRechnerReply> MeldeRechnerAb(const TjuxARegisterAccess&,
                                                   const TMeldeRechnerRequest&) override {
    return {};
  }
  THandlerReply<TGetDataFromRechnerReply> GetDataFromRechner(
      const TjuxARegisterAccess&, const TGetDataFromRechnerRequest&) override {
    return {};
  }
  THandlerReply<TMeldeModulAnReply> MeldeModulAn(const TjuxARegisterAccess&,
                                                 const TMeldeModulAnRequest&) override {
    return {};
  }
  THandlerReply<TMeldeModulAbReply> MeldeModulAb(const TjuxARegisterAccess&,
                                                 const TMeldeModulAbRequest&) override {
    return {};
  }

 private:
  // Counts the call before reading Next, so even a call whose payload type does not match is
  // counted.
  template <class TReplyPayload>
  THandlerReply<TReplyPayload> Make() {
    ++Made;
    return {Result, std::get<TReplyPayload>(Next)};
  }

  // An empty register that exists only so LockRegister has something to lock; the handler never
  // reads it.
  TLocked<TjuxARegister> FRegister;
};

struct TDispatched {
  uint8_t iError = 0;
  TReply Reply;
};

// The reply to Request as a client reads it.
TDispatched Dispatch(TRequestDispatcher& Dispatcher, const TRequest& Request) {
  // The message ID chooses which decoder reads the reply, so request and reply decoding use the
  // same ID.
  const auto iID = static_cast<uint8_t>(MessageIDOf(Request));
  const TBytes payload = EncodeRequestPayload(Request);
  // Every request uses token 1 and error field seNone; the test only checks the answer, not
  // request matching.
  const auto out = Dispatcher.AnswerFrame(TFrameView{RequestIDFromToken(1), iID, seNone, payload});
  if (!out) {
    ADD_FAILURE() << "not answered";
    return {};
  }
  // The client sees the payload as the frame's bytes after the reply header followed by Shared, so
  // both parts are joined before decoding.
  const QByteArray bytes = out->Frame.mid(static_cast<qsizetype>(ReplyHeaderSize)) + out->Shared;
  const auto decoded = DecodeReplyPayload(iID, {reinterpret_cast<const uint8_t*>(bytes.data()),
                                                static_cast<std::size_t>(bytes.size())});
  EXPECT_TRUE(decoded) << decoded.Error;
  // Byte 9 of the frame is the result a client reads; a failed decode yields an empty TReply, and
  // the comparison in the test then fails too.
  return {static_cast<uint8_t>(out->Frame.at(9)), decoded ? *decoded.Value : TReply{}};
}

}  // namespace

TEST(RequestDispatcher, ListsAreMadeOncePerCounterValueAndNeverKeptCutShort) {
  const TGetListeRechnerRequest liste;
  const TGetDataFromModulRequest modul{"GRUNDRISS", cmv2024};
  // cutModul (1 entry, 8 bytes) first goes with seNotOK. In the last step it comes with seOK under
  // the same counter 3, yet the cached wholeModul is answered, proving the cache.
  const TGetDataFromModulReply cutModul{0, 1, 0, "B@@2", std::string(8, '\1')};
  const TGetDataFromModulReply wholeModul{0, 2, 0, "B@@2\r\nC@@3", std::string(16, '\1')};
  struct Step {
    const char* what;
    TRequest request;
    uint64_t generation;
    TSocketErrorCode made;  // the handler's result
    TReply next;            // what the handler gives when asked
    TSocketErrorCode result;
    TReply reply;
    int madeSoFar;
  };
  // Example trace: in step 3 the counter goes from 1 to 2, so the list is made (Made 2) and fails.
  // In step 4 the counter is still 2, yet the list is made again (Made 3), because a failed list
  // is not cached.
  const Step steps[] = {
      {"list made", liste, 1, seOK, TGetListeRechnerReply{"A@@1"}, seOK,
       TGetListeRechnerReply{"A@@1"}, 1},
      {"list kept while the counter stays", liste, 1, seOK, TGetListeRechnerReply{"X@@9"}, seOK,
       TGetListeRechnerReply{"A@@1"}, 1},
      {"list cut short: nothing of it sent", liste, 2, seNotOK, TGetListeRechnerReply{"B@@2"},
       seNotOK, TGetListeRechnerReply{}, 2},
      {"... nor kept", liste, 2, seOK, TGetListeRechnerReply{"B@@2\r\nC@@3"}, seOK,
       TGetListeRechnerReply{"B@@2\r\nC@@3"}, 3},
      {"list kept again", liste, 2, seOK, TGetListeRechnerReply{"X@@9"}, seOK,
       TGetListeRechnerReply{"B@@2\r\nC@@3"}, 3},
      {"module data cut short: nothing of it sent", modul, 3, seNotOK, cutModul, seNotOK,
       TGetDataFromModulReply{}, 4},
      {"... nor kept", modul, 3, seOK, wholeModul, seOK, wholeModul, 5},
      {"module data kept while the counter stays", modul, 3, seOK, cutModul, seOK, wholeModul, 5},
  };
  TListHandler handler;
  TRequestDispatcher dispatcher(handler, "RequestDispatcherTest");
  // Steps run in order against one dispatcher, so each step's expected Made and reply depend on
  // the cache left by the steps before it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    handler.Generation = s.generation;
    handler.Result = s.made;
    handler.Next = s.next;
    const TDispatched answer = Dispatch(dispatcher, s.request);
    EXPECT_EQ(answer.iError, s.result);
    EXPECT_EQ(answer.Reply, s.reply);
    EXPECT_EQ(handler.Made, s.madeSoFar);
  }
}
