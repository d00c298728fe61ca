/*
 * A value combo box for one attribute. SetProperty and SetPropertyValue store the model handle,
 * property, filter and not-allowed value. They fill the items at once only for set-value or
 * drop-down-list style; otherwise the items are filled later, on the popup or on a key press. All
 * the getters read the shown text, and all the setters go through SetKurzText. SetKurzText selects
 * a case-insensitive match or shows the free text and fires OnChange. AddItem keeps sorted order
 * and never overwrites what the user is typing.
 */
#include "controls/wertelist/WerteListBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/core/QtText.h"
#include "base/core/TBConvert.h"
#include "base/core/TBStrings.h"
#include "base/ui/ReduceControl.h"
#include "platform/sink/ErrorSink.h"

namespace {

using qt_text::Q;

std::string S(const QString& Text) {
  // Qt text becomes UTF-8 std::string.
  return Text.toUtf8().toStdString();
}

}  // namespace

TWerteListBox::TWerteListBox(QWidget* AOwner) : QComboBox(AOwner) {
  SetStyle(csDropDown);
  // Our own items are placed by AddItem; Qt must not add what the user types.
  setInsertPolicy(QComboBox::NoInsert);
  // activated fires only on the user's choice, so setCurrentIndex calls fire no OnChange.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] { FireChange(); });
}

TWerteListBox::~TWerteListBox() = default;

void TWerteListBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  const bool editable = Value == csDropDown;
  // Returning early when editability is unchanged keeps a repeated call from connecting a second
  // textEdited handler.
  if (editable == isEditable()) return;
  setEditable(editable);
  if (editable) {
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { FireChange(); });
  }
}

void TWerteListBox::SetSorted(bool Value) {
  FSorted = Value;
  if (!Value || count() < 2) return;
  // The classic control sorts its items when Sorted is switched on.
  const std::string text = Text();
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i)
    items.push_back(S(itemText(i)));
  clear();
  for (const std::string& item : items)
    AddItem(item);
  const int at = GetIndexOf(text);
  if (at >= 0)
    setCurrentIndex(at);
  else if (isEditable())
    setEditText(Q(text));
}

void TWerteListBox::SetProperty(uint32_t hModel, const TProps& Props, bool bSetValue,
                                const std::string& sValNotAllowed, const std::string& sFilter) {
  FhModel = hModel;
  FProperty = Props;
  FbSetValue = bSetValue;
  FsValNotAllowed = sValNotAllowed;
  FFilter = sFilter;
  FbLongtext = IS_Langtext(Props.sAttrName.view());
  FParentForm = Get_FormFromComponent(this);
  if (bSetValue || FStyle == csDropDownList) FillItems();
}

void TWerteListBox::SetPropertyValue(uint32_t hModel, const std::string& sWLL, bool bLongtext,
                                     bool bSetValue, const std::string& sValNotAllowed,
                                     const std::string& sFilter) {
  FhModel = hModel;
  FProperty.sWLL = sWLL;
  FFilter = sFilter;
  FbLongtext = bLongtext;
  FsValNotAllowed = sValNotAllowed;
  FParentForm = Get_FormFromComponent(this);
  if (bSetValue || FStyle == csDropDownList) FillItems();
}

int TWerteListBox::AddItem(const std::string& Text) {
  const QString text = Q(Text);
  int at = count();
  if (FSorted) {
    at = 0;
    // The new item goes after every item that compares less than or equal, ignoring case, so equal
    // items keep their insertion order. Adding "b" to "a","C" inserts at 1.
    while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0)
      ++at;
  }
  // Inserting must not replace what the user is typing.
  const QString shown = currentText();
  // The typed text needs keeping only when no item is current, that is, when the user has typed
  // free text.
  const bool keepEdit = isEditable() && currentIndex() < 0;
  insertItem(at, text);
  if (keepEdit && currentText() != shown) setEditText(shown);
  return at;
}

