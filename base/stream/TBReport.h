#pragma once
// The report stream: hands each report line to every output registered with it (memos, string
// lists, file streams, report panels, status bars) and counts the lines.
//
// Outputs are recognised by their class name through Qt's meta-object and driven by meta-calls,
// so this unit needs QtCore only and the service and the client library carry the same stream
// as the admin program. An output is held by a guarded pointer: one destroyed while registered
// is dropped, never called. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core/TBStrings.h"  // TArtOfText

class QObject;

// The kinds of output a program's stream accepts, combined with |.
enum TReportOutput : uint8_t {
  roMemo = 0x01,         // QPlainTextEdit, QTextEdit
  roStringList = 0x02,   // QStringListModel
  roFileStream = 0x04,   // QFileDevice
  roReportPanel = 0x08,  // TReportPanel
  roStatusBar = 0x10,    // TStatusBar
};
using TReportOutputs = uint8_t;

// What each deliverable accepts: the service has no widgets; only the admin program has the
// report panel.
inline constexpr TReportOutputs ReportOutputsService = roStringList | roFileStream;
inline constexpr TReportOutputs ReportOutputsClient = ReportOutputsService | roMemo | roStatusBar;
inline constexpr TReportOutputs ReportOutputsAdmin = ReportOutputsClient | roReportPanel;

class TTBReport {
 public:
  explicit TTBReport(TReportOutputs Allowed);
  virtual ~TTBReport();
  TTBReport(const TTBReport&) = delete;
  TTBReport& operator=(const TTBReport&) = delete;

  // Registers an allowed output (the same one twice gets every line twice); refuses any other
  // object through the error sink. Resets the count, except for a null object.
  void AddStream(QObject* os);
  // Takes the first registration of os out; resets the count.
  void RemoveStream(QObject* os);

  // One line to every output. What an output throws goes to the caller.
  void SendMessage(const std::string& s, TArtOfText artOfText);
  // Several lines (CR LF, LF or CR apart) to every output except status bars.
  void SendMessages(const std::string& s);
  // The line, then (when it is not empty) as many "-" as it has characters.
  void SendMessageUnderlined(const std::string& s, TArtOfText artOfText);
  // The line indented by iTabWidth blanks (5 when iTabWidth is 0).
  void SendMessageTab(const std::string& s, TArtOfText artOfText, int32_t iTabWidth);

  // Lines sent since the last registration change.
  int32_t Count() const { return FCount; }
  // Repaints the memos at once and asks the report panels to repaint their lines.
  void Repaint();
  bool IsConnectReportPanel() const;

  // How many outputs are registered and still alive.
  int32_t OutputCount() const;

 private:
  struct TOutput;
  void DropDestroyed();
  // Calls Call for each live output, in registration order.
  void ForEachOutput(const std::function<void(TReportOutput, QObject*)>& Call);
  void CountLines(size_t Lines);

  TReportOutputs FAllowed;
  std::vector<TOutput> FOutputs;
  int32_t FCount = 0;
};

// The one stream of the program, made on first use with the outputs the deliverable accepts
// (defined by the report exports object each deliverable links).
TTBReport& TBReportGlobal();
