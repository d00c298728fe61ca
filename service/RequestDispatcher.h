#pragma once
// The service's answer to a request frame: the service's handler for its message,
// the reply's bytes, and the one log line per answered message. No sockets: the socket server
// hands each complete frame over and sends what comes back.
//
// Thread: the service thread alone. The register lock is taken for each handler call alone,
// never while the reply is built or the line logged. The lists are built once per change of the
// register and their bytes shared by every reply that carries them; a list whose building failed
// is answered as a failed handler is, and not kept.

#include <QByteArray>

#include <memory>
#include <optional>

class IRequestHandler;
struct TFrameView;
struct TSharedListCaches;

// One reply on its way out: the frame, or its header followed by a shared payload.
struct TOutgoingReply {
  QByteArray Frame;
  QByteArray Shared;
};

class TRequestDispatcher {
 public:
  // Where: the routine a failure while answering is reported under (the socket server's read).
  TRequestDispatcher(IRequestHandler& Service, const char* Where);
  ~TRequestDispatcher();
  TRequestDispatcher(const TRequestDispatcher&) = delete;
  TRequestDispatcher& operator=(const TRequestDispatcher&) = delete;

  // Answers one request frame: handler, log line; gives the reply to send, none when the frame
  // is not answered.
  std::optional<TOutgoingReply> AnswerFrame(const TFrameView& Frame);

 private:
  IRequestHandler& FService;
  const char* FWhere;
  std::unique_ptr<TSharedListCaches> FCaches;
};
