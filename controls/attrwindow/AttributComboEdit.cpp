#include "controls/attrwindow/AttributComboEdit.h"

#include <QImage>
#include <QKeyEvent>
#include <QResizeEvent>

#include "base/sink/ErrorSink.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "controls/attrwindow/DlgAttributWindow.h"

namespace {

QString ToQ(const std::string& S) {
  return QString::fromStdString(S);
}

}  // namespace

TAttributComboEdit::TAttributComboEdit(QWidget* Owner) : QLineEdit(Owner) {
  RunReported("TAttributComboEdit.Create", [&] {
    ARefNameFont = CreateDefaultFont();
    FButton = new TSpeedButton(this);
    FButton->setObjectName(QStringLiteral("Button"));
    FButton->setAutoRaise(true);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    FButton->SetGlyph(QImage(QStringLiteral(":/controls_attrwindow/AUSWAHL.xpm")));
    MarkInternal(FButton);
    connect(FButton, &QToolButton::clicked, this, [this] { AttrWindowDropDown(); });
    const int h = DpiScale(21);
    SetConstraints(this, {0, h, 0, h});
    // The text changes only through the window or through code.
    setReadOnly(true);
    PlaceButton();
  });
}

TAttributComboEdit::~TAttributComboEdit() {
  RunReported("TAttributComboEdit.Destroy", [&] { OnCloseUp = nullptr; });
}

int TAttributComboEdit::ButtonWidth() const {
  return FButton ? FButton->width() : 0;
}

std::string TAttributComboEdit::Attribut() const {
  return Strip_Unit(text().toStdString());
}

void TAttributComboEdit::SetAttribut(const std::string& Value) {
  std::string shown = Value;
  if (Get_UnitOfText(Value, false).empty()) {
    const int32_t i = Find_PropIndex(Value, PropList, kRefSeparator);
    if (i >= 0) {
      const TProps& p = PropList[size_t(i)];
      shown = Format_WithUnit(Get_FullAttrName(p, kRefSeparator), p.sUnit.str(), kUnitFormat);
    }
  }
  if (text() != ToQ(shown)) setText(ToQ(shown));
}

std::string TAttributComboEdit::GetUnit(bool bStripBrackets) const {
  return Get_UnitOfText(text().toStdString(), bStripBrackets);
}

void TAttributComboEdit::AttrWindowDropDown() {
  ButtonClick();
}

void TAttributComboEdit::ButtonClick() {
  RunReported("TAttributComboEdit.ButtonClick", [&] {
    if (OnButtonClick) OnButtonClick(this);
    if (PropList.empty()) {
      ShowMessagePChar("Keine Attribute vorhanden");
      if (OnCloseUp) OnCloseUp(this);
      return;
    }
    QPointer<TAttributComboEdit> self(this);
    auto forward = [self](QObject* Sender) {
      if (self && self->OnCloseUp) self->OnCloseUp(Sender);
    };
    TFormPtr<TAttributWindow> window(CreateForm<TAttributWindow>(this, AWidthWindow, forward));
    window->ShowModal();
  });
}

void TAttributComboEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  PlaceButton();
}

void TAttributComboEdit::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Down && (Event->modifiers() & Qt::AltModifier)) {
    AttrWindowDropDown();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

void TAttributComboEdit::PlaceButton() {
  if (!FButton) return;
  // Inside the frame at the right end; the text stops before it.
  const int frame = 2;
  const int side = std::max(0, height() - 2 * frame);
  FButton->setGeometry(width() - frame - side, frame, side, side);
  setTextMargins(0, 0, side, 0);
}
