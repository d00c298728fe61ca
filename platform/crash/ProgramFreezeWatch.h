#pragma once
// Who watches a thread for freezes, known across the copies of the crash reporter in one process.
// The client library carries a copy of its own, linked in statically and hidden, so it cannot see
// the program's through a shared variable. The program's copy tells instead through a C function
// that the program exports (apps/DeliverableExports.dynlist) and the library's finds by name in
// the program. The library's copy exports nothing, so in a host without our reporter (or without
// the export) nothing is found and the library watches itself.

#include <sys/types.h>

#include <cstdint>

// Notes the thread this copy's reporter watches for freezes; 0 when it watches none.
void SetFreezeWatchedThread(pid_t Thread) noexcept;

// Whether the program's reporter, of another copy of this code than the caller's, watches Thread
// for freezes at this moment. False for the program's own copy, which never gives way to itself.
bool ProgramWatchesFreezesOf(pid_t Thread) noexcept;

extern "C" {
// The export: the thread the program's reporter watches for freezes, 0 for none.
__attribute__((visibility("default"))) int64_t JuxCrashReporterWatchedThread(void);
}
