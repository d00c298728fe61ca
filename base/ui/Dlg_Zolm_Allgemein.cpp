/*
 * Implements the base dialog form that the program's other forms derive from: construction,
 * teardown, keyboard handling, file drops, help and stored settings. The constructor builds the
 * form's fixed parts while component loading is on. A factory then calls FinishCreation, which
 * names the form, clears loading and runs FormCreate (scaling, tool-bar tracking, drop and style
 * setup) and then AfterConstruction. Key events reach PreviewKey as classic key codes and are
 * routed to FormShortCut, FormKeyDown and FormKeyUp, where Esc and Enter get their form-wide
 * meaning. Teardown runs DoDestroy once, from DeferredDelete or the destructor; it saves the
 * placement and then tears down the owned forms.
 */
#include "base/ui/Dlg_Zolm_Allgemein.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPolygonF>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <unordered_set>

#include "base/core/MessageBox.h"
#include "base/core/SelfRegistry.h"
#include "base/core/cadinterface.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/ControlKinds.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DialogColors.h"
#include "base/ui/DropFiles.h"
#include "base/ui/FormRegistryAccess.h"
#include "base/ui/ReduceControl.h"
#include "base/ui/SelfRegistryForms.h"
#include "base/ui/SkinSettings.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "base/ui/ZolmKeyFilter.h"
#include "base/ui/rhZolmGraphicHintWindow.h"

namespace {

// --- help ---

int32_t DefaultRunHelp(QWidget* /*Form*/, const std::string& HelpFile, uint32_t /*Command*/,
                       int32_t /*Context*/) {
  // Returns 1 only when HelpFile names an existing regular file and the desktop opens it; a
  // missing path or a directory gives 0 without trying.
  const QString file = QString::fromStdString(HelpFile);
  if (!QFileInfo(file).isFile()) return 0;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file)) ? 1 : 0;
}

// Null means Run_Help_Context falls back to DefaultRunHelp.
TRunHelpHook gRunHelpHook = nullptr;
// Run_Help_Context replaces this for the length of one help call and then puts the previous value
// back.
std::string gApplicationHelpFile;

// --- controls ---

bool BoolProperty(const QObject* c, const char* Name) {
  // A control that does not publish Name reads as false, so callers need not test for the property
  // first.
  return PublishesProperty(c, Name) && c->property(Name).toBool();
}

// The controls Parent owns directly: its components whose nearest owning component is Parent.
std::vector<QWidget*> DirectlyOwnedControls(QWidget* Parent) {
  // Each widget's parent chain is climbed until it meets Parent or another owned component.
  // Example: with Parent → Panel → Edit, Edit's climb stops at Panel, so only Panel is returned
  // and Edit belongs to Panel.
  const std::vector<QObject*> all = OwnedComponents(Parent);
  const std::unordered_set<QObject*> owned(all.begin(), all.end());
  std::vector<QWidget*> out;
  for (QObject* o : all) {
    if (!o->isWidgetType()) continue;
    QObject* a = o->parent();
    while (a && a != Parent && !owned.count(a))
      a = a->parent();
    if (a == Parent) out.push_back(static_cast<QWidget*>(o));
  }
  return out;
}

