#include "platform/crash/CrashReport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "platform/system/Files.h"
#include "platform/system/ProgramPath.h"

namespace {

// Deep enough for any real stack we want to read; keeps a report far below the file's limit.
constexpr std::size_t kMaxFrames = 64;

std::string BaseName(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// A frame of a stack walk. A return address is named by the call before it: the address itself
// may already lie in the next line or, after a call that does not return, past the function's end.
TStackFrame FrameOf(const void* Address, bool ReturnAddress) {
  TStackFrame out;
  Dl_info info{};
  const auto address = reinterpret_cast<uintptr_t>(Address);
  if (dladdr(Address, &info) != 0 && info.dli_fbase) {
    out.Module = BaseName(info.dli_fname ? info.dli_fname : "");
    out.Offset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
  } else {
    out.Offset = address;
  }
  const boost::stacktrace::frame f(
      ReturnAddress && address > 0 ? reinterpret_cast<const void*>(address - 1) : Address);
  out.Function = f.name();
  out.File = BaseName(f.source_file());
  out.Line = static_cast<int>(f.source_line());
  return out;
}

std::string Hex(uint64_t Value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(Value));
  return buf;
}

// Continuation lines of a text indented, so that no line of a report's body starts like a header.
std::string Indented(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

// A cut at Size that does not split a UTF-8 sequence.
std::string Cut(const std::string& Text, std::size_t Size) {
  if (Text.size() <= Size) return Text;
  while (Size > 0 && (static_cast<unsigned char>(Text[Size]) & 0xC0) == 0x80)
    --Size;
  return Text.substr(0, Size);
}

constexpr std::string_view kHeader{CrashReportHeader};
// A report ends with an empty line; no other line of it is empty (Indented).
constexpr std::string_view kEnd = "\n\n";
constexpr std::size_t npos = std::string_view::npos;

std::atomic<void (*)(TCrashFileStep)> gFileProbe{nullptr};
std::atomic<std::size_t> gMaxWrite{0};

void Step(TCrashFileStep S) {
  if (auto* probe = gFileProbe.load(std::memory_order_acquire)) probe(S);
}

// The report as it goes into the file: with its empty line at the end, and cut to Limit.
std::string FileReport(const std::string& Text, std::size_t Limit) {
  std::string out = Text;
  while (!out.ends_with(kEnd))
    out += '\n';
  if (out.size() > Limit) {
    // a cut report still ends as a whole one, or the next append would take it for torn
    out = Cut(out, Limit >= kEnd.size() ? Limit - kEnd.size() : 0);
    while (!out.ends_with(kEnd) && out.size() < Limit)
      out += '\n';
  }
  return out;
}

// Bytes [From, From + Size) of the file; fewer where it ends before.
bool ReadAt(int Fd, off_t From, std::size_t Size, std::string& Out) {
  Out.resize(Size);
  std::size_t done = 0;
  while (done < Size) {
    const ssize_t n = pread(Fd, Out.data() + done, Size - done, From + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  Out.resize(done);
  return true;
}

bool WriteAt(int Fd, std::string_view Bytes, off_t At, TCrashFileStep Before) {
  const std::size_t most = gMaxWrite.load(std::memory_order_relaxed);
  std::size_t done = 0;
  while (done < Bytes.size()) {
    Step(Before);
    const std::size_t left = Bytes.size() - done;
    const ssize_t n = pwrite(Fd, Bytes.data() + done, most > 0 ? std::min(most, left) : left,
                             At + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether a line starts at At of Text, a piece of the file whose first byte starts one when
// AtLineStart.
bool LineStartsAt(std::string_view Text, std::size_t At, bool AtLineStart) {
  return At == 0 ? AtLineStart : Text[At - 1] == '\n';
}

// Where the whole reports of Text end: before a report that was begun but never ended with its
// empty line, as an append cut short by a crash leaves it (a header line after the last empty
// line, or a last line that is the start of a header). Other text there is foreign and stays.
std::size_t WholeEnd(std::string_view Text, bool AtLineStart) {
  const std::size_t empty = Text.rfind(kEnd);
  std::size_t line = empty == npos ? 0 : empty + kEnd.size();
  while (line < Text.size()) {
    const std::size_t eol = Text.find('\n', line);
    const std::string_view text = Text.substr(line, eol == npos ? npos : eol - line);
    if (LineStartsAt(Text, line, AtLineStart) &&
        (text.starts_with(kHeader) || (eol == npos && kHeader.starts_with(text))))
      return line;
    if (eol == npos) break;
    line = eol + 1;
  }
  return Text.size();
}

// The start of the first report (a header at a line start) at or after From, else Text's end.
std::size_t FirstReportFrom(std::string_view Text, std::size_t From, bool AtLineStart) {
  std::size_t at = From;
  while (at < Text.size()) {
    if (LineStartsAt(Text, at, AtLineStart) && Text.substr(at).starts_with(kHeader)) return at;
    const std::size_t eol = Text.find('\n', at);
    if (eol == npos) break;
    at = eol + 1;
  }
  return Text.size();
}

// Through a symbolic link the file it names is replaced, not the link.
std::string ReplacedPath(const std::string& File) {
  struct stat st {};
  char resolved[PATH_MAX];
  if (lstat(File.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(File.c_str(), resolved))
    return resolved;
  return File;
}

// Kept and Report beside the file, renamed over it (a replacement of platform/system/Files,
// locked until it has taken the file's place): the file is the old one or the new one at every
// step, and a crash leaves at most an unlocked replacement behind, which the next append removes.
TAppendResult Replace(const std::string& Path, std::string_view Kept, std::string_view Report) {
  try {
    TFileReplacement replacement(Path);
    Step(TCrashFileStep::Made);
    const std::size_t most = gMaxWrite.load(std::memory_order_relaxed);
    for (std::string_view bytes : {Kept, Report}) {
      while (!bytes.empty()) {
        Step(TCrashFileStep::Writing);
        const std::size_t n = most > 0 ? std::min(most, bytes.size()) : bytes.size();
        replacement.Write(bytes.substr(0, n));
        bytes.remove_prefix(n);
      }
    }
    Step(TCrashFileStep::Syncing);
    replacement.Sync();
    Step(TCrashFileStep::Renaming);
    replacement.Commit();
  } catch (...) {
    return TAppendResult::Failed;
  }
  Step(TCrashFileStep::Renamed);
  return TAppendResult::Written;
}

TAppendResult AppendLocked(int Fd, const std::string& Path, const std::string& Report,
                           const std::string& Fingerprint, std::size_t Limit) {
  // what appends that a crash ended left beside the file
  RemoveAbandonedReplacements(Path);
  struct stat st {};
  if (fstat(Fd, &st) != 0) return TAppendResult::Failed;
  // Only the end of the file counts, with the byte before it to tell whether a line starts there;
  // behind a torn report the end before that.
  const auto size = static_cast<std::size_t>(st.st_size);
  std::size_t from = size > Limit + 1 ? size - Limit - 1 : 0;
  std::string tail;
  if (!ReadAt(Fd, static_cast<off_t>(from), size - from, tail)) return TAppendResult::Failed;
  const std::size_t read = from + tail.size();
  const std::size_t end = from + WholeEnd(tail, from == 0);
  if (end < read && from > 0) {
    from = end > Limit + 1 ? end - Limit - 1 : 0;
    if (!ReadAt(Fd, static_cast<off_t>(from), end - from, tail)) return TAppendResult::Failed;
  }
  tail.resize(std::min(tail.size(), end - from));

  if (!Fingerprint.empty() && tail.find("Kennung: " + Fingerprint + "\n") != std::string::npos)
    return TAppendResult::Duplicate;
  // A header counts only at a line start: after a last line without its line break (text put
  // there by hand or by something else) the report would be glued to it.
  const std::string report = !tail.empty() && tail.back() != '\n' ? "\n" + Report : Report;
  if (end == read && read + report.size() <= Limit) {
    // A crash while appending leaves at worst a torn report, which the next append drops.
    if (WriteAt(Fd, report, static_cast<off_t>(read), TCrashFileStep::Appending)) {
      Step(TCrashFileStep::Appended);
      return TAppendResult::Written;
    }
    // nor does a write that stopped short (a full disk)
    [[maybe_unused]] const int cut = ftruncate(Fd, static_cast<off_t>(read));
    return TAppendResult::Failed;
  }
  // the oldest whole reports go until the rest and the new one fit
  const std::size_t keep =
      end + report.size() <= Limit
          ? 0
          : FirstReportFrom(tail, end + report.size() - Limit - from, from == 0);
  // with nothing kept the report needs no line break before it
  return Replace(Path, std::string_view(tail).substr(keep), keep < tail.size() ? report : Report);
}

}  // namespace

std::string CrashReportFolder(const std::string& ProgramName) {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/state";
  }
  std::string name = ProgramName.empty() ? BaseName(ProgramFilePath()) : ProgramName;
  if (name.empty()) name = "unknown";
  return base + "/" + name;
}

std::vector<TStackFrame> CurrentStack(int Skip) {
  // one more for this function itself
  const boost::stacktrace::stacktrace trace(static_cast<std::size_t>(Skip) + 1, kMaxFrames);
  std::vector<TStackFrame> out;
  out.reserve(trace.size());
  for (const boost::stacktrace::frame& f : trace)
    out.push_back(FrameOf(f.address(), true));
  return out;
}

std::vector<TStackFrame> ResolveStack(const std::vector<const void*>& Addresses) {
  std::vector<TStackFrame> out;
  for (const void* a : Addresses) {
    if (out.size() == kMaxFrames) break;
    out.push_back(FrameOf(a, !out.empty()));
  }
  return out;
}

std::string TCrashReport::Fingerprint() const {
  // FNV-1a over what decides sameness; offsets within modules stay put from run to run.
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    h ^= 0xff;
    h *= 1099511628211ull;
  };
  add(Message);
  add(What);
  for (const TStackFrame& f : Stack) {
    add(f.Module);
    add(Hex(f.Offset));
    add(f.Function);
  }
  std::string hex = Hex(h);
  return std::string(16 - hex.size(), '0') + hex;
}

std::string TCrashReport::Text(const std::string& Time) const {
  std::string t = std::string(CrashReportHeader) + Time + " ====\n";
  t += "Programm: " + BaseName(ProgramFilePath()) + " (Prozess " + std::to_string(getpid()) + ")\n";
  t += "Meldung: " + Indented(Message) + "\n";
  if (!What.empty()) t += "Fehler: " + Indented(What) + "\n";
  if (!Detail.empty()) t += "  " + Indented(Detail) + "\n";
  t += "Kennung: " + Fingerprint() + "\n";
  t += "Stack:\n";
  if (Stack.empty()) t += "  " + (NoStack.empty() ? std::string("(keiner)") : NoStack) + "\n";
  int i = 0;
  for (const TStackFrame& f : Stack) {
    t += "  #" + std::to_string(i++) + " " + (f.Module.empty() ? "?" : f.Module) + "+0x" +
         Hex(f.Offset);
    if (!f.Function.empty()) t += " " + f.Function;
    if (!f.File.empty()) t += " (" + f.File + ":" + std::to_string(f.Line) + ")";
    t += "\n";
  }
  t += "\n";
  return t;
}

std::string CrashReportTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

std::vector<std::string> SplitCrashReports(const std::string& FileText) {
  std::vector<std::string> out;
  const std::string_view text = std::string_view(FileText).substr(0, WholeEnd(FileText, true));
  const std::string boundary = std::string("\n") + CrashReportHeader;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t next = text.find(boundary, start);
    const std::size_t end = next == npos ? text.size() : next + 1;
    out.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

TAppendResult AppendCrashReport(const std::string& File, const std::string& ReportText,
                                const std::string& Fingerprint, int64_t MaxBytes) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(File).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  const std::size_t limit = static_cast<std::size_t>(MaxBytes > 0 ? MaxBytes : 0);
  const std::string report = FileReport(ReportText, limit);
  const std::string path = ReplacedPath(File);
  // Other threads and processes of the program append too: the file's own lock (flock holds
  // against another open of it in this process as well), taken anew when it was replaced, for a
  // few seconds in all rather than losing the report.
  const int fd = OpenLockedFile(path, O_RDWR | O_CREAT, 0644);
  if (fd < 0) return TAppendResult::Failed;
  Step(TCrashFileStep::Locked);
  const TAppendResult result = AppendLocked(fd, path, report, Fingerprint, limit);
  close(fd);
  return result;
}

void SetCrashFileProbe(void (*Probe)(TCrashFileStep Step), std::size_t MaxWrite) {
  gMaxWrite.store(MaxWrite, std::memory_order_relaxed);
  gFileProbe.store(Probe, std::memory_order_release);
}
