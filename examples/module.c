/* How an application module uses the client library, the whole round in a host without an event
 * loop: load the library, log the workstation on, log the module on, ask whether it may go on
 * running, read the register, log the module and the workstation off, stop the library's keeper.
 *
 *   module_example [LIBRARY]
 *
 * LIBRARY: the path of libJUXkClient_32.so; without it the library is looked for beside this
 * program (the build puts both into build/bin) and then where the system looks. The service is
 * the one of JUX_ADMIN_HOST (default: the host connected last, else this computer) and
 * JUX_ADMIN_PORT (default 8585). Exit status 0 when every call succeeded. */

/* readlink and gethostname are POSIX, not ISO C: -std=c99 or c11 hides them without this. */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "JUXkClient_32.h"

/* The module's number and version in the module catalogue: Grundriss, 2024. */
enum { kModul = 1, kVersion = 14 };

/* What the library has to say (connecting, errors) goes to standard error. */
static void Report(void* Self, const char* Text, uint8_t IsError) {
  (void)Self;
  fprintf(stderr, "%s%s\n", IsError ? "Fehler: " : "", Text ? Text : "");
}

/* An export looked up by name. dlsym gives an object pointer, which POSIX lets stand for a
 * function; ISO C has no cast between the two, so its bytes are copied. */
static int Resolve(void* Lib, const char* Name, void* Function, size_t Size) {
  void* address = dlsym(Lib, Name);
  if (!address || Size != sizeof address) {
    fprintf(stderr, "%s: %s\n", Name, address ? "unerwartete Größe" : dlerror());
    return 0;
  }
  memcpy(Function, &address, Size);
  return 1;
}

/* The library beside this program, else where the system looks for libraries (dlopen does not
 * look in the program's own folder by itself). */
static void* LoadLibraryBesideProgram(void) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 64);
  if (n > 0) {
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (slash) {
      strcpy(slash + 1, "libJUXkClient_32.so");
      void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
      if (lib) return lib;
    }
  }
  return dlopen("libJUXkClient_32.so", RTLD_NOW | RTLD_LOCAL);
}

int main(int argc, char** argv) {
  void* lib = argc > 1 ? dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) : LoadLibraryBesideProgram();
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  TMeldeFuncsAnFn meldeFuncsAn;
  TMeldeRechnerAnFn meldeRechnerAn;
  TMeldeModulAnFn meldeModulAn;
  TGetModulOKFn getModulOK;
  TGetListeAngemeldeteteRechnerFn getListe;
  TMeldeModulAbFn meldeModulAb;
  TMeldeRechnerAbFn meldeRechnerAb;
  TStopTimerPingFn stopTimerPing;
  if (!Resolve(lib, "MeldeFuncsAn", &meldeFuncsAn, sizeof meldeFuncsAn) ||
      !Resolve(lib, "MeldeRechnerAn", &meldeRechnerAn, sizeof meldeRechnerAn) ||
      !Resolve(lib, "MeldeModulAn", &meldeModulAn, sizeof meldeModulAn) ||
      !Resolve(lib, "GetModulOK", &getModulOK, sizeof getModulOK) ||
      !Resolve(lib, "GetListeAngemeldeteteRechner", &getListe, sizeof getListe) ||
      !Resolve(lib, "MeldeModulAb", &meldeModulAb, sizeof meldeModulAb) ||
      !Resolve(lib, "MeldeRechnerAb", &meldeRechnerAb, sizeof meldeRechnerAb) ||
      !Resolve(lib, "StopTimerPing", &stopTimerPing, sizeof stopTimerPing))
    return 2;

  /* The workstation: this computer's name, and a number that tells this program's instance from
   * others on it (a window handle where there is one). */
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  const uint32_t handle = (uint32_t)getpid();

  meldeFuncsAn(&Report, NULL, NULL, NULL, NULL, NULL);
  const int rechner = meldeRechnerAn(name, handle); /* connects, pings, logs on */
  const int modul = meldeModulAn(name, handle, kModul, kVersion, 1);
  const int ok = getModulOK(name, handle, kModul, kVersion); /* ask again now and then */
  static char liste[JUX_CLIENT_BUFFER_SIZE];                 /* zero-filled: stays terminated */
  const int gelesen = getListe(liste);
  const int modulAb = meldeModulAb(name, handle, kModul, kVersion);
  const int rechnerAb = meldeRechnerAb(name, handle); /* logs off and disconnects */
  stopTimerPing();                                    /* no more pings or reconnects */

  printf(
      "MeldeRechnerAn=%d MeldeModulAn=%d GetModulOK=%d GetListeAngemeldeteteRechner=%d "
      "MeldeModulAb=%d MeldeRechnerAb=%d\n",
      rechner, modul, ok, gelesen, modulAb, rechnerAb);
  printf("angemeldete Rechner:\n%s\n", liste);
  dlclose(lib); /* the library stays loaded until the process ends */
  return rechner && modul && ok && gelesen && modulAb && rechnerAb ? 0 : 1;
}
