/*
 * A search bar panel: two tool buttons and a line edit whose word the engine FEngine looks for in
 * the control F_SearchInObj. The constructor builds the parts. The first show lays them out and
 * loads option ticks, the last word and the history from the enclosing TZolm_Allgemein form, and
 * only after that does resizing re-run the layout. Typing restarts a 500 ms timer, while ENTER,
 * button 2, history picks and some option changes run a step at once; every step goes through
 * GoAndFindInSearchObj, which saves the settings, walks lines under a user-break frame and then
 * lets the bound target restrict and finish. Option actions feed FEngine.Options through
 * SyncOptions, the results menu is rebuilt from the engine each time it opens, and the history
 * menu's words are stored on the form joined by CRLF; after Clear, FCleared keeps any further step
 * from searching.
 */
#include "controls/search/rhSearchBox.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "base/ui/BaseFormList.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclImageList.h"
#include "controls/search/SearchBoxImages.h"
#include "controls/search/SearchTarget.h"
#include "controls/search/SearchUsrBreak.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Hint and menu texts are UTF-8 literals such as "Doppelklick für"; fromUtf8 keeps the non-ASCII
// letters intact.
QString U(const char* Text) {
  return QString::fromUtf8(Text);
}

// First entry of a non-empty history menu; it carries no data, so HistoryWords skips it and
// MenuItem3Click ignores it.
const QString kHistoryClear = QStringLiteral("[x]");
// Joins history words for storage and hint lines; ReadFavsFromReg accepts CRLF, CR or LF when
// splitting them back.
const QString kBoxCrLf = QStringLiteral("\r\n");
// Counts every action of the history menu, "[x]" and its separator included, so at most 30 words
// are kept.
constexpr int kMaxHistoryItems = 32;
// Caps on the results listed in the results menu and in button 2's hint.
constexpr int kResultsMenuMax = 56;
constexpr int kResultsHintMax = 45;
// The cancel button's messages are let through at most this often while lines are walked.
constexpr int kBreakPollMs = 20;

// A caption shows "&" as it is.
QString MenuCaption(const QString& Text) {
  // Qt reads a single "&" as a mnemonic marker; "A&B" becomes "A&&B" and is shown as "A&B".
  QString caption = Text;
  return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The search edit: ENTER runs a step and goes no further.
class TSearchEdit final : public QLineEdit {
 public:
  // OnEnter takes the place of QLineEdit's own ENTER handling.
  TSearchEdit(QWidget* Parent, std::function<void()> OnEnter)
      : QLineEdit(Parent), FOnEnter(std::move(OnEnter)) {}

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    // The main Return key and the keypad's Enter both count; accepting keeps the key from reaching
    // a parent such as a dialog's default button.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
      Event->accept();
      FOnEnter();
      return;
    }
    QLineEdit::keyPressEvent(Event);
  }

 private:
  std::function<void()> FOnEnter;
};

}  // namespace

// FbNoPanelResize stays true until CreateWnd has placed the parts, so resize events before the
// first show skip the layout; 200 is only a start width.
TrhSearchBox::TrhSearchBox(QWidget* AOwner) : TPanel(AOwner), FEngine(*this) {
  RunReported("TrhSearchBox.create", [&] {
    FbNoPanelResize = true;
    SetWidth(this, 200);
    SetCaption(QString());
    BuildParts();
  });
}

// Timers stop first so no timeout reaches parts being destroyed; DestroyWnd sets FbNoPanelResize
// so late resize events skip the layout.
TrhSearchBox::~TrhSearchBox() {
  RunReported("TrhSearchBox.destroy", [&] {
    if (Timer1) Timer1->stop();
    if (TimerHint) TimerHint->stop();
    DestroyWnd();
    DetachParts();
  });
}

// The parts going away no longer report to the bar: their events and text changes would reach it
// while they are half destroyed.
void TrhSearchBox::DetachParts() {
  // A part already gone reads as null and is skipped, as after Clear, whose deletion of the tool
  // bar takes the edit, label and buttons with it.
  for (QWidget* part :
       {static_cast<QWidget*>(FEdit.data()), static_cast<QWidget*>(FLabel.data()),
        static_cast<QWidget*>(FToolButton2.data()), static_cast<QWidget*>(FToolButton3.data())})
    if (part) {
      part->removeEventFilter(this);
      part->disconnect(this);
    }
}

// Option actions belong to the options menu once it exists, else to the box. toggled runs
// SyncOptions, so a setChecked from ReadOptionTicks updates FEngine.Options without searching,
// while only a user's trigger reaches MenuItem2Click.
QAction* TrhSearchBox::MakeOption(const char* Caption, bool Checked) {
  auto* item = new QAction(U(Caption), FPopupMenu2 ? static_cast<QObject*>(FPopupMenu2.data())
                                                   : static_cast<QObject*>(this));
  item->setCheckable(true);
  item->setChecked(Checked);
  connect(item, &QAction::triggered, this, [this, item] { MenuItem2Click(item); });
  connect(item, &QAction::toggled, this, [this] { SyncOptions(); });
  return item;
}

