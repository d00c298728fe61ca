// The open-descriptor limit: the soft limit goes up to the hard one, whatever it was.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/system/OpenFileLimit.h"

namespace {

// Reads the current limits; a failing getrlimit counts as a test failure and returns the zeroed
// struct.
rlimit OpenFileLimit() {
  rlimit limit{};
  EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  return limit;
}

}  // namespace

// The soft limit is set far below, just below, or at the hard limit. Each time, RaiseOpenFileLimit
// must return an empty string, lift the soft limit to the hard one and leave the hard limit
// unchanged; the original limits are restored at the end.
TEST(OpenFileLimit, TheSoftLimitIsRaisedToTheHardOne) {
  const rlimit before = OpenFileLimit();
  ASSERT_GT(before.rlim_max, 64u) << "a hard limit this low leaves nothing to test";
  const struct {
    const char* what;
    rlim_t soft;
  } cases[] = {
      {"soft limit far below the hard one", 64},
      {"soft limit just below the hard one", before.rlim_max - 1},
      {"soft limit at the hard one already", before.rlim_max},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rlimit lowered = before;
    lowered.rlim_cur = c.soft;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(RaiseOpenFileLimit(), "");
    const rlimit after = OpenFileLimit();
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    EXPECT_EQ(after.rlim_max, before.rlim_max) << "the hard limit stays";
  }
  ::setrlimit(RLIMIT_NOFILE, &before);
}
