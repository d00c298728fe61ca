/*
 * Offers a searchable list: a filter edit with a clear button, a count label, a case switch and
 * the list itself. The host adds entries into slOriginal, which is kept sorted and without
 * duplicate texts. DlgUpdate rebuilds the visible list from slOriginal, keeping the entries whose
 * trimmed text starts with the filter once wildcards are resolved. A user edit restarts an 800 ms
 * timer, whose tick runs the pass and then OnEditChange. Keys reach FEdit through eventFilter and
 * FEditKeyPress, and CleanText limits the text to what FTyp allows. ListBoxBeginUpdate and
 * ListBoxEndUpdate hold off passes during bulk adds, and a newer pass makes an older one stop.
 */
#include "controls/filterpanel/FilterPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

#include "base/core/QtText.h"
#include "base/core/TBConvert.h"
#include "base/core/TBStrings.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Wait after the last edit before filtering, so fast typing runs a single pass.
constexpr int kFilterDelayMs = 800;
// A long pass lets the user's typing in every so many entries, so that typing ends it.
constexpr size_t kEntriesPerBreath = 2000;
constexpr int kMargin = 3;

using qt_text::Q;
std::string S(const QString& Q) {
  return Q.toStdString();
}

// Blanks and control characters around the text go, as the classic trimming does.
std::string Trimmed(const std::string& Text) {
  size_t b = 0, e = Text.size();
  // Bytes are compared unsigned, so UTF-8 bytes (0x80 and above) stay: "\t ab \n" becomes "ab".
  while (b < e && static_cast<unsigned char>(Text[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ')
    --e;
  return Text.substr(b, e - b);
}

std::string Lowered(const std::string& Text) {
  return S(Q(Text).toLower());
}

// The order of the list as a reader expects it: the locale's, first ignoring case, then with
// it; texts equal even then are ordered by their bytes. Only equal bytes are one entry.
bool EntryLess(const std::string& A, const std::string& B) {
  // "abc" and "ABC" are equal when case is ignored, so the comparison that keeps case orders them
  // and both stay as entries.
  int32_t c = CompareAnsiLocaleNoCase(A.c_str(), B.c_str());
  if (c == 0) c = CompareAnsiLocale(A.c_str(), B.c_str());
  return c != 0 ? c < 0 : A < B;
}

// A label on Parent at the left of a row, not sized by its text, its text centred vertically.
QLabel* RowLabel(QWidget* Parent, const QString& Caption, int Width, int Height) {
  auto* label = new QLabel(Caption, Parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetBounds(label, kMargin, kMargin, Width, Height);
  return label;
}

}  // namespace

// The list forwards clicks of the mouse and selection changes by the keyboard.
class TFilterListBox : public QListWidget {
 public:
  TFilterListBox(QWidget* Parent, std::function<void()> OnUserSelect)
      : QListWidget(Parent), FOnUserSelect(std::move(OnUserSelect)) {}

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    // Only keys that move the current row report a selection, so Home on the first row stays
    // silent.
    const int before = currentRow();
    QListWidget::keyPressEvent(Event);
    if (currentRow() != before && FOnUserSelect) FOnUserSelect();
  }

 private:
  std::function<void()> FOnUserSelect;
};

TFilterPanel::TFilterPanel(QWidget* AOwner) : TPanel(AOwner) {
  RunReported("TFilterPanel.Create", [&] {
    SetCaption(QStringLiteral(" "));
    SetBounds(this, 0, 0, DpiScale(260), DpiScale(160));
    // A form being loaded from its description scales the row itself.
    const int h = IsLoadingComponent(AOwner) ? 21 : DpiScale(21);

    // FTimerTimer stops the timer on each tick, so it fires once per burst of edits.
    FTimer = new QTimer(this);
    FTimer->setInterval(kFilterDelayMs);
    connect(FTimer, &QTimer::timeout, this, [this] { FTimerTimer(); });

    // Row 1: label, filter edit, clear button.
    TPanel* row1 = CreateBorderlessPanel(this);
    row1->setObjectName(QStringLiteral("PanelFilter"));
    SetBounds(row1, 0, 0, Width(this), h + kMargin);
    SetAlign(row1, alTop);
    const QString filterCaption = QStringLiteral("Suchfilter:");
    // The label is exactly as wide as its caption plus 6 scaled pixels, and the edit starts right
    // after it.
    const int labelWidth = QFontMetrics(font()).horizontalAdvance(filterCaption) + DpiScale(6);
    FLabel = RowLabel(row1, filterCaption, labelWidth, h);
    FLabel->setObjectName(QStringLiteral("FLabel"));

    TPanel* buttonPanel = CreateBorderlessPanel(row1);
    buttonPanel->setObjectName(QStringLiteral("PanelButton"));
    // A square h by h button anchored at the row's right edge; the edit fills up to 2 scaled
    // pixels before it.
    SetBounds(buttonPanel, Width(row1) - kMargin - h, kMargin, h, h);
    SetAnchors(buttonPanel, {akTop, akRight});
    FBitBtn = new TBitBtn(buttonPanel);
    FBitBtn->setObjectName(QStringLiteral("FBitBtn"));
    FBitBtn->SetGlyph(QImage(QStringLiteral(":/controls_filterpanel/DELETE.xpm")));
    FBitBtn->setFocusPolicy(Qt::NoFocus);
    SetHint(FBitBtn, QString::fromUtf8("Suchfilter löschen"));
    SetShowHint(FBitBtn, true);
    SetBounds(FBitBtn, 0, 0, h, h);
    SetAlign(FBitBtn, alClient);
    connect(FBitBtn, &QPushButton::clicked, this, [this] { FBitBtnClick(); });

    TPanel* editPanel = CreateBorderlessPanel(row1);
    editPanel->setObjectName(QStringLiteral("PanelEdit"));
    const int editLeft = kMargin + labelWidth;
    SetBounds(editPanel, editLeft, kMargin, Left(buttonPanel) - DpiScale(2) - editLeft, h);
    SetAnchors(editPanel, {akLeft, akTop, akRight});
    FEdit = new QLineEdit(editPanel);
    FEdit->setObjectName(QStringLiteral("FEdit"));
    SetBounds(FEdit, 0, 0, Width(editPanel), h);
    SetAnchors(FEdit, {akLeft, akTop, akRight});
    // Lets eventFilter see FEdit's key presses before FEdit does.
    FEdit->installEventFilter(this);
    // textEdited is emitted only for user edits and not for setText, so SetEditText runs its own
    // pass.
    connect(FEdit, &QLineEdit::textEdited, this, [this] { FEditChange(); });
    connect(FEdit, &QLineEdit::editingFinished, this, [this] { FEditExit(); });

    // Row 2: count label, match case.
    TPanel* row2 = CreateBorderlessPanel(this);
    row2->setObjectName(QStringLiteral("PanelOptions"));
    SetBounds(row2, 0, h + kMargin, Width(this), h + kMargin);
    SetAlign(row2, alTop);
    const QFontMetrics fm(font());
    // Wide enough for the caption or for counts up to five digits on each side, whichever is
    // wider.
    const int countWidth = std::max(fm.horizontalAdvance(QStringLiteral("Anzahl")),
                                    fm.horizontalAdvance(QStringLiteral("00000/00000"))) +
                           DpiScale(6);
    FLabelAnz = RowLabel(row2, QStringLiteral("Anzahl"), countWidth, h);
    FLabelAnz->setObjectName(QStringLiteral("FLabelAnz"));
    FCheckBox = new QCheckBox(QStringLiteral("Groß-/Kleinschreibung beachten"), row2);
    FCheckBox->setObjectName(QStringLiteral("FCheckBox"));
    SetBounds(FCheckBox, kMargin + countWidth, kMargin, Width(row2) - 2 * kMargin - countWidth, h);
    SetAnchors(FCheckBox, {akLeft, akTop, akRight});
    // clicked comes only from the user; each toggle refilters without keeping the selection.
    connect(FCheckBox, &QCheckBox::clicked, this, [this] { DlgUpdate(false); });

    // The list fills the rest.
    TPanel* listPanel = CreateBorderlessPanel(this);
    listPanel->setObjectName(QStringLiteral("PanelList"));
    listPanel->SetBorderWidth(kMargin);
    SetAlign(listPanel, alClient);
    // Selection changes made with the keyboard report through the same path as mouse clicks.
    FListBox = new TFilterListBox(listPanel, [this] { FireListClick(); });
    FListBox->setObjectName(QStringLiteral("FListBox"));
    SetAlign(FListBox, alClient);
    FListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  });
}

TFilterPanel::~TFilterPanel() {
  RunReported("TFilterPanel.Destroy", [&] {
    // Stopping first keeps a tick from arriving while the panel is being torn down.
    FTimer->stop();
    slOriginal.clear();
  });
}

void TFilterPanel::CreateWnd() {
  RunReported("TFilterPanel.CreateWnd", [&] {
    // Connected in CreateWnd, which runs only once, so each handler is connected only once.
    connect(FListBox, &QListWidget::clicked, this, [this] { FireListClick(); });
    connect(FListBox, &QListWidget::itemDoubleClicked, this, [this] {
      if (OnListBoxDblClick) OnListBoxDblClick(this);
    });
    // The first pass comes 800 ms after the first showing, through FTimerTimer.
    FTimer->start();
  });
}

void TFilterPanel::showEvent(QShowEvent* Event) {
  TPanel::showEvent(Event);
  if (FWndCreated) return;
  FWndCreated = true;
  CreateWnd();
}

void TFilterPanel::FireListClick() {
  if (OnListBoxClick) OnListBoxClick(this);
}

// --- properties ---

std::string TFilterPanel::EditText() const {
  return S(FEdit->text());
}

void TFilterPanel::SetEditText(const std::string& Value) {
  RunReported("TFilterPanel.Set_EditText", [&] {
    const QString text = CleanText(Q(Value));
    // A text that is unchanged after cleaning causes no pass.
    if (text == FEdit->text()) return;
    FEdit->setText(text);
    DlgUpdate(false);
  });
}

void TFilterPanel::SetFilterTyp(TFilterTyp Value) {
  FTyp = Value;
  // Only recleans the edit; the list is refiltered by the next edit or an explicit update.
  CleanEdit();
}

int32_t TFilterPanel::ListBoxCount() const {
  return RunReported("TFilterPanel.Get_ListBoxCount", [&]() -> int32_t {
    // During an update the list is stale, so the count comes from the entries themselves.
    return _bIsUpdating ? int32_t(slOriginal.size()) : FListBox->count();
  });
}

int TFilterPanel::SelectedRow() const {
  const QList<QListWidgetItem*> selected = FListBox->selectedItems();
  return selected.isEmpty() ? -1 : FListBox->row(selected.first());
}

void TFilterPanel::SelectRow(int Row) {
  // A negative row clears both the selection and the current row.
  if (Row < 0) {
    FListBox->clearSelection();
    FListBox->setCurrentRow(-1);
    return;
  }
  FListBox->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
}

std::string TFilterPanel::SelectedString() const {
  return RunReported("TFilterPanel.Get_SelectedString", [&]() -> std::string {
    const int row = SelectedRow();
    return row < 0 ? std::string() : S(FListBox->item(row)->text());
  });
}

void TFilterPanel::SetSelectedString(const std::string& Value) {
  RunReported("TFilterPanel.Set_SelectedString", [&] {
    if (FTyp == ftString) {
      const QList<QListWidgetItem*> found = FListBox->findItems(Q(Value), Qt::MatchExactly);
      if (!found.isEmpty()) SelectRow(FListBox->row(found.first()));
      return;
    }
    const std::string wanted = NormalizeFloatText(Value);
    for (int i = 0; i < FListBox->count(); ++i) {
      // Numeric panels compare both sides after NormalizeFloatText, and the first match wins.
      if (NormalizeFloatText(S(FListBox->item(i)->text())) == wanted) return SelectRow(i);
    }
  });
}

void* TFilterPanel::SelectedObjects() const {
  return RunReported("TFilterPanel.Get_SelectedObjects", [&]() -> void* {
    const int row = SelectedRow();
    if (row < 0) return nullptr;
    // The object pointer is stored in the item as a quintptr under Qt::UserRole.
    return reinterpret_cast<void*>(FListBox->item(row)->data(Qt::UserRole).value<quintptr>());
  });
}

// --- entries ---

void TFilterPanel::ListBoxAdd(const std::string& Text) {
  ListBoxAddObject(Text, nullptr);
}

void TFilterPanel::ListBoxAddObject(const std::string& Text, void* Object) {
  // lower_bound keeps slOriginal sorted by EntryLess: adding "b" to [a, c] puts it between them.
  // Equal bytes land at that spot, so a duplicate keeps its first object.
  auto at =
      std::lower_bound(slOriginal.begin(), slOriginal.end(), Text,
                       [](const TEntry& E, const std::string& T) { return EntryLess(E.Text, T); });
  if (at == slOriginal.end() || at->Text != Text) slOriginal.insert(at, TEntry{Text, Object});
  DlgUpdate(false);
}

void TFilterPanel::ListBoxClear() {
  slOriginal.clear();
  FListBox->clear();
  DlgUpdate(false);
}

void TFilterPanel::ListBoxBeginUpdate() {
  _bIsUpdating = true;
  // While _bIsUpdating is set, DlgUpdate skips the rebuild and only updates the count.
  FListBox->setUpdatesEnabled(false);
}

void TFilterPanel::ListBoxEndUpdate() {
  _bIsUpdating = false;
  // One pass over everything added, run before repainting is turned back on.
  DlgUpdate(false);
  FListBox->setUpdatesEnabled(true);
}

std::string TFilterPanel::ListBoxItem(int32_t Index) const {
  // An index out of range gives an empty text.
  if (Index < 0 || Index >= FListBox->count()) return {};
  return S(FListBox->item(Index)->text());
}

void TFilterPanel::FilterDelete() {
  RunReported("TFilterPanel.FilterDelete", [&] {
    FEdit->clear();
    DlgUpdate(true);
  });
}

void TFilterPanel::SetFocus() {
  RunReported("TFilterPanel.SetFocus", [&] {
    setFocus();
    // Focus moves on to the edit only when it can take it.
    if (!FEdit->hasFocus() && FEdit->isEnabled() && FEdit->isVisible()) FEdit->setFocus();
  });
}

void TFilterPanel::SetFontMonoSpaced(bool Value) {
  RunReported("TFilterPanel.SetFontMonoSpaced", [&] {
    QFont font = FListBox->font();
    font.setFamily(Value ? QStringLiteral("Courier New") : QStringLiteral("Microsoft Sans Serif"));
    FListBox->setFont(font);
  });
}

// --- the filter pass ---

bool TFilterPanel::Matches(const std::string& Filter, const std::string& Entry) const {
  // Example: the filter "ab" and the entry "  Abc " give "Abc"; with case ignored, "abc" starts
  // with "ab" and matches. An empty filter matches nothing, so a filter of only blanks empties the
  // list.
  std::string f = Filter;
  std::string t = Trimmed(Entry);
  // The wildcards take the entry's characters with their case; only the final comparison may
  // ignore it.
  ResolveWildcards(f, t, true);
  if (!FCheckBox->isChecked()) {
    f = Lowered(f);
    t = Lowered(t);
  }
  return !f.empty() && t.size() >= f.size() && t.compare(0, f.size(), f) == 0;
}

void TFilterPanel::DlgUpdate(bool bKeepSelection) {
  RunReported("TFilterPanel.DlgUpdate", [&] {
    // With no entries the whole panel is disabled.
    setEnabled(!slOriginal.empty());
    if (!slOriginal.empty() && !_bIsUpdating) {
      // Each pass takes a new number, so a pass resumed after processEvents can tell that it was
      // overtaken.
      const uint32_t pass = ++FPass;
      bWeiter = true;
      std::string kept;
      // The selected text is remembered only when the caller asks to keep the selection.
      const bool keep = bKeepSelection && SelectedRow() >= 0;
      if (keep) kept = S(FListBox->item(SelectedRow())->text());
      const std::string raw = EditText();
      const std::string filter = Trimmed(raw);
      // A copy: the host may change the entries while typing is let in.
      const std::vector<TEntry> entries = slOriginal;
      FListBox->clear();
      // FEditChange clears bWeiter during processEvents, which ends this pass with a partial list;
      // the timer's pass then does the full job.
      for (size_t i = 0; i < entries.size() && bWeiter; ++i) {
        const TEntry& e = entries[i];
        if (raw.empty() || Matches(filter, e.Text)) {
          auto* item = new QListWidgetItem(Q(e.Text));
          item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(e.Object)));
          FListBox->addItem(item);
        }
        // With 5000 entries, events are let in after the 2000th and the 4000th.
        if ((i + 1) % kEntriesPerBreath == 0) {
          QApplication::processEvents();
          // A newer pass ran meanwhile and did all there is to do.
          if (pass != FPass) return;
        }
      }
      // Unless an earlier selection is kept, the first row is selected; a kept text that no longer
      // shows leaves nothing selected.
      int row = FListBox->count() > 0 ? 0 : -1;
      if (keep) {
        const QList<QListWidgetItem*> found = FListBox->findItems(Q(kept), Qt::MatchExactly);
        row = found.isEmpty() ? -1 : FListBox->row(found.first());
      }
      SelectRow(row);
      bWeiter = false;
    }
    // Shown and total, for example "12/340"; written on every call, even with no entries or during
    // an update.
    FLabelAnz->setText(QStringLiteral("%1/%2").arg(FListBox->count()).arg(slOriginal.size()));
  });
}