// Only direct children are searched; a null Control gives null.
QLineEdit* InnerLineEdit(QWidget* Control) {
  return Control ? Control->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The edit whose undo ESC uses: the control itself, or a spin box's line edit.
bool EditCanUndo(QWidget* Control) {
  // A spin box answers through its inner line edit, and a read-only memo or rich edit reports no
  // undo even when it has history.
  if (!Control) return false;
  if (auto* edit = qobject_cast<QLineEdit*>(Control)) return edit->isUndoAvailable();
  if (qobject_cast<QAbstractSpinBox*>(Control)) {
    QLineEdit* edit = InnerLineEdit(Control);
    return edit && edit->isUndoAvailable();
  }
  if (auto* memo = qobject_cast<QPlainTextEdit*>(Control))
    return !memo->isReadOnly() && memo->document()->isUndoAvailable();
  if (auto* rich = qobject_cast<QTextEdit*>(Control))
    return !rich->isReadOnly() && rich->document()->isUndoAvailable();
  return false;
}

// Undoes the last change and forgets the undo history (nothing is left to redo either).
void UndoAndForget(QWidget* Control) {
  QLineEdit* edit = qobject_cast<QLineEdit*>(Control);
  if (!edit && qobject_cast<QAbstractSpinBox*>(Control)) edit = InnerLineEdit(Control);
  if (edit) {
    edit->undo();
    // setText resets the modified flag and moves the cursor to the end, so both are read here and
    // put back afterwards.
    const bool modified = edit->isModified();
    const int cursor = edit->cursorPosition();
    edit->setText(edit->text());  // setText clears the history
    edit->setModified(modified);
    edit->setCursorPosition(cursor);
    return;
  }
  if (auto* memo = qobject_cast<QPlainTextEdit*>(Control)) {
    memo->undo();
    // Clearing the stacks leaves nothing to undo, so a second Esc finds EditCanUndo false and
    // FormKeyDown closes the form instead.
    memo->document()->clearUndoRedoStacks();
  } else if (auto* rich = qobject_cast<QTextEdit*>(Control)) {
    rich->undo();
    rich->document()->clearUndoRedoStacks();
  }
}

// Tab stop and focusable in the classic sense.
bool TakesFocus(const QWidget* w) {
  // The focus proxy's policy counts, so a compound control whose proxy takes focus counts as
  // focusable.
  const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
  return f->focusPolicy() != Qt::NoFocus;
}
bool IsTabStop(const QWidget* w) {
  const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
  // A widget with click focus only takes the focus but is no tab stop.
  return (f->focusPolicy() & Qt::TabFocus) != 0;
}

// The form's controls that take the focus, in tab order (the focus chain).
std::vector<QWidget*> TabOrderList(const TZolm_Allgemein* Form) {
  // Only owned controls that take the focus are kept, and these are the only ones the focus-chain
  // walk below collects.
  std::unordered_set<QWidget*> components;
  for (QWidget* w : OwnedControls(const_cast<TZolm_Allgemein*>(Form)))
    if (TakesFocus(w)) components.insert(w);
  std::vector<QWidget*> order;
  std::unordered_set<QWidget*> seen;
  // The chain is a ring through the window's widgets; the bound only guards against a broken one.
  const size_t bound = size_t(Form->findChildren<QWidget*>().size()) + 2;
  QWidget* w = Form->nextInFocusChain();
  // The walk starts after Form and ends on returning to it; seen keeps a widget from being listed
  // twice.
  for (size_t i = 0; w && w != Form && i < bound; ++i, w = w->nextInFocusChain())
    if (components.count(w) && seen.insert(w).second) order.push_back(w);
  return order;
}

QWidget* NextInTabOrder(const TZolm_Allgemein* Form, const std::vector<QWidget*>& Order,
                        QWidget* Cur, bool GoForward, bool CheckTabStop, bool CheckParent) {
  // A Cur that is not in Order gives null, and so does a Cur that is null.
  const auto it = std::find(Order.begin(), Order.end(), Cur);
  if (it == Order.end()) return nullptr;
  const size_t count = Order.size();
  const size_t start = size_t(it - Order.begin());
  size_t i = start;
  do {
    // The index wraps in both directions. Example: with 4 entries and start 0, going back gives (0
    // + 4 − 1) % 4 = 3. The last candidate tested is Cur itself, so a lone qualifying Cur is
    // returned.
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    QWidget* c = Order[i];
    // isVisibleTo(Form) also excludes controls hidden under a hidden parent.
    const bool canFocus = c->isEnabled() && c->isVisibleTo(Form);
    if (canFocus && (!CheckTabStop || IsTabStop(c)) && (!CheckParent || ParentControl(c) == Form))
      return c;
  } while (i != start);
  return nullptr;
}

// Arrows of the collapsible controls' image lists: 0 left, 1 right, 2 up, 3 down.
QImage ArrowImage(int Direction) {
  // A 16×16 transparent image with a dark grey antialiased triangle; any Direction other than 0, 1
  // or 2 draws the downward arrow.
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(64, 64, 64));
  QPolygonF tri;
  switch (Direction) {
    case 0:
      tri << QPointF(11, 3) << QPointF(11, 13) << QPointF(5, 8);
      break;
    case 1:
      tri << QPointF(5, 3) << QPointF(5, 13) << QPointF(11, 8);
      break;
    case 2:
      tri << QPointF(3, 11) << QPointF(13, 11) << QPointF(8, 5);
      break;
    default:
      tri << QPointF(3, 5) << QPointF(13, 5) << QPointF(8, 11);
      break;
  }
  p.drawPolygon(tri);
  return img;
}

}  // namespace

// --- the base form: construction ---

