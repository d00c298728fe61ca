#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>

#include "client/socket/IdleObj.h"
#include "tests/client/socket/ClientTestSupport.h"

using namespace clienttest;

namespace {

class IdleObjTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }
};

TEST_F(IdleObjTest, EndedBeforeItStartsReturnsAtOnce) {
  TIdleObj wait(60000);  // only the early stop can end this wait in the test's time
  wait.Arm();
  wait.StopIdle();  // e.g. a connect that signalled inside the call that started it
  wait.StartIdle();
  EXPECT_TRUE(wait.Stopped());
  EXPECT_FALSE(wait.bTimeOut);
  EXPECT_FALSE(wait.Waiting());
}

TEST_F(IdleObjTest, TimeOutEndsTheWait) {
  TIdleObj wait(30);
  wait.StartIdle();
  EXPECT_TRUE(wait.bTimeOut);
  EXPECT_FALSE(wait.Stopped());
}

TEST_F(IdleObjTest, StopFromAnEventEndsTheWait) {
  TIdleObj wait(60000);
  QTimer::singleShot(0, [&] { wait.StopIdle(); });
  wait.StartIdle();
  EXPECT_TRUE(wait.Stopped());
  EXPECT_FALSE(wait.bTimeOut);
}

TEST_F(IdleObjTest, EachWaitStartsClean) {
  TIdleObj wait(30);
  QTimer::singleShot(0, [&] { wait.StopIdle(); });
  wait.StartIdle();
  ASSERT_TRUE(wait.Stopped());
  // the stop of the first wait does not end the second one
  wait.StartIdle();
  EXPECT_TRUE(wait.bTimeOut);
  EXPECT_FALSE(wait.Stopped());
  // nor does the first one's time-out end a third
  QTimer::singleShot(0, [&] { wait.StopIdle(); });
  wait.StartIdle();
  EXPECT_TRUE(wait.Stopped());
  EXPECT_FALSE(wait.bTimeOut);
}

// A wait inside another: ending the outer one lets the inner go on; the outer returns after it.
TEST_F(IdleObjTest, NestedWaitsEndInTheirOwnOrder) {
  TIdleObj outer(60000), inner(60000);
  std::vector<std::string> log;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      outer.StopIdle();
      log.push_back("outer stopped");
      QTimer::singleShot(10, [&] { inner.StopIdle(); });
    });
    inner.StartIdle();
    log.push_back("inner returned");
  });
  outer.StartIdle();
  log.push_back("outer returned");
  EXPECT_THAT(log, ::testing::ElementsAre("outer stopped", "inner returned", "outer returned"));
  EXPECT_FALSE(outer.bTimeOut);
  EXPECT_FALSE(inner.bTimeOut);
}

}  // namespace
