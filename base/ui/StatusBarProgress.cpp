/*
 * Turns panel 0 of a status bar into an owner-drawn progress display, keeping one progress record
 * per bar as a child object that a scan of the bar's children finds. TBStatusBarInit creates or
 * extends the record and installs the draw handler. TBStatusBarProgress turns step counts into
 * percentages and redraws panel 0 only when the picture would change. StatusBarDrawPanel renders
 * the bars and the text into a cached image and copies it onto the canvas. TBStatusBarDone removes
 * the handler, restores panel 0's style and deletes the record, and TTBStatusbar forwards the same
 * calls to a list of guarded bars.
 */
#include "base/ui/StatusBarProgress.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "base/core/JuxDateTime.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclColors.h"

namespace {

// Set only through SetStatusBarClock; while it is null, ProgressClock falls back to SystemClock.
const TJuxClock* gClock = nullptr;

const TJuxClock& ProgressClock() {
  return gClock ? *gClock : SystemClock();
}

// Closest integer, halves to the even neighbour (the default rounding mode).
int32_t R(double X) {
  // Used for every percentage and every bar width here; under the default mode, 12.5 gives 12 and
  // 13.5 gives 14.
  return static_cast<int32_t>(std::nearbyint(X));
}

// The second counter advanced far enough to be drawn: by more than one percent, or at all when
// both counters count the same maximum.
bool SecondAdvanced(const TStatusBarData& D) {
  // Example: old 40 and new 41 is not enough (41 < 41 fails) unless the two maxima match; new 42
  // passes. The one-percent gap keeps a fast second counter from repainting on every step.
  return D.prozentBarOld2 + 1 < D.prozentBar2 ||
         (D.maxAnzahl2 == D.maxAnzahl && D.prozentBarOld2 < D.prozentBar2);
}

const TColor kWhite = clWhite;
// Passed as the last argument of every ChangeBrightness call in this file.
constexpr TColor kNoFallback = 0x010101;

// The second bar from X0 on, with its right end fading into white.
void DrawSecondBar(QPainter& P, const TStatusBarData& D, int X0, int W, int H) {
  // Draws the last accepted second percentage, which StatusBarDrawPanel moves forward before
  // calling here, so the bar matches what SecondAdvanced let through.
  const int percent = D.prozentBarOld2;
  // The second bar fills its percent of the space right of the main bar; example: W 200, X0 50 and
  // 40% give 150 * 40 / 100 = 60 pixels.
  const int width = std::clamp(R(double(W - X0) * percent / 100), 0, W - X0);
  const TColor color = ChangeBrightness(ColorToRGB(clActiveCaption), 30, kNoFallback);
  P.fillRect(QRect(X0, 0, width, H), ColorToQColor(color));
  if (D.maxAnzahl2 <= 0 || percent <= 0) return;
  const int x1 = X0 + width;
  // The fade is at most 30 scaled pixels wide, no wider than the bar itself and no wider than the
  // room right of the bar.
  const int n = std::min({DpiScale(30), W - x1, width});
  for (int k = 0; k <= n; ++k) {
    // Columns run from x1 - (n + 1) to x1 - 1, each 2 brightness steps lighter than the last,
    // starting at 5, so the lightest column sits just before x1; columns left of X0 are skipped.
    const int column = x1 - (n + 1) + k;
    if (column < X0) continue;
    P.fillRect(QRect(column, 0, 1, H),
               ColorToQColor(ChangeBrightness(color, 2 * k + 5, kNoFallback)));
  }
}

// The percentages and the remaining time, black on white, to be ANDed onto the bars.
void DrawTextLayer(QImage& Layer, TStatusBar* Bar, TStatusBarData& D, int W, int PanelHeight) {
  QFont font = Bar->font();
  font.setFamily(QStringLiteral("Microsoft Sans Serif"));
  font.setBold(true);
  const QFontMetrics fm(font);
  QPainter p(&Layer);
  p.setFont(font);
  p.setPen(ColorToQColor(ChangeRGBAndBrightness(ColorToRGB(clGrayText), 20, 20, 20, -100)));
  // Centres the font's line height in the panel's own height, not the extended drawing rectangle,
  // and turns that top edge into a baseline.
  const int baseline = (PanelHeight - fm.height()) / 2 + fm.ascent();
  // Rebuilt on every text drawing, so it only holds what the last call drew.
  D.DrawnTexts.clear();
  if (D.prozentBar2 != -1 && D.maxAnzahl2 >= 0) {
    // Right-aligned in an 8-character field so the number ends next to the percent sign; the
    // stored text drops the padding.
    const QString second = QStringLiteral("%1").arg(D.prozentBarOld2, 8);
    p.drawText(W - DpiScale(20) - fm.horizontalAdvance(second), baseline, second);
    p.drawText(W - DpiScale(18), baseline, QStringLiteral("%"));
    D.DrawnTexts << second.trimmed() + QStringLiteral("%");
  }
  // When both counters share one maximum, only the second percentage is drawn.
  if (D.maxAnzahl == D.maxAnzahl2) return;
  const QString percent = QString::number(D.prozentBar) + QStringLiteral(" %");
  const int pw = fm.horizontalAdvance(percent);
  int x = (W - pw) / 2;
  QString estimate;
  if (!D.sTime.empty()) {
    const QString e = QStringLiteral(", noch: ") + QString::fromStdString(D.sTime);
    const int ew = fm.horizontalAdvance(e);
    // The estimate is appended only if shifting the percentage left by half the estimate's width
    // leaves 5 scaled pixels free at both ends; otherwise the percentage stays centred on its own.
    const bool fits = W - ew - DpiScale(5) >= x + pw - ew / 2 && x - ew / 2 >= DpiScale(5);
    if (fits) {
      x -= ew / 2;
      estimate = e;
    }
  }
  p.drawText(x, baseline, percent);
  D.DrawnTexts << percent;
  if (!estimate.isEmpty()) {
    p.drawText(x + pw, baseline, estimate);
    D.DrawnTexts << estimate;
  }
}

}  // namespace

