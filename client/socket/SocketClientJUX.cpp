#include "client/socket/SocketClientJUX.h"

#include <poll.h>

#include <QMetaObject>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "client/socket/IdleObj.h"
#include "client/socket/ReplyChannel.h"
#include "client/socket/SocketDataObj.h"
#include "protocol/hostconfig/HostConfig.h"

namespace {

constexpr const char* kSendReceiveBuf = "TSocketDataObj.SendReceiveBuf: ";
constexpr const char* kSendReceiveBufS = "TSocketDataObj.SendReceiveBufS: ";

struct TErrorText {
  int32_t Code;
  const char* Text;
};

constexpr TErrorText kErrorTexts[] = {
    {10001, "  ."},
    {10004, "  Aufruf wurde abgebrochen!"},
    {10013, "  Zufriffsfehler!"},
    {10014, "  Falsche Parameter!"},
    {10038, "  Ungültiger Socket angegeben!"},
    {10039, "  Es wurde keine Zieladresse angegeben!"},
    {10048, "  IP-Adresse bzw. Port werden schon/noch benutzt!"},
    {10049, "  Port oder Adresse nicht verfügbar!"},
    {10050, "  Netzwerk reagiert nicht!"},
    {10051, "  Netzwerk ist nicht erreichbar!"},
    {10053, "  Verbindung wurde beendet."},
    {10054, "  Verbindung wurde getrennt!"},
    {10056, "  Socket schon verbunden!"},
    {10060, "  Aufruf dauert zu lange, daher Abbruch!"},
    {10061, "  Server nicht gefunden, oder Verbindung nicht akzeptiert!"},
    {11001, "  DNS-Server nicht gefunden!"},
};

// The host as the socket wants it: the first "\\" removed.
std::string WithoutUnc(std::string Host) {
  auto at = Host.find("\\\\");
  if (at != std::string::npos) Host.erase(at, 2);
  return Host;
}

// The lines, each followed by CR LF, cut to at most Limit bytes: whole lines only; the last
// line may lose its CR LF when that is what makes it fit.
std::string JoinLinesWithin(const std::vector<std::string>& Lines, std::size_t Limit) {
  std::string text;
  for (const auto& line : Lines) {
    if (text.size() + line.size() + 2 <= Limit) {
      text += line;
      text += "\r\n";
      continue;
    }
    if (text.size() + line.size() <= Limit) text += line;
    break;
  }
  return text;
}

}  // namespace

// Deletes a request from the outstanding list however its method is left.
struct TSocketClientJUX::TListGuard {
  TSocketClientJUX& Client;
  TSocketDataObj* Obj;
  ~TListGuard() {
    if (Obj) Client.DeleteFromList(Obj);
  }
  void Release() {
    TSocketDataObj* obj = Obj;
    Obj = nullptr;
    Client.DeleteFromList(obj);
  }
};

TSocketClientJUX::TSocketClientJUX(TClientKeeperLink* HilfsObj, const TClientTimings& Timings)
    : FHilfsObj(HilfsObj),
      FTimings(Timings),
      FContext(std::make_unique<QObject>()),
      FMain(std::make_unique<TReplyChannel>()) {
  FHost = _GetStandardHost();  // the keeper sets the real host before any connection
  FPort = GetSocketPort();
  FMain->Socket = std::make_unique<QTcpSocket>();
  FMain->Socket->setObjectName(QStringLiteral("ClientSocket1"));
  FMain->Socket->setProxy(QNetworkProxy::NoProxy);  // a LAN service: never through a proxy
  ConnectMainSignals();
}

TSocketClientJUX::~TSocketClientJUX() {
  QObject::disconnect(FMain->Socket.get(), nullptr, nullptr, nullptr);
  FMain->Socket->abort();
  for (auto& obj : FSocketDataObjList)
    obj->Abandon();
  FSocketDataObjList.clear();
  FMain.reset();
  FContext.reset();
}

void TSocketClientJUX::ConnectMainSignals() {
  QTcpSocket* s = FMain->Socket.get();
  QObject* ctx = FContext.get();
  QObject::connect(s, &QTcpSocket::connected, ctx, [this] { ClientSocket1Connect(); });
  QObject::connect(s, &QTcpSocket::disconnected, ctx, [this] { ClientSocket1DisConnect(); });
  QObject::connect(s, &QAbstractSocket::errorOccurred, ctx,
                   [this](QAbstractSocket::SocketError e) { ClientSocket1Error(e); });
  QObject::connect(s, &QTcpSocket::readyRead, ctx, [this] { ClientSocket1Read(*FMain); });
}

