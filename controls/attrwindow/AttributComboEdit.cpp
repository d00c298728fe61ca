/*
 * Wraps a combo edit for picking one attribute: the constructor fixes its glyph, font and height,
 * the text is read and written with its unit handled by the shared unit helpers, and the button
 * opens a TAttributWindow modally over PropList. The window's close-up is passed on to OnCloseUp
 * for as long as the edit still exists.
 */
#include "controls/attrwindow/AttributComboEdit.h"

#include <QImage>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "controls/attrwindow/DlgAttributWindow.h"
#include "platform/sink/ErrorSink.h"

namespace {

QString ToQ(const std::string& S) {
  return QString::fromStdString(S);
}

}  // namespace

TAttributComboEdit::TAttributComboEdit(QWidget* Owner) : TComboEdit(Owner) {
  RunReported("TAttributComboEdit.Create", [&] {
    ARefNameFont = CreateDefaultFont();
    SetGlyph(QImage(QStringLiteral(":/controls_attrwindow/AUSWAHL.xpm")));
    const int h = DpiScale(21);
    // Equal minimum and maximum heights pin the edit to 21 scaled pixels.
    SetConstraints(this, {0, h, 0, h});
    // The text changes only through the window or through code.
    SetDirectInput(false);
  });
}

TAttributComboEdit::~TAttributComboEdit() {
  // Clearing the handler first means a window closing during teardown finds nothing to forward to.
  RunReported("TAttributComboEdit.Destroy", [&] { OnCloseUp = nullptr; });
}

std::string TAttributComboEdit::Attribut() const {
  return Strip_Unit(text().toStdString());
}

void TAttributComboEdit::SetAttribut(const std::string& Value) {
  std::string shown = Value;
  // Only a text without a unit is completed. If it names an entry of PropList, the shown text
  // becomes that entry's full name with its unit, as a choice in the window writes it; otherwise
  // the text stays as given.
  if (Get_UnitOfText(Value, false).empty()) {
    const int32_t i = Find_PropIndex(Value, PropList, kRefSeparator);
    if (i >= 0) {
      const TProps& p = PropList[size_t(i)];
      shown = Format_WithUnit(Get_FullAttrName(p, kRefSeparator), p.sUnit.str(), kUnitFormat);
    }
  }
  // An equal text is not written again.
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
    TComboEdit::ButtonClick();
    if (PropList.empty()) {
      ShowMessagePChar("Keine Attribute vorhanden");
      // With nothing to choose no window opens, yet OnCloseUp still fires, with the edit as
      // sender.
      if (OnCloseUp) OnCloseUp(this);
      return;
    }
    // The window may outlive the edit; the guarded pointer makes the forward do nothing once the
    // edit is gone.
    QPointer<TAttributComboEdit> self(this);
    auto forward = [self](QObject* Sender) {
      if (self && self->OnCloseUp) self->OnCloseUp(Sender);
    };
    TFormPtr<TAttributWindow> window(CreateForm<TAttributWindow>(this, AWidthWindow, forward));
    window->ShowModal();
  });
}
