/*
 * Runs the text effects of each status bar panel. TSBUtil keeps one TMyTimer and the full text for
 * each panel. Settext stores the text, resets the timer's effect state and starts the timer with a
 * short interval. Each timeout reaches TimerTick through the OnTimer callback installed in
 * RecreateTimers. TimerTick stops the timer and advances the current effect by one step through
 * DriveInStep, BlinkStep or ScrollStep. When an effect ends it moves on to the next selected one,
 * and it restarts the timer only while an effect is still running.
 */
#include "base/ui/MyStatusBar.h"

#include <exception>
#include <string>

#include "base/core/MessageBox.h"
#include "base/ui/VclControl.h"
#include "platform/sink/ErrorSink.h"

namespace {

// The first tick comes almost at once after Settext; after that, each step sets its own interval.
constexpr int kStartInterval = 10;
constexpr int kBlinkSteps = 7;
constexpr int kBlinkInterval = 500;
constexpr int kScrollInterval = 50;
constexpr int kScrollPasses = 3;
// The number of TEffecktVariante values; TimerTick walks _iDurchlaufIndexTimerFkt from 0 up to
// this value.
constexpr int kEffectCount = 3;

}  // namespace

TMyTimer::TMyTimer(QObject* Owner) : QTimer(Owner) {
  connect(this, &QTimer::timeout, this, &TMyTimer::Tick);
}

TMyTimer::~TMyTimer() = default;

void TMyTimer::Tick() {
  if (OnTimer) OnTimer(this);
}

TSBUtil::TSBUtil(TStatusBar* StatusBar)
    : _Statusbar(StatusBar), _DesignTextColor(FontColor(StatusBar)) {}

TSBUtil::~TSBUtil() {
  // The timers are parented to the status bar but deleted here; deleting a QObject also removes it
  // from its parent's children.
  for (TPanelText& p : aIntObj)
    delete p.Timer;
}

TMyTimer* TSBUtil::Timer(int Field) const {
  return Field >= 0 && Field < int(aIntObj.size()) ? aIntObj[size_t(Field)].Timer : nullptr;
}

void TSBUtil::RecreateTimers() {
  for (TPanelText& p : aIntObj)
    delete p.Timer;
  aIntObj.clear();
  // This runs whenever the bar's panel count differs from the cached count. That includes the
  // first Settext, because _iAnzPanels starts at -1. All timers and stored texts are dropped, and
  // one idle timer is created for each panel.
  _iAnzPanels = _Statusbar->PanelCount();
  for (int i = 0; i < _iAnzPanels; ++i) {
    auto* timer = new TMyTimer(_Statusbar);
    timer->_iIndex = i;
    // The lambda captures this, so every timer must be gone before this TSBUtil; the destructor
    // deletes them.
    timer->OnTimer = [this](TMyTimer* t) { TimerTick(t); };
    aIntObj.push_back({QString(), timer});
  }
}

void TSBUtil::Settext(const QString& Text, int Field, TSetEffecktVariante Variante,
                      bool OnlyOnChange, TColor TextColor) {
  try {
    if (_Statusbar->PanelCount() != _iAnzPanels) RecreateTimers();
    if (Field < 0 || Field >= _iAnzPanels) return;
    // The comparison is with what the panel shows now. During an effect that can be a partial
    // text, so the same text can still restart the effect.
    if (OnlyOnChange && _Statusbar->PanelText(Field) == Text) return;
    TPanelText& panel = aIntObj[size_t(Field)];
    TMyTimer* timer = panel.Timer;
    timer->stop();  // a running effect gives way to the new text
    panel.Text = Text;
    // Without effects the text is shown at once and the timer stays stopped.
    if (Variante.Empty()) {
      _Statusbar->SetPanelText(Field, Text);
      return;
    }
    timer->_TextColor = TextColor;
    timer->_Variante = Variante;
    // Effect index 0 and step 0 make TimerTick begin with the first selected effect in the order
    // drive-in, blink, scroll.
    timer->_iDurchlaufIndex = 0;
    timer->_iDurchlaufIndexTimerFkt = 0;
    timer->_SecondLaufIndex = 0;
    timer->setInterval(kStartInterval);
    timer->start();
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("TSBUtil.Settext: ") + QString::fromUtf8(e.what()));
  }
}

