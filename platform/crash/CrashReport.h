#pragma once
// The widget-free half of the crash reporter: a report's text, the stack it carries, where reports
// are kept and how they are appended. The stack comes from Boost.Stacktrace with its libbacktrace
// back end, which reads the program's own debug information in the process (names, files, lines)
// without starting a helper program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* CrashReportFileName = "bugreport.txt";
// The report file never grows beyond this; the oldest whole reports go first.
inline constexpr int64_t CrashReportMaxBytes = 100000;
// Every report starts with this at the start of a line; nothing else in the file does.
inline constexpr const char* CrashReportHeader = "==== Bugreport ";

// The program's folder for crash reports: $XDG_STATE_HOME (else ~/.local/state) / ProgramName;
// ProgramName "" means the running program's file name.
std::string CrashReportFolder(const std::string& ProgramName = {});

struct TStackFrame {
  std::string Module;    // file name of the program or library, without folder
  uintptr_t Offset = 0;  // address relative to the module's load address
  std::string Function;
  std::string File;  // source file without folder, "" when unknown
  int Line = 0;
};

// The calling thread's stack, innermost first, without the Skip innermost frames of the caller.
std::vector<TStackFrame> CurrentStack(int Skip = 0);

// Frames for the given code addresses, as a walk of an interrupted thread's stack gives them: the
// interrupted instruction first, then return addresses.
std::vector<TStackFrame> ResolveStack(const std::vector<const void*>& Addresses);

struct TCrashReport {
  std::string Message;  // the dialog's message, e.g. "In der Anwendung ist ein Fehler aufgetreten."
  std::string What;     // exception class and text, or the signal
  std::string Detail;   // further lines that do not decide whether two reports are the same
  std::vector<TStackFrame> Stack;
  // Why there is no stack, in its place when Stack is empty; "" = "(keiner)".
  std::string NoStack;

  // Equal for the same Message, What and stack (module, offset and function of each frame).
  std::string Fingerprint() const;
  // The whole text of the report, header line first, ending with an empty line. Time is the local
  // time of the report ("yyyy-MM-dd hh:mm:ss").
  std::string Text(const std::string& Time) const;
};

// The local time now as the report header writes it.
std::string CrashReportTime();

enum class TAppendResult : uint8_t { Written, Duplicate, Failed };

// Appends ReportText to File unless a report with Fingerprint is in it already (its "Kennung"
// line). Before appending, the oldest whole reports are dropped until the file and the new report
// together fit into MaxBytes; a report larger than MaxBytes alone is cut to it. Held against other
// writers of this program (in this process and in others) for the whole step (OpenLockedFile:
// while they keep replacing the file, an append goes on for kFileLockPatience before it fails).
//
// A report starts on a line of its own (after a last line without its line break, text that
// something else left, the line break goes first) and ends with an empty line (one without gets
// it), which is how a whole report is told from one that a crash cut short while it was appended:
// such a torn last report counts as not there, and the next append drops it. Only the end of the
// file is read (MaxBytes and a byte, or twice that behind a torn report), so a far larger file
// costs no more; repeats are looked for there. An append that fits is written at the file's end;
// one that drops reports (or a torn one) writes the new file beside it and renames it over the old,
// so a crash at any step leaves the old or the new file and at most a replacement file beside it,
// which the next append removes.
TAppendResult AppendCrashReport(const std::string& File, const std::string& ReportText,
                                const std::string& Fingerprint,
                                int64_t MaxBytes = CrashReportMaxBytes);

// The reports of a file's text, oldest first (each with its header line), without a torn last one.
std::vector<std::string> SplitCrashReports(const std::string& FileText);

// Test seam: Probe is called at each step of an append while the file is locked, before the step
// is taken (Writing and Appending before each write); a forked child that ends itself there leaves
// the file as a crash there would. MaxWrite > 0 lets a write take at most that many bytes, as a
// write cut short by a fatal signal does; 0: whole writes. Set it while no append runs.
enum class TCrashFileStep : uint8_t {
  Locked,     // the file is locked and still the one its name leads to
  Made,       // a replacement file is made and locked, nothing written yet
  Writing,    // into the replacement
  Syncing,    // the replacement
  Renaming,   // the replacement over the file
  Renamed,    // the replacement is the file, still locked
  Appending,  // at the file's end
  Appended,   // the report is at the file's end, still locked
};
void SetCrashFileProbe(void (*Probe)(TCrashFileStep Step), std::size_t MaxWrite = 0);
