// Whatever arrives on a connection (frames split or glued together, oversized or negative
// lengths, reserved ids, malformed payloads, random bytes), the service answers what is whole
// and well-formed, drops the rest, and keeps serving everyone else.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <climits>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "base/core/juxDBGlob.h"
#include "protocol/wire/RegisterLists.h"
#include "service/RechnerModulContainer.h"
#include "service/SocketServerJUX.h"
#include "tests/service/ServiceTestUtil.h"

using namespace std::chrono_literals;
using svctest::ServiceTest;
using svctest::TRawClient;

namespace {

// The clients' own tokens count up from 1; this one is never among them.
constexpr uint32_t kBadToken = 0xBADBAD;

const std::string kPingLine = "[OK ]Ping            - WS: DANACH       Handle: 9";

TBytes Header(uint32_t Token, uint8_t iID, int32_t Length) {
  const TRequestID id = RequestIDFromToken(Token);
  TBytes h(id.begin(), id.end());
  h.push_back(iID);
  for (int i = 0; i < 4; ++i)
    h.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Length) >> (8 * i)));
  return h;
}

TBytes Concat(std::initializer_list<TBytes> Parts) {
  TBytes out;
  for (const auto& p : Parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

TRequestID IDOf(const TBytes& Frame) {
  TRequestID id{};
  std::copy_n(Frame.begin(), id.size(), id.begin());
  return id;
}

// A clean ping sent behind something that must not be answered: as the service answers in
// order, a reply to the thing in front would arrive first.
TBytes Danach(TRawClient& Client) {
  return BuildRequestFrame(Client.NextRequestID(), TPingRequest{"DANACH", 9});
}

}  // namespace

TEST_F(ServiceTest, AFrameSplitAtAnyOffsetIsAnsweredOnceWhenComplete) {
  auto client = Connect();
  const TBytes frame =
      BuildRequestFrame(RequestIDFromToken(77), TMeldeRechnerRequest{"SPLIT", 5, true});
  std::vector<std::string> expectedLog;
  for (std::size_t cut = 1; cut < frame.size(); ++cut) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    const std::size_t before = client->Replies.size();
    client->Send(TBytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
    for (int i = 0; i < 3; ++i)  // give the service a chance to read the first piece alone
      QCoreApplication::processEvents();
    EXPECT_EQ(client->Replies.size(), before) << "answered before the frame was complete";
    client->Send(TBytes(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()));
    ASSERT_TRUE(client->WaitReplies(before + 1));
    EXPECT_EQ(client->Replies[before].Token(), 77u);
    EXPECT_EQ(client->Replies[before].iID, smMeldeRechner);
    EXPECT_EQ(client->Replies[before].iError, seOK);
    expectedLog.push_back("[OK ]Workst register - WS: SPLIT        Handle: 5");
  }
  const std::size_t splits = frame.size() - 1;
  client->Send(Danach(*client));
  ASSERT_TRUE(client->WaitReplies(splits + 1));
  EXPECT_EQ(client->Replies.size(), splits + 1) << "each frame is answered exactly once";
  expectedLog.push_back(kPingLine);
  EXPECT_EQ(FLog.Take(), expectedLog);
}

TEST_F(ServiceTest, FramesGluedTogetherOrCutAnywhereAreAllAnsweredInOrder) {
  const std::vector<TRequest> requests = {
      TMeldeRechnerRequest{"KETTE", 1, true},
      TPingRequest{"KETTE", 1},
      TMeldeModulAnRequest{"KETTE", 1, cmlDach, cmv2023, true},
      TGetDataFromRechnerRequest{"KETTE", 1},
      TGetDataFromModulRequest{"DACH", cmv2023},
      TGetListeRechnerRequest{},
      TPingModulIsOkRequest{"KETTE", 1, cmlDach, cmv2023},
      TMeldeModulAbRequest{"KETTE", 1, cmlDach, cmv2023},
      TMeldeRechnerRequest{"KETTE", 1, false},
  };
  struct Case {
    const char* what;
    std::size_t maxChunk;  // 0: everything in one write
  };
  for (const Case& c : {Case{"one write", 0}, Case{"pieces of 1 to 9 bytes", 9}}) {
    SCOPED_TRACE(c.what);
    auto client = Connect();
    TBytes stream;
    std::vector<std::pair<uint32_t, uint8_t>> sent;  // token, id
    for (int round = 0; round < 3; ++round)
      for (const TRequest& r : requests) {
        const TRequestID id = client->NextRequestID();
        sent.emplace_back(TokenOfRequestID(id), MessageIDOf(r));
        const TBytes frame = BuildRequestFrame(id, r);
        stream.insert(stream.end(), frame.begin(), frame.end());
      }
    std::mt19937 rng(1234);
    for (std::size_t pos = 0; pos < stream.size();) {
      std::size_t n = c.maxChunk == 0 ? stream.size() : 1 + rng() % c.maxChunk;
      n = std::min(n, stream.size() - pos);
      client->Send(TBytes(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                          stream.begin() + static_cast<std::ptrdiff_t>(pos + n)));
      pos += n;
    }
    ASSERT_TRUE(client->WaitReplies(sent.size()));
    ASSERT_EQ(client->Replies.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(client->Replies[i].Token(), sent[i].first) << i;
      EXPECT_EQ(client->Replies[i].iID, sent[i].second) << i;
      EXPECT_EQ(client->Replies[i].iError, seOK) << i;
    }
    EXPECT_EQ(FLog.Take().size(), 3u * 7u) << "seven of the nine messages are logged";
  }
}

TEST_F(ServiceTest, ABadLengthClosesOnlyThatConnection) {
  const struct {
    const char* what;
    int32_t length;
  } cases[] = {
      {"one above the cap", RequestSizeCap + 1},
      {"negative", -1},
      {"most negative", INT32_MIN},
      {"largest", INT32_MAX},
  };
  // a quiet minute between the cases: the line of each is written at once, not summed up
  FService->SocketServer()->SetClock(FClock);
  auto bystander = Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FClock.Advance(std::chrono::minutes(1));
    FService->SocketServer()->CheckTimes();
    auto bad = Connect();
    const TBytes header = Header(2, smPing, c.length);
    // a good frame, then the bad header and some bytes, in one write
    bad->Send(Concat({BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"GUT", 1}), header,
                      TBytes(20, 0x41)}));
    ASSERT_TRUE(bad->WaitReplies(1)) << "the frame before the bad one is answered";
    EXPECT_EQ(bad->Replies[0].Token(), 1u);
    EXPECT_TRUE(bad->WaitClosed()) << "the connection is closed";
    EXPECT_EQ(bad->Replies.size(), 1u);

    TFrameAssembler probe(TFrameKind::Request);  // the codec's own words for the fault
    probe.Feed(header);
    EXPECT_FALSE(probe.Next());
    EXPECT_EQ(FLog.Take(), (std::vector<std::string>{
                               "[OK ]Ping            - WS: GUT          Handle: 1",
                               "TSocketServerJUX.ServerSocket1ClientRead: " + probe.Error()}));

    EXPECT_TRUE(bystander->Connected());
    EXPECT_EQ(bystander->Request(TPingRequest{"DANEBEN", 4}).iError, seOK);
    FLog.Take();
  }
  EXPECT_TRUE(FService->SocketServer()->Active());
}