void TrhSearchBox::BuildParts() {
  FImgList = new TImageList(this);
  FImgList->setObjectName(QStringLiteral("FImgList"));
  try {
    // Images are drawn at the screen's density: 144 ppi gives a ratio of 1.5 for the 16-pixel
    // images.
    const qreal dpr = ScreenPpi() / 96.0;
    // Every index from siPfeilLinks to siSpaltenOC is added in order, so these constants index the
    // list directly; a failure is reported and construction goes on.
    for (int k = siPfeilLinks; k <= siSpaltenOC; ++k)
      FImgList->Add(SearchBoxImage(k, 16, dpr));
  } catch (const std::exception& e) {
    ReportError("TrhSearchBox.Create FImgList", e);
  }

  // The typing delay: Edit1Change restarts it on each change, and the handler stops it on its
  // first timeout, so one step with FromTimer true runs 500 ms after the last keystroke.
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  Timer1->setSingleShot(false);
  connect(Timer1, &QTimer::timeout, this, [this] {
    RunReported("TrhSearchBox.Timer1Timer", [&] {
      Timer1->stop();
      if (F_SearchInObj) GoAndFindInSearchObj(SearchForward(), true);
    });
  });
  // After the tool bar's geometry changes, Timer2Timer grows the panel to the bar's height 10 ms
  // later rather than inside the layout pass.
  FTimer2 = new QTimer(this);
  FTimer2->setInterval(10);
  connect(FTimer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  // The hint for a button is rebuilt once the mouse has rested on it for 100 ms.
  TimerHint = new QTimer(this);
  TimerHint->setInterval(100);
  connect(TimerHint, &QTimer::timeout, this, [this] { TimerHintTimer(); });

  // The history menu, opened by a double-click on the edit or the count label.
  FPopupMenu3 = new QMenu(this);
  FPopupMenu3->setObjectName(QStringLiteral("FPopupMenu3"));

  // The bar stays hidden until CreateWnd shows it; the options and results menus hang off it.
  FToolBar1 = new QWidget(this);
  FToolBar1->setObjectName(QStringLiteral("FToolBar1"));
  MarkInternal(FToolBar1);
  FToolBar1->hide();
  FPopupMenu2 = new QMenu(FToolBar1);
  FPopupMenu1 = new QMenu(FToolBar1);
  // The results menu is filled anew each time it is about to open.
  connect(FPopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });

  // Its arrow opens the options menu; a click empties the edit, which through Edit1Change leads to
  // an empty-word step 500 ms later that resets the colour and shows "(0)".
  FToolButton3 = MakeToolButton("FToolButton3", FPopupMenu2, siWortDel,
                                "... Suchwort entfernen / Stop / Einstellungen.");
  connect(FToolButton3, &QToolButton::clicked, this, [this] {
    RunReported("TrhSearchBox.ToolButton3Click", [&] {
      if (FEdit) FEdit->clear();
    });
  });
  // Its arrow opens the results menu; a click runs a step at once in the current direction.
  FToolButton2 = MakeToolButton("FToolButton2", FPopupMenu1, siPfeilRechts,
                                "... Suche / Weitersuchen (ENTER) / Suchergebnisse.");
  connect(FToolButton2, &QToolButton::clicked, this, [this] {
    RunReported("TrhSearchBox.ToolButton2Click",
                [&] { GoAndFindInSearchObj(SearchForward(), false); });
  });

  // AltesSuchWortMerken starts ticked and the others unticked until ReadOptionTicks loads the
  // form's values.
  FMenuItem_GanzeWoerterSuchen = MakeOption(kMenuGanzeWoerter, false);
  FMenuItem_CaseSensitiv = MakeOption(kMenuCaseSensitiv, false);
  FMenuItem_Rueckwaerts = MakeOption(kMenuRueckwaerts, false);
  FMenuItem_AltesSuchWortMerken = MakeOption(kMenuAltesSuchwort, true);
  FMenuItem_GenauDasNicht = MakeOption(kMenuGenauNicht, false);
  FPopupMenu2->addAction(FMenuItem_GanzeWoerterSuchen);
  FPopupMenu2->addAction(FMenuItem_CaseSensitiv);
  FPopupMenu2->addAction(FMenuItem_Rueckwaerts);
  FPopupMenu2->addSeparator();
  FPopupMenu2->addAction(FMenuItem_AltesSuchWortMerken);

  auto* separator = new QFrame(FToolBar1);
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Plain);
  separator->setForegroundRole(QPalette::Mid);
  FSeperator1 = separator;
  FPanel1 = new QWidget(FToolBar1);
  FPanel1->setObjectName(QStringLiteral("FPanel1"));
  // The edit lives on FPanel1 so SetZweiReihig can move it to a second row by moving the panel.
  FEdit = new TSearchEdit(FPanel1, [this] {
    RunReported("TrhSearchBox.OnEditKeyDown",
                [&] { GoAndFindInSearchObj(SearchForward(), false); });
  });
  FEdit->setObjectName(QStringLiteral("FEdit"));
  SetHint(FEdit, U("... Doppelklick für Suchworthistorie"));
  // Filtered for double-clicks, which open the history, and presses, which re-place the count
  // label.
  FEdit->installEventFilter(this);
  connect(FEdit, &QLineEdit::textChanged, this, [this] { Edit1Change(); });

  // A child of the edit showing the match count as "(n)" at its right end; hidden until a step
  // prints a count.
  FLabel = new QLabel(QStringLiteral("(0)"), FEdit);
  FLabel->setObjectName(QStringLiteral("FLabel"));
  FLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetFontColor(FLabel, clBlue);
  FLabel->installEventFilter(this);
  FLabel->hide();
  // Copies the initial ticks into FEngine.Options.
  SyncOptions();
}

