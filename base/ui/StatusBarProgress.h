#pragma once
// Panel 0 of a status bar as a progress bar: percentage, an optional second counter and an
// optional remaining-time text. Long operations report through these routines without threads:
// every step draws at once, so the progress is seen while the caller's loop holds the thread.
//
// A progress runs from TBStatusBarInit to TBStatusBarDone. Meanwhile panel 0 is owner-drawn by
// TZolmStatusBar::StatusBarDrawPanel, and the progress record (TStatusBarData) is a child object
// of the bar, so it goes with the bar (the bar's Tag stays free). Texts are 8-bit (UTF-8).
//
// Percentages are rounded to the closest integer, halves to the even neighbour. Every routine
// reports its failures through the error sink under its own name and does nothing for a null bar.
// GUI thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ui/ScreenUtils.h"
#include "base/ui/VclStatusBar.h"

class QPainter;
class TJuxClock;

// The state of one running progress.
class TStatusBarData : public QObject {
 public:
  explicit TStatusBarData(TStatusBar* StatusBar);
  ~TStatusBarData() override;

  QRect rectDraw;  // panel 0 at the first drawing, its bottom extended by 3
  QRect rectNeu;
  int32_t iPanelZeitabschaetzung = -1;
  int32_t prozentBar = 0;
  int32_t prozentBar2 = -1;  // -1: no second counter
  int32_t prozentBarOld = -1;
  int32_t prozentBarOld2 = -1;
  int32_t maxAnzahl2 = -1;
  int32_t maxAnzahl = 0;
  QImage Image01;  // the picture is built here, then copied onto the bar
  TStatusPanelStyle OldSytle = psText;
  TZeitAbschRec rr;
  bool bMitZeitAbschaetzung = false;
  double dSizeAll = 0;
  std::string sTime;
  bool FbWithoutText = false;
  // The texts of the last drawing, left to right (percentages, remaining time).
  QStringList DrawnTexts;
};

// The progress record of a bar; nullptr when no progress runs.
TStatusBarData* StatusBarData(const TStatusBar* StatusBar);

// Shows Text in panel Index (-1: the last one) with a leading blank, or as the simple text of a
// bar in simple mode. Fails with "TBStatusBar: no Panel found" for a panel the bar lacks.
void TBStatusBarMessage(TStatusBar* StatusBar, const std::string& Text, int Index);

// Starts a progress of iMax steps with sMsg in panel iPanel (iMax2 = -1), or adds a second counter
// of iMax2 steps to the running one. A second call with the running maximum only repaints.
void TBStatusBarInit(TStatusBar* StatusBar, int32_t iMax, const std::string& sMsg, int32_t iPanel,
                     int32_t iMax2 = -1, bool bMitZeitAbschaetzung = false, double dSizeAll = 0,
                     bool bWithoutText = false);

// Advances the main counter to i (i2 = -1) or the second counter to i2; sMsg (when not empty) is
// the current activity for panel 1. Draws panel 0 at once when what it shows changed.
void TBStatusBarProgress(TStatusBar* StatusBar, int32_t i, int32_t i2 = -1,
                         const std::string& sMsg = {}, double dSizeDone = 0);

// Ends the progress and clears the text of panel iPanel.
void TBStatusBarDone(TStatusBar* StatusBar, int32_t iPanel);

class TZolmStatusBar {
 public:
  // The owner-draw handler of panel 0 during a progress.
  static void StatusBarDrawPanel(TStatusBar* StatusBar, int PanelIndex, const QRect& Rect,
                                 QPainter& Canvas);
};

// The clock of the remaining-time estimate (tests); nullptr: the system clock.
void SetStatusBarClock(const TJuxClock* Clock);

// Status bars that mirror one progress (not owned; a destroyed bar drops out).
class TTBStatusbar {
 public:
  void AddStream(TStatusBar* StatusBar);
  void RemoveStream(TStatusBar* StatusBar);  // the first occurrence
  void ProgressInit(int32_t iCount, const std::string& sMsg);
  void Progress(int32_t i);
  void ProgressDone(const std::string& sMsg);
  int Count();
  void Repaint();

 private:
  std::vector<TStatusBar*> Bars();

  std::vector<QPointer<TStatusBar>> StatusBarList;
};

// The program's one instance.
TTBStatusbar& TBStatusbar();
