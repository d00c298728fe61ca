/* What every unload host does: load libJUXkClient_32.so, use it, unload it, let the host's own
 * event loop run once, and again, so many rounds. */
#ifndef JUX_TESTS_UNLOAD_CYCLES_H
#define JUX_TESTS_UNLOAD_CYCLES_H

#ifdef __cplusplus
extern "C" {
#endif

/* One turn of the host's own event loop, run after each unload; null for a host without one. */
typedef void (*TUnloadEventStep)(void);

/* Runs Rounds rounds on Library. Each round logs a workstation on and off as a module does (the
 * library connects to its default host, JUX_ADMIN_HOST and JUX_ADMIN_PORT, pings and waits in
 * nested event loops; its keeper, socket and timer exist). Prints "round=N" after each round, so
 * a host that dies shows how far it got, and at the end one line of figures:
 *   rounds      rounds completed
 *   logged_on   rounds whose log-on the service confirmed
 *   resident    rounds after whose dlclose the library was still loaded (RTLD_NOLOAD)
 *   state_kept  later rounds that began with the library knowing the first round's host
 *   fd_warm, fd_end          open descriptors after round Warm and after the last round
 *   rss_warm_kb, rss_end_kb  resident memory at the same points
 * Returns 0 when every round ran, 2 when the library or an export could not be had. */
int RunUnloadCycles(const char* Library, int Rounds, int Warm, TUnloadEventStep EventStep);

#ifdef __cplusplus
}
#endif

#endif