bool TSocketClientJUX::Active() const {
  return FMain && FMain->bConnected;
}

void TSocketClientJUX::SetHost(const std::string& Host) {
  if (Host == FHost) return;
  Stop();
  FHost = Host;
}

void TSocketClientJUX::Start() {
  try {
    if (Active()) Stop();
    AbortQuietly(*FMain);
    FMain->Reset();
    // May signal connected() before it returns (IP literal): the caller armed its wait first.
    FMain->Socket->connectToHost(QString::fromUtf8(FHost), static_cast<quint16>(FPort));
  } catch (...) {
    ReportException("TSocketClientJUX.Start: ", std::current_exception());
  }
}

void TSocketClientJUX::LookAtConnection() {
  try {
    if (!Active() || FiStopping > 0 || !FSocketDataObjList.empty()) return;
    QTcpSocket* socket = FMain->Socket.get();
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0) return;
    // The flags by which Qt's own wait takes a socket as readable: asked first, so that Qt's wait
    // below never times out (a time-out would be reported as a socket error).
    pollfd what{static_cast<int>(fd), POLLIN, 0};
    if (::poll(&what, 1, 0) != 1 || (what.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    // Qt reads as its read notifier would: readyRead, or the error and disconnected of a close.
    socket->waitForReadyRead(0);
  } catch (...) {
    ReportException("TSocketClientJUX.LookAtConnection: ", std::current_exception());
  }
}

void TSocketClientJUX::Stop() {
  try {
    StopConnection(false);
  } catch (...) {
    ReportException("TSocketClientJUX.Stop: ", std::current_exception());
  }
}

void TSocketClientJUX::StopConnection(bool bDeferCallbacks) {
  const bool wasActive = Active();
  // Closed before the callbacks, so a callback that stops or starts again finds a clean state.
  AbortQuietly(*FMain);
  if (!wasActive) return;
  auto callbacks = [this] {
    if (FCB_Stop) FCB_Stop(this);
    if (FCB_Report) FCB_Report("Verbindung wird beendet.", false);
  };
  if (bDeferCallbacks)
    Defer(callbacks);
  else
    callbacks();
}

void TSocketClientJUX::AbortQuietly(TReplyChannel& Channel) {
  Channel.bConnected = false;
  if (Channel.Socket && Channel.Socket->state() != QAbstractSocket::UnconnectedState) {
    ++FiStopping;
    Channel.Socket->abort();
    --FiStopping;
  }
  AbandonOutstanding(Channel);
}

void TSocketClientJUX::AbandonOutstanding(const TReplyChannel& Channel) {
  for (auto& obj : FSocketDataObjList)
    if (obj->Channel() == &Channel && obj->Generation() == Channel.Generation) obj->Abandon();
}

void TSocketClientJUX::Defer(std::function<void()> Fn) {
  QMetaObject::invokeMethod(FContext.get(), std::move(Fn), Qt::QueuedConnection);
}

// --- socket events ---

void TSocketClientJUX::ClientSocket1Connect() {
  FMain->bConnected = true;
  FMain->Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  if (FHilfsObj) FHilfsObj->Connected();
  std::string host = FHilfsObj ? FHilfsObj->CurrentHost() : FHost;
  Defer([this, host] {
    if (FCB_Report) FCB_Report("Verbunden mit:  " + host, false);
  });
}

void TSocketClientJUX::ClientSocket1DisConnect() {
  const bool wasUp = FMain->bConnected;
  FMain->bConnected = false;
  AbandonOutstanding(*FMain);
  if (!wasUp || FiStopping > 0) return;
  // Closed by the peer, orderly or by a reset: a disconnect; the keeper's ticks reconnect.
  if (FHilfsObj) FHilfsObj->ClearPingResult();
  Defer([this] {
    if (FCB_Stop) FCB_Stop(this);
  });
}

void TSocketClientJUX::ClientSocket1Error(int QtSocketError) {
  // Qt reports a reset like an orderly close; the disconnected handler takes both.
  if (QtSocketError == QAbstractSocket::RemoteHostClosedError) return;
  const int32_t code =
      WinSockErrorCode(QtSocketError, FMain->Socket->errorString().toUtf8().toStdString());
  const bool wasActive = Active();
  Defer([this, code] {
    if (FCB_Stop) FCB_Stop(this);
    if (FCB_Report) FCB_Report("Client Error:  " + TranslateErrorCode(code), true);
  });
  if (FHilfsObj) FHilfsObj->ClearPingResult();
  if (wasActive) {
    if (FHilfsObj) FHilfsObj->StopPingTimer();
    StopConnection(true);
  }
}

// Reads every complete frame; never waits and never calls the host (readyRead is not emitted
// again while this runs).
void TSocketClientJUX::ClientSocket1Read(TReplyChannel& Channel) {
  if (!Channel.Socket) return;
  const QByteArray bytes = Channel.Socket->readAll();
  if (!Channel.bConnected || Channel.Assembler.Failed()) return;
  Channel.Assembler.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  std::string fault;
  while (auto frame = Channel.Assembler.Next()) {
    TSocketDataObj* obj = FindOutstanding(Channel, TokenOfRequestID(frame->RequestID));
    if (!obj) {
      ++FDroppedReplies;  // late or unknown: consumed whole, dropped
      continue;
    }
    obj->TakeReply(*frame, fault);
    if (!fault.empty()) break;                                // nothing after it is trusted
    if (&Channel == FMain.get()) FsFaultReportedFor.clear();  // the host speaks the protocol
  }
  if (fault.empty()) fault = Channel.Assembler.Error();
  if (!fault.empty()) OnProtocolError(Channel, fault);
}

// A peer that does not speak the protocol (another program on the port, a broken frame) is a
// fault of that connection, not of this program: it goes the way of a socket error, never to the
// crash reporter.
void TSocketClientJUX::OnProtocolError(TReplyChannel& Channel, const std::string& Fault) {
  AbandonOutstanding(Channel);  // the waits end now, not at their time-out
  // The host probe lists every host that accepts the connection and does not judge the reply;
  // it closes its connection after its wait.
  if (&Channel != FMain.get()) return;
  // Said once per host: each reconnect of the keeper meets the same peer, and what a foreign
  // program sends may differ from connect to connect, so neither the repeat nor another text
  // from that host is news. A good reply, or a fault of another host, is.
  const bool news = FsFaultReportedFor != FHost;
  FsFaultReportedFor = FHost;
  const std::string host = FHilfsObj ? FHilfsObj->CurrentHost() : FHost;
  const std::string line = "Client Error:  Protokollfehler, " + host +
                           " antwortet nicht wie ein juxAdmin-Dienst: " + Fault;
  // Closed before the callbacks run, so a callback that connects again finds a clean state. They
  // come in the order of a socket error on the connection: stop, the fault, the close.
  if (FHilfsObj) FHilfsObj->ClearPingResult();
  AbortQuietly(Channel);
  Defer([this, line, news] {
    if (FCB_Stop) FCB_Stop(this);
    if (news) {
      if (FCB_Report)
        FCB_Report(line, true);
      else
        ShowMessagePChar(line.c_str());
    }
    if (FCB_Report) FCB_Report("Verbindung wird beendet.", false);
  });
  // Unlike a socket error the ping timer keeps running: the keeper retries as after a refused
  // connect, until "Stoppe Verbindungsversuche" stops it.
}

// --- requests ---

TSocketDataObj* TSocketClientJUX::NewRequest(TReplyChannel& Channel, TSockMessID iCMD) {
  auto inUse = [this](uint32_t token) {
    return std::any_of(FSocketDataObjList.begin(), FSocketDataObjList.end(),
                       [token](const auto& obj) { return obj->Token() == token; });
  };
  uint32_t token;
  do {
    token = Channel.NextToken++;
  } while (token == 0 || inUse(token));
  FSocketDataObjList.push_back(
      std::make_unique<TSocketDataObj>(this, iCMD, token, FTimings.iReplyMs));
  return FSocketDataObjList.back().get();
}

TSocketDataObj* TSocketClientJUX::FindOutstanding(const TReplyChannel& Channel,
                                                  uint32_t Token) const {
  for (const auto& obj : FSocketDataObjList)
    if (obj->Token() == Token && obj->Channel() == &Channel &&
        obj->Generation() == Channel.Generation && !obj->Done())
      return obj.get();
  return nullptr;
}

void TSocketClientJUX::DeleteFromList(TSocketDataObj* hObj) {
  auto it = std::find_if(FSocketDataObjList.begin(), FSocketDataObjList.end(),
                         [hObj](const auto& obj) { return obj.get() == hObj; });
  if (it == FSocketDataObjList.end()) {
    ReportException("TSocketClientJUX.DeleteFromList: ",
                    std::make_exception_ptr(
                        std::runtime_error("FSocketDataObjList.IndexOf(SocketDataObj) = -1")));
    return;
  }
  FSocketDataObjList.erase(it);
}

bool TSocketClientJUX::RunRequest(const char* Method, const TRequest& Request, const char* Where,
                                  const char* SendErrorText,
                                  const std::function<void(const TSocketDataObj&)>& TakeOutputs) {
  try {
    if (!Active()) return false;
    TListGuard guard{*this, NewRequest(*FMain, MessageIDOf(Request))};
    TSocketDataObj& obj = *guard.Obj;
    obj.AddParameter(Request);
    obj.SendReceiveBuf(FMain.get(), Where, SendErrorText);
    TakeOutputs(obj);
    const uint8_t result = obj.Result();  // this request's own result byte
    guard.Release();
    if (result == seException) throw std::runtime_error("Exception");
    return result == seOK;
  } catch (...) {
    ReportException(std::string("TSocketClientJUX.") + Method + ": ", std::current_exception());
    return false;
  }
}

bool TSocketClientJUX::MeldeRechner(const std::string& sRechnerName, int64_t ApplHandle,
                                    bool bAnmelden) {
  return RunRequest("MeldeRechner", TMeldeRechnerRequest{sRechnerName, ApplHandle, bAnmelden},
                    kSendReceiveBuf, "error socket write", [](const TSocketDataObj&) {});
}

bool TSocketClientJUX::MeldeModulAn(const std::string& sRechnerName, int64_t ApplHandle,
                                    uint8_t iModul, uint8_t iVersion, bool bDoStartAndRegister) {
  return RunRequest(
      "MeldeModulAn",
      TMeldeModulAnRequest{sRechnerName, ApplHandle, iModul, iVersion, bDoStartAndRegister},
      kSendReceiveBuf, "error socket write", [](const TSocketDataObj&) {});
}

bool TSocketClientJUX::MeldeModulAb(const std::string& sRechnerName, int64_t ApplHandle,
                                    uint8_t iModul, uint8_t iVersion) {
  return RunRequest("MeldeModulAb",
                    TMeldeModulAbRequest{sRechnerName, ApplHandle, iModul, iVersion},
                    kSendReceiveBuf, "error socket write", [](const TSocketDataObj&) {});
}

bool TSocketClientJUX::PingModulIsOk(const std::string& sRechnerName, int64_t ApplHandle,
                                     uint8_t iModul, uint8_t iVersion) {
  return RunRequest("PingModulIsOk",
                    TPingModulIsOkRequest{sRechnerName, ApplHandle, iModul, iVersion},
                    kSendReceiveBuf, "error socket write", [](const TSocketDataObj&) {});
}

bool TSocketClientJUX::Ping(const std::string& sRechnerName, int64_t ApplHandle, uint32_t& V1,
                            uint32_t& V2, uint32_t& V3, uint32_t& V4) {
  if (FbPingIsUp) return false;  // a ping further up the call chain waits
  FbPingIsUp = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FbPingIsUp};
  bool ok = false;
  try {
    if (Active()) {
      ok = RunRequest(
          "Ping", TPingRequest{sRechnerName, ApplHandle}, kSendReceiveBuf,
          "error socket write days", [&](const TSocketDataObj& obj) {
            V1 = V2 = V3 = V4 = 0;
            if (const auto* r = obj.Reply() ? std::get_if<TPingReply>(obj.Reply()) : nullptr) {
              V1 = r->V1;
              V2 = r->V2;
              V3 = r->V3;
              V4 = r->V4;
            }
          });
    }
    if (!ok)
      Stop();
    else if (FCB_Start)
      FCB_Start(this);
  } catch (...) {
    ReportException("TSocketClientJUX.Ping: ", std::current_exception());
    ok = false;
  }
  return ok;
}