TZolm_Allgemein::TZolm_Allgemein(QWidget* AMainForm) : QDialog(AMainForm), FMainForm(AMainForm) {
  // Loading while the constructors make the controls (cleared by the factory).
  SetComponentLoading(this, true);
  RegisterBaseForm(this);
  TZolmKeyFilter::Install();

  MakeAlignContainer(this);
  SetFont(this, CreateDefaultFont());
  SetColor(this, clBtnFace);
  // Keeps the current position and sets the design size from which the later scaling starts.
  SetBounds(this, x(), y(), 498, 323);

  Panel = new TPanel(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->SetBevelOuter(bvNone);
  Panel->SetBevelInner(bvNone);
  SetAlign(Panel, alClient);

  // Image index 0 and 1 are the left and right arrows here; the vertical list holds up and down in
  // the same order.
  ImageListReduceHor = new TImageList(this);
  ImageListReduceHor->setObjectName(QStringLiteral("ImageListReduceHor"));
  ImageListReduceHor->Add(ArrowImage(0));
  ImageListReduceHor->Add(ArrowImage(1));
  ImageListReduceVert = new TImageList(this);
  ImageListReduceVert->setObjectName(QStringLiteral("ImageListReduceVert"));
  ImageListReduceVert->Add(ArrowImage(2));
  ImageListReduceVert->Add(ArrowImage(3));

  // Its timeout only stops it, and hiding the form stops it as well.
  TimerForeground = new QTimer(this);
  TimerForeground->setObjectName(QStringLiteral("TimerForeground"));
  TimerForeground->setInterval(500);
  connect(TimerForeground, &QTimer::timeout, this, &TZolm_Allgemein::TimerForegroundTimer);

  // FinishCreation sets this again once the object name has been given.
  FsFormName = objectName().toStdString();
  // The state moves to ssScaling in FormCreate and to ssScaled in AfterConstruction.
  FScaleState = ssUnScaled;
}

// DoDestroy may already have run from DeferredDelete; its own flag makes this second call return
// at once.
TZolm_Allgemein::~TZolm_Allgemein() {
  try {
    DoDestroy();
    FMainForm = nullptr;
  } catch (const std::exception& e) {
    ReportError(("TZolm_Allgemein.Destroy  --  " + FsFormName).c_str(), e);
  }
  UnregisterBaseForm(this);
  // FormDestroy normally frees and nulls Frco1, making this delete a no-op; it frees the object
  // only when FormDestroy did not run or failed before reaching its delete.
  delete Frco1;
  Frco1 = nullptr;
}

// FCreated makes repeated calls return, so FormCreate and AfterConstruction run at most once per
// form.
void TZolm_Allgemein::FinishCreation(TZolm_Allgemein* Form) {
  if (!Form || Form->FCreated) return;
  const QMetaObject* meta = Form->metaObject();
  // Kept so that SavePlacement can still find the made class's key once the destructor has left
  // only the base part.
  Form->FCreatedMeta = meta;
  if (Form->objectName().isEmpty()) {
    QString name = QString::fromLatin1(meta->className());
    // The first character of the class name is dropped: a class named "TZolm_Allgemein" gives the
    // object name "Zolm_Allgemein".
    name.remove(0, 1);
    Form->setObjectName(name);
  }
  Form->FsFormName = Form->objectName().toStdString();
  // Loading is cleared before FormCreate, so the handlers it triggers see a finished form.
  SetComponentLoading(Form, false);
  Form->FCreated = true;
  // Copied before FormCreate so that both reports name the class that was made.
  const std::string cls = meta->className();
  try {
    Form->FormCreate();
  } catch (const std::exception& e) {
    // As the classic forms do: the failure is shown and the form is made all the same.
    ReportError((cls + ".FormCreate").c_str(), e);
  }
  try {
    Form->AfterConstruction();
  } catch (const std::exception& e) {
    ReportError((cls + ".AfterConstruction").c_str(), e);
  }
}

void TZolm_Allgemein::AfterConstruction() {
  try {
    ScaleComponents(this);
  } catch (const std::exception& e) {
    // ScaleComponents has shown where it failed, level by level, and passes the message on
    // marked " (Stack)"; this is the form's one report of it. The form is used as it is.
    ReportError("TZolm_Allgemein.AfterConstruction", e);
  }
  // The one scaling of this window is over, failed or not (nothing scales it again).
  FScaleState = ssScaled;
}

void TZolm_Allgemein::FormCreate() {
  try {
    // This runs before ScaleForm, so the tool bars are already unwrapped when they are scaled.
    PrepareToolBars();  // wrapping tool bars stop wrapping
    FScaleState = ssScaling;
    ScaleForm(this);
    PrepareFormImages(this, true);
    // The baseline width that KeepRightAnchoredWidths measures later resizes against.
    FToolbarWidth = width();
    // Each tracked tool bar gets the marker property and this form as event filter, so eventFilter
    // can tell its Resize events apart. The marker check keeps the filter from being installed
    // twice.
    for (QWidget* c : OwnedControls(this)) {
      if (!IsToolBar(c)) continue;
      // After PrepareToolBars, only tool bars that are both wrapable and auto-sized are still
      // wrapable, and only those are skipped.
      if (BoolProperty(c, "Wrapable") && BoolProperty(c, "AutoSize")) continue;
      if (c->property("_jux_keep_right").toBool()) continue;
      c->setProperty("_jux_keep_right", true);
      c->installEventFilter(this);
    }
    if (IsWindowsVersion(4))
      for (QObject* c : OwnedComponents(this))
        SetClassicGridStyle(c);
    FbAutoMode = false;
    InstallGraphicHintWindow();
    FIsClosing = false;
    SetControlStyle(this);
    // With drops on, every owned control also reports to eventFilter, so a file dragged over any
    // control reaches FilterFileDrag.
    setAcceptDrops(QuestionEnableDropFiles());
    if (acceptDrops())
      for (QWidget* c : OwnedControls(this))
        c->installEventFilter(this);
    FOnESCusrBreak = nullptr;
    // Any earlier object is freed before the new one is made, so a second run does not leak it.
    delete Frco1;
    Frco1 = new TReduceControlObj(this);
    SelfRegGetForm(this);
    FHelpHandlerActive = true;
    // Opacity 0.0–1.0 becomes 0–255 with rounding. Example: 1.0 gives 255 and 0.5 gives
    // lround(127.5) = 128; the clamp keeps odd values in range.
    FAlphaBlendValue = uint8_t(std::clamp(std::lround(windowOpacity() * 255.0), 0L, 255L));
    SwitchOffNavigatorRepeat();
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.FormCreate", e);
  }
}

void TZolm_Allgemein::PrepareToolBars() {
  for (QWidget* c : OwnedControls(this))
    if (IsToolBar(c) && BoolProperty(c, "Wrapable") && !BoolProperty(c, "AutoSize"))
      c->setProperty("Wrapable", false);
}

// Navigators are found by class name, and every button inside them stops auto-repeating.
void TZolm_Allgemein::SwitchOffNavigatorRepeat() {
  for (QWidget* c : OwnedControls(this))
    if (c->inherits("TDBNavigator"))
      for (QAbstractButton* b : c->findChildren<QAbstractButton*>())
        b->setAutoRepeat(false);
}

void TZolm_Allgemein::KeepRightAnchoredWidths() {
  try {
    // Example: the form grows from 500 to 560, so delta is 60, and each tool-bar child anchored
    // both left and right becomes 60 pixels wider. Other children keep their width.
    const int32_t delta = width() - FToolbarWidth;
    if (delta != 0) {
      for (QWidget* bar : OwnedControls(this)) {
        if (!IsToolBar(bar)) continue;
        for (QWidget* c : ChildControls(bar)) {
          const TAnchors a = Anchors(c);
          if (a.Contains(akLeft) && a.Contains(akRight)) SetWidth(c, Width(c) + delta);
        }
      }
    }
    // Stored even when delta is 0, so the next resize is measured from the current width and not
    // from the first one.
    FToolbarWidth = width();
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.KeepRightAnchoredWidths", e);
  }
}

// --- destruction ---

void TZolm_Allgemein::DoDestroy() {
  // Guards against the second call, since both event (DeferredDelete) and the destructor come
  // here.
  if (FDestroyDone) return;
  FDestroyDone = true;
  UnregisterBaseForm(this);
  // FormDestroy runs only for forms whose FinishCreation has completed.
  if (FCreated) {
    try {
      FormDestroy();
    } catch (const std::exception& e) {
      ReportError(("TZolm_Allgemein.FormDestroy  --  " + FsFormName).c_str(), e);
    }
  }
  // The forms this one owns end after it, as owned components do.
  const QObjectList children = this->children();
  for (QObject* child : children)
    if (auto* form = qobject_cast<TZolm_Allgemein*>(child)) form->DoDestroy();
}

void TZolm_Allgemein::FormDestroy() {
  try {
    // The placement is saved before Frco1 is freed.
    SavePlacement();
    delete Frco1;
    Frco1 = nullptr;
  } catch (const std::exception& e) {
    ReportError(("TZolm_Allgemein.FormDestroy  --  " + FsFormName).c_str(), e);
  }
}

void TZolm_Allgemein::SavePlacement() {
  // The normal path covers two cases: the class is unchanged, or FinishCreation never ran and
  // there is no recorded class.
  if (!FCreatedMeta || metaObject() == FCreatedMeta) {
    SelfRegSetForm(this);
    return;
  }
  // A plain delete: the derived parts are gone and the class looks like the base form's, so the
  // key is that of the class that was made.
  TSelfReg* reg = SelfRegGlobal;
  if (!reg) return;
  const std::string path =
      reg->Get_AppPath() + SelfRegFormKeyOfClass(FCreatedMeta->className()) + "\\";
  try {
    // Both SetCurrent variants are tried, and a failure in either is swallowed, so teardown goes
    // on.
    if (reg->SetCurrent(path, true) || reg->SetCurrent(path, false))
      TSelfRegForms(*reg).SetForm(this);
  } catch (...) {
  }
  // The registry's current key is put back to the application path whether or not the write
  // succeeded.
  TFormRegistryAccess::MakeCurrent(*reg, reg->Get_AppPath());
}

// --- events ---

bool TZolm_Allgemein::event(QEvent* Event) {
  // deleteLater (close with WA_DeleteOnClose): the whole chain runs while the form is complete.
  if (Event->type() == QEvent::DeferredDelete) DoDestroy();
  return QDialog::event(Event);
}

bool TZolm_Allgemein::eventFilter(QObject* Watched, QEvent* Event) {
  // Only tool bars marked in FormCreate trigger the width adjustment.
  if (Event->type() == QEvent::Resize && Watched->property("_jux_keep_right").toBool())
    KeepRightAnchoredWidths();
  // Only drags over child controls are taken here; the form's own drags go to dragEnterEvent and
  // dropEvent.
  if (Watched != this && FilterFileDrag(Event)) return true;
  return QDialog::eventFilter(Watched, Event);
}

void TZolm_Allgemein::setVisible(bool Visible) {
  // CreateWnd runs once, just before the first show.
  if (Visible && !FWndCreated) {
    FWndCreated = true;
    CreateWnd();
  }
  QDialog::setVisible(Visible);
}

void TZolm_Allgemein::showEvent(QShowEvent* Event) {
  // Spontaneous show and hide events come from the window system, for example on minimise and
  // restore. They do not run FormShow or FormHide.
  if (!Event->spontaneous()) {
    FVisibleState = true;
    FormShow();
  }
  QDialog::showEvent(Event);
}

void TZolm_Allgemein::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) {
    // The timer stops whenever the program hides the form.
    TimerForeground->stop();
    FVisibleState = false;
    FormHide();
  }
  QDialog::hideEvent(Event);
}

