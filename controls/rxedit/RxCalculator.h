#pragma once
// The drop-down calculator of the calculator edit: a pocket calculator that works from left to
// right (2 + 3 * 4 = 20), its keys as buttons and on the keyboard. Enter (and "OK") computes and
// hands the result to the edit; Escape closes without.

#include <QFrame>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QToolButton;

// The arithmetic without any widget. Keys: '0'..'9', ',' or '.' (decimal separator), '+', '-',
// '*', '/', '=', 'C' (clear), '<' (remove the last digit), '~' (change the sign).
class TCalculatorEngine {
 public:
  explicit TCalculatorEngine(char DecimalSeparator = ',');

  void Key(char K);
  void SetValue(double Value);
  // The number shown; 0 while an error is shown.
  double Value() const;
  const std::string& Display() const { return FDisplay; }
  bool Error() const { return FError; }

  static constexpr const char* kErrorText = "Fehler";

 private:
  void Digit(char K);
  void Operation(char Op);
  void Compute();
  void Clear();

  char FSep;
  std::string FDisplay = "0";
  double FAccum = 0;
  char FOp = 0;
  bool FNewEntry = true;
  bool FError = false;
};

class TRxCalculator : public QFrame {
  Q_OBJECT

 public:
  // A pop-up owned by Owner's window; OnAccept receives the result.
  TRxCalculator(QWidget* Owner, double Value, std::function<void(double Value)> OnAccept);
  ~TRxCalculator() override;

  TCalculatorEngine& Engine() { return FEngine; }
  // The button of key K ('0'..'9', the operators, '=', 'C', '<', '~', '\r' for OK).
  QToolButton* KeyButton(char K) const;
  QString DisplayText() const;

  void Press(char K);
  // Computes, hands the result on and closes (not on an error).
  void Accept();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void Sync();

  TCalculatorEngine FEngine;
  std::function<void(double)> FOnAccept;
  QLabel* FDisplay = nullptr;
};
