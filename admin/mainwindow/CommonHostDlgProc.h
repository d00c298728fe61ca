#pragma once
// The connection routines of the main window that take their controls as arguments: connecting to
// a host (and remembering it) and the connection tick that colours the connection panel and reads
// the service's version. The host list is optional: without one only the host given is used.

#include <cstdint>
#include <string>

class QListWidget;
class QTimer;
class QWidget;

// The host of the last connect command, for the whole program; "" at start.
extern std::string sAktHost;

// Connects to Host, or without a host to the list's selected item (its first item when none is
// selected; nothing at all for an empty or missing list). A host that the list does not hold yet
// (compared without regard to case) is added. The host becomes the current and the default host.
void Verbinden_2(QListWidget* ListBox, const std::string& Host, QWidget* Window);
// Verbinden_2 with the library's default host.
void Verbinden_1(QListWidget* ListBox, QWidget* Window);

// The connection tick: Timer off; Panel green when the library's last ping was answered, else
// red; the service's version into V1 to V4 (left as they are when the library has none); Timer
// on again with 2000 ms; the list repainted.
void TimerPingAllgTimer_(QTimer* Timer, QWidget* Panel, uint32_t& V1, uint32_t& V2, uint32_t& V3,
                         uint32_t& V4, QListWidget* ListBox);
