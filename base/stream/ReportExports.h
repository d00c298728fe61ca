#pragma once
// The report stream's exports, the same in all three deliverables: a program that loads one of
// them hangs its own outputs on that deliverable's stream.
//
// os is a QObject* of the caller (recognised through Qt's meta-object, so the caller must share
// the deliverable's Qt); s a zero-terminated UTF-8 text, null meaning ""; artOfText a report
// kind, anything above 4 meaning plain text. None of them lets anything out.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TReportAddStreamFn)(void* os);
typedef void (*TReportRemoveStreamFn)(void* os);
typedef void (*TReportSendMessageFn)(const char* s, uint8_t artOfText);
typedef void (*TReportRepaintFn)(void);

void ReportAddStream(void* os);
void ReportRemoveStream(void* os);
void ReportSendMessage(const char* s, uint8_t artOfText);
void ReportRepaint(void);

#ifdef __cplusplus
}
#endif