// A tool button whose drop-down is Menu; it takes no focus, and its mouse moves drive the hint.
QToolButton* TrhSearchBox::MakeToolButton(const char* Name, QMenu* Menu, int Image,
                                          const char* HintText) {
  auto* button = new QToolButton(FToolBar1);
  button->setObjectName(QString::fromLatin1(Name));
  // A click runs the button's own action while its arrow opens Menu.
  button->setPopupMode(QToolButton::MenuButtonPopup);
  button->setMenu(Menu);
  button->setAutoRaise(true);
  // Clicking a button leaves the focus in the edit.
  button->setFocusPolicy(Qt::NoFocus);
  SetButtonImage(button, Image);
  SetHint(button, U(HintText));
  // Mouse moves arrive without a pressed button and reach eventFilter for the hint.
  button->setMouseTracking(true);
  button->installEventFilter(this);
  return button;
}

void TrhSearchBox::SetButtonImage(QToolButton* Button, int Index) {
  // Does nothing for a null button or before the image list exists.
  if (!Button || !FImgList) return;
  Button->setIcon(QIcon(QPixmap::fromImage(FImgList->Image(Index))));
}

// --- building on the window ---

void TrhSearchBox::showEvent(QShowEvent* Event) {
  TPanel::showEvent(Event);
  // Only the first show builds; FWndCreated keeps later shows from repeating it.
  if (!FWndCreated) CreateWnd();
}

void TrhSearchBox::CreateWnd() {
  FWndCreated = true;
  FbNoPanelResize = true;
  // FbFirstStart makes the first SetZweiReihig take the one-row layout.
  FbFirstStart = true;
  RunReported("TrhSearchBox.CreateWnd", [&] {
    // Returning here leaves only the lambda, so the lines after it still re-enable resizing and
    // lay out even a cleared or too narrow box.
    if (FCleared || width() < DpiScale(10)) return;
    FToolBar1->show();
    TSearchTarget* target = F_SearchInObj ? FEngine.Bind(F_SearchInObj) : nullptr;
    // The EingeschraenkteSuchMenge option exists only for object-tree targets; it is created and
    // added once even if CreateWnd runs again.
    if (target && target->IsObjectTree()) {
      if (!FMenuItem_EingeschraenkteSuchMenge)
        FMenuItem_EingeschraenkteSuchMenge =
            MakeOption(kMenuEingeschraenkt, FEngine.EingeschrSuchmenge);
      if (!FPopupMenu2->actions().contains(FMenuItem_EingeschraenkteSuchMenge))
        FPopupMenu2->addAction(FMenuItem_EingeschraenkteSuchMenge);
      FEngine.EingeschrSuchmenge = FMenuItem_EingeschraenkteSuchMenge->isChecked();
    }
    SetBevelOuter(bvNone);
    SetBorderStyle(bsNone);
    // Ticks are read before GetValuesFromReg because the AltesSuchWortMerken tick decides whether
    // the last word comes back.
    ReadOptionTicks(GetParentWindowAsZolmDlg());
    FLabel->hide();
    GetValuesFromReg();
  });
  FbNoPanelResize = false;
  SetCaption(QString());
  SetZweiReihig();
}

void TrhSearchBox::DestroyWnd() {
  FWndCreated = false;
  FbNoPanelResize = true;
}

TZolm_Allgemein* TrhSearchBox::GetParentWindowAsZolmDlg() const {
  return RunReported("TrhSearchBox.GetParentWindowAsZolmDlg", [&]() -> TZolm_Allgemein* {
    TZolm_Allgemein* form = nullptr;
    for (QObject* owner = parent(); owner && !form; owner = owner->parent())
      form = qobject_cast<TZolm_Allgemein*>(owner);
    // A found form is dropped when it or the box has no object name, and the application's main
    // form is tried instead; the result is null when that is not a TZolm_Allgemein either.
    if (form && (form->objectName().isEmpty() || objectName().isEmpty())) form = nullptr;
    if (!form) form = qobject_cast<TZolm_Allgemein*>(ApplicationMainForm());
    return form;
  });
}

std::string TrhSearchBox::KeyName(const char* Key) const {
  // The key is the box's object name followed by the key text, so two boxes on one form, say
  // Suche1 and Suche2, keep separate values.
  return objectName().toStdString() + Key;
}

void TrhSearchBox::ReadOptionTicks(TZolm_Allgemein* Form) {
  // Without a form the ticks stay as they are; each setChecked fires toggled, so FEngine.Options
  // follows.
  if (!Form) return;
  FMenuItem_GanzeWoerterSuchen->setChecked(
      Form->GetRegKey(KeyName(KEY_GANZE_WOERTER_SUCHEN), false, true));
  FMenuItem_CaseSensitiv->setChecked(
      Form->GetRegKey(KeyName(KEY_WOERTER_CASE_SENSITIV), false, true));
  FMenuItem_Rueckwaerts->setChecked(Form->GetRegKey(KeyName(KEY_RUECKWAERTS_SUCHEN), false, true));
  FMenuItem_GenauDasNicht->setChecked(Form->GetRegKey(KeyName(KEY_DAS_GENAU_NICHT), false, true));
  FMenuItem_AltesSuchWortMerken->setChecked(
      Form->GetRegKey(KeyName(KEY_ALTES_SUCHWORT_MERKEN), true, true));
  if (FMenuItem_EingeschraenkteSuchMenge) {
    FMenuItem_EingeschraenkteSuchMenge->setChecked(
        Form->GetRegKey(KeyName(KEY_EINGESCHRAENKTE_SUCHMENGE), FEngine.EingeschrSuchmenge, true));
    FEngine.EingeschrSuchmenge = FMenuItem_EingeschraenkteSuchMenge->isChecked();
  }
}

