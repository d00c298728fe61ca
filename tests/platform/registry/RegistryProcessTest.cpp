// Several processes write into the same keys of the same files at the same time: nothing is lost
// and nobody fails, nor waits out the time-out for the file's lock.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "tests/support/RegistryFixture.h"

extern char** environ;

using ::testing::ElementsAre;

namespace {

class RegistryProcesses : public RegistryTest {};

// Starts Writers instances of the writer (arguments: id, Count, and BusyMs when given), all at
// once; Meanwhile runs in this process while they write. The exit statuses, in the writers' order.
std::vector<int> RunWriters(int Writers, int Count, std::optional<int> BusyMs = std::nullopt,
                            const std::function<void()>& Meanwhile = {}) {
  // The writers inherit the environment, and with it this test's registry files. They all wait
  // for the end of the pipe, so they start together.
  int start[2];
  EXPECT_EQ(::pipe2(start, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, start[0], STDIN_FILENO);
  std::vector<pid_t> pids;
  for (int id = 0; id < Writers; ++id) {
    std::string idText = std::to_string(id);
    std::string countText = std::to_string(Count);
    std::string busyText = BusyMs ? std::to_string(*BusyMs) : std::string();
    char* argv[] = {const_cast<char*>(JUX_REGISTRY_WRITER), idText.data(), countText.data(),
                    BusyMs ? busyText.data() : nullptr, nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, JUX_REGISTRY_WRITER, &actions, nullptr, argv, environ);
    EXPECT_EQ(rc, 0) << "cannot start " << JUX_REGISTRY_WRITER;
    if (rc == 0) pids.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(start[0]);
  ::close(start[1]);  // go
  if (Meanwhile) Meanwhile();

  // Bounded wait; a writer still running after two minutes has hung.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::vector<int> statuses;
  for (pid_t pid : pids) {
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "writer " << pid << " hung";
    }
    statuses.push_back(status);
  }
  EXPECT_EQ(pids.size(), static_cast<size_t>(Writers));
  return statuses;
}

void ExpectAllSucceeded(const std::vector<int>& Statuses) {
  for (int status : Statuses) {
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST_F(RegistryProcesses, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 6;
  constexpr int kCount = 60;  // per writer, alternating between the two roots
  ExpectAllSucceeded(RunWriters(kWriters, kCount));

  // Every value of every writer is there, in its key; the keys exist once each.
  for (int id = 0; id < kWriters; ++id) {
    for (int i = 0; i < kCount; ++i) {
      TRegistry reg(KEY_READ);
      reg.SetRootKey(i % 2 == 0 ? TRegRoot::CurrentUser : TRegRoot::LocalMachine);
      ASSERT_TRUE(reg.OpenKey(
          "Shared\\K" + std::to_string(i / 2 % 4) + "\\Sub" + std::to_string(i / 2 % 3), false));
      const std::string name = "p" + std::to_string(id) + "_" + std::to_string(i);
      EXPECT_EQ(reg.ReadInteger(name), id * 100000 + i) << name;
    }
  }
  for (TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey("Shared", false));
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("K0", "K1", "K2", "K3"));
    ASSERT_TRUE(reg.OpenKey("K0", false));
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("Sub0", "Sub1", "Sub2"));
  }
}

// Among busy writers the lock passes every millisecond or so; each one gets it within a fraction
// of the time-out (here half the usual), a tree deleted meanwhile by a further program included.
// A waiter that sleeps long between tries misses it again and again and may fail (the gaps
// themselves: RegistryBusyTest).
TEST_F(RegistryProcesses, BusyWritersAllGetTheLockWellWithinTheTimeOut) {
  constexpr auto kBusy = std::chrono::milliseconds(2500);
  SetRegistryBusyTimeout(kBusy);
  int deleted = 0;
  int failed = 0;
  const auto statuses = RunWriters(8, 250, kBusy.count(), [&] {
    for (int round = 0; round < 100; ++round) {
      TRegistry reg;
      const bool ok = reg.OpenKey("\\Shared\\Tree\\Below", true) &&
                      reg.WriteString("v", std::to_string(round)) &&
                      reg.DeleteKey("\\Shared\\Tree");
      (ok ? deleted : failed)++;
    }
  });
  ExpectAllSucceeded(statuses);
  EXPECT_EQ(deleted, 100);
  EXPECT_EQ(failed, 0);
  EXPECT_THAT(TakeReports(), ::testing::IsEmpty());
}

}  // namespace
