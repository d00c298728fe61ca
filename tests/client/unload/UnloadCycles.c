/*
 * Drives the client library through Rounds load, use and unload cycles inside one process, so a
 * host can check that it survives repeated unloading and stays stable. Each round opens the
 * library, resolves its three exports and compares the host the library reports with the one from
 * round 1. It then logs on and off, closes the library and probes with RTLD_NOLOAD whether it is
 * still mapped. Finally it runs the host's event step and prints progress. Descriptor count and
 * resident memory are sampled after round Warm and again at the end.
 */
#include "tests/client/unload/UnloadCycles.h"

#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "client/include/JUXkClient_32.h"
#include "tests/support/ResolveExport.h"

/* Counts the entries of /proc/self/fd, or returns -1 when the directory cannot be opened. */
static int OpenDescriptors(void) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (readdir(dir))
    ++n;
  closedir(dir);
  return n - 3; /* ".", ".." and the listing's own descriptor */
}

/* Returns the VmRSS figure in kB, or -1 when the file cannot be read or has no such line. */
static long ResidentKb(void) {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  fclose(f);
  return kb;
}

int RunUnloadCycles(const char* Library, int Rounds, int Warm, TUnloadEventStep EventStep) {
  static const char* const kName = "UNLOAD-HOST";
  static const uint32_t kHandle = 0x5a;
  char firstHost[JUX_CLIENT_HOST_BUFFER_SIZE];
  /* These are the counters printed in the final line; fdWarm and rssWarm stay -1 unless round Warm
     is reached. */
  int loggedOn = 0, resident = 0, stateKept = 0, fdWarm = -1;
  long rssWarm = -1;
  int round;
  /* Zeroed so that if round 1 never fills it, firstHost[0] stays 0 and state_kept never counts. */
  memset(firstHost, 0, sizeof firstHost);
  for (round = 1; round <= Rounds; ++round) {
    void* lib = dlopen(Library, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      fprintf(stderr, "round %d: %s\n", round, dlerror());
      return 2;
    }
    TMeldeRechnerAnFn an;
    TMeldeRechnerAbFn ab;
    TGetAktHostFn aktHost;
    if (!ResolveExport(lib, "MeldeRechnerAn", &an, sizeof an) ||
        !ResolveExport(lib, "MeldeRechnerAb", &ab, sizeof ab) ||
        !ResolveExport(lib, "GetAktHost", &aktHost, sizeof aktHost))
      return 2;

    /* This is read before logging on, so it shows only what survived the previous dlclose. */
    if (round > 1) {
      char host[JUX_CLIENT_HOST_BUFFER_SIZE];
      memset(host, 0, sizeof host);
      aktHost(host);
      if (firstHost[0] != 0 && memcmp(host, firstHost, sizeof host) == 0) ++stateKept;
    }
    /* a module's day: connect, ping and log on (waits in nested event loops), log off */
    if (an(kName, kHandle)) ++loggedOn;
    /* Recorded after round 1's log-on, so it holds the host that the later rounds compare against. */
    if (round == 1) aktHost(firstHost);
    ab(kName, kHandle);

    dlclose(lib);
    /* RTLD_NOLOAD gives a handle only if the library is still mapped, and it takes a reference, so
       the handle is closed again right away. */
    void* still = dlopen(Library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (still) {
      ++resident;
      dlclose(still);
    }
    if (EventStep) EventStep();
    printf("round=%d\n", round);
    fflush(stdout);
    /* If Warm lies outside 1..Rounds, the warm figures stay -1. */
    if (round == Warm) {
      fdWarm = OpenDescriptors();
      rssWarm = ResidentKb();
    }
  }
  printf(
      "rounds=%d logged_on=%d resident=%d state_kept=%d fd_warm=%d fd_end=%d rss_warm_kb=%ld "
      "rss_end_kb=%ld\n",
      Rounds, loggedOn, resident, stateKept, fdWarm, OpenDescriptors(), rssWarm, ResidentKb());
  fflush(stdout);
  return 0;
}