bool TSocketClientJUX::GetDataFromRechner(const std::string& sRechnerName, int64_t ApplHandle,
                                          TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut,
                                          std::string& sModulListe) {
  return RunRequest(
      "GetDataFromRechner", TGetDataFromRechnerRequest{sRechnerName, ApplHandle}, kSendReceiveBuf,
      "error socket write datetime", [&](const TSocketDataObj& obj) {
        dtAnmeldeZeit = 0;
        dtTimeOut = 0;
        sModulListe.clear();
        const auto* r = obj.Reply() ? std::get_if<TGetDataFromRechnerReply>(obj.Reply()) : nullptr;
        if (!r) return;
        dtAnmeldeZeit = r->dtAnmeldeZeit;
        dtTimeOut = r->dtTimeOut;
        sModulListe = r->sListeModule;
      });
}

bool TSocketClientJUX::GetDataFromModul(const std::string& sModulName, uint8_t iVersion,
                                        int32_t& iAnzahlVerwendet, std::string& sListeRechner,
                                        std::string& sListeAnmeldezeiten) {
  return RunRequest("GetDataFromModul", TGetDataFromModulRequest{sModulName, iVersion},
                    kSendReceiveBuf, "error socket write count", [&](const TSocketDataObj& obj) {
                      iAnzahlVerwendet = 0;
                      sListeRechner.clear();
                      sListeAnmeldezeiten.clear();
                      const auto* r =
                          obj.Reply() ? std::get_if<TGetDataFromModulReply>(obj.Reply()) : nullptr;
                      if (!r) return;
                      iAnzahlVerwendet = r->iAnzahlVerwendet;
                      sListeRechner = r->sListeRechner;
                      sListeAnmeldezeiten = r->sListeAnmeldeZeiten;
                    });
}