// --- handlers ---

void TFilterPanel::FTimerTimer() {
  RunReported("TFilterPanel.FTimerTimer", [&] {
    FTimer->stop();
    // Keeps the selected text across the refilter, then tells the host.
    DlgUpdate(true);
    if (OnEditChange) OnEditChange(this);
  });
}

void TFilterPanel::FEditChange() {
  RunReported("TFilterPanel.FEditChange", [&] {
    CleanEdit();
    // Ends a running pass at its next check; the restarted timer then runs a fresh one.
    bWeiter = false;
    FTimer->start();
  });
}

void TFilterPanel::FEditExit() {
  RunReported("TFilterPanel.FEditExit", [&] {
    // Completes a bare separator: with ',' as the separator, ",5" becomes "0,5" and "5," becomes
    // "5,0".
    if (FTyp != ftDouble || FEdit->text().isEmpty()) return;
    const QChar sep = QChar(GetDecimalSeparator());
    QString text = FEdit->text();
    if (text.startsWith(sep)) text.prepend(QLatin1Char('0'));
    if (text.endsWith(sep)) text.append(QLatin1Char('0'));
    if (text != FEdit->text()) FEdit->setText(text);
  });
}

void TFilterPanel::FEditKeyPress(char16_t& Key) {
  RunReported("TFilterPanel.FEditKeyPress", [&] {
    const QString text = FEdit->text();
    const bool atEnd = FEdit->cursorPosition() == text.size() && !FEdit->hasSelectedText();
    // A second '*' typed at the end is dropped, so "ab*" stays "ab*".
    if (Key == u'*' && atEnd && text.endsWith(QLatin1Char('*'))) {
      Key = 0;
      return;
    }
    if (FTyp == ftString) return;
    // Wildcards are allowed for every type.
    if (Key == u'*' || Key == u'?') return;
    if (FTyp == ftInteger) return KeyFilterDigits(Key);
    KeyFilterDecimal(Key);
    const QChar sep = QChar(GetDecimalSeparator());
    QString rest = text;
    // Typing replaces the selection, so the checks look at the text without it.
    if (FEdit->hasSelectedText())
      rest.remove(FEdit->selectionStart(), FEdit->selectedText().size());
    const int at = FEdit->hasSelectedText() ? FEdit->selectionStart() : FEdit->cursorPosition();
    // A second separator is refused, unless the existing one is selected and about to be replaced.
    if (Key == sep.unicode() && rest.contains(sep)) Key = 0;
    // A minus only as the first character, once.
    if (Key == u'-' && (at != 0 || rest.startsWith(QLatin1Char('-')))) Key = 0;
  });
}

