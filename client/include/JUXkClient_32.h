/* The client library libJUXkClient_32.so: the exported functions and their types.
 *
 * C-compatible. Booleans are one byte (non-zero is true), module and version numbers one byte,
 * window handles 32 bits (widened to 64 bits for the service), date-times doubles (days since
 * 1899-12-30). A callback is a function and its context pointer, passed in that order; the
 * function receives the context first.
 *
 * Every export is to be called from the thread that first called the library. The library waits
 * in nested event loops of its own, so that thread may run an event loop or none; where none runs,
 * the calls that need the connection do the keeper's work: they notice a connection the service
 * closed, send the keep-alive ping when one is due and reconnect, at most once per retry interval.
 * Calls from another thread return false, or do nothing; the first of them in each thread is
 * reported.
 *
 * Once loaded, the library stays in the process: dlclose leaves it, with its connection, ping
 * timer and settings, and a later dlopen goes on with them. A module that is done calls
 * MeldeRechnerAb and StopTimerPing before it lets the library go. */
#ifndef JUXKCLIENT_32_H
#define JUXKCLIENT_32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of every output buffer of a list export. The library writes at most
 * JUX_CLIENT_BUFFER_SIZE - 1 bytes into one (whole lines, whole records) and no terminator, so a
 * zero-filled buffer of this size always holds a terminated text. */
#define JUX_CLIENT_BUFFER_SIZE 100000
/* GetStandardHost, GetAktHost: one length byte, then up to 255 characters, no terminator. */
#define JUX_CLIENT_HOST_BUFFER_SIZE 256
/* Size of one running-module record in the buffer of GetDataFromRechner. */
#define JUX_CLIENT_MODUL_RECORD_SIZE 18

#if defined(JUX_CLIENT_BUILDING_LIBRARY)
#define JUX_CLIENT_API __attribute__((visibility("default")))
#else
#define JUX_CLIENT_API
#endif

/* --- callback types --- */

/* Report: Text is owned by the library and valid during the call. */
typedef void (*TCB_ReportFn)(void* Self, const char* Text, uint8_t bError);
/* Start and stop: Sender is the library's client object. */
typedef void (*TNotifyEventFn)(void* Self, void* Sender);
/* Progress of the host search (the status-bar callbacks). */
typedef void (*TStBarInitCFn)(void* Self, int32_t iAnz, const char* mess, int32_t iPanel,
                              uint8_t bMitZeitabschaetzung, double dDataSizeAll);
typedef void (*TStBarProgressCFn)(void* Self, int32_t iCount, const char* mess, int32_t iPanel);
typedef void (*TStBarDoneCFn)(void* Self);

/* --- function types, for resolving the exports at run time --- */

typedef void (*TMeldeFuncsAnFn)(TCB_ReportFn Report, void* ReportSelf, TNotifyEventFn Start,
                                void* StartSelf, TNotifyEventFn Stop, void* StopSelf);
typedef uint8_t (*TMeldeRechnerAnFn)(const char* sRechnerName, uint32_t ApplHandle);
typedef uint8_t (*TMeldeRechnerAbFn)(const char* sRechnerName, uint32_t ApplHandle);
typedef uint8_t (*TMeldeModulAnFn)(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                                   uint8_t iVersion, uint8_t bDoStartAndRegister);
typedef uint8_t (*TMeldeModulAbFn)(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                                   uint8_t iVersion);
typedef uint8_t (*TGetModulOKFn)(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                                 uint8_t iVersion);
typedef uint8_t (*TConnectToHostFn)(const char* Host);
typedef void (*TDisConnectFromHostFn)(void);
typedef void (*TStopTimerPingFn)(void);
typedef uint8_t (*TGetPingBaseFn)(void);
typedef uint8_t (*TGetAdminVersFn)(uint32_t* V1, uint32_t* V2, uint32_t* V3, uint32_t* V4);
typedef char* (*TGetStandardHostFn)(char* Buffer);
typedef char* (*TGetAktHostFn)(char* Buffer);
typedef void (*TSelectByDienstFn)(char* sRechnerListeVorgabe, TStBarInitCFn Init, void* InitSelf,
                                  TStBarProgressCFn Progress, void* ProgressSelf,
                                  TStBarDoneCFn Done, void* DoneSelf);
typedef uint8_t (*TGetListeAngemeldeteteRechnerFn)(char* sListeRechner);
typedef uint8_t (*TGetDataFromRechnerFn)(const char* sRechnerName, uint32_t ApplHandle,
                                         double* dtAnmeldeZeit, double* dtTimeOut,
                                         char* sModulListe, int32_t* iLen);
