// The report exports and the program's one stream. Compiled once per deliverable, each time with
// the outputs that deliverable accepts (JUX_REPORT_OUTPUTS).

#include "base/stream/ReportExports.h"

#include <QObject>

#include "base/stream/TBReport.h"
#include "platform/sink/ErrorSink.h"

#ifndef JUX_REPORT_OUTPUTS
#error "JUX_REPORT_OUTPUTS names the outputs the deliverable accepts"
#endif

// Made on the first call, with the outputs named by the JUX_REPORT_OUTPUTS macro this unit is
// compiled with, so each deliverable's stream accepts only its own kinds of output.
TTBReport& TBReportGlobal() {
  static TTBReport report(JUX_REPORT_OUTPUTS);
  return report;
}

// Default visibility keeps these four C entry points exported even where the rest of the
// deliverable is built with hidden symbols.
#define JUX_REPORT_EXPORT __attribute__((visibility("default")))

extern "C" {

JUX_REPORT_EXPORT void ReportAddStream(void* os) {
  RunReported(
      "ReportAddStream", [os] { TBReportGlobal().AddStream(static_cast<QObject*>(os)); }, true);
}

JUX_REPORT_EXPORT void ReportRemoveStream(void* os) {
  RunReported(
      "ReportRemoveStream", [os] { TBReportGlobal().RemoveStream(static_cast<QObject*>(os)); },
      true);
}

JUX_REPORT_EXPORT void ReportSendMessage(const char* s, uint8_t artOfText) {
  RunReported(
      "ReportSendMessage",
      [s, artOfText] {
        // A kind byte above rpISY, say 9, goes out as rpText instead of being cast to a kind that
        // does not exist; a null text goes out as an empty line.
        const TArtOfText kind = artOfText > rpISY ? rpText : static_cast<TArtOfText>(artOfText);
        TBReportGlobal().SendMessage(s ? s : "", kind);
      },
      true);
}

JUX_REPORT_EXPORT void ReportRepaint(void) {
  RunReported(
      "ReportRepaint", [] { TBReportGlobal().Repaint(); }, true);
}

}  // extern "C"
