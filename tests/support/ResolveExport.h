/* The C hosts of the tests: an export of the client library looked up by name. */
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Stores the export's address into the function pointer at Fn: ISO C has no cast from dlsym's
 * object pointer to a function pointer, POSIX guarantees the representation is the same. 0, with
 * the reason on standard error, when it is not there. */
static inline int ResolveExport(void* Lib, const char* Name, void* Fn, size_t Size) {
  void* address = dlsym(Lib, Name);
  if (!address || Size != sizeof address) {
    fprintf(stderr, "%s: %s\n", Name, address ? "size" : dlerror());
    return 0;
  }
  memcpy(Fn, &address, Size);
  return 1;
}
