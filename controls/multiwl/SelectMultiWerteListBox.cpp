/*
 * Keeps a multi-selection over a value list of short=long lines in two check-list combos, one per
 * side. SetProperty stores the list, the filter and the excluded text; Fill then builds each box's
 * entries through BoxItems and FillBox. The selection lives in FSelecKurzTexts and
 * FSelecLangTexts: SetSelection rewrites both lists from one side's texts via Partner, and
 * SetCheckMarks copies them onto the boxes with FbIsChange raised, so the box events this causes
 * are ignored. User checks come back through BoxChange once CreateWnd has wired the boxes on the
 * first showing. Layout follows FOperationKind and FrRatio in refreshCBoxSize.
 */
#include "controls/multiwl/SelectMultiWerteListBox.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

#include "base/core/SelfRegistry.h"
#include "base/core/TBStrings.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/FormRegistryAccess.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclSplitter.h"
#include "platform/sink/ErrorSink.h"

namespace {

// The empty selection shows five blanks, so the edit never looks like a value.
constexpr const char* kLeerText = "     ";
// The control's height is a fixed line height, not scaled.
constexpr int kHeight = 21;
constexpr int kSplitterWidth = 4;

// A line short=long: the texts before and after the first "=". A line without "=" (an empty
// line too) names no value.
struct TWert {
  std::string Kurz;
  std::string Lang;
  const std::string& Text(bool bLang) const { return bLang ? Lang : Kurz; }
};

// Lines without "=" are skipped, so the result can be shorter than Lines; "a=b=c" gives short "a"
// and long "b=c".
std::vector<TWert> ParseWerte(const std::vector<std::string>& Lines) {
  std::vector<TWert> werte;
  for (const std::string& line : Lines) {
    const size_t p = line.find('=');
    if (p != std::string::npos) werte.push_back({line.substr(0, p), line.substr(p + 1)});
  }
  return werte;
}

bool Contains(const std::vector<std::string>& List, const std::string& Text) {
  return std::find(List.begin(), List.end(), Text) != List.end();
}

// Removes the first entry equal to Text; false when there is none.
bool RemoveFirst(std::vector<std::string>& List, const std::string& Text) {
  const auto it = std::find(List.begin(), List.end(), Text);
  if (it == List.end()) return false;
  List.erase(it);
  return true;
}

// Texts split at every separator; empty parts are left out (a trailing separator makes none).
std::vector<std::string> SplitAt(const std::string& Texts, const std::string& Trenner) {
  std::vector<std::string> parts;
  // With an empty separator the whole text is one part and an empty text gives none; without this
  // branch the loop below would never advance, since find matches an empty separator at start.
  if (Trenner.empty()) {
    if (!Texts.empty()) parts.push_back(Texts);
    return parts;
  }
  size_t start = 0;
  // start may equal Texts.size() so the last part is taken; e.g. "a;;b;" with ";" gives "a" and
  // "b", since the empty part between the two separators and the one after the last have p equal
  // to start.
  while (start <= Texts.size()) {
    size_t p = Texts.find(Trenner, start);
    if (p == std::string::npos) p = Texts.size();
    if (p > start) parts.push_back(Texts.substr(start, p - start));
    start = p + Trenner.size();
  }
  return parts;
}

std::string JoinWith(const std::vector<std::string>& List, const std::string& Trenner) {
  std::string out;
  // The separator follows every entry, the last one too: {"a","b"} with ";" gives "a;b;", and an
  // empty list gives an empty text.
  for (const std::string& s : List)
    out += s + Trenner;
  return out;
}

// The other text of the first value whose text on side bLang is Text; empty when there is none.
std::string Partner(const std::vector<TWert>& Werte, const std::string& Text, bool bLang) {
  // Only the first matching value counts; an empty partner text looks the same as no match, and
  // both callers skip it alike.
  for (const TWert& w : Werte)
    if (w.Text(bLang) == Text) return w.Text(!bLang);
  return {};
}

// The entries of one side: every value's text, with a filter once for every filter line with the
// same text on that side; then the value not allowed goes, named on this side or on the other.
std::vector<std::string> BoxItems(const std::vector<TWert>& Werte, const std::string& Filter,
                                  const std::string& NotAllowed, bool bLang) {
  // The filter is parsed like the value list, so filter lines without "=" match nothing.
  const std::vector<TWert> filter = ParseWerte(SplitLines(Filter));
  std::vector<std::string> items;
  for (const TWert& w : Werte) {
    if (Filter.empty()) {
      items.push_back(w.Text(bLang));
      continue;
    }
    // Each filter line with the same text adds the entry again, so a value named twice in the
    // filter is offered twice.
    for (const TWert& f : filter)
      if (f.Text(bLang) == w.Text(bLang)) items.push_back(w.Text(bLang));
  }
  // NotAllowed is first taken as a text of this side; only when no entry equals it is it taken as
  // a text of the other side, each value matching there removing one entry of its own text. With
  // values 1=One and 2=Two, NotAllowed "Two" on the short side removes "2".
  if (!NotAllowed.empty() && !RemoveFirst(items, NotAllowed))
    for (const TWert& w : Werte)
      if (w.Text(!bLang) == NotAllowed) RemoveFirst(items, w.Text(bLang));
  return items;
}

// Fills a box and records it in the box's two flags.
void FillBox(TSelectComboBoxIntern* Box, const std::vector<std::string>& Items) {
  // The flag is lowered again even when SetItems throws; FbSetItems is set only after a fill that
  // succeeded.
  Box->FbSettingItems = true;
  try {
    Box->SetItems(Items);
  } catch (...) {
    Box->FbSettingItems = false;
    throw;
  }
  Box->FbSettingItems = false;
  Box->FbSetItems = true;
}

}  // namespace

