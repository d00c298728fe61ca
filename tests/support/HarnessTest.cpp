// The harness itself: the service log's entries, held ports, starting again on another port when
// the first is taken, bounded waits, files.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <set>

#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ServiceLogTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPorts.h"

using namespace testkit;

namespace {

// Registers the application object before any test runs; the sockets, timers and deferred
// deletions below need it.
[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

TEST(ServiceLogTextsTest, EntriesAndTheirForm) {
  struct Case {
    const char* Name;
    std::string Log;
    std::vector<std::string> Texts;
    bool WellFormed;
  };
  // Each case gives the log, the texts expected and whether it is well formed; only the first " -
  // " ends the date, so "a - b" stays whole.
  const std::vector<Case> cases = {
      {"empty", "", {}, true},
      {"two entries",
       "\r\n12.12.2026 20:05:53 - Port:  8585\r\n12.12.2026 20:05:53 - a - b",
       {"Port:  8585", "a - b"},
       true},
      {"no CR LF first", "12.12.2026 20:05:53 - x", {"x"}, false},
      {"no dash", "\r\n12.12.2026 20:05:53 - x\r\nhalf", {"x", "half"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts from the opposite of the expected flag, so the check fails if ServiceLogTexts never
    // sets it.
    bool wellFormed = !c.WellFormed;
    EXPECT_EQ(ServiceLogTexts(c.Log, &wellFormed), c.Texts);
    EXPECT_EQ(wellFormed, c.WellFormed);
  }
}

TEST(ServiceLogTextsTest, TheReaderTakesWhatCameAfterTheMark) {
  const auto file = TestDir() / "log.txt";
  WriteFile(file, "\r\nd - eins");
  TServiceLogReader reader(file);
  // Take returns only entries added after the mark and moves the mark on, so the second Take is
  // empty.
  reader.Mark();
  EXPECT_TRUE(reader.Take().empty());
  WriteFile(file, "\r\nd - eins\r\nd - zwei\r\nd - drei");
  EXPECT_EQ(reader.Take(), (std::vector<std::string>{"zwei", "drei"}));
  EXPECT_TRUE(reader.Take().empty());
  // A line out of form in the new part is reported as a non-fatal test failure, expected here.
  EXPECT_NONFATAL_FAILURE(
      {
        WriteFile(file, "\r\nd - eins\r\nd - zwei\r\nd - drei\r\nkaputt");
        reader.Take();
      },
      "out of form");
}

TEST(TestFilesTest, WriteMakesTheFolderAndReadGivesTheBytes) {
  const auto dir = TestDir();
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // The length is given so the embedded NUL byte is kept.
  const std::string bytes("a\0b\r\n", 5);
  WriteFile(dir / "sub" / "f.bin", bytes);
  EXPECT_EQ(ReadFile(dir / "sub" / "f.bin"), bytes);
  EXPECT_EQ(ReadFile(dir / "missing"), "");
  // The path is a folder, so the write fails.
  EXPECT_NONFATAL_FAILURE(WriteFile(dir / "sub", "x"), "cannot write");  // a folder
}

TEST(HeldPortTest, AServerMayListenOnAHeldPortAndNobodyElseGetsIt) {
  THeldPort held;
  ASSERT_NE(held.Port(), 0);
  // While the port is held, 200 listeners on kernel-chosen ports never receive it.
  for (int i = 0; i < 200; ++i) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
    EXPECT_NE(other.serverPort(), held.Port()) << "the kernel gave the held port away";
  }
  QTcpServer server;
  EXPECT_TRUE(server.listen(QHostAddress::Any, held.Port())) << server.errorString().toStdString();
  QTcpServer second;
  EXPECT_FALSE(second.listen(QHostAddress::LocalHost, held.Port())) << "one listener at a time";
}

TEST(HeldPortTest, ARefusedPortRefusesAndTakesNoServer) {
  // A refused port takes no listener and makes connections fail with ConnectionRefusedError.
  THeldPort refused(THeldPort::TUse::Refused);
  ASSERT_NE(refused.Port(), 0);
  QTcpServer server;
  EXPECT_FALSE(server.listen(QHostAddress::LocalHost, refused.Port()));
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, refused.Port());
  EXPECT_FALSE(socket.waitForConnected(5000));
  EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

TEST(HeldPortTest, ReleasedPortIsFreeAgain) {
  THeldPort held(THeldPort::TUse::Refused);
  const uint16_t port = held.Port();
  // Release frees the port but Port() keeps its number.
  held.Release();
  EXPECT_EQ(held.Port(), port);
  QTcpServer server;
  EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port));
}

// A listener that takes the port Start is offered, as another test program would.
TStartResult ListenOn(std::unique_ptr<QTcpServer>& Server, uint16_t Port) {
  // Replaces Server on each call, so only the last listener stays open.
  Server = std::make_unique<QTcpServer>();
  return Server->listen(QHostAddress::Any, Port) ? TStartResult::Started : TStartResult::PortTaken;
}

TEST(StartOnFreePortTest, ATakenPortIsLeftForAnother) {
  std::vector<uint16_t> offered;
  QTcpServer intruder;
  std::unique_ptr<QTcpServer> mine;
  THeldPort held = StartOnFreePort("the test server", [&](uint16_t Port) {
    offered.push_back(Port);
    // The intruder takes the first port before the function listens, so that try reports PortTaken
    // and another port is offered.
    if (offered.size() == 1) {
      EXPECT_TRUE(intruder.listen(QHostAddress::Any, Port));
    }
    return ListenOn(mine, Port);
  });
  // Exactly two offers: the taken one and the one that worked, which the result holds.
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[1], offered[0]);
  EXPECT_EQ(held.Port(), offered[1]);
  ASSERT_TRUE(mine && mine->isListening());
  EXPECT_EQ(mine->serverPort(), offered[1]);
}