bool TSocketClientJUX::GetListeAngemeldeteteRechner(std::string& sListeRechner, bool* bReplied) {
  if (bReplied) *bReplied = false;
  return RunRequest("GetListeAngemeldeteteRechner", TGetListeRechnerRequest{}, kSendReceiveBufS,
                    "error socket write pchar", [&](const TSocketDataObj& obj) {
                      sListeRechner.clear();
                      const auto* r =
                          obj.Reply() ? std::get_if<TGetListeRechnerReply>(obj.Reply()) : nullptr;
                      if (!r) return;
                      sListeRechner = r->sListeRechner;
                      if (bReplied) *bReplied = true;
                    });
}

// --- host probe ---

void TSocketClientJUX::SelectByDienst(char* sRechnerListeVorgabe, const TStBarInit& CB_StBarInit,
                                      const TStBarProgress& CB_StBarProgress,
                                      const TStBarDone& CB_StBarDone) {
  if (!sRechnerListeVorgabe || FbSelectRunning) return;
  FbSelectRunning = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FbSelectRunning};
  try {
    const std::size_t inputLength = std::strlen(sRechnerListeVorgabe);
    std::vector<std::string> lines = SplitLines({sRechnerListeVorgabe, inputLength});
    TIdleObj FIdleObj_FR(FTimings.iProbeMs);
    try {
      if (CB_StBarInit)
        CB_StBarInit(static_cast<int32_t>(lines.size()), " Suche Dienste...", 1, false, 0);
      for (std::size_t i = 0; i < lines.size();) {
        if (CB_StBarProgress) CB_StBarProgress(static_cast<int32_t>(i + 1), lines[i].c_str(), 1);
        if (ProbeHost(lines[i], FIdleObj_FR))
          ++i;
        else
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      }
    } catch (...) {
      if (CB_StBarDone) CB_StBarDone();
      throw;  // the buffer stays as it was
    }
    if (CB_StBarDone) CB_StBarDone();
    // Never longer than what the caller passed, so its terminator position is ours too.
    // No host answered: the caller gets an empty list, not its candidates back as if they had.
    const std::string text = JoinLinesWithin(lines, inputLength);
    std::memcpy(sRechnerListeVorgabe, text.data(), text.size());
    sRechnerListeVorgabe[text.size()] = '\0';
  } catch (...) {
    ReportException("TSocketClientJUX.SelectByDienst (socket): ", std::current_exception());
  }
}

