/*
 * Implements a left-to-right pocket calculator and its pop-up. TCalculatorEngine keeps the shown
 * text in FDisplay, the running result in FAccum and the pending operator in FOp. FNewEntry marks
 * that the next digit starts a fresh number, and FError blocks every key but 'C'. TRxCalculator
 * turns button clicks and key presses into Key calls and copies the display into its label after
 * each one. On OK or Enter it computes, passes the value to the accept callback and closes.
 */
#include "controls/rxedit/RxCalculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <cmath>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "base/ui/DpiSkalierung.h"

namespace {

// More digits than a double holds are noise.
constexpr size_t kMaxDigits = 16;

}  // namespace

TCalculatorEngine::TCalculatorEngine(char DecimalSeparator) : FSep(DecimalSeparator) {}

void TCalculatorEngine::Key(char K) {
  if (K == 'C') return Clear();
  if (FError) return;  // only a clear ends an error
  switch (K) {
    case '+':
    case '-':
    case '*':
    case '/':
      return Operation(K);
    case '=':
      if (FOp) Compute();
      FOp = 0;
      FNewEntry = true;
      return;
    case '<':
      // Right after a result or an operator there is no typed number to shorten.
      if (FNewEntry) return;
      FDisplay.pop_back();
      // Removing the last digit of "-5" leaves "-", which is shown as "0".
      if (FDisplay.empty() || FDisplay == "-") FDisplay = "0";
      return;
    case '~':
      if (FDisplay == "0") return;
      if (FDisplay[0] == '-')
        FDisplay.erase(0, 1);
      else
        FDisplay.insert(0, 1, '-');
      return;
    default:
      Digit(K);
  }
}

void TCalculatorEngine::Digit(char K) {
  const bool sep = K == ',' || K == '.';
  if (!sep && (K < '0' || K > '9')) return;
  // Example: after "2 +", the digit 3 replaces the shown 2 instead of extending it.
  if (FNewEntry) {
    FDisplay = "0";
    FNewEntry = false;
  }
  if (sep) {
    // A second separator in the same number is ignored.
    if (FDisplay.find(FSep) == std::string::npos) FDisplay += FSep;
    return;
  }
  size_t digits = 0;
  for (char c : FDisplay)
    digits += c >= '0' && c <= '9';
  // Only digits count, so "-1,5" counts 2 and at most 16 digits can be typed.
  if (digits >= kMaxDigits) return;
  if (FDisplay == "0")
    FDisplay = std::string(1, K);
  else if (FDisplay == "-0")
    FDisplay = std::string("-") + K;
  else
    FDisplay += K;
}

void TCalculatorEngine::Operation(char Op) {
  // A second operator in a row only replaces the first.
  if (FOp && !FNewEntry)
    Compute();
  else if (!FOp)
    FAccum = Value();
  // Example: for 2 + 3 *, the pending 2 + 3 is computed to 5 at '*' before '*' is stored.
  FOp = Op;
  FNewEntry = true;
}

void TCalculatorEngine::Compute() {
  const double b = Value();
  double r = FAccum;
  switch (FOp) {
    case '+':
      r = FAccum + b;
      break;
    case '-':
      r = FAccum - b;
      break;
    case '*':
      r = FAccum * b;
      break;
    case '/':
      // Dividing by 0 gives NaN, so it ends in the error state below, as an overflow to infinity
      // does.
      r = b == 0 ? NAN : FAccum / b;
      break;
    default:
      r = b;
  }
  if (!std::isfinite(r)) {
    // Until 'C', Key ignores every other key and Value returns 0.
    FError = true;
    FDisplay = kErrorText;
    FAccum = 0;
    FOp = 0;
    return;
  }
  FAccum = r;
  FDisplay = FloatToTextGeneral(r, FSep);
  // The result stays on display until a digit replaces it; an operator uses it as its first
  // operand.
  FNewEntry = true;
}

void TCalculatorEngine::Clear() {
  FDisplay = "0";
  FAccum = 0;
  FOp = 0;
  FNewEntry = true;
  FError = false;
}

void TCalculatorEngine::SetValue(double Value) {
  Clear();
  // FNewEntry stays true from Clear, so a typed digit replaces the given value and an operator
  // takes it as its first operand. A non-finite value shows "0".
  if (std::isfinite(Value)) FDisplay = FloatToTextGeneral(Value, FSep);
}