// --- the box ---

TSelectComboBoxIntern::TSelectComboBoxIntern(QWidget* AOwner) : TCheckedComboBox(AOwner) {}

TSelectComboBoxIntern::~TSelectComboBoxIntern() = default;

void TSelectComboBoxIntern::SetItems(const std::vector<std::string>& Value) {
  TCheckedComboBox::SetItems(Value);
}

// --- the control ---

TSelectMultiWerteListBox::TSelectMultiWerteListBox(QWidget* AOwner) : TPanel(AOwner) {
  // Any std::exception is reported with the control's name instead of leaving the constructor.
  try {
    SetCaption(QString());
    SetBevelOuter(bvNone);
    // kHeight is applied unscaled, unlike the splitter offset in refreshCBoxSize.
    SetHeight(this, kHeight);

    // Creation order is the order of the left-aligned controls: short panel, then splitter.
    FPanelKurz = new TPanel(this);
    FSplitter = new TSplitter(this);
    FPanelLang = new TPanel(this);
    SetWidth(FSplitter, kSplitterWidth);
    FSplitter->SetBeveled(true);
    SetColor(FSplitter, clSilver);
    FSplitter->SetAutoSnap(false);

    // Each box is a child of its panel, so the panel's size decides where it can be placed.
    FCBoxKurz = new TSelectComboBoxIntern(FPanelKurz);
    FCBoxLang = new TSelectComboBoxIntern(FPanelLang);
    for (TSelectComboBoxIntern* box : {FCBoxKurz, FCBoxLang}) {
      box->SetDefaultLEERtext(kLeerText);
      box->SetbShowDefLeerText(true);
      box->SetTextSorted(true);
      box->SetSorted(true);
    }
    // Placed at once, so that a control not shown yet has its geometry too.
    SetAlign(FPanelKurz, alLeft);
    SetAlign(FSplitter, alLeft);
    SetAlign(FPanelLang, alClient);
    for (TPanel* p : {FPanelKurz, FPanelLang}) {
      p->SetBevelOuter(bvNone);
      p->SetBevelInner(bvNone);
      p->setFocusPolicy(Qt::NoFocus);
    }
    // The panels have no final width yet; refreshCBoxSize below gives the short panel its width
    // and the boxes their bounds again.
    SetBounds(FCBoxKurz, 0, 0, Width(FPanelKurz), Height(FPanelKurz));
    SetAnchors(FCBoxKurz, {akLeft, akTop, akRight, akBottom});
    SetBounds(FCBoxLang, 0, 0, Width(FPanelLang), Height(FPanelLang));
    SetAnchors(FCBoxLang, {akLeft, akTop, akRight, akBottom});
    refreshCBoxSize();
  } catch (const std::exception& e) {
    ReportError(("TSelectMultiWerteListBox.Create(" + Name(this).toStdString() + ")").c_str(), e);
  }
}