bool TSocketClientJUX::ProbeHost(const std::string& Line, TIdleObj& Wait) {
  const std::string host = WithoutUnc(Line);
  if (host.empty()) return false;

  TReplyChannel probe;
  probe.Reset();
  probe.Socket = std::make_unique<QTcpSocket>();
  probe.Socket->setObjectName(QStringLiteral("ClientSocket1"));
  probe.Socket->setProxy(QNetworkProxy::NoProxy);
  QObject ctx;
  QTcpSocket* s = probe.Socket.get();
  QObject::connect(s, &QTcpSocket::connected, &ctx,
                   [&] { ClientSocketPingAlleConnect_FR(probe, Wait); });
  QObject::connect(s, &QTcpSocket::disconnected, &ctx,
                   [&] { ClientSocketPingAlleDisconnect_FR(probe, Wait); });
  QObject::connect(s, &QAbstractSocket::errorOccurred, &ctx,
                   [&](QAbstractSocket::SocketError) { ClientSocketPingAlleError_FR(Wait); });
  QObject::connect(s, &QTcpSocket::readyRead, &ctx, [&] { ClientSocket1Read(probe); });

  FbPingAllError_FR = false;
  Wait.Arm();
  s->connectToHost(QString::fromUtf8(host), static_cast<quint16>(GetSocketPort()));
  Wait.StartIdle();
  const bool answered = !Wait.bTimeOut && !FbPingAllError_FR && probe.bConnected;
  if (answered) ProbePing(probe);

  QObject::disconnect(s, nullptr, nullptr, nullptr);
  probe.bConnected = false;
  s->abort();
  AbandonOutstanding(probe);
  return answered;
}

