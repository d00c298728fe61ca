#pragma once
// TRxCalcEdit: a number edit with a drop-down calculator behind its button.
//
// The value is kept as a number; the text shows it rounded to DecimalPlaces in the program's
// format, with at least as many decimals as DisplayFormat has "0" after its ".", thousands
// separators when DisplayFormat has a ",", and an empty text for 0 with ZeroEmpty. Typed keys are
// limited to digits, sign and decimal separator ("." and "," become the program's separator);
// Enter and leaving the edit take the typed text as the value. MinValue and MaxValue both 0 mean
// no limits.

#include <QPointer>

#include <cstdint>
#include <string>

#include "base/ui/ComboEdit.h"
#include "controls/rxedit/RxCalculator.h"

class TRxCalcEdit : public TComboEdit {
  Q_OBJECT

 public:
  explicit TRxCalcEdit(QWidget* Parent = nullptr);
  ~TRxCalcEdit() override;

  double Value() const { return FValue; }
  void SetValue(double Value);
  int32_t DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(int32_t Value);
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value);
  bool ZeroEmpty() const { return FZeroEmpty; }
  void SetZeroEmpty(bool Value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }

  // The value as this edit shows it.
  std::string FormatValue(double Value) const;
  // Takes the text as the value (0 for a text that is no number) and shows it formatted.
  void CheckValue();

  // Fires OnButtonClick, then drops the calculator down (or closes an open one).
  void ButtonClick() override;
  TRxCalculator* Calculator() const { return FCalculator; }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  double Limited(double Value) const;

  double FValue = 0;
  int32_t FDecimalPlaces = 2;
  std::string FDisplayFormat;
  bool FZeroEmpty = true;
  double FMinValue = 0;
  double FMaxValue = 0;
  QPointer<TRxCalculator> FCalculator;
};
