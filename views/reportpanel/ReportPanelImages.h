#pragma once
// The pictures of the report panel, from the panel's resource file: the tool and menu images and
// the images of the line kinds. Lime is their transparent colour.

#include <array>
#include <cstddef>

class QImage;
class TImageList;

// Tool bar and pop-up menu, image indexes 0 .. 13.
inline constexpr std::array<const char*, 14> kReportToolImages{
    "SAVEREPORT",      "PRINTREPORT", "DELETEREPORT", "CLICK",      "MARKED",
    "FILTERED",        "MEHRERE",     "PRINTERSETUP", "FASTREPORT", "RECHDBFELDNUM",
    "RECHDBFELDTEXTE", "SICHTBAR",    "UNSICHTBAR",   "ZEIGEN"};
// Line kinds, image indexes 0 .. 3 (the kind table's image index), 26 pixels wide.
inline constexpr std::array<const char*, 4> kReportLineImages{"INFO", "WARNING", "ERROR", "ISYBAU"};
inline constexpr int kLineImageWidth = 26;
inline constexpr int kLineImageHeight = 16;

// The named picture with its lime pixels transparent; throws std::runtime_error when the
// resource has no such picture.
QImage ReportPanelImage(const char* Name);

// Sizes List to the pictures and adds the named ones in order; above 96 pixels per inch they are
// rendered anew at the screen's density. Throws when a picture is missing (the list then holds
// the ones before it).
void LoadReportImages(TImageList& List, const char* const* Names, int Count, int Width, int Height);

template <std::size_t N>
void LoadReportImages(TImageList& List, const std::array<const char*, N>& Names, int Width,
                      int Height) {
  LoadReportImages(List, Names.data(), static_cast<int>(N), Width, Height);
}