TEST_F(ServiceTest, APayloadAtTheCapIsAccepted) {
  auto client = Connect();
  const std::string name(static_cast<std::size_t>(RequestSizeCap) - 12, 'X');
  const TBytes frame = BuildRequestFrame(client->NextRequestID(), TPingRequest{name, 3});
  ASSERT_EQ(frame.size(), RequestHeaderSize + static_cast<std::size_t>(RequestSizeCap));
  client->Send(frame);
  ASSERT_TRUE(client->WaitReplies(1));
  EXPECT_EQ(client->Replies[0].iError, seOK);
  EXPECT_EQ(FLog.Take(),
            std::vector<std::string>{"[OK ]Ping            - WS: XXXXXXXXXXXX Handle: 3"});
}

TEST_F(ServiceTest, ZeroReservedAndUnknownIdsAreConsumedWithoutReply) {
  auto client = Connect();
  const uint8_t ids[] = {0, 3, 4, 10, 12, 13, 14, 15, 100, 255};
  for (uint8_t id : ids) {
    SCOPED_TRACE("id " + std::to_string(id));
    // with a payload of its own, which must not be read as the next frame
    TBytes odd = BuildRequestFrame(client->NextRequestID(), TPingRequest{"RESERVIERT", 1});
    odd[8] = id;
    const TBytes danach = Danach(*client);
    const std::size_t before = client->Replies.size();
    client->Send(Concat({odd, danach}));
    ASSERT_TRUE(client->WaitReplies(before + 1));
    EXPECT_EQ(client->Replies[before].RequestID, IDOf(danach))
        << "the first reply belongs to the clean ping";
    EXPECT_EQ(FLog.Take(), std::vector<std::string>{kPingLine});
  }
  EXPECT_EQ(client->Replies.size(), std::size(ids));
}

