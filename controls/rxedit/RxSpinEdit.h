#pragma once
// TRxSpinEdit: the integer spin edit of the data-entry controls. MinValue and MaxValue both 0
// mean no limits, as in the classic control; otherwise the value is kept between them.

#include <QSpinBox>

#include <cstdint>

enum TSpinButtonKind : uint8_t { bkDiagonal, bkStandard };

class TRxSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TRxSpinEdit(QWidget* Parent = nullptr);
  ~TRxSpinEdit() override;

  int32_t Value() const { return value(); }
  void SetValue(int32_t Value) { setValue(Value); }
  int32_t MinValue() const { return FMinValue; }
  void SetMinValue(int32_t Value);
  int32_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int32_t Value);
  int32_t Increment() const { return singleStep(); }
  void SetIncrement(int32_t Value) { setSingleStep(Value); }
  // Qt draws one kind of arrows; the kind is kept for the callers that set it.
  TSpinButtonKind ButtonKind() const { return FButtonKind; }
  void SetButtonKind(TSpinButtonKind Value) { FButtonKind = Value; }

 private:
  void ApplyRange();

  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
  TSpinButtonKind FButtonKind = bkDiagonal;
};
