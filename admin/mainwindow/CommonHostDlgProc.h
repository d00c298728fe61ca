#pragma once
// The host list's routines of the main window, which take their controls as arguments: connecting
// to a host (and remembering it), the search for the hosts that run the service, the connection
// tick that colours the connection panel and reads the service's version, and the list's drawing
// and hints. The host list is optional where a routine only connects.
//
// The library's waits run nested event loops, so a click can come in while a connect or a search
// waits: a second connect or search started meanwhile is ignored, not run inside the first.

#include <cstdint>
#include <string>

#include "base/core/TBStatusBar.h"

class QListWidget;
class QPainter;
class QRect;
class QTimer;
class QWidget;
class TStatusBar;

// The host of the last connect command, for the whole program; "" at start.
extern std::string sAktHost;

// Whether a connect or a host search runs now.
bool HostWorkRunning();

// Connects to Host, or without a host to the list's selected item (its first item, selected, when
// none is selected; nothing at all for an empty or missing list). A host that the list does not
// hold yet (SameHostText: with or without its leading "\\", without regard to case) is added; a
// listed one stays as it is listed. The host becomes the current and the default host.
void Verbinden_2(QListWidget* ListBox, const std::string& Host, QWidget* Window);
// Verbinden_2 with the library's default host.
void Verbinden_1(QListWidget* ListBox, QWidget* Window);

// The host search: the candidates are the list's items (bKeepList) or the computers of the network
// (the list is emptied at once); the library probes them, reporting its progress through the
// three callbacks, and the list then holds the ones that answered, the current host selected when
// among them. Panel 1 of StatusBar shows the search and is emptied at the end, also after a
// failure.
void SucheListeRechnerDienste(TStatusBar* StatusBar, QListWidget* ListBox, QWidget* Window,
                              TStBarDone CB_StBarDone, TStBarProgress CB_StBarProgress,
                              TStBarInit CB_StBarInit, bool bKeepList);

// The connection of the current host ended or is being replaced: its item is drawn as not
// answering until the next connection tick says otherwise.
void ForgetPingAnswered(QListWidget* ListBox);

// The connection tick: Timer off; Panel green when the library's last ping was answered, else
// red; the service's version into V1 to V4 (left as they are when the library has none); Timer
// on again with 2000 ms; the list repainted, so the current host's colour follows the connection.
void TimerPingAllgTimer_(QTimer* Timer, QWidget* Panel, uint32_t& V1, uint32_t& V2, uint32_t& V3,
                         uint32_t& V4, QListWidget* ListBox);

// The owner-draw state of an item.
enum TOwnerDrawStateFlag : uint32_t { odSelected = 0x1, odFocused = 0x10 };
using TOwnerDrawState = uint32_t;

// Draws item Index of the host list into Rect: the whole rectangle in the item's colour
// (HostItemColor: green for the current host while the pings are answered, as the last connection
// tick found), the text in black at its top left corner. Nothing for index -1.
void ListBoxLANpcsDrawItem_(QListWidget* Control, int Index, const QRect& Rect,
                            TOwnerDrawState State, QPainter& Canvas);

// The hint timer's tick: Timer off; the list's hint becomes the hint of the item under the mouse
// pointer and is shown at once, or, over no item, the list's hints are switched off.
void Proc_HintTimer(QTimer* Timer, QListWidget* ListBox);
