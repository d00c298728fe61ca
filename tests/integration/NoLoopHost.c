/* A module in a host without any event loop: loads the client library with dlopen, logs its
 * workstation on, then logs a module on and off again and again, each pass printed as
 *   pass=N an=<0|1> ab=<0|1>
 * or, with "poll", only asks every 50 ms whether the service answers, each pass printed as
 *   poll=N ping=<0|1> vers=<0|1>
 * (GetPingBase, then GetAdminVers), until a line arrives on its standard input or that closes;
 * then it logs off, stops the keeper and prints "done". What the library reports goes to standard
 * error.
 *   jux_noloop_host LIBRARY NAME HANDLE MODULE VERSION [poll]
 * JUX_ADMIN_HOST and JUX_ADMIN_PORT name the service. */
#include <dlfcn.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "client/include/JUXkClient_32.h"
#include "tests/support/ResolveExport.h"

static void Report(void* Self, const char* Text, uint8_t Error) {
  (void)Self;
  fprintf(stderr, "%s%s\n", Error ? "E:" : "I:", Text ? Text : "");
}

/* The driver has written a line or closed the pipe. */
static int Told(void) {
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  return poll(&in, 1, 0) > 0;
}

int main(int argc, char** argv) {
  if (argc != 6 && !(argc == 7 && strcmp(argv[6], "poll") == 0)) {
    fprintf(stderr, "usage: jux_noloop_host LIBRARY NAME HANDLE MODULE VERSION [poll]\n");
    return 2;
  }
  const int polling = argc == 7;
  const char* name = argv[2];
  const uint32_t handle = (uint32_t)strtoul(argv[3], NULL, 0);
  const uint8_t modul = (uint8_t)atoi(argv[4]);
  const uint8_t version = (uint8_t)atoi(argv[5]);
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  TMeldeFuncsAnFn funcsAn;
  TMeldeRechnerAnFn rechnerAn;
  TMeldeRechnerAbFn rechnerAb;
  TMeldeModulAnFn modulAn;
  TMeldeModulAbFn modulAb;
  TStopTimerPingFn stopTimerPing;
  TGetPingBaseFn getPingBase;
  TGetAdminVersFn getAdminVers;
  if (!ResolveExport(lib, "MeldeFuncsAn", &funcsAn, sizeof funcsAn) ||
      !ResolveExport(lib, "MeldeRechnerAn", &rechnerAn, sizeof rechnerAn) ||
      !ResolveExport(lib, "MeldeRechnerAb", &rechnerAb, sizeof rechnerAb) ||
      !ResolveExport(lib, "MeldeModulAn", &modulAn, sizeof modulAn) ||
      !ResolveExport(lib, "MeldeModulAb", &modulAb, sizeof modulAb) ||
      !ResolveExport(lib, "StopTimerPing", &stopTimerPing, sizeof stopTimerPing) ||
      !ResolveExport(lib, "GetPingBase", &getPingBase, sizeof getPingBase) ||
      !ResolveExport(lib, "GetAdminVers", &getAdminVers, sizeof getAdminVers))
    return 2;

  funcsAn(&Report, NULL, NULL, NULL, NULL, NULL);
  printf("rechner=%d\n", rechnerAn(name, handle));
  fflush(stdout);
  if (polling) {
    /* a host that only watches whether the service answers */
    const struct timespec every = {0, 50 * 1000 * 1000};
    for (long pass = 1; !Told(); ++pass) {
      uint32_t v[4];
      const int ping = getPingBase();
      const int vers = getAdminVers(&v[0], &v[1], &v[2], &v[3]);
      printf("poll=%ld ping=%d vers=%d\n", pass, ping, vers);
      fflush(stdout);
      nanosleep(&every, NULL);
    }
  } else {
    /* a module's work between its calls; a failing call returns at once */
    const struct timespec pause = {0, 20 * 1000 * 1000};
    for (long pass = 1; !Told(); ++pass) {
      const int an = modulAn(name, handle, modul, version, 1);
      const int ab = modulAb(name, handle, modul, version);
      printf("pass=%ld an=%d ab=%d\n", pass, an, ab);
      fflush(stdout);
      nanosleep(&pause, NULL);
    }
  }
  rechnerAb(name, handle);
  stopTimerPing();
  printf("done\n");
  fflush(stdout);
  return 0;
}