TEST(StartOnFreePortTest, GivesUpAfterItsTriesAndSaysWhy) {
  int calls = 0;
  std::vector<std::unique_ptr<QTcpServer>> intruders;
  EXPECT_NONFATAL_FAILURE(
      {
        const THeldPort held = StartOnFreePort(
            "the test server",
            [&](uint16_t Port) {
              ++calls;
              // Each offered port is taken first and stays taken while the vector lives, so all
              // three tries report PortTaken and the result's port is 0.
              intruders.push_back(std::make_unique<QTcpServer>());
              intruders.back()->listen(QHostAddress::Any, Port);
              std::unique_ptr<QTcpServer> mine;
              return ListenOn(mine, Port);
            },
            3);
        EXPECT_EQ(held.Port(), 0);
      },
      "the test server did not start: every port tried was taken");
  EXPECT_EQ(calls, 3);
}

TEST(StartOnFreePortTest, AFailureForAnotherReasonIsNotTriedAgain) {
  int calls = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        const THeldPort held = StartOnFreePort("the broken server", [&](uint16_t) {
          ++calls;
          // Failed is not retried, so there is one call even with the default tries.
          return TStartResult::Failed;
        });
        EXPECT_EQ(held.Port(), 0);
      },
      "the broken server did not start on port");
  EXPECT_EQ(calls, 1);
}

TEST(WaitForTest, EndsWhenDoneOrAtItsLimit) {
  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  QElapsedTimer elapsed;
  elapsed.start();
  // The timer fires after 30 ms, long before the 5 s limit.
  EXPECT_TRUE(WaitFor([&] { return fired; }, 5s));
  EXPECT_LT(elapsed.elapsed(), 4000);

  elapsed.restart();
  // A condition that never holds gives false, and only after the whole 100 ms.
  EXPECT_FALSE(WaitFor([] { return false; }, 100ms));
  EXPECT_GE(elapsed.elapsed(), 100);
  EXPECT_LT(elapsed.elapsed(), 4000) << "bounded";
}

TEST(WaitForTest, ObjectsDeletedLaterAreGone) {
  auto* object = new QObject;
  bool destroyed = false;
  QObject::connect(object, &QObject::destroyed, [&] { destroyed = true; });
  // The object is deleted only when WaitFor sends the deferred-delete events.
  object->deleteLater();
  EXPECT_TRUE(WaitFor([&] { return destroyed; }, 5s));
}

}  // namespace
