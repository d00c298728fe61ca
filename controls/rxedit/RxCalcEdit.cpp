/*
 * Shows a floating-point value as formatted text, with a drop-down calculator. The number in
 * FValue is the master copy. Every setter calls SetValue, which limits, rounds and reformats it.
 * CheckValue parses the typed text back into it on Enter, on focus loss and before the calculator
 * opens. The calculator writes its result back through SetValue.
 */
#include "controls/rxedit/RxCalcEdit.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "controls/rxedit/RxCalculator.h"
#include "platform/sink/ErrorSink.h"

TRxCalcEdit::TRxCalcEdit(QWidget* Parent) : TComboEdit(Parent) {
  SetGlyph(QImage(QStringLiteral(":/controls_rxedit/CALCGLYPH.xpm")));
  setAlignment(Qt::AlignRight);
  SetValue(0);
}

TRxCalcEdit::~TRxCalcEdit() {
  // The QPointer is null once the calculator has closed and been deleted, so only a calculator
  // that still exists is deleted here.
  if (FCalculator) delete FCalculator.data();
}

double TRxCalcEdit::Limited(double Value) const {
  if (!std::isfinite(Value)) return 0;
  if (FMinValue == 0 && FMaxValue == 0) return Value;
  // A minimum above the maximum collapses the range to the maximum.
  return std::clamp(Value, std::min(FMinValue, FMaxValue), FMaxValue);
}

void TRxCalcEdit::SetValue(double Value) {
  // Example with 2 decimals: 3.14159 becomes round(314.159) / 100 = 3.14.
  const double factor = std::pow(10.0, FDecimalPlaces);
  double v = Limited(Value);
  // Rounding through the factor overflows for huge values; they keep their digits.
  if (std::isfinite(v * factor)) v = std::round(v * factor) / factor;
  FValue = v;
  setText(QString::fromStdString(FormatValue(v)));
}

void TRxCalcEdit::SetDecimalPlaces(int32_t Value) {
  FDecimalPlaces = std::clamp(Value, 0, 15);
  // Each setter rounds the stored value again, so lowering the decimals loses digits for good:
  // 3.14 at 1 place becomes 3.1 and stays 3.1 at 2.
  SetValue(FValue);
}

void TRxCalcEdit::SetDisplayFormat(const std::string& Value) {
  FDisplayFormat = Value;
  SetValue(FValue);
}

void TRxCalcEdit::SetZeroEmpty(bool Value) {
  FZeroEmpty = Value;
  SetValue(FValue);
}

std::string TRxCalcEdit::FormatValue(double Value) const {
  if (Value == 0 && FZeroEmpty) return {};
  const TFormatSettings& fs = FormatSettings();
  std::string text = FloatToTextGeneral(Value, fs.DecimalSeparator);
  // A text with an exponent is returned without added decimals or separators.
  if (text.find_first_of("eE") != std::string::npos) return text;

  // Counts every '0' from the format's '.' onward, so "#,##0.00" gives 2.
  const size_t point = FDisplayFormat.find('.');
  const size_t minDecimals = point == std::string::npos
                                 ? 0
                                 : size_t(std::count(FDisplayFormat.begin() + std::ptrdiff_t(point),
                                                     FDisplayFormat.end(), '0'));
  size_t sep = text.find(fs.DecimalSeparator);
  if (minDecimals > 0) {
    if (sep == std::string::npos) {
      sep = text.size();
      text += fs.DecimalSeparator;
    }
    const size_t have = text.size() - sep - 1;
    if (have < minDecimals) text.append(minDecimals - have, '0');
  }
  if (FDisplayFormat.find(',') != std::string::npos) {
    const size_t digitsStart = text[0] == '-' ? 1 : 0;
    const size_t intEnd = sep == std::string::npos ? text.size() : sep;
    // Example with ',' as decimal and '.' as thousands separator: "-1234567" gets separators at
    // positions 5 and 2, giving "-1.234.567". Working from right to left keeps the earlier
    // positions valid.
    for (size_t i = intEnd; i > digitsStart + 3; i -= 3)
      text.insert(i - 3, 1, fs.ThousandSeparator);
  }
  return text;
}

void TRxCalcEdit::CheckValue() {
  RunReported("TRxCalcEdit.CheckValue", [&] {
    std::string typed = text().toStdString();
    // The thousands separators that the formatting inserted are removed, so the parser sees plain
    // digits.
    if (FDisplayFormat.find(',') != std::string::npos)
      typed.erase(std::remove(typed.begin(), typed.end(), FormatSettings().ThousandSeparator),
                  typed.end());
    double v = 0;
    ParseFloatRobust(typed.c_str(), v);
    SetValue(v);
  });
}

void TRxCalcEdit::ButtonClick() {
  RunReported("TRxCalcEdit.ButtonClick", [&] {
    TComboEdit::ButtonClick();
    if (FCalculator) {
      // With WA_DeleteOnClose the closed calculator is deleted and FCalculator becomes null, so
      // the next click opens a new one.
      FCalculator->close();
      return;
    }
    // The typed text is committed first, so the calculator starts from it.
    CheckValue();
    FCalculator = new TRxCalculator(this, FValue, [this](double Result) { SetValue(Result); });
    FCalculator->adjustSize();
    // Drops down at the edit's bottom-left corner in screen coordinates.
    FCalculator->move(mapToGlobal(QPoint(0, height())));
    FCalculator->show();
  });
}

void TRxCalcEdit::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    CheckValue();
    TComboEdit::keyPressEvent(Event);
    return;
  }
  const QString text = Event->text();
  if (text.size() == 1 && text.at(0).isPrint() && !(Event->modifiers() & Qt::ControlModifier)) {
    char16_t key = text.at(0).unicode();
    if (key == u'.' || key == u',') {
      key = static_cast<char16_t>(FormatSettings().DecimalSeparator);
    } else if (key != u'-' && (key < u'0' || key > u'9')) {
      // Other printable characters are swallowed; Ctrl combinations and non-printable keys reach
      // the base class.
      Event->accept();
      return;
    }
    if (key != text.at(0).unicode()) {
      QKeyEvent changed(Event->type(), Event->key(), Event->modifiers(), QString(QChar(key)));
      TComboEdit::keyPressEvent(&changed);
      return;
    }
  }
  TComboEdit::keyPressEvent(Event);
}

void TRxCalcEdit::focusOutEvent(QFocusEvent* Event) {
  // Moving into its own calculator is no leaving.
  if (!FCalculator) CheckValue();
  TComboEdit::focusOutEvent(Event);
}