void TZolm_Allgemein::closeEvent(QCloseEvent* Event) {
  // FIsClosing is set before QDialog handles the close.
  FormClose();
  QDialog::closeEvent(Event);
}

void TZolm_Allgemein::resizeEvent(QResizeEvent* Event) {
  // The base class runs first, so FormResize reads the new size.
  QDialog::resizeEvent(Event);
  FormResize();
}

void TZolm_Allgemein::keyPressEvent(QKeyEvent* Event) {
  // QDialog would reject on Esc and press the default button on Enter; here these keys do what
  // the form's key handling makes of them, and nothing else.
  if (Event->matches(QKeySequence::Cancel) || Event->key() == Qt::Key_Return ||
      Event->key() == Qt::Key_Enter) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TZolm_Allgemein::dragEnterEvent(QDragEnterEvent* Event) {
  // The drag is accepted only when the form takes drops and the data holds files that may be
  // dropped.
  if (acceptDrops() && HasDroppableFiles(Event->mimeData())) {
    Event->acceptProposedAction();
    return;
  }
  QDialog::dragEnterEvent(Event);
}

void TZolm_Allgemein::dropEvent(QDropEvent* Event) {
  QDialog::dropEvent(Event);
  DropFiles(Event);
}

// Each file goes to SetFileToComponent, and AfterDropFiles runs once after all of them.
void TZolm_Allgemein::DropFiles(QDropEvent* Event) {
  DDWMDROPFILES(
      Event->mimeData(),
      [this](const std::string& FileName) { return SetFileToComponent(FileName); }, this);
  AfterDropFiles();
  Event->acceptProposedAction();
}

bool TZolm_Allgemein::FilterFileDrag(QEvent* Event) {
  // A file dropped anywhere on the window belongs to the window, not to the control under the
  // mouse (a line edit would take the file's name as text).
  const QEvent::Type type = Event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  if (!acceptDrops()) return false;
  // Enter and move events derive from QDropEvent in Qt, so this cast holds for all three types.
  auto* drop = static_cast<QDropEvent*>(Event);
  if (!HasDroppableFiles(drop->mimeData())) return false;
  // Returning true keeps the event from the control under the mouse.
  if (type == QEvent::Drop)
    DropFiles(drop);
  else
    drop->acceptProposedAction();
  return true;
}

// --- window ---

void TZolm_Allgemein::CreateParams(TCreateParams& Params) {
  // The owner is the Qt parent's window, unless the application main form has a native window and
  // is not this form; in that case the main form wins.
  Params.WndParent = parentWidget() ? parentWidget()->window() : nullptr;
  QWidget* main = ApplicationMainForm();
  if (main && main->window() != this && main->window()->windowHandle())
    Params.WndParent = main->window();
}

void TZolm_Allgemein::CreateWnd() {
  // Qt has no default-position-only mode to switch off: the stored placement decides anyway.
  try {
    TCreateParams params;
    CreateParams(params);
    // The native window is made now so that windowHandle exists for setTransientParent.
    if (!testAttribute(Qt::WA_WState_Created)) create();
    // A form with a Qt parent belongs to that parent; any other to the owner window found here.
    QWidget* owner = params.WndParent;
    // Only parentless forms get a transient parent, and only when both native windows exist.
    if (!parentWidget() && owner && owner != this && owner->windowHandle() && windowHandle())
      windowHandle()->setTransientParent(owner->windowHandle());
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.CreateWnd", e);
  }
}

bool TZolm_Allgemein::WantChildKey(QWidget* Child, QKeyEvent* Event) {
  if (!Child || !Event) return false;
  QKeyEvent probe(QEvent::ShortcutOverride, Event->key(), Event->modifiers(), Event->text(),
                  Event->isAutoRepeat(), ushort(Event->count()));
  // The probe starts ignored, so only an explicit accept by the child counts as wanting the key.
  probe.ignore();
  const TZolmKeyFilter::TProbe probing;
  QCoreApplication::sendEvent(Child, &probe);
  return probe.isAccepted();
}

// --- keys ---

bool TZolm_Allgemein::PreviewKey(QWidget* Receiver, QKeyEvent* Event) {
  // Keys without a classic code are passed on untouched.
  const uint16_t vk = VclKeyFromQt(Event->key());
  if (vk == 0) return false;
  // Only Shift, Ctrl, Alt and Meta are kept; other modifiers such as keypad do not reach the
  // handlers.
  const Qt::KeyboardModifiers shift =
      Event->modifiers() &
      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  switch (Event->type()) {
    case QEvent::ShortcutOverride: {
      // Only Insert and Delete in an editable input are handled; every other key may still act as
      // a shortcut.
      bool handled = false;
      FormShortCut(vk, shift, handled);
      if (!handled) return false;
      // Not a shortcut: Qt now hands the key press to the focused control.
      Event->accept();
      return true;
    }
    case QEvent::KeyPress: {
      // An Esc or Enter that the focused child wants as a shortcut override goes to that child.
      // The press is then not recorded, so its release is ignored too.
      if ((vk == VK_ESCAPE || vk == VK_RETURN) && Receiver != this && WantChildKey(Receiver, Event))
        return false;
      // Records the press so that only releases of keys the form saw are handled.
      FKeysDown.insert(vk);
      uint16_t key = vk;
      FormKeyDown(Receiver, key, shift);
      // A handler consumes the key by setting it to 0; a nonzero key lets the event go on to the
      // receiver.
      if (key != 0) return false;
      Event->accept();
      return true;
    }
    case QEvent::KeyRelease: {
      // Auto-repeat sends release and press pairs while the key is held: only the last counts.
      if (Event->isAutoRepeat() || FKeysDown.erase(vk) == 0) return false;
      uint16_t key = vk;
      FormKeyUp(Receiver, key, shift);
      if (key != 0) return false;
      Event->accept();
      return true;
    }
    default:
      return false;
  }
}

void TZolm_Allgemein::FormKeyDown(QWidget* /*Sender*/, uint16_t& Key,
                                  Qt::KeyboardModifiers /*Shift*/) {
  try {
    // Esc tries three things in order: the break handler, undo in the active edit, then closing
    // the form. Example: after typing in an edit, the first Esc undoes the change and the second
    // closes the form.
    if (Key != VK_ESCAPE) return;
    if (FOnESCusrBreak) {
      const TOnESCusrBreak handler = FOnESCusrBreak;  // it may clear itself
      handler();
      // Only this branch consumes the key; after an undo or a close the Esc event still goes on to
      // the receiver.
      Key = 0;
      return;
    }
    QWidget* active = ActiveControl();
    if (EditCanUndo(active)) {
      UndoAndForget(active);
      return;
    }
    close();
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.FormKeyDown", e);
  }
}

void TZolm_Allgemein::FormKeyUp(QWidget* /*Sender*/, uint16_t& Key,
                                Qt::KeyboardModifiers /*Shift*/) {
  try {
    if (Key != VK_RETURN) return;
    QWidget* active = ActiveControl();
    // Enter moves on only from a single-line editable input; memos keep Enter for new lines.
    if (!active || !IsEditableInput(active) || IsMemoControl(active)) return;
    QWidget* parent = ParentControl(active);
    const auto sameParent = [&](QWidget* c) {
      try {
        return ParentControl(c) == parent;
      } catch (const std::exception& e) {
        ReportError("TZolm_Allgemein.FormKeyUp: IsSameParent", e);
        return false;
      }
    };
    const std::vector<QWidget*> order = TabOrderList(this);
    QWidget* c = active;
    // Each control is visited at most once before the search is back at the start.
    for (size_t i = 0; i <= order.size(); ++i) {
      // Goes forward and only to tab stops; the same-parent test is done below instead of inside
      // NextInTabOrder.
      c = NextInTabOrder(this, order, c, true, true, false);
      // The search stops when there is no next control, on wrapping back to the active one, on
      // reaching the parent, or when the parent is missing or has no name.
      if (!c || c == active || c == parent || !parent || Name(parent).isEmpty()) break;
      if (IsEditableInput(c) && sameParent(c)) {
        c->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.FormKeyUp", e);
  }
}

void TZolm_Allgemein::FormShortCut(uint16_t Key, Qt::KeyboardModifiers Shift, bool& Handled) {
  try {
    if (Key != VK_INSERT && Key != VK_DELETE) return;
    // Meta is not checked here, so Meta with Insert or Delete still counts.
    if (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return;
    if (IsEditableInput(ActiveControl())) Handled = true;
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.FormShortCut", e);
  }
}

QWidget* TZolm_Allgemein::ActiveControl() const {
  // Focus on the form itself or nowhere gives null.
  QWidget* focus = focusWidget();
  if (!focus || focus == this) return nullptr;
  // Climbs from the focused widget to the nearest owned component and stops at a window boundary.
  // A spin box's inner line edit thus reports the spin box, and focus in another window gives
  // null.
  const std::vector<QObject*> components = OwnedComponents(const_cast<TZolm_Allgemein*>(this));
  const std::unordered_set<QObject*> set(components.begin(), components.end());
  for (QWidget* w = focus; w && w != this; w = w->isWindow() ? nullptr : w->parentWidget())
    if (set.count(w)) return w;
  return nullptr;
}

QWidget* TZolm_Allgemein::FindNextControl(QWidget* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  // The tab order is rebuilt on each call, so the current state of every control counts.
  return NextInTabOrder(this, TabOrderList(this), CurControl, GoForward, CheckTabStop, CheckParent);
}

// --- handlers ---

void TZolm_Allgemein::FormShow() {
  try {
    UpdateSkin(this, FbAutoMode);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.FormShow", e);
  }
}

void TZolm_Allgemein::FormClose() {
  FIsClosing = true;
}

bool TZolm_Allgemein::FormHelp(uint16_t /*Command*/, intptr_t /*Data*/, bool& CallHelp) {
  // By default the form does not handle help and asks for no help call.
  CallHelp = false;
  return false;
}

void TZolm_Allgemein::HelpClick() {
  // Context 1000 makes Run_Help_Context use HELP_CONTEXT, since any context of 1000 or more does.
  RunHelp(FGVHelpKey, 1000);
}

void TZolm_Allgemein::TimerForegroundTimer() {
  TimerForeground->stop();
}

void TZolm_Allgemein::DrawHintExtra(TZolmGraphicHintWindow* /*HintWindow*/, QPainter* /*Painter*/,
                                    int32_t& Height, int32_t& Width) {
  // By default the hint gets no extra area.
  Height = 0;
  Width = 0;
}

void TZolm_Allgemein::StoreHelpName(const std::string& /*Value*/) {}

void TZolm_Allgemein::DisableInputControls() {
  // A null parent means every owned control, and false disables them or makes them read-only.
  SetInputControlState(nullptr, false);
}

bool TZolm_Allgemein::QuestionEnableDropFiles() {
  return RunReported("TZolm_Allgemein.QuestionEnableDropFiles",
                     [&] { return DDSearchForFilterComponents(this); });
}

bool TZolm_Allgemein::SetFileToComponent(const std::string& FileName) {
  return RunReported("TZolm_Allgemein.SetFileToComponent", [&] {
    // Each control's check goes through IsValidFilenameForControl, so the form's own test decides
    // which files a control takes.
    return DDSetFileToComponentBase(
        this, FileName,
        [this](QWidget* Control, const std::string& Filter, const std::string& Name) {
          return IsValidFilenameForControl(Control, Filter, Name);
        },
        this);
  });
}

bool TZolm_Allgemein::IsValidFilenameForControl(QWidget* Control, const std::string& Filter,
                                                const std::string& FileName) {
  return DDIsValidFilenameForControlBase(Control, Filter, FileName);
}

void TZolm_Allgemein::SetGVHelpKey(const std::string& Value) {
  FGVHelpKey = Value;
}

bool TZolm_Allgemein::PaintHint(TZolmGraphicHintWindow* HintWindow, std::string& sHint) {
  return PaintHintStandard(*this, HintWindow, sHint);
}

void TZolm_Allgemein::SetAutoMode(bool bAutoMode) {
  FbAutoMode = bAutoMode;
}

// --- state ---

bool TZolm_Allgemein::HasModal() const {
  // True if this form or any form above it in the QObject parent chain is modal and visible.
  if (isModal() && isVisible()) return true;
  auto* owner = qobject_cast<const TZolm_Allgemein*>(parent());
  return owner && owner->HasModal();
}

bool TZolm_Allgemein::CanTip() const {
  if (!HasModal()) return true;
  // Over a modal form the answer came from the activity of nine dialogs of the old tool-bar
  // unit; none of them exists in this system, so none is active.
  return true;
}

void TZolm_Allgemein::SetESCusrBreak(TOnESCusrBreak Handler) {
  FOnESCusrBreak = std::move(Handler);
}

void TZolm_Allgemein::showmessage(const std::string& sMessage, const std::string& /*sCaption*/) {
  try {
    // dsOutside is set only when it was not set already, so a nested call does not clear the outer
    // caller's state afterwards.
    const bool wasOutside = IsInDataState(dsOutside);
    if (!wasOutside) IncludeDataState(dsOutside);
    // The message box runs an event loop in which the form may be deleted; the guarded pointer
    // prevents touching it afterwards.
    const QPointer<TZolm_Allgemein> self(this);
    ShowMessageBox(QString::fromStdString(sMessage));
    if (self && !wasOutside) ExcludeDataState(dsOutside);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.showmessage", e);
  }
}

int32_t TZolm_Allgemein::RunHelp(const std::string& HelpFile, int32_t Context) {
  return Run_Help_Context(this, HelpFile, Context);
}

// --- data state ---

void TZolm_Allgemein::IncludeDataState(TDataStates ds) {
  FDataState.Include(ds);
}

void TZolm_Allgemein::ExcludeDataState(TDataStates ds) {
  FDataState.Exclude(ds);
}

bool TZolm_Allgemein::IsInDataState(TDataStates ds) const {
  return FDataState.Contains(ds);
}

// --- input controls ---

void TZolm_Allgemein::SetInputControlState(QWidget* CompDef, bool bState) {
  try {
    const std::vector<QWidget*> controls = OwnedControls(this);
    // Memo controls become read-only rather than disabled; other input controls are enabled or
    // disabled.
    const auto apply = [&](QWidget* c) {
      if (IsMemoControl(c))
        SetControlReadOnly(c, !bState);
      else if (IsInputControl(c))
        c->setEnabled(bState);
    };
    if (!CompDef) {
      for (QWidget* c : controls)
        apply(c);
      return;
    }
    // The controls whose parent is CompDef, then those under each of them, and so on.
    std::vector<QWidget*> parents{CompDef};
    std::unordered_set<QWidget*> done{CompDef};
    while (!parents.empty()) {
      std::vector<QWidget*> next;
      for (QWidget* p : parents) {
        for (QWidget* c : controls) {
          if (ParentControl(c) != p || !done.insert(c).second) continue;
          apply(c);
          next.push_back(c);
        }
      }
      parents = std::move(next);
    }
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.SetInputControlState", e);
  }
}

void TZolm_Allgemein::SetControlReadOnly(QWidget* c, bool bReadOnly) {
  try {
    if (!c) return;
    // In viewer mode every control is read-only, whatever bReadOnly says.
    const bool readOnly = bReadOnly || IsApplViewer();
    // The capitalised property is tried first, then Qt's name; a control with neither is disabled
    // instead.
    if (PublishesProperty(c, "ReadOnly"))
      c->setProperty("ReadOnly", readOnly);
    else if (PublishesProperty(c, "readOnly"))
      c->setProperty("readOnly", readOnly);
    else
      c->setEnabled(!readOnly);
    // The colours follow the effective read-only state, so a viewer sees the read-only colours
    // even where bReadOnly is false.
    const TDialogColors& d = DialogColors();
    SetControlColor(c, readOnly ? d.ReadOnlyBG : d.EditsBG);
    SetControlFontColor(c, readOnly ? d.TextROFarbe : d.TextFarbe);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.SetControlReadOnly", e);
  }
}

void TZolm_Allgemein::SetControlColorFiltered(TStringGrid* c, bool bFiltered) {
  try {
    if (!c) return;
    // A filtered grid gets its own background colour; otherwise it gets the normal list colour.
    SetControlColor(c, bFiltered ? DialogColors().FilteredBG : DialogColors().ListsBG);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.SetControlColorFiltered", e);
  }
}

void TZolm_Allgemein::EmptyInputControls() {
  try {
    for (QWidget* c : OwnedControls(this)) {
      if (IsEditControl(c)) {
        // The text, not a value: a spin or calculator edit is left empty.
        if (auto* edit = qobject_cast<QLineEdit*>(c))
          edit->clear();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(c))
          spin->clear();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(c))
          memo->clear();
        else if (auto* rich = qobject_cast<QTextEdit*>(c))
          rich->clear();
        else
          SetText(c, QString());
      } else if (auto* list = qobject_cast<QListWidget*>(c)) {
        // Lists lose all items, check boxes become unchecked and combo boxes are left with no
        // selection (index −1).
        list->clear();
      } else if (auto* check = qobject_cast<QCheckBox*>(c)) {
        check->setCheckState(Qt::Unchecked);
      } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        combo->setCurrentIndex(-1);
      }
    }
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.EmptyInputControls", e);
  }
}

void TZolm_Allgemein::DisabledControls(QWidget* ParentControl) {
  if (!ParentControl) return;
  // Children are disabled before their parent, and EnabledControls enables the parent before its
  // children; both go down only through directly owned controls.
  for (QWidget* c : DirectlyOwnedControls(ParentControl))
    DisabledControls(c);
  ParentControl->setEnabled(false);
}

void TZolm_Allgemein::EnabledControls(QWidget* ParentControl) {
  if (!ParentControl) return;
  ParentControl->setEnabled(true);
  for (QWidget* c : DirectlyOwnedControls(ParentControl))
    EnabledControls(c);
}

bool TZolm_Allgemein::IsEditableInput(QWidget* Control) const {
  // A disabled or hidden control is never editable.
  if (!Control || !Control->isEnabled() || !Visible(Control)) return false;
  if (IsEditControl(Control)) {
    // Controls that IsLaterEdit accepts count as editable without a read-only check.
    if (IsLaterEdit(Control)) return true;  // other edits count as editable
    if (auto* edit = qobject_cast<QLineEdit*>(Control)) return !edit->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(Control)) return !spin->isReadOnly();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Control)) return !memo->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(Control)) return !rich->isReadOnly();
    return true;
  }
  return IsCheckBoxControl(Control) || IsComboBoxControl(Control);
}