typedef uint8_t (*TGetDataFromModulFn)(const char* sModulName, uint8_t iVersion,
                                       int32_t* iAnzahlVerwendet, char* sListeRechner,
                                       char* sListeAnmeldezeiten);

/* --- the exports --- */

/* Registers the report, start and stop callbacks (each may be null). */
JUX_CLIENT_API void MeldeFuncsAn(TCB_ReportFn Report, void* ReportSelf, TNotifyEventFn Start,
                                 void* StartSelf, TNotifyEventFn Stop, void* StopSelf);
/* Connects to the default host, pings, logs the workstation on. */
JUX_CLIENT_API uint8_t MeldeRechnerAn(const char* sRechnerName, uint32_t ApplHandle);
/* Logs the workstation off (when the last ping succeeded) and disconnects in every case. */
JUX_CLIENT_API uint8_t MeldeRechnerAb(const char* sRechnerName, uint32_t ApplHandle);
JUX_CLIENT_API uint8_t MeldeModulAn(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                                    uint8_t iVersion, uint8_t bDoStartAndRegister);
JUX_CLIENT_API uint8_t MeldeModulAb(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                                    uint8_t iVersion);
/* Whether the module's last keep-alive succeeded (adds it to the keep-alive list). */
JUX_CLIENT_API uint8_t GetModulOK(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                                  uint8_t iVersion);
/* Host in UNC form ("\\name"); true also when no connection came about. */
JUX_CLIENT_API uint8_t ConnectToHost(const char* Host);
JUX_CLIENT_API void DisConnectFromHost(void);
JUX_CLIENT_API void StopTimerPing(void);
/* Whether the last ping succeeded. */
JUX_CLIENT_API uint8_t GetPingBase(void);
/* The service's file version from the last ping; the result is GetPingBase. */
JUX_CLIENT_API uint8_t GetAdminVers(uint32_t* V1, uint32_t* V2, uint32_t* V3, uint32_t* V4);
/* Fill a JUX_CLIENT_HOST_BUFFER_SIZE buffer; return it. */
JUX_CLIENT_API char* GetStandardHost(char* Buffer);
JUX_CLIENT_API char* GetAktHost(char* Buffer);
/* In: host names, one a line (CR LF). Out: those where the service answered, each followed by
 * CR LF and a terminating zero, never longer than the text passed in; the empty text (a zero
 * byte first) when none answered. */
JUX_CLIENT_API void SelectByDienst(char* sRechnerListeVorgabe, TStBarInitCFn Init, void* InitSelf,
                                   TStBarProgressCFn Progress, void* ProgressSelf,
                                   TStBarDoneCFn Done, void* DoneSelf);
/* Output buffers: JUX_CLIENT_BUFFER_SIZE bytes, zero-filled by the caller. */
JUX_CLIENT_API uint8_t GetListeAngemeldeteteRechner(char* sListeRechner);
/* sModulListe receives whole 18-byte records; iLen their length in bytes. */
JUX_CLIENT_API uint8_t GetDataFromRechner(const char* sRechnerName, uint32_t ApplHandle,
                                          double* dtAnmeldeZeit, double* dtTimeOut,
                                          char* sModulListe, int32_t* iLen);
/* sListeAnmeldezeiten receives one 8-byte date-time per line written to sListeRechner. */
JUX_CLIENT_API uint8_t GetDataFromModul(const char* sModulName, uint8_t iVersion,
                                        int32_t* iAnzahlVerwendet, char* sListeRechner,
                                        char* sListeAnmeldezeiten);

/* The library's report stream. os is a QObject* of the host, which must share the library's Qt
 * (a QStringListModel or QFileDevice; with a QApplication also a QPlainTextEdit, QTextEdit or
 * TStatusBar); other classes are refused with a message. It must be removed before it is
 * destroyed (one destroyed while registered is dropped). s: UTF-8, null is ""; artOfText 0 text,
 * 1 information, 2 warning, 3 error, 4 ISY, anything above 4 text. */
JUX_CLIENT_API void ReportAddStream(void* os);
JUX_CLIENT_API void ReportRemoveStream(void* os);
JUX_CLIENT_API void ReportSendMessage(const char* s, uint8_t artOfText);
/* Repaints the registered memos at once. */
JUX_CLIENT_API void ReportRepaint(void);

/* The library exports the selection buttons too, declared in base/selbuttons/SelectionButtons.h
 * as in the two programs. */

#ifdef __cplusplus
}
#endif

#endif /* JUXKCLIENT_32_H */