// Parenting to the bar lets StatusBarData find the record among the bar's children and lets the
// bar delete it along with itself.
TStatusBarData::TStatusBarData(TStatusBar* StatusBar) : QObject(StatusBar) {
  setObjectName(QStringLiteral("TStatusBarData"));
}

TStatusBarData::~TStatusBarData() = default;

// Returns the first child of this type; TBStatusBarInit ends a running progress before it creates
// a new record.
TStatusBarData* StatusBarData(const TStatusBar* StatusBar) {
  if (!StatusBar) return nullptr;
  for (QObject* child : StatusBar->children())
    if (auto* data = dynamic_cast<TStatusBarData*>(child)) return data;
  return nullptr;
}

void SetStatusBarClock(const TJuxClock* Clock) {
  gClock = Clock;
}

void TBStatusBarMessage(TStatusBar* StatusBar, const std::string& Text, int Index) {
  RunReported("TBStatusBarMessage", [&] {
    if (!StatusBar) return;
    const QString text = QString::fromStdString(Text);
    if (StatusBar->SimplePanel()) {
      StatusBar->SetSimpleText(text);
      StatusBar->repaint();
      return;
    }
    // Index -1 picks the last panel; with no panels that gives -1, which passes the count check
    // and returns at the next test.
    const int index = Index == -1 ? StatusBar->PanelCount() - 1 : Index;
    // Any index at or past the panel count throws; RunReported reports it under this routine's
    // name.
    if (StatusBar->PanelCount() < index + 1)
      throw std::runtime_error("TBStatusBar: no Panel found");
    if (index < 0) return;
    const QString shown = QLatin1Char(' ') + text;
    // Skips setting the text and repainting when the panel already shows this text.
    if (StatusBar->PanelText(index) == shown) return;
    StatusBar->SetPanelStyle(index, psText);
    StatusBar->SetPanelText(index, shown);
    StatusBar->repaint();
  });
}