void TrhSearchBox::GetValuesFromReg() {
  RunReported("TrhSearchBox.GetValuesFromReg", [&] {
    TZolm_Allgemein* form = GetParentWindowAsZolmDlg();
    // The word is restored only with AltesSuchWortMerken ticked; the history is reloaded in either
    // case.
    if (form && FMenuItem_AltesSuchWortMerken->isChecked())
      FEdit->setText(QString::fromStdString(
          form->GetRegKey(KeyName(KEY_LAST_SEARCH_WORD), std::string(), true)));
    ReadFavsFromReg();
  });
}

void TrhSearchBox::SetValuesToReg() {
  RunReported("TrhSearchBox.SetValuesToReg", [&] {
    TZolm_Allgemein* form = GetParentWindowAsZolmDlg();
    if (!form || !FMenuItem_AltesSuchWortMerken) return;
    const bool remember = FMenuItem_AltesSuchWortMerken->isChecked();
    // With remembering off the stored word is overwritten with an empty string, so it does not
    // return on the next show.
    form->SetRegKey(KeyName(KEY_LAST_SEARCH_WORD),
                    remember && FEdit ? FEdit->text().toStdString() : std::string(), true);
    form->SetRegKey(KeyName(KEY_ALTES_SUCHWORT_MERKEN), remember, true);
    if (FMenuItem_EingeschraenkteSuchMenge)
      form->SetRegKey(KeyName(KEY_EINGESCHRAENKTE_SUCHMENGE),
                      FMenuItem_EingeschraenkteSuchMenge->isChecked(), true);
    form->SetRegKey(KeyName(KEY_GANZE_WOERTER_SUCHEN), FMenuItem_GanzeWoerterSuchen->isChecked(),
                    true);
    form->SetRegKey(KeyName(KEY_WOERTER_CASE_SENSITIV), FMenuItem_CaseSensitiv->isChecked(), true);
    form->SetRegKey(KeyName(KEY_RUECKWAERTS_SUCHEN), FMenuItem_Rueckwaerts->isChecked(), true);
    form->SetRegKey(KeyName(KEY_DAS_GENAU_NICHT), FMenuItem_GenauDasNicht->isChecked(), true);
  });
}

void TrhSearchBox::SyncOptions() {
  TSearchOptions& o = FEngine.Options;
  // Each field is copied only if its action exists; EingeschrSuchmenge is set separately by
  // CreateWnd, ReadOptionTicks and MenuItem2Click.
  if (FMenuItem_GanzeWoerterSuchen) o.WholeWords = FMenuItem_GanzeWoerterSuchen->isChecked();
  if (FMenuItem_CaseSensitiv) o.CaseSensitive = FMenuItem_CaseSensitiv->isChecked();
  if (FMenuItem_Rueckwaerts) o.Backward = FMenuItem_Rueckwaerts->isChecked();
  if (FMenuItem_GenauDasNicht) o.NotThis = FMenuItem_GenauDasNicht->isChecked();
}

bool TrhSearchBox::SearchForward() const {
  return !FEngine.Options.Backward;
}

// --- the step ---

void TrhSearchBox::GoAndFindInSearchObj(bool Forward, bool FromTimer) {
  RunReported("TrhSearchBox.GoAndFindInSearchObj", [&] {
    // Stopping the typing timer keeps a pending typed step from following a step started by ENTER
    // or a menu.
    if (Timer1) Timer1->stop();
    // Settings are saved before every step, even when there is no target.
    SetValuesToReg();
    QWidget* target = F_SearchInObj;
    if (!target || FCleared) return;
    // An empty word resets colour, re-initialises the bound target and shows "(0)"; the passes
    // still run afterwards.
    if (FEdit->text().isEmpty()) {
      SetEditColor(clWindow);
      if (FEngine.Bound()) FEngine.Bound()->ReInit();
      FLabelPrintOut(0);
      FLabel->repaint();
    }
    // While lines are walked, button 2 is off, the cursor is busy and button 3 shows the stop
    // image and serves as the cancel button.
    FToolButton2->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SetButtonImage(FToolButton3, siSucheStop);
    UsrBreakStart_();
    bool normal = true;
    try {
      FEngine.RunPasses(target, Forward, FromTimer);
    } catch (const std::exception& e) {
      ReportError("TrhSearchBox.GoAndFindInSearchObj", e);
      // A failed step is reported and skips _OnChange, but the cursor, buttons and break frame are
      // still restored below.
      normal = false;
    }
    UsrBreakEnd_();
    SetButtonImage(FToolButton3, siWortDel);
    QApplication::restoreOverrideCursor();
    FToolButton2->setEnabled(true);
    // After every step, failed or not, the dialog callback runs, the bound target restricts its
    // set and AfterStep follows.
    if (_CanReInitDlg) _CanReInitDlg(this);
    SchraenkeSuchmengeEin();
    if (TSearchTarget* bound = FEngine.Bound()) bound->AfterStep();
    if (normal) {
      FLabel->repaint();
      if (_OnChange) _OnChange(nullptr);
    }
  });
}

