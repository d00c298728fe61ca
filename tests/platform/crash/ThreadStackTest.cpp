// The stack of another thread: a thread that hangs in a function of its own is found there, without
// the frames of the handler that took its stack; a thread that blocks the signal does not answer,
// and its late answer spoils no later request. A walk is cut to the interrupted instruction.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash/CrashReport.h"
#include "platform/crash/ThreadStack.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;

struct TStuck {
  std::atomic<pid_t> Tid{0};
  std::atomic<bool> Inside{false};
  std::atomic<bool> Release{false};
};

// Where the thread hangs; kept a function of its own, so that its name is in the stack.
__attribute__((noinline, noipa)) void HangsInThreadStackTest(TStuck& S) {
  S.Inside = true;
  while (!S.Release.load())
    std::this_thread::sleep_for(1ms);
  S.Inside = false;
}

// Bounded: the thread is in place within seconds or the test fails.
bool WaitUntil(const std::atomic<bool>& Flag) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!Flag.load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  return Flag.load();
}

std::string Names(const TThreadStack& S) {
  std::string out;
  for (const TStackFrame& f : ResolveStack(S.Frames))
    out += f.Function + "\n";
  return out;
}

TEST(ThreadStack, NamesTheFunctionTheThreadHangsIn) {
  ASSERT_TRUE(InstallThreadStackSignal());
  TStuck stuck;
  std::thread t([&] {
    stuck.Tid = CurrentThreadId();
    HangsInThreadStackTest(stuck);
  });
  ASSERT_TRUE(WaitUntil(stuck.Inside));
  const TThreadStack s = ThreadStack(stuck.Tid, 5s);
  stuck.Release = true;
  t.join();
  ASSERT_TRUE(s.Answered);
  const std::string names = Names(s);
  EXPECT_THAT(names, HasSubstr("HangsInThreadStackTest"));
  EXPECT_THAT(names, Not(HasSubstr("OnStackSignal"))) << "from the interrupted code on";
  EXPECT_THAT(s.Frames, Not(Contains(nullptr))) << "the walk's end is no frame";
}

TEST(ThreadStack, ThreadThatBlocksTheSignalDoesNotAnswerAndLaterDoes) {
  ASSERT_TRUE(InstallThreadStackSignal());
  TStuck blocked, stuck;
  std::thread t([&] {
    blocked.Tid = CurrentThreadId();
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    HangsInThreadStackTest(blocked);
    // the pending signal comes now, with nobody asking any more
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    HangsInThreadStackTest(stuck);
  });
  ASSERT_TRUE(WaitUntil(blocked.Inside));
  const TThreadStack none = ThreadStack(blocked.Tid, 200ms);
  EXPECT_FALSE(none.Answered);
  EXPECT_TRUE(none.Frames.empty());
  blocked.Release = true;
  ASSERT_TRUE(WaitUntil(stuck.Inside));
  const TThreadStack late = ThreadStack(blocked.Tid, 5s);
  stuck.Release = true;
  t.join();
  EXPECT_TRUE(late.Answered);
  EXPECT_THAT(Names(late), HasSubstr("HangsInThreadStackTest"));
}

TEST(ThreadStack, FramesFromTheInterruptedInstruction) {
  int code[6];  // stand-ins for code addresses
  const void* const walk[] = {&code[0], &code[1], &code[2], &code[3], nullptr, &code[5]};
  struct TCase {
    const char* What;
    const void* Pc;
    std::vector<const void*> Frames;
  };
  const TCase cases[] = {
      {"handler frames left out", &code[2], {&code[2], &code[3]}},
      {"interrupted instruction unknown", nullptr, {&code[0], &code[1], &code[2], &code[3]}},
      {"not among the frames", &code[5], {&code[0], &code[1], &code[2], &code[3]}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FramesFrom(walk, std::size(walk), c.Pc), c.Frames) << c.What;
}

TEST(ThreadStack, NoThreadNoAnswer) {
  ASSERT_TRUE(InstallThreadStackSignal());
  EXPECT_FALSE(ThreadStack(0, 5s).Answered);
  EXPECT_FALSE(ThreadStack(-1, 5s).Answered);
}

}  // namespace
