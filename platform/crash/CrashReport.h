#pragma once
// The widget-free half of the crash reporter: a report's text, the stack it carries, where reports
// are kept and how they are appended. The stack comes from Boost.Stacktrace with its libbacktrace
// back end, which reads the program's own debug information in the process (names, files, lines)
// without starting a helper program.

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
// writers of this program (in this process and in others) for the whole step.
TAppendResult AppendCrashReport(const std::string& File, const std::string& ReportText,
                                const std::string& Fingerprint,
                                int64_t MaxBytes = CrashReportMaxBytes);

// The reports of a file's text, oldest first (each with its header line).
std::vector<std::string> SplitCrashReports(const std::string& FileText);