void TSBUtil::Show(const TMyTimer* Timer, const QString& Text) {
  _Statusbar->SetPanelText(Timer->_iIndex, Text);
}

bool TSBUtil::DriveInStep(TMyTimer* Timer) {
  const QString& text = aIntObj[size_t(Timer->_iIndex)].Text;
  const int s = ++Timer->_iDurchlaufIndex;
  // Step s shows the last s characters. For "Ready", steps 1 to 5 show "y", "dy" and so on up to
  // "Ready", and step 6 ends the effect. The interval is s milliseconds, so each step waits a
  // little longer.
  if (s > text.size()) return false;
  Show(Timer, text.right(s));
  Timer->setInterval(s);
  return true;
}

bool TSBUtil::BlinkStep(TMyTimer* Timer) {
  const QString& text = aIntObj[size_t(Timer->_iIndex)].Text;
  const int s = ++Timer->_iDurchlaufIndex;
  if (s > kBlinkSteps) return false;
  // Steps 3 and 6 clear the panel; step 7 leaves the full text shown.
  Show(Timer, s == 3 || s == 6 ? QString() : text);
  Timer->setInterval(kBlinkInterval);
  return true;
}

bool TSBUtil::ScrollStep(TMyTimer* Timer) {
  const QString& text = aIntObj[size_t(Timer->_iIndex)].Text;
  const int len = int(text.size());
  Timer->setInterval(kScrollInterval);
  int s = ++Timer->_iDurchlaufIndex;
  // One pass takes 2*len steps. With "abc", steps 1 to 3 show "abc", "bc" and "c", and steps 4 to
  // 6 show "  a", " ab" and "abc". An empty text ends at step 1.
  if (s > 2 * len) {
    ++Timer->_SecondLaufIndex;
    if (Timer->_SecondLaufIndex >= kScrollPasses || len == 0) return false;
    // The next pass starts at step 1 within the same tick.
    s = Timer->_iDurchlaufIndex = 1;
  }
  // Out to the left, then in again from the right behind blanks.
  Show(Timer,
       s <= len ? text.mid(s - 1) : QString(2 * len - s, QLatin1Char(' ')) + text.left(s - len));
  return true;
}

void TSBUtil::TimerTick(TMyTimer* Timer) {
  RunReported("TSBUtil.TimerTick", [&] {
    // Stopping first means that an exception or a finished effect leaves the timer off; the timer
    // is restarted at the end only while an effect is running.
    Timer->stop();
    // A timer whose panel has disappeared since the last Settext stops here silently.
    if (Timer->_iIndex >= int(aIntObj.size()) || Timer->_iIndex >= _Statusbar->PanelCount()) return;
    SetFontColor(_Statusbar, Timer->_TextColor);
    bool running = false;
    // Effects not selected in _Variante are passed over in the same tick, so there is no pause
    // between effects.
    while (!running && Timer->_iDurchlaufIndexTimerFkt < kEffectCount) {
      const auto effect = TEffecktVariante(Timer->_iDurchlaufIndexTimerFkt);
      if (Timer->_Variante.Contains(effect)) {
        switch (effect) {
          case vtDriveIn:
            running = DriveInStep(Timer);
            break;
          case vtBlink:
            running = BlinkStep(Timer);
            break;
          case vtLaufband:
            running = ScrollStep(Timer);
            break;
        }
      }
      if (running) break;
      // The next effect starts with its first step in this tick.
      ++Timer->_iDurchlaufIndexTimerFkt;
      Timer->_iDurchlaufIndex = 0;
      Timer->_SecondLaufIndex = 0;
    }
    _Statusbar->repaint();
    // The effect colour is set only around the repaint, so other drawing of the bar uses the
    // colour it had at creation.
    SetFontColor(_Statusbar, _DesignTextColor);
    if (running) Timer->start();
  });
}

TMyStatusBar::TMyStatusBar(QWidget* Parent)
    : TStatusBar(Parent), FSBUtils(std::make_unique<TSBUtil>(this)) {}

TMyStatusBar::~TMyStatusBar() = default;

void TMyStatusBar::Settext(const QString& Text, int Field, TSetEffecktVariante Variante,
                           bool OnlyOnChange, TColor TextColor) {
  // On a hidden bar the call is dropped: the text does not change and no effect starts.
  if (!isVisible()) return;
  FSBUtils->Settext(Text, Field, Variante, OnlyOnChange, TextColor);
  repaint();
}