// --- dialog colours ---

bool TZolm_Allgemein::SyncDialogColors() {
  try {
    // True only when the sync throws nothing, and SetControlStyle applies the theme only in that
    // case.
    SyncStoredDialogColors(TFormRegistryAccess(this));
    return true;
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.SyncDialogColors", e);
    return false;
  }
}

void TZolm_Allgemein::SetControlStyle(QWidget* Form) {
  try {
    if (SyncDialogColors()) SetControlForXPtheme(Form, true);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.SetControlStyle", e);
  }
}

// --- settings ---

std::string TZolm_Allgemein::GetRegKey(const std::string& sKey, const std::string& ValueDef,
                                       bool bIsFormKey) {
  // Each accessor builds a fresh TFormRegistryAccess for this form and passes bIsFormKey through
  // unchanged.
  return TFormRegistryAccess(this).Get(sKey, ValueDef, bIsFormKey);
}

std::string TZolm_Allgemein::GetRegKey(const std::string& sKey, const char* ValueDef,
                                       bool bIsFormKey) {
  // Without this overload a string literal would pick the bool overload, because const char*
  // converts to bool before it converts to std::string. A null pointer counts as an empty string.
  return GetRegKey(sKey, std::string(ValueDef ? ValueDef : ""), bIsFormKey);
}

