#include "platform/sink/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

struct TGermanText {
  int Errno;
  const char* Text;
};

constexpr TGermanText kGermanTexts[] = {
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Keine Berechtigung"},
    {EROFS, "Schreibgeschütztes Dateisystem"},
    {ENOSPC, "Datenträger voll"},
    {EDQUOT, "Speicherkontingent überschritten"},
    {EMFILE, "Zu viele offene Dateien"},
    {ENFILE, "Zu viele offene Dateien"},
};

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* TextOf(const char* Result, const char* /*Buffer*/) {
  return Result;
}
[[maybe_unused]] const char* TextOf(int Result, const char* Buffer) {
  return Result == 0 ? Buffer : nullptr;
}

}  // namespace

std::string SystemErrorText(int Errno) {
  for (const TGermanText& g : kGermanTexts)
    if (g.Errno == Errno) return g.Text;
  // strerror's buffer is shared by all threads
  char buffer[256] = {};
  const char* text = TextOf(::strerror_r(Errno, buffer, sizeof buffer), buffer);
  return text && *text ? text : "Fehler " + std::to_string(Errno);
}