TEST_F(ServiceTest, AMalformedPayloadIsLoggedAndNotAnswered) {
  auto payload = [](const TRequest& r, std::size_t drop) {
    TBytes p = EncodeRequestPayload(r);
    p.resize(p.size() - drop);
    return p;
  };
  const struct {
    const char* what;
    uint8_t id;
    TBytes payload;
  } cases[] = {
      {"ping without its handle", smPing, payload(TPingRequest{"AB", 1}, 8)},
      {"text length negative", smPing, Concat({TBytes{0xFF, 0xFF, 0xFF, 0xFF}, TBytes(8, 0)})},
      {"text longer than the payload", smMeldeRechner,
       Concat({TBytes{100, 0, 0, 0}, TBytes{'A', 'B'}})},
      {"module keep-alive without its version byte", smPingModulIsOk,
       payload(TPingModulIsOkRequest{"A", 1, 1, 1}, 2)},
      {"module data without the version", smGetDataFromModul,
       payload(TGetDataFromModulRequest{"DACH", 1}, 1)},
      {"module log-on without any payload", smMeldeModulAn, {}},
  };
  auto client = Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = ParseRequestPayload(c.id, c.payload);
    ASSERT_FALSE(parsed);
    const TBytes bad =
        Concat({Header(kBadToken, c.id, static_cast<int32_t>(c.payload.size())), c.payload});
    const std::size_t before = client->Replies.size();
    client->Send(Concat({bad, Danach(*client)}));
    ASSERT_TRUE(client->WaitReplies(before + 1));
    EXPECT_NE(client->Replies[before].Token(), kBadToken) << "the malformed request was answered";
    EXPECT_EQ(FLog.Take(),
              (std::vector<std::string>{"TSocketServerJUX.ServerSocket1ClientRead: " + parsed.Error,
                                        kPingLine}));
  }
  EXPECT_EQ(client->Replies.size(), std::size(cases));
}