int32_t TZolm_Allgemein::GetRegKey(const std::string& sKey, int32_t ValueDef, bool bIsFormKey) {
  return TFormRegistryAccess(this).Get(sKey, ValueDef, bIsFormKey);
}

double TZolm_Allgemein::GetRegKey(const std::string& sKey, double ValueDef, bool bIsFormKey) {
  return TFormRegistryAccess(this).Get(sKey, ValueDef, bIsFormKey);
}

bool TZolm_Allgemein::GetRegKey(const std::string& sKey, bool ValueDef, bool bIsFormKey) {
  return TFormRegistryAccess(this).Get(sKey, ValueDef, bIsFormKey);
}

bool TZolm_Allgemein::SetRegKey(const std::string& sKey, const std::string& Value,
                                bool bIsFormKey) {
  return TFormRegistryAccess(this).Set(sKey, Value, bIsFormKey);
}

bool TZolm_Allgemein::SetRegKey(const std::string& sKey, const char* Value, bool bIsFormKey) {
  // Here too the overload keeps a string literal from picking the bool overload; a null pointer
  // writes an empty string.
  return SetRegKey(sKey, std::string(Value ? Value : ""), bIsFormKey);
}

bool TZolm_Allgemein::SetRegKey(const std::string& sKey, int32_t Value, bool bIsFormKey) {
  return TFormRegistryAccess(this).Set(sKey, Value, bIsFormKey);
}

