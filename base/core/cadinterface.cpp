/*
 * Implements the shared routines. Message display passes its text through the ring to
 * ShowMessagePChar and swallows any exception. Float comparison uses a 1e-10 threshold. A
 * file-dialog filter gets one combined entry for all its patterns. The program-folder paths follow
 * the C-buffer convention. The filter and path routines report failures through ReportException
 * and then return their input or 0.
 */
#include "base/core/cadinterface.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/core/TBStrings.h"
#include "platform/system/ProgramPath.h"

void ShowMessageStr(const QString& Text) noexcept {
  try {
    // The ring keeps the converted text alive for the duration of the call.
    ShowMessagePChar(ToPAnsiChar(Text));
  } catch (...) {
    // the sink is the last resort; there is nowhere else to report to
  }
}

bool FloatIsZero(double X) {
  // long double: 1e-10 itself must not count as zero
  return std::fabs(static_cast<long double>(X)) < 1e-10L;
}

bool FloatEquals(double A, double B) {
  // The difference is taken in long double before the zero test, so A=1.0 and B=1.0+1e-11 come out
  // equal.
  return FloatIsZero(static_cast<double>(static_cast<long double>(A) - B));
}

std::string Set_FilterAll(const std::string& Filter) {
  try {
    if (Filter.empty()) return Filter;
    static const std::string kAll = "Alle unterstützten Formate";
    std::string work = Filter;
    auto at = Filter.find(kAll);
    if (at != std::string::npos) {
      // an earlier call's entry runs up to and including the second "|" after it
      size_t end = Filter.find('|', at);
      if (end != std::string::npos) end = Filter.find('|', end + 1);
      size_t stop = end == std::string::npos ? Filter.size() : end + 1;
      // Removing an earlier combined entry keeps repeated calls from stacking entries.
      work.erase(at, stop - at);
    }

    // "(" and ")" are searched independently, one occurrence of each per step
    std::vector<std::string> entries;
    size_t open = 0, close = 0;
    for (;;) {
      size_t o = work.find('(', open);
      size_t c = work.find(')', close);
      if (o == std::string::npos && c == std::string::npos) break;
      // For "Bilder (*.png)|*.png|Text (*.txt)|*.txt" the entries become "*.png" and "*.txt".
      if (o != std::string::npos && c != std::string::npos && c > o)
        entries.push_back(work.substr(o + 1, c - o - 1));
      open = o == std::string::npos ? work.size() : o + 1;
      close = c == std::string::npos ? work.size() : c + 1;
    }

    auto star = std::find(entries.begin(), entries.end(), "*.*");
    if (star != entries.end()) entries.erase(star);
    // When fewer than two patterns remain after dropping "*.*", no combined entry is built.
    if (entries.size() <= 1) return Filter;

    std::string described, patterns;
    for (size_t i = 0; i < entries.size(); ++i) {
      std::string lower = QString::fromUtf8(entries[i]).toLower().toUtf8().toStdString();
      if (i) {
        described += ", ";
        patterns += ";";
      }
      described += "(" + lower + ")";
      patterns += lower;
    }
    // The example gives "Alle unterstützten Formate (*.png), (*.txt) |*.png;*.txt|" followed by
    // the cleaned filter.
    return kAll + " " + described + " |" + patterns + "|" + work;
  } catch (...) {
    ReportException("Set_FilterAll: ", std::current_exception());
    return Filter;
  }
}

std::string ApplMainPath() {
  std::string dir = ProgramDirectory();
  if (dir.empty()) throw std::runtime_error("Programmpfad nicht lesbar");
  return dir;
}

namespace {
int32_t CopyPath(const std::string& path, char* Buffer) {
  if (Buffer) std::memcpy(Buffer, path.c_str(), path.size() + 1);
  // The size counts the NUL and is returned even when Buffer is null.
  return static_cast<int32_t>(path.size() + 1);
}
}  // namespace

int32_t ApplGetMainPath(char* Buffer) {
  try {
    return CopyPath(ApplMainPath(), Buffer);
  } catch (...) {
    ReportException("ApplGetMainPath: ", std::current_exception());
    return 0;
  }
}

int32_t ApplGetPatternPath(char* Buffer) {
  try {
    // Appending works because ApplMainPath already ends with a separator.
    return CopyPath(ApplMainPath() + "Template/", Buffer);
  } catch (...) {
    ReportException("ApplGetPatternPath: ", std::current_exception());
    return 0;
  }
}