void TrhSearchBox::SchraenkeSuchmengeEin() {
  RunReported("TrhSearchBox.SchraenkeSuchmengeEin", [&] {
    // Nothing happens while no target is bound.
    if (TSearchTarget* bound = FEngine.Bound()) bound->Restrict();
  });
}

QString TrhSearchBox::EditText() const {
  return FEdit ? FEdit->text() : QString();
}

void TrhSearchBox::SetEditColor(TColor Color) {
  if (FEdit) SetColor(FEdit, Color);
}

void TrhSearchBox::FLabelPrintOut(int32_t Count) {
  if (!FLabel || !FEdit) return;
  // A count of 3 shows "(3)"; the label is resized and placed before the edit's colour changes
  // with the word.
  FLabel->setText(QStringLiteral("(%1)").arg(Count));
  FLabel->adjustSize();
  SetLabelPos(true);
  SetEditColor(FEdit->text().isEmpty() ? clWindow
                                       : ChangeBrightness(clNavy, 220, TColor(0x010101)));
}

void TrhSearchBox::SetLabelPos(bool Visible) {
  if (!FLabel || !FEdit || width() <= 0) return;
  FLabel->adjustSize();
  // Centred on the edit but never above one scaled pixel: unscaled, an edit 22 high and a label 16
  // high give a top of 3.
  const int top = std::max((FEdit->height() - FLabel->height()) / 2, DpiScale(1));
  // The right edge sits 7 scaled pixels inside the edit: an edit 150 wide and a label 20 wide give
  // an x of 123 unscaled.
  FLabel->move(FEdit->width() - FLabel->width() - DpiScale(7), top);
  FLabel->setVisible(Visible);
  FLabel->repaint();
}

// --- results ---

bool TrhSearchBox::IsInSearch() const {
  // True whenever the edit holds text, whether or not a step has run.
  return FEdit && !FEdit->text().isEmpty();
}

void TrhSearchBox::GetResults(QStringList& sl) {
  RunReported("TrhSearchBox.GetResults", [&] { FEngine.GetResults(sl); });
}

bool TrhSearchBox::IsInSearchSet(const QString& sName, QStringList& sl) {
  return RunReported("TrhSearchBox.IsInSearchSet",
                     [&] { return FEngine.IsInSearchSet(sName, sl); });
}

QStringList TrhSearchBox::DisplayTexts(int Max) {
  QStringList texts;
  GetResults(texts);
  // With 60 results and Max 56, the first 56 are kept.
  if (texts.size() > Max) texts.erase(texts.begin() + Max, texts.end());
  return texts;
}

void TrhSearchBox::PopupMenu1Popup() {
  RunReported("TrhSearchBox.PopupMenu1Popup", [&] {
    FPopupMenu1->clear();
    if (!FEngine.Bound()) return;
    // Texts and positions are read in parallel by index k, and k still advances for skipped texts
    // so the two stay aligned.
    const std::vector<int32_t> positions = FEngine.Results().Positions();
    const QStringList texts = DisplayTexts(kResultsMenuMax);
    for (qsizetype k = 0; k < texts.size(); ++k) {
      const QString shown = FEngine.HandleKategorieWeglassen(texts[k]);
      if (shown.isEmpty()) continue;
      QAction* item = FPopupMenu1->addAction(MenuCaption(shown));
      // The entry stores positions[k] - 1, which a pick hands to GotoLine.
      item->setData(positions[size_t(k)] - 1);
      item->setCheckable(true);
      // The entry matching the engine's current path is ticked.
      item->setChecked(texts[k] == FEngine.AktPath());
      connect(item, &QAction::triggered, this, [this, item] {
        RunReported("TrhSearchBox.MenuItem1Click", [&] { FEngine.GotoLine(item->data().toInt()); });
      });
    }
  });
}

void TrhSearchBox::ToolBar1MouseMove(QToolButton* Button, const QPoint& Pos) {
  RunReported("TrhSearchBox.ToolBar1MouseMove", [&] {
    // Every move stops the timer and hides the hint; a move to a new point or button restarts the
    // 100 ms wait.
    TimerHint->stop();
    if (Pos == FHintPos && Button == FSenderHint) return;
    FHintPos = Pos;
    FSenderHint = Button;
    SetShowHint(Button, false);
    TimerHint->start();
  });
}

void TrhSearchBox::TimerHintTimer() {
  RunReported("TrhSearchBox.TimerHintTimer", [&] {
    TimerHint->stop();
    QToolButton* button = FSenderHint;
    if (!button) return;
    SetShowHint(button, false);
    // Only button 2 gets a rebuilt hint: results "A" and "B" give "Suchergebnisse:", a blank line,
    // then "A" and "B" on lines of their own; with none the fixed text returns.
    if (button == FToolButton2) {
      QStringList shown;
      for (const QString& text : DisplayTexts(kResultsHintMax)) {
        const QString s = FEngine.HandleKategorieWeglassen(text);
        if (!s.isEmpty()) shown.push_back(s);
      }
      SetHint(button, shown.isEmpty() ? U("... Suche / Weitersuchen (ENTER) / Suchergebnisse.")
                                      : QStringLiteral("Suchergebnisse:  ") + kBoxCrLf + kBoxCrLf +
                                            shown.join(kBoxCrLf));
    }
    SetShowHint(button, true);
    RefreshControlHint(button);
  });
}

