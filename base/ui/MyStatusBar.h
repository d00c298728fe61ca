#pragma once
// A status bar whose panel texts can drive in, blink or scroll.
//
// Settext starts the chosen effects on one panel; they run one after another in the order
// drive-in, blink, scroll, each tick driven by the panel's own timer, and end with the full text
// shown and the timer off:
//   drive-in  the text comes in from the right, one character more per tick;
//   blink     seven steps of half a second: shown, shown, empty, shown, shown, empty, shown;
//   scroll    three passes: the text leaves to the left and comes back in from the right.
// During a tick the bar's font takes the effect's text colour, afterwards its colour at creation.

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/ui/VclColors.h"
#include "base/ui/VclStatusBar.h"

enum TEffecktVariante : uint8_t { vtDriveIn, vtBlink, vtLaufband };

// A set of TEffecktVariante.
class TSetEffecktVariante {
 public:
  constexpr TSetEffecktVariante() = default;
  constexpr TSetEffecktVariante(std::initializer_list<TEffecktVariante> Effects) {
    for (TEffecktVariante e : Effects)
      FBits |= Bit(e);
  }
  constexpr bool Contains(TEffecktVariante e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }

 private:
  static constexpr uint8_t Bit(TEffecktVariante e) { return uint8_t(1u << e); }
  uint8_t FBits = 0;
};

// The timer of one panel and the state of its effects.
class TMyTimer : public QTimer {
  Q_OBJECT

 public:
  explicit TMyTimer(QObject* Owner);
  ~TMyTimer() override;

  // One tick, as the timer runs it (tests drive the effects through it).
  void Tick();

  int _iIndex = 0;                   // the panel
  int _iDurchlaufIndex = 0;          // step of the current effect
  int _iDurchlaufIndexTimerFkt = 0;  // the current effect, 0 .. 2
  TColor _TextColor = clWindowText;
  TSetEffecktVariante _Variante;
  int _SecondLaufIndex = 0;  // pass of the scrolling
  std::function<void(TMyTimer*)> OnTimer;
};

class TSBUtil {
 public:
  explicit TSBUtil(TStatusBar* StatusBar);
  ~TSBUtil();
  TSBUtil(const TSBUtil&) = delete;
  TSBUtil& operator=(const TSBUtil&) = delete;

  // Shows Text in panel Field with the effects of Variante (none: at once); with OnlyOnChange
  // nothing when the panel shows the text already. Failures go to a message box.
  void Settext(const QString& Text, int Field, TSetEffecktVariante Variante, bool OnlyOnChange,
               TColor TextColor);
  // The timer of panel Field; nullptr before the first Settext or for a bad index.
  TMyTimer* Timer(int Field) const;

 private:
  struct TPanelText {
    QString Text;  // the full text
    TMyTimer* Timer = nullptr;
  };

  void RecreateTimers();
  void TimerTick(TMyTimer* Timer);
  // One step of an effect; false when the effect is over.
  bool DriveInStep(TMyTimer* Timer);
  bool BlinkStep(TMyTimer* Timer);
  bool ScrollStep(TMyTimer* Timer);
  void Show(const TMyTimer* Timer, const QString& Text);

  int _iAnzPanels = -1;
  std::vector<TPanelText> aIntObj;
  TStatusBar* _Statusbar;
  TColor _DesignTextColor;
};

class TMyStatusBar : public TStatusBar {
  Q_OBJECT

 public:
  explicit TMyStatusBar(QWidget* Parent = nullptr);
  ~TMyStatusBar() override;

  // Only while the bar is visible: TSBUtil::Settext, then the bar is drawn at once.
  void Settext(const QString& Text, int Field, TSetEffecktVariante Variante, bool OnlyOnChange,
               TColor TextColor);
  TSBUtil* SBUtils() const { return FSBUtils.get(); }

 private:
  std::unique_ptr<TSBUtil> FSBUtils;
};