TEST_F(ServiceTest, RandomBytesOnSeveralConnectionsNeverBreakTheService) {
  std::mt19937 rng(20240611);
  auto byte = [&rng] { return static_cast<uint8_t>(rng()); };
  auto randomBytes = [&](std::size_t n) {
    TBytes b(n);
    for (auto& x : b)
      x = byte();
    return b;
  };
  constexpr int kConnections = 4;
  constexpr int kRounds = 400;
  std::vector<std::unique_ptr<TRawClient>> clients;
  for (int i = 0; i < kConnections; ++i)
    clients.push_back(Connect());

  int reconnects = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto& client = clients[rng() % kConnections];
    if (!client->Connected()) {  // closed by the service after a bad length
      client = Connect();
      ++reconnects;
    }
    TBytes chunk;
    switch (rng() % 3) {
      case 0:  // noise
        chunk = randomBytes(1 + rng() % 48);
        break;
      case 1: {  // a whole frame of any id with a random payload
        const auto n = static_cast<int32_t>(rng() % 64);
        chunk = Concat({Header(static_cast<uint32_t>(rng()), byte() % 20, n),
                        randomBytes(static_cast<std::size_t>(n))});
        break;
      }
      default: {  // a real request with random fields, perhaps cut short
        std::string name(rng() % 20, ' ');
        for (auto& ch : name)
          ch = static_cast<char>(byte());
        const int64_t handle = static_cast<int64_t>(rng()) - INT32_MAX;
        const TRequest kinds[] = {TPingRequest{name, handle},
                                  TMeldeRechnerRequest{name, handle, (rng() & 1) != 0},
                                  TMeldeModulAnRequest{name, handle, byte(), byte(), true},
                                  TPingModulIsOkRequest{name, handle, byte(), byte()},
                                  TMeldeModulAbRequest{name, handle, byte(), byte()},
                                  TGetDataFromModulRequest{name, byte()},
                                  TGetDataFromRechnerRequest{name, handle},
                                  TGetListeRechnerRequest{}};
        chunk = BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(rng())),
                                  kinds[rng() % std::size(kinds)]);
        if (rng() % 4 == 0) chunk.resize(rng() % chunk.size());
      }
    }
    client->Send(chunk);
  }
  EXPECT_GT(reconnects, 0) << "the noise should have hit the length check now and then";

  EXPECT_TRUE(FService->SocketServer()->Active());
  auto clean = Connect();
  const auto reply = clean->Request(TPingRequest{"SAUBER", 1});
  EXPECT_EQ(reply.iError, seOK);
  EXPECT_EQ(reply.Decoded(), (TReply{TPingReply{0, 0, 7, 6, 5, 4}}));
  EXPECT_EQ(clean->Request(TGetListeRechnerRequest{}).iError, seOK);
}

