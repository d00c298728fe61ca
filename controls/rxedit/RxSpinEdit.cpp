#include "controls/rxedit/RxSpinEdit.h"

#include <limits>

TRxSpinEdit::TRxSpinEdit(QWidget* Parent) : QSpinBox(Parent) {
  ApplyRange();
  setValue(0);
}

TRxSpinEdit::~TRxSpinEdit() = default;

void TRxSpinEdit::SetMinValue(int32_t Value) {
  FMinValue = Value;
  ApplyRange();
}

void TRxSpinEdit::SetMaxValue(int32_t Value) {
  FMaxValue = Value;
  ApplyRange();
}

void TRxSpinEdit::ApplyRange() {
  if (FMinValue == 0 && FMaxValue == 0) {
    setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  } else if (FMinValue <= FMaxValue) {
    setRange(FMinValue, FMaxValue);
  } else {
    // A minimum above the maximum (a caller setting one limit after the other): the maximum holds.
    setRange(FMaxValue, FMaxValue);
  }
}