bool TZolm_Allgemein::SetRegKey(const std::string& sKey, double Value, bool bIsFormKey) {
  return TFormRegistryAccess(this).Set(sKey, Value, bIsFormKey);
}

bool TZolm_Allgemein::SetRegKey(const std::string& sKey, bool Value, bool bIsFormKey) {
  return TFormRegistryAccess(this).Set(sKey, Value, bIsFormKey);
}

uint32_t TZolm_Allgemein::GetRegKeyL(const std::string& sKey, uint32_t ValueDef, bool bIsFormKey) {
  return TFormRegistryAccess(this).GetL(sKey, ValueDef, bIsFormKey);
}

bool TZolm_Allgemein::SetRegKeyL(const std::string& sKey, uint32_t Value, bool bIsFormKey) {
  return TFormRegistryAccess(this).SetL(sKey, Value, bIsFormKey);
}

uint32_t TZolm_Allgemein::GetRegKeyTyp(const std::string& sKey, bool bIsFormKey) {
  return TFormRegistryAccess(this).GetTyp(sKey, bIsFormKey);
}

bool TZolm_Allgemein::RegValueExists(const std::string& sKey, bool bIsFormKey) {
  return TFormRegistryAccess(this).Exists(sKey, bIsFormKey);
}

std::string TZolm_Allgemein::GetRegKeyB(const std::string& sKey, const std::string& ValueDef,
                                        bool bIsFormKey, bool bEncode) {
  // Without a global registry the default comes back unread; if reading throws, the result is an
  // empty string instead of ValueDef.
  if (!SelfRegGlobal) return ValueDef;
  try {
    return TFormRegistryAccess(this).GetBytes(sKey, bIsFormKey, bEncode);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.GetRegKeyB", e);
    return {};
  }
}