namespace {

// A client with blocking sockets for another thread; every wait is bounded by a receive time-out.
class TBlockingClient {
 public:
  explicit TBlockingClient(uint16_t Port) {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{10, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(Port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FOk = ::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TBlockingClient() { ::close(FFd); }

  // The result byte of the reply, or -1 when none came.
  int Request(const TRequest& R, uint32_t Token) {
    const TBytes frame = BuildRequestFrame(RequestIDFromToken(Token), R);
    if (!FOk ||
        ::send(FFd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
      return -1;
    for (;;) {
      if (auto f = FAssembler.Next())
        return TokenOfRequestID(f->RequestID) == Token && f->iID == MessageIDOf(R) ? f->iError : -1;
      uint8_t buf[4096];
      const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
      if (n <= 0) return -1;
      FAssembler.Feed(std::span<const uint8_t>(buf, static_cast<std::size_t>(n)));
    }
  }

 private:
  int FFd = -1;
  bool FOk = false;
  TFrameAssembler FAssembler{TFrameKind::Reply};
};

}  // namespace

// As in the daemon: the service created in this (main) thread, started in a thread of its own
// that owns the listening socket.
class TServiceThread {
 public:
  TServiceThread() {
    FInThread->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, FInThread, &QObject::deleteLater);
    FThread.start();
  }
  ~TServiceThread() { End(); }  // also when an assertion leaves early

  // The service started in the thread; null when it did not start (the test has failed).
  std::unique_ptr<TjuxA> Start(const TJuxClock& Clock, TjuxAOptions& Options,
                               svctest::TLogReader& Log) {
    return svctest::StartedService(Clock, Options, Log, [&](TjuxA& s) {
      bool started = false;
      Run([&] { started = s.ServiceStart(); });
      return started;
    });
  }
  void Run(const std::function<void()>& Work) {
    QMetaObject::invokeMethod(FInThread, Work, Qt::BlockingQueuedConnection);
  }
  // Stops the service in the thread, then ends the thread.
  void Stop(TjuxA& Service) {
    Run([&] { Service.ServiceStop(); });
    End();
  }
  bool Finished() const { return FThread.isFinished(); }

 private:
  void End() {
    FThread.quit();
    FThread.wait();
  }

  QThread FThread;
  QObject* FInThread = new QObject;
};

TEST(ServiceThreads, RequestsInTheServiceThreadAndChecksInTheMainThreadDoNotCollide) {
  TFakeClock clock;  // never advanced here: both threads only read it
  TServiceThread serviceThread;
  TjuxAOptions options;
  options.TimerInterval = 1ms;  // a fast timer in this thread
  svctest::TLogReader log;
  const std::unique_ptr<TjuxA> service = serviceThread.Start(clock, options, log);
  ASSERT_TRUE(service);
  const uint16_t port = *options.Port;

  constexpr int kWorkstations = 150;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread client([&] {
    TBlockingClient c(port);
    uint32_t token = 1;
    for (int i = 0; i < kWorkstations; ++i) {
      const std::string name = "WS" + std::to_string(i);
      const TRequest script[] = {
          TMeldeRechnerRequest{name, i, true},       TPingRequest{name, i},
          TMeldeModulAnRequest{name, i, 1, 1, true}, TGetListeRechnerRequest{},
          TMeldeModulAbRequest{name, i, 1, 1},       TMeldeRechnerRequest{name, i, false}};
      for (const TRequest& r : script)
        if (c.Request(r, token++) != seOK) ++failures;
    }
    done = true;
  });
  // meanwhile this thread runs the time-out timer every millisecond
  EXPECT_TRUE(testkit::WaitFor([&] { return done.load(); }, 60s));
  client.join();
  EXPECT_EQ(failures.load(), 0);

  serviceThread.Stop(*service);
  ASSERT_TRUE(serviceThread.Finished());
  std::string list = "?";
  service->GetListeRechner(list);
  EXPECT_EQ(list, "") << "every workstation logged off again";
  service->ServiceDestroy();
}

TEST(ServiceThreads, ARoundsLogLinesGoToTheLogWhenTheServiceThreadWaits) {
  TFakeClock clock;
  TServiceThread serviceThread;
  TjuxAOptions options;
  svctest::TLogReader log;
  const std::unique_ptr<TjuxA> service = serviceThread.Start(clock, options, log);
  ASSERT_TRUE(service);
  EXPECT_EQ(log.Take().back(), "Dienst gestartet.");
  // the file as the writer left it, read here and in the service thread
  testkit::TServiceLogReader file(ServiceLogFileName()), fileMidRound(ServiceLogFileName());
  file.Mark();
  fileMidRound.Mark();

  // While the service thread still answers, its line is not handed to the writer, however long
  // the main thread has to write it.
  std::vector<std::string> midRound{"?"};
  service->SocketServer()->SetBeforeReplyWrite([&] {
    std::this_thread::sleep_for(300ms);
    midRound = fileMidRound.Take();
  });
  std::atomic<int> result{0};
  std::thread client([&, port = *options.Port] {
    TBlockingClient c(port);
    result = c.Request(TPingRequest{"ALLEIN", 1}, 1);
  });
  // once it waits, the lone line is written without any further request
  std::vector<std::string> lines;
  EXPECT_TRUE(testkit::WaitFor([&] {
    const auto more = file.Take();
    lines.insert(lines.end(), more.begin(), more.end());
    return !lines.empty();
  }));
  client.join();
  EXPECT_EQ(result.load(), seOK);
  EXPECT_EQ(midRound, std::vector<std::string>{});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("]Ping            - WS: ALLEIN"), std::string::npos) << lines[0];

  serviceThread.Stop(*service);
  EXPECT_EQ(log.Take().back(), "Dienst gestoppt.");
  service->ServiceDestroy();
}

// A client that asks for many lists, takes a little and then reads nothing more is held back: its
// requests wait, the service holds its replies up to the high-water mark (the same list, held
// once) and its system what it takes, no more, while the others carry on.
TEST_F(ServiceTest, AClientThatNeverReadsItsRepliesHoldsLittleAndTheOthersCarryOn) {
  // a small cap: its high-water mark is a quarter of it
  StopService();
  TjuxAOptions options;
  options.ReplyCapPerConnection = 4LL * 1024 * 1024;
  StartService(options);
  auto client = Connect();
  const std::string pad(200, 'w');
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(client->Request(TMeldeRechnerRequest{pad + std::to_string(i), i, true}).iError, seOK);
  FLog.Mark();

  // about 420 KB per list reply; this client takes 1 KB and then reads nothing more
  QTcpSocket greedy;
  greedy.setReadBufferSize(1024);
  greedy.connectToHost(QHostAddress::LocalHost, FPort);
  ASSERT_TRUE(greedy.waitForConnected(5000));
  TBytes requests;
  for (uint32_t t = 1; t <= 40; ++t) {
    TBytes frame = BuildRequestFrame(RequestIDFromToken(t), TGetListeRechnerRequest{});
    requests.insert(requests.end(), frame.begin(), frame.end());
  }
  greedy.write(reinterpret_cast<const char*>(requests.data()),
               static_cast<qint64>(requests.size()));
  // what the service holds for it settles
  TSocketServerJUX& server = *FService->SocketServer();
  int64_t last = -1;
  int still = 0;
  ASSERT_TRUE(testkit::WaitFor([&] {
    const int64_t now = server.PendingReplyBytes();
    still = now == last && now > 0 ? still + 1 : 0;
    last = now;
    testkit::RunEventsFor(10ms);
    return still >= 10;
  }));
  // the same list each time: held once, and what the system took of it
  EXPECT_GT(last, 400000);
  EXPECT_LT(last, 430000 + 2 * SocketServerSendBuffer + 64 * 1024) << "a list and its system";
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{}) << "nobody closed";
  EXPECT_EQ(server.ConnectionCount(), 2u);
  EXPECT_EQ(client->Request(TPingRequest{"noch da", 1}).iError, seOK) << "others carry on";
}

// A failure after the handler (here: a reply too large to build, from a register whose caps are
// raised beyond what its replies can carry) is the dispatcher's: reported under its name, not
// under the routines the request passed before, and nothing is sent.
TEST_F(ServiceTest, AReplyThatCannotBeBuiltIsReportedUnderTheDispatchersName) {
  FService->LockRegister()->RMC = std::make_unique<TRechnerModulContainer>(
      FClock, RechnerTimeOut, TRegisterCaps{RechnerCap, LaufendeModuleCap, RequestSizeCap});
  auto client = Connect();
  const std::string name(static_cast<std::size_t>(RequestSizeCap) - 13, 'N');
  const int64_t count = ReplySizeCap / RequestSizeCap + 2;  // their list is above the reply cap
  std::vector<TRechnerEntry> entries;
  for (int64_t h = 0; h < count; ++h) {
    ASSERT_EQ(client->Request(TMeldeRechnerRequest{name, h, true}).iError, seOK);
    entries.push_back({name, h});
  }
  std::string refusal;  // the codec's own words
  try {
    BuildReplyFrame({}, seOK, TGetListeRechnerReply{BuildRechnerList(entries)});
  } catch (const std::length_error& e) {
    refusal = e.what();
  }
  ASSERT_FALSE(refusal.empty());
  FLog.Mark();

  const TBytes list = BuildRequestFrame(client->NextRequestID(), TGetListeRechnerRequest{});
  const TBytes danach = Danach(*client);
  const std::size_t before = client->Replies.size();
  client->Send(Concat({list, danach}));
  ASSERT_TRUE(client->WaitReplies(before + 1));
  EXPECT_EQ(client->Replies[before].RequestID, IDOf(danach)) << "the list was sent after all";
  EXPECT_EQ(FLog.Take(), (std::vector<std::string>{
                             "TSocketServerJUX.ServerSocket1ClientRead: " + refusal, kPingLine}));
}
