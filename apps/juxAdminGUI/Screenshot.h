#pragma once
// A picture of the main window once it is connected, for machines without a display.

#include <QString>

class TMainForm;

// Waits until the window shows a connection and the service's version (at most TimeoutMs), then
// writes the window as a PNG to File. 0 when it connected and the file was written; 1 when it
// did not connect in time (the picture is written all the same); 2 when the file failed.
int WriteConnectedScreenshot(TMainForm& Form, const QString& File, int TimeoutMs);