void TFilterPanel::FBitBtnClick() {
  RunReported("TFilterPanel.FBitBtnClick", [&] {
    FEdit->clear();
    DlgUpdate(true);
  });
}

QString TFilterPanel::CleanText(const QString& Text) const {
  QString out;
  out.reserve(Text.size());
  const QChar sep = QChar(GetDecimalSeparator());
  bool haveSep = false;
  // Example for ftDouble with ',': "-1,2,3a" keeps '-' while out is empty, then 1 , 2, drops the
  // second ',', keeps 3 and drops 'a', giving "-1,23". For ftInteger, "-12" gives "12".
  for (const QChar c : Text) {
    if (c.isNull()) continue;
    if (FTyp != ftString) {
      const bool keep = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
                        c == QLatin1Char('?') || (FTyp == ftDouble && c == sep && !haveSep) ||
                        (FTyp == ftDouble && c == QLatin1Char('-') && out.isEmpty());
      if (!keep) continue;
      haveSep = haveSep || c == sep;
    }
    out += c;
  }
  return out;
}

void TFilterPanel::CleanEdit() {
  const QString clean = CleanText(FEdit->text());
  if (clean == FEdit->text()) return;
  // The cursor moves back by the number of characters removed: "1a2" with the cursor at 3 becomes
  // "12" with it at 2.
  const int cursor = FEdit->cursorPosition() - int(FEdit->text().size() - clean.size());
  // setText resets the modified flag, so it is saved and put back.
  const bool modified = FEdit->isModified();
  FEdit->setText(clean);
  FEdit->setModified(modified);
  FEdit->setCursorPosition(std::max(0, cursor));
}

bool TFilterPanel::eventFilter(QObject* Watched, QEvent* Event) {
  // FForwarding keeps the replacement event sent below from being filtered a second time.
  if (Watched == FEdit && Event->type() == QEvent::KeyPress && !FForwarding) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const QString text = key->text();
    // Only single printable characters without Ctrl or Alt are filtered; shortcuts and navigation
    // keys pass untouched.
    if (text.size() == 1 && text.at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      char16_t ch = text.at(0).unicode();
      FEditKeyPress(ch);
      // A key set to 0 is swallowed.
      if (ch == 0) return true;
      if (ch != text.at(0).unicode()) {
        // The key goes on as the character it became.
        QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(QChar(ch)));
        FForwarding = true;
        QApplication::sendEvent(FEdit, &changed);
        FForwarding = false;
        return true;
      }
    }
  }
  return TPanel::eventFilter(Watched, Event);
}
