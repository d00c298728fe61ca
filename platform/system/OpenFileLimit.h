#pragma once
#include <cstdint>
#include <string>

// Raises the soft limit of open descriptors (RLIMIT_NOFILE) of this process to its hard limit: a
// service with many client connections must not run out at the usual soft limit of 1024. "" when
// the soft limit is the hard limit now, else what failed.
std::string RaiseOpenFileLimit();

// The soft limit of open descriptors of this process now; a very large number when unlimited or
// unknown.
int64_t OpenFileSoftLimit();
