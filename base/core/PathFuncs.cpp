/*
 * Provides path helpers on UTF-8 strings with "/" as separator; ":" also ends a folder part when a
 * name is split. MakeValidFileName cleans one name. SplitExistingDir walks back from the full path
 * to the deepest existing folder, reconnecting a network drive at each test, and MakeValidPath
 * joins that folder with the cleaned rest. The program and template folders come from the C-buffer
 * routines through FromCBuffer, and Set_PatternPath rebases a path from the first onto the second.
 * ForceDirectoriesLong creates folders and reports a failure through MessageDlg.
 */
#include "base/core/PathFuncs.h"

#include "base/core/AsciiText.h"
#include "platform/system/Files.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/NetDriveAccess.h"
#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "platform/sink/SystemErrorText.h"

namespace {

using ascii_text::AsciiUpper;
using ascii_text::FolderPart;

constexpr char kSep = '/';

bool IsDelimiter(char C) {
  return C == kSep || C == ':';
}

bool IsBlankOrControl(char C) {
  // Every byte up to 0x20 counts; bytes from 0x80 up (parts of UTF-8 characters) are kept.
  return static_cast<unsigned char>(C) <= ' ';
}

// Position where the file name of Path starts (after its last "/" or ":").
size_t FileNameStart(const std::string& Path) {
  // The scan runs backward to the last delimiter: "a/b:c.txt" gives 4, so the name is "c.txt".
  for (size_t i = Path.size(); i > 0; --i)
    if (IsDelimiter(Path[i - 1])) return i;
  return 0;
}

// Position of the extension's "." in Path (Path.size() when there is none).
size_t ExtensionStart(const std::string& Path) {
  const size_t start = FileNameStart(Path);
  const size_t dot = Path.rfind('.');
  // A dot before the name's start belongs to a folder: "dir.d/file" has no extension and gives
  // Path.size().
  return dot != std::string::npos && dot >= start ? dot : Path.size();
}

bool IsReservedDeviceName(const std::string& Base) {
  static const std::array<const char*, 22> kReserved = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  const std::string upper = AsciiUpper(Base);
  // The comparison is on the upper-cased whole base name, so "con" and "Con" are reserved too, but
  // "CON1" is not.
  return std::any_of(kReserved.begin(), kReserved.end(), [&](const char* r) { return upper == r; });
}

// Asks a C-buffer routine for its text: the size first, then the text into a buffer. The buffer
// has room to spare, so a path that grew between the two calls cannot overrun it.
std::string FromCBuffer(int32_t (*Routine)(char*)) {
  // A call with nullptr asks only for the size; zero or less means there is nothing to read.
  const int32_t need = Routine(nullptr);
  if (need <= 0) return {};
  std::vector<char> buf(static_cast<size_t>(need) + 4096 + 64, '\0');
  const int32_t got = Routine(buf.data());
  if (got <= 0) return {};
  // The return value is taken to count one more than the text. Bounding it by the first NUL keeps
  // the string inside the buffer.
  const size_t len = std::min(static_cast<size_t>(got - 1), ::strnlen(buf.data(), buf.size()));
  return std::string(buf.data(), len);
}

}  // namespace

std::string ExtractFileNameWithoutExt(const std::string& Path) {
  const size_t start = FileNameStart(Path);
  // Example: "/a/b.tar.gz" gives start 3 and the last dot at 8, so the result is "b.tar".
  return Path.substr(start, ExtensionStart(Path) - start);
}

std::string MakeValidFileName(const std::string& Name, bool bWindowsSet) {
  static const std::string kWindowsSet = "\"*/:<>?\\|";
  static const std::string kStrictSet = " \"'*+/;<=>?[\\]|";
  const std::string& forbidden = bWindowsSet ? kWindowsSet : kStrictSet;

  std::string s = Name;
  // Characters are replaced before trimming, so a forbidden character at either end becomes "_"
  // and stays.
  for (char& c : s)
    if (forbidden.find(c) != std::string::npos) c = '_';

  size_t first = 0;
  while (first < s.size() && IsBlankOrControl(s[first]))
    ++first;
  size_t last = s.size();
  while (last > first && IsBlankOrControl(s[last - 1]))
    --last;
  s = s.substr(first, last - first);
  while (!s.empty() && s.back() == '.')
    s.pop_back();

  std::string base = ExtractFileNameWithoutExt(s);
  const std::string ext = s.substr(ExtensionStart(s));
  // Example: "con.txt" splits into "con" and ".txt" and becomes "_con.txt".
  if (IsReservedDeviceName(base)) base.insert(base.begin(), '_');
  return base + ext;
}

