/* A C host that runs a GLib main loop of its own (as a GTK program does) on the default context,
 * which Qt's event dispatcher shares on the main thread.
 *   jux_unload_host_glib LIBRARY ROUNDS WARM */
#include <stdio.h>
#include <stdlib.h>

#include "tests/client/unload/UnloadCycles.h"

/* The two GLib functions the loop needs, declared here: their C ABI has not changed since GLib
 * 2.0, and the runtime library is all a host needs. */
typedef struct _GMainContext GMainContext;
typedef int gboolean;
extern gboolean g_main_context_iteration(GMainContext* context, gboolean may_block);
extern GMainContext* g_main_context_default(void);

/* Dispatches what is ready, without waiting. */
static void GlibStep(void) {
  int i;
  for (i = 0; i < 100 && g_main_context_iteration(g_main_context_default(), 0); ++i) {
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: jux_unload_host_glib LIBRARY ROUNDS WARM\n");
    return 2;
  }
  GlibStep();
  return RunUnloadCycles(argv[1], atoi(argv[2]), atoi(argv[3]), &GlibStep);
}
