/* A harmless program with a known file version (embedded by the build). When
 * JUX_HELPER_RECORD names a file, it writes its working folder and its arguments there, each
 * followed by a NUL, so that tests can see exactly how it was started. */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int Record(const char* record, int argc, char** argv) {
  char cwd[PATH_MAX];
  char tmp[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  if (snprintf(tmp, sizeof tmp, "%s.tmp", record) >= (int)sizeof tmp) return 1;
  FILE* f = fopen(tmp, "wb");
  if (!f) return 1;
  fwrite(cwd, 1, strlen(cwd) + 1, f);
  for (int i = 1; i < argc; ++i)
    fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
  if (fclose(f) != 0) return 1;
  /* the rename makes the record appear whole or not at all */
  return rename(tmp, record) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  const char* record = getenv("JUX_HELPER_RECORD");
  return record && *record ? Record(record, argc, argv) : 0;
}