TSelectMultiWerteListBox::~TSelectMultiWerteListBox() {
  RunReported("TSelectMultiWerteListBox.destroy", [this] {
    // The boxes go with their panels; their events must not reach a half-gone control.
    FbIsChange = true;
    if (FCBoxKurz) FCBoxKurz->OnChange = nullptr;
    if (FCBoxLang) FCBoxLang->OnChange = nullptr;
    OnChange = nullptr;
  });
}

// --- the selection ---

void TSelectMultiWerteListBox::SetSelecKurzTexts(const std::vector<std::string>& Value) {
  SetSelection(Value, false);
}

void TSelectMultiWerteListBox::SetSelecLangTexts(const std::vector<std::string>& Value) {
  SetSelection(Value, true);
}

void TSelectMultiWerteListBox::SetSelection(const std::vector<std::string>& Value, bool bLang) {
  const std::vector<std::string> texts = Value;  // Value may be one of the lists cleared here
  // FWerteListe is parsed anew on each call.
  const std::vector<TWert> werte = ParseWerte(FWerteListe);
  std::vector<std::string>& own = bLang ? FSelecLangTexts : FSelecKurzTexts;
  std::vector<std::string>& other = bLang ? FSelecKurzTexts : FSelecLangTexts;
  own.clear();
  other.clear();
  // own keeps every given text, other only the non-empty partners, so the lists can differ in
  // length: with only 1=One known, short texts {"1","3"} give long texts {"One"}.
  for (const std::string& t : texts) {
    own.push_back(t);
    const std::string partner = Partner(werte, t, bLang);
    if (!partner.empty()) other.push_back(partner);
  }
  SetCheckMarks();
}

void TSelectMultiWerteListBox::SetCheckMarks() {
  // The previous value is restored rather than false, so a call inside another guarded section
  // keeps that guard up; any OnChange the SetChecked calls cause reaches BoxChange while the flag
  // is up and is ignored.
  const bool was = FbIsChange;
  FbIsChange = true;
  try {
    for (const auto& [box, sel] :
         {std::pair{FCBoxKurz, &FSelecKurzTexts}, std::pair{FCBoxLang, &FSelecLangTexts}}) {
      const std::vector<std::string> items = box->Items();
      // A mark depends on membership alone: an entry offered twice gets the same mark twice, and
      // selected texts that are not offered leave no trace in the box.
      for (size_t i = 0; i < items.size(); ++i)
        box->SetChecked(int(i), Contains(*sel, items[i]));
    }
  } catch (...) {
    FbIsChange = was;
    throw;
  }
  FbIsChange = was;
}

std::string TSelectMultiWerteListBox::GetSelecKurzTextsAsString(const std::string& sTrenner) const {
  return JoinWith(FSelecKurzTexts, sTrenner);
}

std::string TSelectMultiWerteListBox::GetSelecLangTextsAsString(const std::string& sTrenner) const {
  return JoinWith(FSelecLangTexts, sTrenner);
}

// Round trip with the getter: "a;b;" with ";" splits back to {"a","b"}.
void TSelectMultiWerteListBox::SetSelecKurzTextsAsString(const std::string& sTexts,
                                                         const std::string& sTrenner) {
  SetSelecKurzTexts(SplitAt(sTexts, sTrenner));
}