void TBStatusBarInit(TStatusBar* StatusBar, int32_t iMax, const std::string& sMsg, int32_t iPanel,
                     int32_t iMax2, bool bMitZeitAbschaetzung, double dSizeAll, bool bWithoutText) {
  RunReported("TBStatusBarInit", [&] {
    if (!StatusBar) return;
    // A second counter without a main one counts the same steps as its main counter.
    if (iMax == -1 && iMax2 != -1)
      TBStatusBarInit(StatusBar, iMax2, sMsg, iPanel, -1, true, 0, false);
    // True when this call starts a main progress; false when it adds a second counter to the
    // running one.
    const bool mainStart = iMax2 == -1;
    TStatusBarData* data = StatusBarData(StatusBar);
    if (mainStart) {
      // The same maximum as the running progress keeps the record and its percentages and only
      // repaints.
      if (data && data->maxAnzahl == iMax) {
        StatusBar->repaint();
        return;
      }
      // A different maximum first ends the old progress, which also clears panel 1, so the new
      // record starts from its defaults.
      if (data) TBStatusBarDone(StatusBar, 1);
      data = new TStatusBarData(StatusBar);
    } else if (!data) {
      // A second counter needs a running progress: start it with the given maximum.
      TBStatusBarInit(StatusBar, iMax, sMsg, iPanel, -1, bMitZeitAbschaetzung, dSizeAll,
                      bWithoutText);
      // Looked up again because the nested call created the record; if it did not, nothing more is
      // done.
      data = StatusBarData(StatusBar);
      if (!data) return;
    }
    data->FbWithoutText = bWithoutText;
    data->sTime.clear();
    data->bMitZeitAbschaetzung = bMitZeitAbschaetzung;
    // Every Init restarts the remaining-time measurement, including the start of a second counter.
    if (bMitZeitAbschaetzung) TimeLeftStart(data->rr, ProgressClock());
    data->dSizeAll = dSizeAll;
    data->iPanelZeitabschaetzung = -1;
    // On a bar without panels the draw handler is not installed, so TBStatusBarProgress returns at
    // once for this progress.
    if (StatusBar->PanelCount() == 0) {
      StatusBar->repaint();
      return;
    }
    if (mainStart) data->maxAnzahl = iMax;
    data->maxAnzahl2 = iMax2;
    if (mainStart) {
      if (iPanel >= 0 && iPanel < StatusBar->PanelCount() && !sMsg.empty())
        TBStatusBarMessage(StatusBar, sMsg, iPanel);
      // Saved only at a main start, so TBStatusBarDone restores the style from before the progress
      // and not psOwnerDraw.
      data->OldSytle = StatusBar->Panel(0).Style;
    }
    StatusBar->SetPanelStyle(0, psOwnerDraw);
    StatusBar->OnDrawPanel = &TZolmStatusBar::StatusBarDrawPanel;
    if (mainStart) StatusBar->repaint();
  });
}

