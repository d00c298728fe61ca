/* A plain C host without an event loop of its own: loads and unloads the client library.
 *   jux_unload_host_c LIBRARY ROUNDS WARM */
#include <stdio.h>
#include <stdlib.h>

#include "tests/client/unload/UnloadCycles.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: jux_unload_host_c LIBRARY ROUNDS WARM\n");
    return 2;
  }
  return RunUnloadCycles(argv[1], atoi(argv[2]), atoi(argv[3]), NULL);
}