void TSelectMultiWerteListBox::SetSelecLangTextsAsString(const std::string& sTexts,
                                                         const std::string& sTrenner) {
  SetSelecLangTexts(SplitAt(sTexts, sTrenner));
}

// --- properties ---

void TSelectMultiWerteListBox::SetOperationKind(TOperationKind Value) {
  RunReported("TSelectMultiWerteListBox.SetOperationKind", [&] {
    FOperationKind = Value;
    refreshCBoxSize();
  });
}

bool TSelectMultiWerteListBox::Sorted() const {
  return FCBoxLang->Sorted();
}

void TSelectMultiWerteListBox::SetSorted(bool Value) {
  RunReported("TSelectMultiWerteListBox.SetSorted", [&] {
    FCBoxKurz->SetSorted(Value);
    FCBoxLang->SetSorted(Value);
    // Sorting anew clears a box's marks.
    SetCheckMarks();
  });
}

int32_t TSelectMultiWerteListBox::Ratio() const {
  // FrRatio 0.3 gives 30; a ratio taken from the splitter is not limited, so this can report below
  // 10 or above 90.
  return RunReported("TSelectMultiWerteListBox.GetFrRatio",
                     [this] { return int32_t(std::lrint(FrRatio * 100.0)); });
}

void TSelectMultiWerteListBox::SetRatio(int32_t Value) {
  RunReported("TSelectMultiWerteListBox.SetFrRatio", [&] {
    // 5 becomes 0.1 and 95 becomes 0.9; negative values also end at 0.1.
    FrRatio = std::clamp(double(Value) / 100.0, 0.1, 0.9);
    refreshCBoxSize();
  });
}

void TSelectMultiWerteListBox::SetEnabled(bool Value) {
  setEnabled(Value);
  FCBoxKurz->setEnabled(Value);
  FCBoxLang->setEnabled(Value);
}

// --- filling ---

void TSelectMultiWerteListBox::SetProperty(uint32_t hModel, const std::string& sWLL,
                                           const std::string& sValNotAllowed,
                                           const std::string& sFilter, TOperationKind okOpKind) {
  RunReported("TSelectMultiWerteListBox.SetProperty", [&] {
    // All inputs are stored before either box is filled, since Fill reads them from the fields;
    // the selection lists are kept and only their marks are set again.
    FhModel = hModel;
    FOperationKind = okOpKind;
    FWerteListe = SplitLines(sWLL);
    FFilter = sFilter;
    FsValNotAllowed = sValNotAllowed;
    Fill(false);
    Fill(true);
    refreshCBoxSize();
  });
}

void TSelectMultiWerteListBox::SetPropWLL(const std::string& sWLL) {
  // Model 0, no excluded text and no filter; the operation kind stays as it is.
  SetProperty(0, sWLL, std::string(), std::string(), FOperationKind);
}

void TSelectMultiWerteListBox::SetPropWLL(const std::vector<std::string>& WLL) {
  std::string text;
  // The lines are joined with CR LF and split again by the text overload.
  for (const std::string& line : WLL)
    text += line + "\r\n";
  SetPropWLL(text);
}

void TSelectMultiWerteListBox::Fill(bool bLang) {
  RunReported(
      bLang ? "TSelectMultiWerteListBox.SetItemsWLLang" : "TSelectMultiWerteListBox.SetItemsWLKurz",
      [this, bLang] {
        // The value list is parsed anew for each side.
        FillBox(bLang ? FCBoxLang : FCBoxKurz,
                BoxItems(ParseWerte(FWerteListe), FFilter, FsValNotAllowed, bLang));
        // The refilled box's marks are brought in line with the selection lists again.
        SetCheckMarks();
      });
}

void TSelectMultiWerteListBox::SetItemsWL(TSelectComboBoxIntern* ABox, bool bDropDown) {
  (void)bDropDown;
  RunReported("TSelectMultiWerteListBox.SetItemsWL", [&] {
    // Any other pointer, nullptr included, fills nothing.
    if (ABox && ABox == FCBoxKurz) Fill(false);
    if (ABox && ABox == FCBoxLang) Fill(true);
  });
}

