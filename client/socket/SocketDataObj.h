#pragma once
// One request: builds its frame through the codec, sends it on a channel, waits for the reply
// and holds the parsed reply with the reply's own result byte.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/wire/SocketDataObjGlob.h"

class TIdleObj;
class TReplyChannel;
class TSocketClientJUX;
struct TFrameView;

class TSocketDataObj {
 public:
  // Token: the request id, unique among the requests outstanding on the connection.
  TSocketDataObj(TSocketClientJUX* SocketKapsel, TSockMessID iCMD, uint32_t Token,
                 int32_t iReplyMs);
  virtual ~TSocketDataObj();
  TSocketDataObj(const TSocketDataObj&) = delete;
  TSocketDataObj& operator=(const TSocketDataObj&) = delete;

  // Builds the whole frame (header and payload) for Request, whose message id must be iCMD.
  void AddParameter(const TRequest& Request);

  // Sends the frame on Channel and waits for the reply (at most the reply time-out). Without a
  // connected channel nothing is sent and there is no wait. A send that does not take the whole
  // frame raises SendErrorText, reported as Where followed by it. True when a reply came.
  bool SendReceiveBuf(TReplyChannel* Channel, const char* Where, const char* SendErrorText);

  // The read handler's part: the reply frame for this request. Keeps the result byte and the
  // parsed reply and ends the wait; never waits or calls out. A reply that cannot be used
  // (other message id, no result, bad payload) ends the request without a reply and puts the
  // reason in Problem.
  void TakeReply(const TFrameView& Frame, std::string& Problem);
  // The connection is gone: the request ends without a reply.
  void Abandon();

  uint32_t Token() const { return FToken; }
  TSockMessID MessID() const { return FiCMD; }
  const TBytes& Data() const { return FData; }
  int32_t SizeOfData() const { return FiSizeOfData; }
  // The reply's result byte; seNotOK until a usable reply came.
  uint8_t Result() const { return FiError; }
  bool Replied() const { return FReply.has_value(); }
  // Ended: replied, abandoned or unusable reply (a later duplicate reply is ignored).
  bool Done() const { return FbDone; }
  const TReply* Reply() const { return FReply ? &*FReply : nullptr; }
  const TReplyChannel* Channel() const { return FChannel; }
  uint64_t Generation() const { return FGeneration; }
  bool TimedOut() const;

 private:
  TSocketClientJUX* FSocketKapsel;
  TSockMessID FiCMD;
  uint32_t FToken;
  TBytes FData;
  int32_t FiSizeOfData = 0;
  std::unique_ptr<TIdleObj> FIdleObj;
  uint8_t FiError = seNotOK;
  std::optional<TReply> FReply;
  bool FbDone = false;
  const TReplyChannel* FChannel = nullptr;
  uint64_t FGeneration = 0;
};