int32_t TWerteListBox::GetIndexOf(const std::string& Text, bool /*bLongtext*/) const {
  const QString text = Q(Text);
  for (int i = 0; i < count(); ++i)
    if (QString::compare(itemText(i), text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TWerteListBox::SetOnlyAllowedValues(const std::string& sAllowed, bool /*bLongtext*/) {
  RunReported("TWerteListBox.SetOnlyAllowedValues", [&] {
    // The kept values are the allowed ones already in the list, spelled as the list spells them.
    // Duplicates are added once, and all other items are dropped. An empty allowed list or an
    // empty box changes nothing.
    const std::vector<std::string> allowed = SplitLines(sAllowed);
    if (allowed.empty() || count() == 0) return;
    std::vector<std::string> kept;
    for (const std::string& value : allowed)
      if (GetIndexOf(value) >= 0) kept.push_back(S(itemText(GetIndexOf(value))));
    const std::string text = Text();
    clear();
    for (const std::string& value : kept)
      if (GetIndexOf(value) < 0) AddItem(value);
    if (isEditable()) setEditText(Q(text));
  });
}

std::string TWerteListBox::Text() const {
  return S(currentText());
}

std::string TWerteListBox::GetKurzText(bool /*bAddToWL*/) const {
  // While the user types, the shown text is the value, whatever item was selected before.
  if (isEditable()) return S(currentText());
  return currentIndex() >= 0 ? S(itemText(currentIndex())) : std::string();
}

std::string TWerteListBox::GetLangText(bool bAddToWL) const {
  return GetKurzText(bAddToWL);
}

int32_t TWerteListBox::GetAsInteger(bool bAddToWL) const {
  int32_t value = 0;
  // Text that does not parse gives 0.
  if (!ParseIntRobust(GetKurzText(bAddToWL).c_str(), value)) return 0;
  return value;
}

double TWerteListBox::GetAsFloat(bool bAddToWL) const {
  double value = 0;
  ParseFloatRobust(GetKurzText(bAddToWL).c_str(), value);
  return value;
}

void TWerteListBox::SetKurzText(const std::string& Value) {
  const int at = GetIndexOf(Value);
  // A match selects the item and shows the item's own spelling. OnChange does not fire in this
  // case.
  if (at >= 0) {
    setCurrentIndex(at);
    if (isEditable()) setEditText(itemText(at));
    return;
  }
  // Unmatched text equal to what is already shown changes nothing. Otherwise the selection is
  // cleared, the text is shown and OnChange fires.
  if (Text() == Value) return;
  setCurrentIndex(-1);
  if (isEditable()) setEditText(Q(Value));
  FireChange();
}

void TWerteListBox::SetLangText(const std::string& Value) {
  SetKurzText(Value);
}

void TWerteListBox::SetAsInteger(int32_t Value) {
  SetKurzText(std::to_string(Value));
}

void TWerteListBox::SetAsFloat(double Value) {
  char buf[400];
  // FiDigits is clamped to 0..30 decimals, and the point is replaced with the decimal separator.
  // FiDigits 2 with 3.14159 gives "3.14", which becomes "3,14" with a comma separator.
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(FiDigits, 0, 30), Value);
  std::string text = buf;
  const size_t point = text.find('.');
  if (point != std::string::npos) text[point] = FormatSettings().DecimalSeparator;
  SetKurzText(text);
}

void TWerteListBox::CreateWnd() {
  // The items are the caller's: a new window keeps them.
  FParentForm = Get_FormFromComponent(this);
}

void TWerteListBox::showPopup() {
  // Without set-value and without list-only style, the items are filled each time the popup opens.
  if (!FbSetValue && FStyle != csDropDownList) FillItems();
  QComboBox::showPopup();
}

void TWerteListBox::keyPressEvent(QKeyEvent* Event) {
  RunReported("TWerteListBox.KeyPress", [&] {
    // Each key press fills the items while FbSetItems is false. A failure is reported, and the key
    // is still handled.
    if (!FbSetItems) FillItems();
  });
  QComboBox::keyPressEvent(Event);
}

bool TWerteListBox::event(QEvent* Event) {
  // Reparenting resets the flag, so the next Show runs CreateWnd again and refreshes FParentForm.
  if (Event->type() == QEvent::ParentChange) FWndCreated = false;
  if (Event->type() == QEvent::Show && !FWndCreated) {
    FWndCreated = true;
    CreateWnd();
  }
  return QComboBox::event(Event);
}

void TWerteListBox::FireChange() {
  if (OnChange) OnChange(this);
}