void TSelectMultiWerteListBox::SetOnlyAllowedValues(const std::string& sAllowed, bool bLongtext) {
  (void)bLongtext;
  RunReported("TSelectMultiWerteListBox.SetOnlyAllowedValues", [&] {
    const std::vector<std::string> allowed = SplitLines(sAllowed);
    // An empty allowed list, or two empty boxes, leave both boxes untouched.
    if (allowed.empty() || (FCBoxKurz->Items().empty() && FCBoxLang->Items().empty())) return;
    std::vector<std::string> kurz;
    std::vector<std::string> lang;
    const std::vector<TWert> werte = ParseWerte(FWerteListe);
    // The new entries follow the order of sAllowed and keep only what a box already offers, so a
    // call can only narrow the boxes; the selection lists are not changed.
    for (const std::string& a : allowed) {
      if (Contains(FCBoxKurz->Items(), a)) kurz.push_back(a);
      // The long text is the partner of the first line with that short text, even when the short
      // text itself is not in the short box.
      const std::string l = Partner(werte, a, false);
      if (!l.empty() && Contains(FCBoxLang->Items(), l)) lang.push_back(l);
    }
    FillBox(FCBoxKurz, kurz);
    FillBox(FCBoxLang, lang);
    SetCheckMarks();
  });
}

int32_t TSelectMultiWerteListBox::GetIndexOf(const std::string& sText, bool bLongtext) const {
  (void)bLongtext;
  return RunReported("TSelectMultiWerteListBox.GetIndexOfKurztext", [&]() -> int32_t {
    // The short box is searched first, so a text on both sides yields its short-box index; the
    // result does not say which box matched.
    for (const TSelectComboBoxIntern* box : {FCBoxKurz, FCBoxLang}) {
      const auto& items = box->Items();
      const auto it = std::find(items.begin(), items.end(), sText);
      if (it != items.end()) return int32_t(it - items.begin());
    }
    return -1;
  });
}

void TSelectMultiWerteListBox::BeginUpdate() {
  // Only the outermost pair switches the list updates: two BeginUpdate calls need two EndUpdate
  // calls before updates resume.
  if (FUpdateCount++ > 0) return;
  FCBoxKurz->ListBox()->setUpdatesEnabled(false);
  FCBoxLang->ListBox()->setUpdatesEnabled(false);
}

void TSelectMultiWerteListBox::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate leaves the count at zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  FCBoxKurz->ListBox()->setUpdatesEnabled(true);
  FCBoxLang->ListBox()->setUpdatesEnabled(true);
}

void TSelectMultiWerteListBox::DropDown(bool bDropped) {
  switch (FOperationKind) {
    case okLong:
      FCBoxLang->DropDown(bDropped);
      break;
    case okShort:
      FCBoxKurz->DropDown(bDropped);
      break;
    case okBoth:
      FCBoxLang->DropDown(bDropped);
      FCBoxKurz->DropDown(bDropped);
      break;
  }
}

// --- settings ---

QWidget* TSelectMultiWerteListBox::SettingsForm() const {
  // Before CreateWnd has run, or once the stored form is destroyed and the QPointer holds null,
  // the current top-level window is used.
  return FParentForm ? FParentForm.data() : window();
}

namespace {

// Runs Op with the application key current, so that a form-key access reaches the form's own
// key whatever key was current before; that key is current again afterwards.
template <class F>
void FromApplicationKey(F&& Op) {
  // Without the global registry Op does not run at all.
  TSelfReg* reg = SelfRegGlobal;
  if (!reg) return;
  struct TRestore {
    TSelfReg& Reg;
    std::string Old;
    // Restoring in a destructor brings the previous key back even when Op throws.
    ~TRestore() { TFormRegistryAccess::MakeCurrent(Reg, Old); }
  } restore{*reg, reg->Get_Current()};
  TFormRegistryAccess::MakeCurrent(*reg, reg->Get_AppPath());
  std::forward<F>(Op)();
}

}  // namespace