bool TZolm_Allgemein::SetRegKeyB(const std::string& sKey, const std::string& Value, bool bIsFormKey,
                                 bool bEncode) {
  try {
    // A thrown error is reported and gives false.
    return TFormRegistryAccess(this).SetBytes(sKey, Value, bIsFormKey, bEncode);
  } catch (const std::exception& e) {
    ReportError("TZolm_Allgemein.SetRegKeyB", e);
    return false;
  }
}

// --- plain routines ---

TZolm_Allgemein* GetSomeMamaForm(QObject* Component) {
  try {
    // Returns the nearest form among Component and its ancestors. A widget climbs only to its own
    // window, so a window that is not such a form ends the search with null; non-widgets follow
    // their QObject parent.
    QObject* o = Component;
    while (o) {
      if (auto* form = qobject_cast<TZolm_Allgemein*>(o)) return form;
      if (o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        o = w->isWindow() ? nullptr : w->parentWidget();
      } else {
        o = o->parent();
      }
    }
    return nullptr;
  } catch (const std::exception& e) {
    ReportError("GetSomeMamaForm", e);
    return nullptr;
  }
}

int32_t Run_Help_Context(QWidget* Form, const std::string& HelpFile, int32_t Context) {
  try {
    // An empty file name or a zero context is reported through the catch below and gives 0.
    if (HelpFile.empty()) throw std::runtime_error("no helpfile defined");
    if (Context == 0) throw std::runtime_error("no helpcontext defined");
    // The application's help file and the form's help handler come back in every case.
    const QPointer<TZolm_Allgemein> base = qobject_cast<TZolm_Allgemein*>(Form);
    const bool savedHandler = base && base->FHelpHandlerActive;
    const std::string savedFile = gApplicationHelpFile;
    if (base) base->FHelpHandlerActive = false;
    gApplicationHelpFile = HelpFile;
    // Example: context 1000 or more uses HELP_CONTEXT, while 42, or any negative context, uses
    // HELP_CONTEXTPOPUP.
    const uint32_t command = Context >= 1000 ? HELP_CONTEXT : HELP_CONTEXTPOPUP;
    int32_t result = 0;
    try {
      result = (gRunHelpHook ? gRunHelpHook : DefaultRunHelp)(Form, HelpFile, command, Context);
    } catch (...) {
      // Any exception, even one not derived from std::exception, first restores the saved state
      // and is then rethrown; only std::exception is caught and reported below.
      gApplicationHelpFile = savedFile;
      if (base) base->FHelpHandlerActive = savedHandler;
      throw;
    }
    gApplicationHelpFile = savedFile;
    if (base) base->FHelpHandlerActive = savedHandler;
    return result;
  } catch (const std::exception&) {
    ReportException("Run_Help_Context: ", std::current_exception());
    return 0;
  }
}

TRunHelpHook SetRunHelpHook(TRunHelpHook Hook) {
  // Installing null brings back DefaultRunHelp; the previous hook is returned so that a caller can
  // put it back.
  const TRunHelpHook old = gRunHelpHook;
  gRunHelpHook = Hook;
  return old;
}

std::string ApplicationHelpFile() {
  return gApplicationHelpFile;
}

void SetApplicationHelpFile(const std::string& HelpFile) {
  // This is the lasting value, which Run_Help_Context replaces only during a help call.
  gApplicationHelpFile = HelpFile;
}