bool SplitExistingDir(const std::string& Path, std::string& Dir, std::string& Rest) {
  Dir.clear();
  Rest = Path;
  size_t end = Path.size();
  while (end > 0) {
    // Each shorter prefix is tested in turn. Example: for "/home/u/new/f", the tests are
    // "/home/u/new/f", "/home/u/new", then "/home/u", giving Dir "/home/u/" and Rest "new/f".
    if (DirectoryExistsReconnect(Path.substr(0, end))) {
      Dir = IncludeTrailingBackslashAnsi(Path.substr(0, end));
      size_t from = end;
      // Separators after the folder are skipped, so Rest does not start with "/".
      while (from < Path.size() && Path[from] == kSep)
        ++from;
      Rest = Path.substr(from);
      break;
    }
    const size_t slash = Path.rfind(kSep, end - 1);
    if (slash == std::string::npos) break;
    // the root "/" is a candidate of its own
    const size_t next = slash == 0 ? 1 : slash;
    // If no progress is made, for example when "/" itself does not match, the loop ends.
    if (next >= end) break;
    end = next;
  }
  // When no prefix exists, Dir stays empty and Rest is the whole Path.
  return !Rest.empty();
}

std::string MakeValidPath(const std::string& Path) {
  std::string dir, rest;
  if (!SplitExistingDir(Path, dir, rest)) return {};
  // With the Windows set, the slashes of the rest become "_": "new/f" becomes "new_f".
  return (dir.empty() ? dir : IncludeTrailingBackslashAnsi(dir)) + MakeValidFileName(rest, true);
}

std::string IncludeTrailingBackslashAnsi(const std::string& Path) {
  if (!Path.empty() && Path.back() == kSep) return Path;
  return Path + kSep;
}

std::string ApplGetMainPath_s() {
  try {
    return FromCBuffer(&ApplGetMainPath);
  } catch (...) {
    ReportException("ApplGetMainPath_s: ", std::current_exception());
    return {};
  }
}

std::string GetConfigPath_s(bool& bIsUserPath) {
  // It is set before the try, so it is false on an error too.
  bIsUserPath = false;
  try {
    return FromCBuffer(&ApplGetMainPath);
  } catch (...) {
    ReportException("GetConfigPath_s: ", std::current_exception());
    return {};
  }
}

std::string ApplGetPatternPath_s(bool /*Flag*/) {
  try {
    return FromCBuffer(&ApplGetPatternPath);
  } catch (...) {
    ReportException("ApplGetPatternPath_s: ", std::current_exception());
    return {};
  }
}

bool IsInPatternPath(const std::string& Path) {
  const std::string pattern = ApplGetPatternPath_s(false);
  if (pattern.empty()) return false;
  // The length passed is that of the template folder, so Path is compared with it only over that
  // many characters.
  return PCharCompareNoCaseMax(Path.c_str(), pattern.c_str(),
                               static_cast<int32_t>(pattern.size())) == 0;
}

std::string Set_PatternPath(const std::string& Path, bool bCreateDir) {
  try {
    // This is checked first because a template path also starts with the program folder and would
    // otherwise be rebased a second time.
    if (IsInPatternPath(Path)) return Path;
    const std::string main = ApplGetMainPath_s();
    if (main.empty() || Path.size() < main.size()) return Path;
    // Example: program folder "/opt/app/" and Path "/opt/app/x/y.ini" give the template folder +
    // "x/y.ini".
    if (AsciiUpper(Path.substr(0, main.size())) != AsciiUpper(main)) return Path;
    const std::string pattern = ApplGetPatternPath_s(false);
    if (pattern.empty()) return Path;
    const std::string result = pattern + Path.substr(main.size());
    if (bCreateDir) ForceDirectoriesLong(FolderPart(result));
    return result;
  } catch (...) {
    ReportException("Set_PatternPath: ", std::current_exception());
    return Path;
  }
}

std::string LongPathPrefix(const std::string& /*Path*/) {
  return {};
}

bool ForceDirectoriesLong(const std::string& Path) {
  namespace fs = std::filesystem;
  const std::string full = LongPathPrefix(Path) + Path;
  std::error_code ec;
  int code = 0;
  if (full.empty()) {
    code = ENOENT;
  } else if (!fs::is_directory(full, ec)) {
    // The error left by is_directory for a missing path is cleared, so only the error of
    // create_directories counts.
    ec.clear();
    fs::create_directories(full, ec);
    if (ec)
      code = ec.value();
    else if (!fs::is_directory(full, ec))
      code = ENOTDIR;
  }
  if (code == 0) return true;

  const std::string text = "Fehler beim Anlegen des Verzeichnisses <" + Path +
                           "> !\r\nFehlercode: " + std::to_string(code) + "\r\n" +
                           SystemErrorText(code);
  // The box has only OK with mrOk as its default; the stderr default writes the text instead.
  MessageDlg(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), mtError, mbOK,
             mrOk);
  return false;
}

bool DirectoryWritableProbe(const std::string& Dir) {
  if (Dir.empty()) return false;
  const std::string dir = IncludeTrailingBackslashAnsi(Dir);
  // The Windows probe creates "chk.tmp" exclusively; a leftover one makes it fail.
  std::error_code ec;
  // symlink_status makes a dangling link named "chk.tmp" count as leftover too.
  if (std::filesystem::exists(std::filesystem::symlink_status(dir + "chk.tmp", ec))) return false;
  return CanCreateFileIn(dir);
}
