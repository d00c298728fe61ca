// The system's error texts as a user reads them: German for the errors a user meets with files
// and folders, the system's own text (the C locale's, as the tests run) for the rest.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/sink/SystemErrorText.h"

namespace {

TEST(SystemErrorText, TheErrorsAUserMeetsAreGermanTheRestTheSystems) {
  struct TCase {
    int Errno;
    const char* Text;
  };
  const TCase cases[] = {
      {ENOENT, "Datei oder Ordner nicht gefunden"},
      {EACCES, "Keine Berechtigung"},
      {EPERM, "Keine Berechtigung"},
      {EROFS, "Schreibgeschütztes Dateisystem"},
      {ENOSPC, "Datenträger voll"},
      {EDQUOT, "Speicherkontingent überschritten"},
      {EMFILE, "Zu viele offene Dateien"},
      {ENFILE, "Zu viele offene Dateien"},
      // the system's
      {EISDIR, "Is a directory"},
      {ENOTDIR, "Not a directory"},
      {EEXIST, "File exists"},
      {EAGAIN, "Resource temporarily unavailable"},
      {0, "Success"},
      {-1, "Unknown error -1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SystemErrorText(c.Errno), c.Text) << c.Errno;
}

}  // namespace