// --- typing, keys, options ---

void TrhSearchBox::Edit1Change() {
  RunReported("TrhSearchBox.Edit1Change", [&] {
    // Restarting means a step runs 500 ms after the last change; an emptied word resets the colour
    // at once.
    Timer1->stop();
    Timer1->start();
    if (FEdit->text().isEmpty()) SetEditColor(clWindow);
  });
}

void TrhSearchBox::ShowHistory() {
  RunReported("TrhSearchBox.Edit1OnDblClick", [&] {
    // Opens below the edit's left corner, and not at all while the history is empty.
    if (FPopupMenu3 && FEdit && !FPopupMenu3->isEmpty())
      FPopupMenu3->popup(FEdit->mapToGlobal(FEdit->rect().bottomLeft()));
  });
}

bool TrhSearchBox::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (Watched == FEdit || Watched == FLabel) {
    if (type == QEvent::MouseButtonDblClick) {
      ShowHistory();
      // On the label the double-click is consumed; on the edit it goes on so the edit's own
      // handling still runs.
      return Watched == FLabel;
    }
    // A press on the edit or the label re-places the count label and shows it.
    if (type == QEvent::MouseButtonPress) SetLabelPos(true);
  } else if (type == QEvent::MouseMove && (Watched == FToolButton2 || Watched == FToolButton3)) {
    ToolBar1MouseMove(static_cast<QToolButton*>(Watched),
                      static_cast<QMouseEvent*>(Event)->position().toPoint());
  }
  return TPanel::eventFilter(Watched, Event);
}

// WholeWords, CaseSensitive, NotThis and EingeschraenkteSuchMenge change what matches, so memories
// are dropped and a step runs; Backward only starts a new search; every pick is saved.
void TrhSearchBox::MenuItem2Click(QAction* Item) {
  RunReported("TrhSearchBox.MenuItem2Click", [&] {
    SyncOptions();
    if (Item == FMenuItem_GanzeWoerterSuchen || Item == FMenuItem_CaseSensitiv ||
        Item == FMenuItem_GenauDasNicht || Item == FMenuItem_EingeschraenkteSuchMenge) {
      if (Item == FMenuItem_EingeschraenkteSuchMenge)
        FEngine.EingeschrSuchmenge = Item->isChecked();
      FEngine.ClearMemories();
      GoAndFindInSearchObj(SearchForward(), false);
    } else if (Item == FMenuItem_Rueckwaerts) {
      FEngine.StartNewSearch();
    }
    SetValuesToReg();
  });
}

// --- history ---

QStringList TrhSearchBox::HistoryWords() const {
  QStringList words;
  if (!FPopupMenu3) return words;
  // Only entries with data count, so "[x]" and its separator are skipped; the order is the menu's,
  // newest first.
  for (QAction* item : FPopupMenu3->actions())
    if (!item->isSeparator() && item->data().isValid()) words.push_back(item->data().toString());
  return words;
}

void TrhSearchBox::InsertStartEntries3() {
  // Every non-empty history menu begins with these two entries, which is why new words go in at
  // index 2.
  QAction* clear = FPopupMenu3->addAction(kHistoryClear);
  connect(clear, &QAction::triggered, this, [this, clear] { MenuItem3Click(clear); });
  FPopupMenu3->addSeparator();
}

// The word is the item's data; its caption only shows it.
void TrhSearchBox::AddHistoryItem(const QString& Word, QAction* Before) {
  // Qt owns the action through the menu; the word kept as data is what MenuItem3Click puts back
  // into the edit.
  auto* item = new QAction(MenuCaption(Word), FPopupMenu3);
  item->setData(Word);
  connect(item, &QAction::triggered, this, [this, item] { MenuItem3Click(item); });
  FPopupMenu3->insertAction(Before, item);
}

void TrhSearchBox::AddPositiveSearchWord(const QString& Word) {
  RunReported("TrhSearchBox.AddPositiveSearchWord", [&] {
    if (!FPopupMenu3) return;
    // Equal words are removed first, so adding "b" to "[x]", separator, "a", "b" yields "[x]",
    // separator, "b", "a".
    for (QAction* item : FPopupMenu3->actions())
      if (item->data().isValid() && item->data().toString() == Word) {
        FPopupMenu3->removeAction(item);
        delete item;
      }
    if (FPopupMenu3->actions().isEmpty()) InsertStartEntries3();
    const QList<QAction*> items = FPopupMenu3->actions();
    // With only the two start entries left the word is appended, otherwise it goes in above the
    // newest word.
    AddHistoryItem(Word, items.size() == 2 ? nullptr : items[2]);
    // Beyond 32 actions the oldest words at the end are dropped.
    while (FPopupMenu3->actions().size() > kMaxHistoryItems) {
      QAction* last = FPopupMenu3->actions().back();
      FPopupMenu3->removeAction(last);
      delete last;
    }
    WriteFavsToReg();
  });
}

