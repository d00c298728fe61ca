#pragma once
// The eight pictures of the search bar's image list, drawn in code at the device resolution:
// arrows, a magnifier, a delete sign, a stop sign and three column pictures.

#include <QImage>

// Image Index (0 .. 7) of the list, Size logical pixels square at device pixel ratio Dpr;
// transparent where the pictures had their mask colour.
QImage SearchBoxImage(int Index, int Size, qreal Dpr);
