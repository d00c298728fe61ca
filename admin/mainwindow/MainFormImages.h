#pragma once
// The pictures of the main window, drawn in code at the device resolution.

#include <QImage>

// The close button's picture: an open door with an arrow leading out, Size logical pixels square
// at device pixel ratio Dpr, transparent around it.
QImage CloseButtonImage(int Size, qreal Dpr);
// The host search button's picture: a computer screen with a magnifier before it.
QImage SearchHostsImage(int Size, qreal Dpr);