double TCalculatorEngine::Value() const {
  double v = 0;
  // A display that does not parse, such as the error text, counts as 0.
  if (FError || !TextToFloatStrict(FDisplay, FSep, v)) return 0;
  return v;
}

// --- the pop-up ---

TRxCalculator::TRxCalculator(QWidget* Owner, double Value, std::function<void(double)> OnAccept)
    : QFrame(Owner, Qt::Popup),
      FEngine(FormatSettings().DecimalSeparator),
      FOnAccept(std::move(OnAccept)) {
  setObjectName(QStringLiteral("RxCalculator"));
  // Closing deletes the pop-up, which also clears the edit's QPointer to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  FEngine.SetValue(Value);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(DpiScale(3), DpiScale(3), DpiScale(3), DpiScale(3));
  grid->setSpacing(DpiScale(2));
  FDisplay = new QLabel(this);
  FDisplay->setObjectName(QStringLiteral("Display"));
  FDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FDisplay->setFrameShape(QFrame::Panel);
  FDisplay->setFrameShadow(QFrame::Sunken);
  FDisplay->setAutoFillBackground(true);
  FDisplay->setBackgroundRole(QPalette::Base);
  FDisplay->setMinimumHeight(DpiScale(22));
  grid->addWidget(FDisplay, 0, 0, 1, 4);

  const char sep = FormatSettings().DecimalSeparator;
  // Each entry is the key passed to Press; '\r' stands for OK. The separator key sends the
  // program's decimal separator, and Digit takes it only when it is ',' or '.'.
  const char keys[5][4] = {{'C', '<', '~', '/'},
                           {'7', '8', '9', '*'},
                           {'4', '5', '6', '-'},
                           {'1', '2', '3', '+'},
                           {'0', sep, '=', '\r'}};
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 4; ++col) {
      const char k = keys[row][col];
      auto* button = new QToolButton(this);
      button->setObjectName(QStringLiteral("Key%1").arg(int(k)));
      button->setProperty("CalcKey", int(k));
      QString caption = QString(QChar(k));
      if (k == '<') caption = QString::fromUtf8("\u2190");
      if (k == '~') caption = QString::fromUtf8("\u00b1");
      if (k == '*') caption = QString::fromUtf8("\u00d7");
      if (k == '/') caption = QString::fromUtf8("\u00f7");
      if (k == '\r') caption = QStringLiteral("OK");
      button->setText(caption);
      // Buttons never take focus, so keyboard input keeps arriving at the frame's keyPressEvent.
      button->setFocusPolicy(Qt::NoFocus);
      button->setMinimumSize(DpiScale(30), DpiScale(24));
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      connect(button, &QToolButton::clicked, this, [this, k] {
        if (k == '\r')
          Accept();
        else
          Press(k);
      });
      grid->addWidget(button, row + 1, col);
    }
  }
  Sync();
}

TRxCalculator::~TRxCalculator() = default;

QToolButton* TRxCalculator::KeyButton(char K) const {
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->property("CalcKey").toInt() == int(K)) return b;
  return nullptr;
}

QString TRxCalculator::DisplayText() const {
  return FDisplay->text();
}

void TRxCalculator::Press(char K) {
  FEngine.Key(K);
  Sync();
}

void TRxCalculator::Accept() {
  FEngine.Key('=');
  Sync();
  // On an error the pop-up stays open and shows the error text.
  if (FEngine.Error()) return;
  if (FOnAccept) FOnAccept(FEngine.Value());
  close();
}

void TRxCalculator::Sync() {
  FDisplay->setText(QString::fromStdString(FEngine.Display()));
}

void TRxCalculator::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Accept();
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Backspace:
      return Press('<');
    case Qt::Key_Delete:
      return Press('C');
    case Qt::Key_F9:
      return Press('~');
    default:
      break;
  }
  const QString text = Event->text();
  if (text.size() == 1) {
    const char16_t c = text.at(0).unicode();
    if (c < 0x80 && QByteArrayView("0123456789,.+-*/=cC").contains(char(c))) {
      Press(c == 'c' ? 'C' : char(c));
      return;
    }
  }
  QFrame::keyPressEvent(Event);
}