void TSocketClientJUX::ClientSocketPingAlleConnect_FR(TReplyChannel& Probe, TIdleObj& Wait) {
  Probe.bConnected = true;
  Wait.StopIdle();
}

void TSocketClientJUX::ClientSocketPingAlleDisconnect_FR(TReplyChannel& Probe, TIdleObj& Wait) {
  Probe.bConnected = false;
  FbPingAllError_FR = true;
  AbandonOutstanding(Probe);
  Wait.StopIdle();
}

void TSocketClientJUX::ClientSocketPingAlleError_FR(TIdleObj& Wait) {
  FbPingAllError_FR = true;
  Wait.StopIdle();
}

void TSocketClientJUX::ProbePing(TReplyChannel& Probe) {
  if (!Active()) return;
  TListGuard guard{*this, NewRequest(Probe, smPing)};
  guard.Obj->AddParameter(TPingRequest{"Test", 0});
  guard.Obj->SendReceiveBuf(&Probe, kSendReceiveBuf, "error socket write bool");
  guard.Release();  // the reply is not evaluated
}

// --- error texts ---

std::string TSocketClientJUX::TranslateErrorCode(int32_t Code) {
  try {
    std::string text = std::to_string(Code);
    for (const auto& e : kErrorTexts)
      if (e.Code == Code) return text + e.Text;
    return text;
  } catch (...) {
    ReportException("TranslateErrorCode: ", std::current_exception());
    return {};
  }
}

int32_t TSocketClientJUX::WinSockErrorCode(int QtSocketError, const std::string& QtErrorText) {
  switch (static_cast<QAbstractSocket::SocketError>(QtSocketError)) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
      return 10061;  // WSAECONNREFUSED
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
      return 10054;  // WSAECONNRESET
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
      return 11001;  // WSAHOST_NOT_FOUND
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
      return 10013;  // WSAEACCES
    case QAbstractSocket::SocketResourceError:
      return 10055;  // WSAENOBUFS
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
      return 10060;  // WSAETIMEDOUT
    case QAbstractSocket::DatagramTooLargeError:
      return 10040;  // WSAEMSGSIZE
    case QAbstractSocket::NetworkError: {
      // Qt has one code for "network unreachable", "host unreachable" and a failing network;
      // only its text tells them apart.
      QString text = QString::fromUtf8(QtErrorText);
      return text.contains(QStringLiteral("unreachable"), Qt::CaseInsensitive)
                 ? 10051   // WSAENETUNREACH
                 : 10050;  // WSAENETDOWN
    }
    case QAbstractSocket::AddressInUseError:
      return 10048;  // WSAEADDRINUSE
    case QAbstractSocket::SocketAddressNotAvailableError:
      return 10049;  // WSAEADDRNOTAVAIL
    case QAbstractSocket::UnsupportedSocketOperationError:
      return 10045;  // WSAEOPNOTSUPP
    case QAbstractSocket::UnfinishedSocketOperationError:
      return 10036;  // WSAEINPROGRESS
    case QAbstractSocket::ProxyProtocolError:
      return 10053;  // WSAECONNABORTED
    case QAbstractSocket::TemporaryError:
      return 10035;  // WSAEWOULDBLOCK
    case QAbstractSocket::OperationError:
      return 10022;  // WSAEINVAL
    default:
      return QtSocketError;  // no WinSock counterpart: Qt's own number
  }
}