void TrhSearchBox::WriteFavsToReg() {
  RunReported("TrhSearchBox.WriteFavsToReg", [&] {
    // Duplicates are dropped by the current CaseSensitive option: "Abc" and "abc" both stay only
    // when it is ticked.
    const Qt::CaseSensitivity cs =
        FEngine.Options.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QStringList words;
    for (const QString& word : HistoryWords())
      if (!words.contains(word, cs)) words.push_back(word);
    const QString joined = words.join(kBoxCrLf);
    TZolm_Allgemein* form = GetParentWindowAsZolmDlg();
    // Nothing is written when there are no words, so the stored list keeps its last value.
    if (form && !joined.isEmpty())
      form->SetRegKey(KeyName(KEY_FAVORITEN), joined.toStdString(), true);
  });
}

void TrhSearchBox::ReadFavsFromReg() {
  RunReported("TrhSearchBox.ReadFavsFromReg", [&] {
    // Cleared first; with no form or no stored words the menu stays empty and ShowHistory opens
    // nothing.
    FPopupMenu3->clear();
    TZolm_Allgemein* form = GetParentWindowAsZolmDlg();
    if (!form) return;
    const QString stored =
        QString::fromStdString(form->GetRegKey(KeyName(KEY_FAVORITEN), std::string(), true));
    // Any line-break style splits, empty lines are dropped and the stored order is kept.
    QStringList lines = stored.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    lines.removeAll(QString());
    if (lines.isEmpty()) return;
    InsertStartEntries3();
    for (const QString& word : lines)
      AddHistoryItem(word, nullptr);
  });
}

void TrhSearchBox::MenuItem3Click(QAction* Item) {
  RunReported("TrhSearchBox.MenuItem3Click", [&] {
    if (!Item->data().isValid()) return;  // "[x]" and the divider
    // setText restarts the typing timer, but the step that follows stops it, so the word is
    // searched once.
    FEngine.ClearMemories();
    FEdit->setText(Item->data().toString());
    GoAndFindInSearchObj(SearchForward(), false);
  });
}

// --- layout ---

void TrhSearchBox::resizeEvent(QResizeEvent* Event) {
  TPanel::resizeEvent(Event);
  PanelResize();
}

void TrhSearchBox::PanelResize() {
  RunReported("TrhSearchBox.PanelResize", [&] {
    // FbNoPanelResize also blocks re-entry, since SetZweiReihig's SetHeight resizes the panel
    // again.
    if (FbNoPanelResize || width() <= 0) return;
    FbNoPanelResize = true;
    SetZweiReihig();
    FbNoPanelResize = false;
    if (isVisible()) SetLabelPos(true);
  });
}

// Lays out buttons, separator and edit in one or two rows. Where DpiScale returns its argument and
// the width is 200, B is 72 and oneRow is 200 - 72 - 1 - 2 = 125. One row is chosen outside
// two-row mode from 144 pixels up, and on the first layout or with F__NieZweireihig; in two-row
// mode an edit 150 wide needs 72 + 1 + 1 + 150 = 224 > 200, so it wraps to a second row 198 wide
// and the bar becomes 44 high. Otherwise the edit keeps its current width.
void TrhSearchBox::SetZweiReihig() {
  RunReported("TrhSearchBox.SetZweiReihig", [&] {
    if (!FPanel1 || !FToolButton2 || !FToolButton3 || !FSeperator1 || width() <= 0) return;
    const int buttonH = DpiScale(22);
    const int buttonW = DpiScale(36);
    const int sepW = DpiScale(1);
    const int gap = DpiScale(1);
    const int B = 2 * buttonW;
    const int oneRow = std::max(width() - B - sepW - 2 * gap, 0);
    bool wrapped = false;
    int editW = FPanel1->width();
    if (!F_ZweiReihig && width() >= 2 * B) {
      // A panel taller than 30 scaled pixels shrinks back to one row's height.
      if (height() > DpiScale(30)) SetHeight(this, DpiScale(3) + buttonH);
      editW = oneRow;
    } else if (FbFirstStart || F__NieZweireihig) {
      editW = oneRow;
      FbFirstStart = false;
    } else if (F_ZweiReihig && B + sepW + gap + editW > width()) {
      // The edit does not fit behind the buttons: it takes a row of its own.
      wrapped = true;
      editW = std::max(width() - 2 * sepW, 0);
    }
    FToolButton3->setGeometry(0, 0, buttonW, buttonH);
    FToolButton2->setGeometry(buttonW, 0, buttonW, buttonH);
    FSeperator1->setGeometry(B + gap, DpiScale(3), sepW, buttonH - DpiScale(6));
    if (wrapped)
      FPanel1->setGeometry(sepW, buttonH, editW, buttonH);
    else
      FPanel1->setGeometry(B + sepW + 2 * gap, 0, editW, buttonH);
    FEdit->setGeometry(0, 0, editW, buttonH);
    const QRect bar(0, 0, width(), wrapped ? 2 * buttonH : buttonH);
    // Only a changed bar starts the deferred height check in Timer2Timer.
    if (FToolBar1->geometry() != bar) {
      FToolBar1->setGeometry(bar);
      FTimer2->start();
    }
    SetLabelPos(FLabel->isVisible());
  });
}

