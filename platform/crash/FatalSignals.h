#pragma once
// Fatal signals of a program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): a report in the program's
// report file, then the end the signal would have made without us. For programs only; a library
// leaves its host's signals alone.

#include <string>

// Installs the handlers once per process (later calls change nothing). Reports go to
// Folder/bugreport.txt with Message as their message; the raw stack is written to
// Folder/bugreport.dump first and removed once the report is written.
//
// What the handler does: the raw dump is async-signal-safe (Boost.Stacktrace's safe_dump_to).
// Reading names and lines and appending the report is not (it allocates and reads the debug
// information), so it is a best effort on an alternate stack: should it fault in turn, the
// handler is already reset and the program ends with the signal, leaving the dump behind.
// Either way the signal is raised again with its default action, so the exit status and a core
// file are what they would have been.
void InstallFatalSignalHandlers(const std::string& Folder, const std::string& Message);

// The signal's name for the report ("SIGSEGV"); "" for another.
const char* FatalSignalName(int Signal);
