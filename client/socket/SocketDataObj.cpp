/*
 * Carries one request through its life on a reply channel. AddParameter builds the frame, whose
 * request id comes from the token. SendReceiveBuf writes the frame and waits on the request's idle
 * object. While it waits, the read handler passes the matching frame to TakeReply, or a lost
 * connection calls Abandon. Either one sets FbDone and stops the wait. Each channel's Generation
 * counter goes up on every Reset, and each request records it when sent. This lets a request sent
 * before a reset be told apart from one sent after it.
 */
#include "client/socket/SocketDataObj.h"

#include <QTcpSocket>

#include <stdexcept>

#include "base/core/cadinterface.h"
#include "client/socket/IdleObj.h"
#include "client/socket/ReplyChannel.h"
#include "protocol/wire/FrameAssembler.h"

TReplyChannel::TReplyChannel() = default;
TReplyChannel::~TReplyChannel() = default;

void TReplyChannel::Reset() {
  // A fresh assembler drops any partial frame of the old connection, and the tokens start again at
  // 1.
  Assembler = TFrameAssembler(TFrameKind::Reply);
  NextToken = 1;
  // Requests sent before this reset keep the old generation, so a later comparison shows that they
  // belong to a connection that is gone.
  ++Generation;
  bConnected = false;
}

TSocketDataObj::TSocketDataObj(TSocketClientJUX* SocketKapsel, TSockMessID iCMD, uint32_t Token,
                               int32_t iReplyMs)
    : FSocketKapsel(SocketKapsel),
      FiCMD(iCMD),
      FToken(Token),
      FIdleObj(std::make_unique<TIdleObj>(iReplyMs)) {}

TSocketDataObj::~TSocketDataObj() = default;

void TSocketDataObj::AddParameter(const TRequest& Request) {
  if (MessageIDOf(Request) != FiCMD)
    throw std::invalid_argument("AddParameter: " + MessageIDName(MessageIDOf(Request)) +
                                " passt nicht zu einer " + MessageIDName(FiCMD) + "-Anfrage");
  // The frame's request id comes from FToken, so the reply it draws can be matched back to this
  // object among the outstanding requests.
  FData = BuildRequestFrame(RequestIDFromToken(FToken), Request);
  // FiSizeOfData counts only the payload: the whole frame minus the fixed request header.
  FiSizeOfData = static_cast<int32_t>(FData.size() - RequestHeaderSize);
}

bool TSocketDataObj::SendReceiveBuf(TReplyChannel* Channel, const char* Where,
                                    const char* SendErrorText) {
  try {
    // Without a connected channel this returns before arming, so nothing is written, there is no
    // wait and FbDone stays false.
    if (!Channel || !Channel->Socket || !Channel->bConnected) return false;
    FChannel = Channel;
    FGeneration = Channel->Generation;
    // Armed before the write: an error inside write() may end the request at once.
    FIdleObj->Arm();
    const qint64 size = static_cast<qint64>(FData.size());
    const qint64 sent = Channel->Socket->write(reinterpret_cast<const char*>(FData.data()), size);
    // On a short write, the armed wait is stopped before throwing. The catch then reports Where
    // with SendErrorText and ends the request.
    if (sent != size) {
      FIdleObj->StopIdle();
      throw std::runtime_error(SendErrorText);
    }
    Channel->Socket->flush();
    FIdleObj->StartIdle();
    FbDone = true;  // a reply after a time-out finds the request over
    // The result is true only if TakeReply stored a parsed reply during the wait. A time-out, an
    // Abandon or an unusable reply leaves FReply empty, and the result is false.
    return Replied();
  } catch (...) {
    FbDone = true;
    ReportException(Where, std::current_exception());
    return false;
  }
}

void TSocketDataObj::TakeReply(const TFrameView& Frame, std::string& Problem) {
  // A duplicate reply, or one arriving after a time-out or Abandon, is ignored, and Problem is
  // left as the caller passed it.
  if (FbDone) return;
  if (Frame.iID != FiCMD) {
    Problem =
        "Antwort " + MessageIDName(Frame.iID) + " auf eine " + MessageIDName(FiCMD) + "-Anfrage";
  } else if (Frame.iError == seNone) {
    Problem = "Antwort " + MessageIDName(Frame.iID) + " ohne Ergebnis";
  } else {
    TDecodeResult<TReply> decoded = DecodeReplyPayload(Frame.iID, Frame.Payload);
    if (decoded) {
      FReply = std::move(decoded.Value);
      // FiError is set only for a usable reply, so Result() stays seNotOK after a mismatched,
      // resultless or undecodable frame.
      FiError = Frame.iError;
    } else {
      Problem = decoded.Error;
    }
  }
  // All three outcomes end the request and stop the wait. An unusable reply therefore ends
  // SendReceiveBuf at once, with false, rather than waiting for the time-out.
  FbDone = true;
  FIdleObj->StopIdle();
}

void TSocketDataObj::Abandon() {
  if (FbDone) return;
  FbDone = true;
  FIdleObj->StopIdle();
}

bool TSocketDataObj::TimedOut() const {
  return FIdleObj->bTimeOut;
}