void TrhSearchBox::Timer2Timer() {
  RunReported("TrhSearchBox.Timer2Timer", [&] {
    FTimer2->stop();
    if (!FToolBar1 || width() <= 0) return;
    // The panel only grows here, to fit a two-row bar; shrinking happens in SetZweiReihig.
    if (FToolBar1->height() > height()) SetHeight(this, FToolBar1->height());
  });
}

void TrhSearchBox::Set_ZweiReihig(bool Value) {
  F_ZweiReihig = Value;
  SetZweiReihig();
}

// --- properties and plain operations ---

void TrhSearchBox::Set_SearchInObj(QWidget* Value) {
  F_SearchInObj = Value;
  // Dropping the target stops a pending typed step; the timer's handler also checks F_SearchInObj.
  if (!Value && Timer1) Timer1->stop();
}

bool TrhSearchBox::_AltesSuchWortMerken() const {
  // False while the option action does not exist.
  return FMenuItem_AltesSuchWortMerken && FMenuItem_AltesSuchWortMerken->isChecked();
}

void TrhSearchBox::Set_AltesSuchWortMerken(bool Value) {
  if (FMenuItem_AltesSuchWortMerken) FMenuItem_AltesSuchWortMerken->setChecked(Value);
}

void TrhSearchBox::setEnabledAll(bool Value) {
  RunReported("TrhSearchBox.writeEnabled", [&] {
    setEnabled(Value);
    // Each part is set explicitly as well as the panel.
    for (QWidget* part :
         {static_cast<QWidget*>(FLabel.data()), FToolBar1.data(),
          static_cast<QWidget*>(FToolButton2.data()), static_cast<QWidget*>(FToolButton3.data()),
          static_cast<QWidget*>(FEdit.data())})
      if (part) part->setEnabled(Value);
  });
}

QString TrhSearchBox::Text() const {
  return EditText();
}

void TrhSearchBox::SetText(const QString& Value) {
  if (!FEdit) return;
  // setText restarts the typing timer, so with a target set a step follows 500 ms later.
  FEdit->setText(Value);
  // Focus moves to the edit only for a non-empty word and only when it can take it.
  if (!Value.isEmpty() && !FEdit->hasFocus() && FEdit->isEnabled() && FEdit->isVisible())
    FEdit->setFocus();
}

bool TrhSearchBox::Focused() const {
  return RunReported("TrhSearchBox.focused", [&] { return FEdit && FEdit->hasFocus(); });
}

void TrhSearchBox::SetFocus() {
  if (FEdit && FEdit->isEnabled() && FEdit->isVisible()) FEdit->setFocus();
}

void TrhSearchBox::SetReadyState() {
  SetEditColor(clWindow);
}

void TrhSearchBox::DoSearch() {
  // The step comes from the typing timer, 500 ms later, and only with a target set.
  if (F_SearchInObj && Timer1) Timer1->start();
}

void TrhSearchBox::Stop() {
  // Runs a full step in the current direction, as a click on button 2 does.
  RunReported("TrhSearchBox.Stop", [&] { GoAndFindInSearchObj(SearchForward(), false); });
}

void TrhSearchBox::Clear() {
  RunReported("TrhSearchBox.clear", [&] {
    // Emptying the edit restarts the typing timer, which is why it is stopped right after.
    if (FEdit) FEdit->clear();
    // Emptying the edit restarts the typing timer: nothing may search any more.
    if (Timer1) Timer1->stop();
    if (TimerHint) TimerHint->stop();
    // FCleared blocks later steps and CreateWnd's build; parts are detached before the menus and
    // tool bar are deleted, the bar taking its buttons, panel, edit and label with it.
    FCleared = true;
    DetachParts();
    delete FPopupMenu1.data();
    delete FPopupMenu2.data();
    delete FPopupMenu3.data();
    delete FToolBar1.data();
  });
}

// --- cancelling ---

void TrhSearchBox::UsrBreakStart_() {
  // The poll clock starts invalid so the first check polls at once; without a form or a Start hook
  // no frame opens and the flag stays false.
  FbUsrBreak = false;
  FBreakStarted = false;
  FBreakPoll.invalidate();
  TZolm_Allgemein* form = GetParentWindowAsZolmDlg();
  const TSearchUsrBreakHooks& hooks = SearchUsrBreakHooks();
  if (form && hooks.Start) {
    hooks.Start(form, &FbUsrBreak, FToolButton3, nullptr);
    FBreakStarted = true;
  }
}

bool TrhSearchBox::bIsUsrBreak() {
  const TSearchUsrBreakHooks& hooks = SearchUsrBreakHooks();
  // The hook runs at most every 20 ms: checks at 0, 5 and 25 ms call it at 0 and 25. Its return
  // value is ignored; the answer is the flag the frame sets through the pointer given at start.
  if (FBreakStarted && hooks.IsBreak &&
      (!FBreakPoll.isValid() || FBreakPoll.elapsed() >= kBreakPollMs)) {
    FBreakPoll.start();
    hooks.IsBreak();
  }
  return FbUsrBreak;
}

void TrhSearchBox::UsrBreakEnd_() {
  const TSearchUsrBreakHooks& hooks = SearchUsrBreakHooks();
  // Only a frame this box started is ended, and the flag is cleared so the next step starts
  // unbroken.
  if (FBreakStarted && hooks.End) hooks.End();
  FBreakStarted = false;
  FbUsrBreak = false;
}
