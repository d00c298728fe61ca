#include "platform/crash/CrashReport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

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

bool ReadAll(int Fd, std::string& Out) {
  Out.clear();
  char buf[8192];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(Fd, buf, sizeof buf, at);
    if (n < 0) return false;
    if (n == 0) return true;
    Out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

bool WriteAt(int Fd, const std::string& Bytes, off_t At) {
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n =
        pwrite(Fd, Bytes.data() + done, Bytes.size() - done, At + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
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
  const std::string boundary = std::string("\n") + CrashReportHeader;
  std::size_t start = 0;
  while (start < FileText.size()) {
    const std::size_t next = FileText.find(boundary, start);
    const std::size_t end = next == std::string::npos ? FileText.size() : next + 1;
    out.push_back(FileText.substr(start, end - start));
    start = end;
  }
  return out;
}

TAppendResult AppendCrashReport(const std::string& File, const std::string& ReportText,
                                const std::string& Fingerprint, int64_t MaxBytes) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(File).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  const int fd = open(File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return TAppendResult::Failed;
  TAppendResult result = TAppendResult::Failed;
  // other processes of the program write the same file
  if (flock(fd, LOCK_EX) == 0) {
    std::string content;
    if (ReadAll(fd, content)) {
      const std::size_t limit = static_cast<std::size_t>(MaxBytes > 0 ? MaxBytes : 0);
      const std::string report = Cut(ReportText, limit);
      if (!Fingerprint.empty() &&
          content.find("Kennung: " + Fingerprint + "\n") != std::string::npos) {
        result = TAppendResult::Duplicate;
      } else if (content.size() + report.size() <= limit) {
        result = WriteAt(fd, report, static_cast<off_t>(content.size())) ? TAppendResult::Written
                                                                         : TAppendResult::Failed;
      } else {
        const std::vector<std::string> reports = SplitCrashReports(content);
        std::size_t keep = content.size();
        std::size_t first = 0;
        while (first < reports.size() && keep + report.size() > limit)
          keep -= reports[first++].size();
        std::string kept;
        kept.reserve(keep + report.size());
        for (std::size_t i = first; i < reports.size(); ++i)
          kept += reports[i];
        kept += report;
        result = ftruncate(fd, 0) == 0 && WriteAt(fd, kept, 0) ? TAppendResult::Written
                                                               : TAppendResult::Failed;
      }
    }
    flock(fd, LOCK_UN);
  }
  close(fd);
  return result;
}