void TSelectMultiWerteListBox::GetRegSplitterRatio() {
  RunReported("TSelectMultiWerteListBox.GetRegSplitterRatio", [this] {
    FromApplicationKey([this] {
      const TFormRegistryAccess reg(SettingsForm());
      // The stored value is read with the current Ratio as default and passes SetRatio's 10 .. 90
      // limit; the key is the control's name followed by "Ratio".
      SetRatio(reg.Get<int32_t>(Name(this).toStdString() + "Ratio", Ratio(), true));
    });
  });
}

void TSelectMultiWerteListBox::SetRegSplitterRatio() {
  RunReported("TSelectMultiWerteListBox.SetRegSplitterRatio", [this] {
    FromApplicationKey([this] {
      const TFormRegistryAccess reg(SettingsForm());
      // Writes the same key that GetRegSplitterRatio reads.
      reg.Set<int32_t>(Name(this).toStdString() + "Ratio", Ratio(), true);
    });
  });
}

// --- layout and events ---

void TSelectMultiWerteListBox::SetBoxTabStop(TSelectComboBoxIntern* ABox, bool Value) {
  // The edit is what takes the focus in a box.
  ABox->Edit()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TSelectMultiWerteListBox::refreshCBoxSize() {
  RunReported("TSelectMultiWerteListBox.refreshCBoxSize", [this] {
    FPanelKurz->setFocusPolicy(Qt::NoFocus);
    FPanelLang->setFocusPolicy(Qt::NoFocus);
    switch (FOperationKind) {
      case okLong:
        // okLong: the short panel shrinks to nothing and the client-aligned long panel takes the
        // whole width.
        SetWidth(FPanelKurz, 0);
        SetVisible(FSplitter, false);
        SetBoxTabStop(FCBoxKurz, false);
        SetBoxTabStop(FCBoxLang, true);
        break;
      case okShort:
        SetVisible(FSplitter, false);
        // okShort: the short panel takes the whole width, leaving the client-aligned long panel
        // none.
        SetWidth(FPanelKurz, Width(this));
        SetBoxTabStop(FCBoxKurz, true);
        SetBoxTabStop(FCBoxLang, false);
        break;
      case okBoth: {
        // E.g. width 301 and FrRatio 0.25 give a short panel of 75 pixels (truncated); the
        // splitter is placed two scaled pixels further right.
        const int w = int(std::trunc(Width(this) * FrRatio));
        SetWidth(FPanelKurz, w);
        SetVisible(FSplitter, true);
        SetLeft(FSplitter, w + DpiScale(2));
        SetBoxTabStop(FCBoxKurz, true);
        SetBoxTabStop(FCBoxLang, true);
        break;
      }
    }
    // The boxes are fitted to their panels last, after the panel widths have changed.
    SetBounds(FCBoxKurz, 0, 0, Width(FPanelKurz), Height(FPanelKurz));
    SetBounds(FCBoxLang, 0, 0, Width(FPanelLang), Height(FPanelLang));
  });
}

void TSelectMultiWerteListBox::resizeEvent(QResizeEvent* Event) {
  TPanel::resizeEvent(Event);
  // Each resize computes the widths again, so okBoth keeps the ratio rather than a fixed width.
  refreshCBoxSize();
}

void TSelectMultiWerteListBox::showEvent(QShowEvent* Event) {
  TPanel::showEvent(Event);
  // FWndCreated limits CreateWnd to the first showing.
  if (FWndCreated) return;
  FWndCreated = true;
  CreateWnd();
}

void TSelectMultiWerteListBox::CreateWnd() {
  RunReported("TSelectMultiWerteListBox.CreateWnd", [this] {
    // Each step runs under its own report name, so a report names the step that failed.
    RunReported("TSelectMultiWerteListBox.CreateWnd(Namen)", [this] {
      // The containing form is kept here for SettingsForm.
      FParentForm = window();
      const QString name = Name(this);
      // The child names are derived from the control's name as it is at the first showing.
      SetName(FPanelKurz, name + QStringLiteral("_PanelKurz"));
      SetName(FSplitter, name + QStringLiteral("_Splitter"));
      SetName(FPanelLang, name + QStringLiteral("_PanelLang"));
      SetName(FCBoxKurz, name + QStringLiteral("_CBoxKurz"));
      SetName(FCBoxLang, name + QStringLiteral("_CBoxLang"));
    });
    RunReported("TSelectMultiWerteListBox.CreateWnd(Ausrichtung)", [this] {
      SetAlign(FPanelKurz, alLeft);
      SetAlign(FSplitter, alLeft);
      SetLeft(FSplitter, Width(FPanelKurz) + DpiScale(2));
      SetAlign(FPanelLang, alClient);
    });
    // Without closing parenthesis, as the classic control reported it.
    RunReported("TSelectMultiWerteListBox.CreateWnd(Eigenschaften", [this] {
      // The ratio is applied against the width the control has when first shown.
      SetWidth(FPanelKurz, int(std::trunc(Width(this) * FrRatio)));
      for (TPanel* p : {FPanelKurz, FPanelLang}) {
        p->SetBevelOuter(bvNone);
        p->SetBevelInner(bvNone);
      }
    });
    RunReported("TSelectMultiWerteListBox.CreateWnd(FCBoxKurz)", [this] {
      SetBounds(FCBoxKurz, 0, 0, Width(FCBoxKurz), Height(FPanelKurz));
      SetAnchors(FCBoxKurz, {akLeft, akTop, akRight, akBottom});
    });
    RunReported("TSelectMultiWerteListBox.CreateWnd(FCBoxLang)", [this] {
      SetBounds(FCBoxLang, 0, 0, Width(FPanelLang), Height(FPanelLang));
      SetAnchors(FCBoxLang, {akLeft, akTop, akRight, akBottom});
    });
    RunReported("TSelectMultiWerteListBox.CreateWnd(Namen)", [this] {
      FPanelKurz->SetCaption(QString());
      FPanelLang->SetCaption(QString());
    });
    refreshCBoxSize();
    // The splitter and box events are connected only here, so checks made before the first showing
    // do not reach the selection lists.
    connect(FSplitter, &TSplitter::Moved, this, [this] { SplitterMoved(); });
    FCBoxKurz->OnChange = [this](QObject*) { BoxChange(false); };
    FCBoxLang->OnChange = [this](QObject*) { BoxChange(true); };
  });
}

void TSelectMultiWerteListBox::SplitterMoved() {
  // Only okBoth shows the splitter, and a zero width would divide by zero; e.g. a short panel of
  // 120 in 400 gives 0.3, a value not limited to 0.1 .. 0.9.
  if (FOperationKind != okBoth || Width(this) <= 0) return;
  FrRatio = double(Width(FPanelKurz)) / double(Width(this));
}

void TSelectMultiWerteListBox::BoxChange(bool bLang) {
  // The flag is up while SetCheckMarks or the destructor runs, so the changes the code makes
  // itself are ignored.
  if (FbIsChange) return;
  RunReported(bLang ? "TSelectMultiWerteListBox.FCBoxLangChange"
                    : "TSelectMultiWerteListBox.FCBoxKurzChange",
              [this, bLang] {
                const TSelectComboBoxIntern* box = bLang ? FCBoxLang : FCBoxKurz;
                std::vector<std::string> checked;
                const std::vector<std::string> items = box->Items();
                // With no check the loop is skipped and the selection becomes empty on both sides.
                if (box->CheckedCount() > 0)
                  for (size_t i = 0; i < items.size(); ++i)
                    if (box->GetChecked(int(i))) checked.push_back(items[i]);
                // Rebuilding from this box's checks also rewrites the other side's list and its
                // marks.
                SetSelection(checked, bLang);
                // The box the operation kind hides changes nothing the host sees.
                if (FOperationKind != (bLang ? okShort : okLong) && OnChange) OnChange(this);
              });
}
