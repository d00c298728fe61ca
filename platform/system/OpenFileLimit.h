#pragma once
#include <string>

// Raises the soft limit of open descriptors (RLIMIT_NOFILE) of this process to its hard limit: a
// service with many client connections must not run out at the usual soft limit of 1024. "" when
// the soft limit is the hard limit now, else what failed.
std::string RaiseOpenFileLimit();