void TBStatusBarProgress(TStatusBar* StatusBar, int32_t i, int32_t i2, const std::string& sMsg,
                         double dSizeDone) {
  RunReported("TBStatusBarProgress", [&] {
    // A null handler means no progress runs on this bar; TBStatusBarDone clears it.
    if (!StatusBar || !StatusBar->OnDrawPanel) return;
    TStatusBarData* data = StatusBarData(StatusBar);
    // A zero maximum would divide by zero below; a new record also keeps 0 when its Init stopped
    // at a bar without panels.
    if (!data || data->maxAnzahl == 0) return;
    bool timeChanged = false;
    // Starts from the last drawn value, so a second-counter step leaves the main percentage as
    // drawn.
    data->prozentBar = data->prozentBarOld;
    if (i2 == -1) {
      // Example: i 37 of maxAnzahl 200 gives 18.5, which rounds to 18.
      data->prozentBar = R(double(i) * 100 / data->maxAnzahl);
      if (data->bMitZeitAbschaetzung)
        timeChanged = TimeLeftPrintOut(data->rr, data->prozentBar, 100, data->sTime, data->dSizeAll,
                                       dSizeDone, ProgressClock());
    }
    // Example: i2 5 of maxAnzahl2 8 gives 62.5, which rounds to 62; a main step, or no positive
    // second maximum, gives -1.
    data->prozentBar2 =
        data->maxAnzahl2 <= 0 || i2 == -1 ? -1 : R(double(i2) * 100 / data->maxAnzahl2);
    // Caps the main percentage at 100; the drawn width is clamped again in StatusBarDrawPanel.
    data->prozentBar = std::min(data->prozentBar, 100);
    // Only panel 0 is redrawn, and only when the picture would differ; the drawing then moves the
    // Old values forward.
    if (StatusBar->PanelCount() > 0 &&
        (timeChanged || data->prozentBar != data->prozentBarOld || SecondAdvanced(*data)))
      StatusBar->RepaintPanel(0);
    if (sMsg.empty()) return;
    if (StatusBar->PanelCount() == 0) {
      // Without panels the message goes through TBStatusBarMessage's last-panel path, which shows
      // it as the simple text in simple mode.
      TBStatusBarMessage(StatusBar, sMsg, -1);
      return;
    }
    const QString text = QString::fromStdString(sMsg);
    // Panel 1 gets the text as given, without the leading blank TBStatusBarMessage adds, and is
    // repainted only when its text changes.
    if (StatusBar->Panel(1).Text == text) return;
    StatusBar->SetPanelText(1, text);
    StatusBar->repaint();
  });
}

void TBStatusBarDone(TStatusBar* StatusBar, int32_t iPanel) {
  if (!StatusBar) return;
  RunReported("TBStatusBarDone", [&] {
    // Clearing the handler first makes every later TBStatusBarProgress call return at once.
    StatusBar->OnDrawPanel = nullptr;
    if (iPanel >= 0 && iPanel < StatusBar->PanelCount()) TBStatusBarMessage(StatusBar, {}, iPanel);
    if (TStatusBarData* data = StatusBarData(StatusBar)) {
      if (StatusBar->PanelCount() > 0) StatusBar->SetPanelStyle(0, data->OldSytle);
      // Deleting the child removes it from the bar's children, so StatusBarData returns null
      // afterwards.
      delete data;
    }
    StatusBar->repaint();
  });
  // Runs after every end on a non-null bar, even when the body failed.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TZolmStatusBar::StatusBarDrawPanel(TStatusBar* StatusBar, int PanelIndex, const QRect& Rect,
                                        QPainter& Canvas) {
  RunReported("TZolmStatusBar.StatusBarDrawPanel", [&] {
    TStatusBarData* data = StatusBarData(StatusBar);
    // Draws only panel 0, and only while a progress record exists.
    if (!data || PanelIndex != 0) return;
    // Taken again when the panel changed its size, so the bars fill the panel.
    QRect target = Rect;
    // The drawn area reaches 3 scaled pixels below the panel rectangle.
    target.setBottom(Rect.bottom() + DpiScale(3));
    bool fresh = false;
    if (data->rectDraw != target) {
      data->rectDraw = target;
      fresh = true;
    }
    const qreal dpr = StatusBar->devicePixelRatioF();
    const int w = data->rectDraw.width();
    const int h = data->rectDraw.height();
    // The image is sized in device pixels: a 100 x 20 area at ratio 1.5 gives a 150 x 30 image.
    const QSize device(int(std::ceil(w * dpr)), int(std::ceil(h * dpr)));
    // A new area or ratio discards the cached picture and forces a full redraw.
    if (fresh || data->Image01.size() != device) {
      data->Image01 = QImage(device, QImage::Format_RGB32);
      data->Image01.setDevicePixelRatio(dpr);
      data->Image01.fill(Qt::white);
      fresh = true;
    }
    const bool advanced = SecondAdvanced(*data);
    const bool changed = data->prozentBar != data->prozentBarOld || advanced;
    // With a time estimate the picture is rebuilt on every call, because the remaining-time text
    // can change while the percentage stays; otherwise the cached image is copied as it is.
    if (changed || data->bMitZeitAbschaetzung || fresh) {
      // The Old values move forward here, in the drawing, and TBStatusBarProgress compares against
      // them to decide whether to repaint.
      if (changed) data->prozentBarOld = data->prozentBar;
      if (advanced) data->prozentBarOld2 = data->prozentBar2;
      QPainter p(&data->Image01);
      p.fillRect(QRect(0, 0, w, h), ColorToQColor(kWhite));
      // Example: width 200 at 37% gives 74 pixels of main bar.
      const int mainEnd = std::clamp(R(double(w) * data->prozentBar / 100), 0, w);
      p.fillRect(QRect(0, 0, mainEnd, h), ColorToQColor(clActiveCaption));
      // Needs a live second counter and at least 1% already accepted for it.
      if (data->prozentBar2 != -1 && data->maxAnzahl2 > 0 && data->prozentBarOld2 >= 1)
        DrawSecondBar(p, *data, mainEnd, w, h);
      if (!data->FbWithoutText) {
        // The text gets a white layer of its own, so the AND raster operation below darkens only
        // the pixels under the glyphs.
        QImage layer(data->Image01.size(), QImage::Format_RGB32);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::white);
        DrawTextLayer(layer, StatusBar, *data, w, Rect.height());
        // White leaves the bars as they are; the text darkens them.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(0, 0, layer);
      }
    }
    // The whole cached image is copied, including the extended bottom.
    Canvas.drawImage(data->rectDraw.topLeft(), data->Image01);
  });
}

// --- the program's list of mirroring bars ---

std::vector<TStatusBar*> TTBStatusbar::Bars() {
  // Drops bars whose QPointer went null, so each call reaches only live bars.
  StatusBarList.erase(std::remove_if(StatusBarList.begin(), StatusBarList.end(),
                                     [](const QPointer<TStatusBar>& b) { return b.isNull(); }),
                      StatusBarList.end());
  std::vector<TStatusBar*> bars;
  for (const QPointer<TStatusBar>& b : StatusBarList)
    bars.push_back(b.data());
  return bars;
}

void TTBStatusbar::AddStream(TStatusBar* StatusBar) {
  // Null is ignored; a bar added twice gets every call twice.
  if (StatusBar) StatusBarList.emplace_back(StatusBar);
}

void TTBStatusbar::RemoveStream(TStatusBar* StatusBar) {
  // Finds the first entry for this bar only; later duplicates stay.
  const auto it = std::find(StatusBarList.begin(), StatusBarList.end(), StatusBar);
  if (it != StatusBarList.end()) StatusBarList.erase(it);
}

void TTBStatusbar::ProgressInit(int32_t iCount, const std::string& sMsg) {
  for (TStatusBar* bar : Bars())
    TBStatusBarInit(bar, iCount, sMsg, 1, -1, true, 0, false);
}

void TTBStatusbar::Progress(int32_t i) {
  for (TStatusBar* bar : Bars()) {
    TBStatusBarProgress(bar, i, -1, {}, 0);
    // Repaints the whole bar after each step, besides any panel-0 repaint TBStatusBarProgress
    // does.
    bar->repaint();
  }
}

void TTBStatusbar::ProgressDone(const std::string& sMsg) {
  for (TStatusBar* bar : Bars()) {
    // The message goes to the last panel; TBStatusBarDone then ends the progress and clears panel
    // 1.
    TBStatusBarMessage(bar, sMsg, -1);
    TBStatusBarDone(bar, 1);
  }
}

int TTBStatusbar::Count() {
  return int(Bars().size());
}

void TTBStatusbar::Repaint() {
  for (TStatusBar* bar : Bars())
    bar->repaint();
}

TTBStatusbar& TBStatusbar() {
  // Created on first use and shared by the whole program.
  static TTBStatusbar instance;
  return instance;
}
