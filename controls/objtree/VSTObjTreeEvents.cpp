// The object tree's events, the properties it passes to its inner tree, the hint pause and drag
// and drop.

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTimer>

#include "base/ui/SysInfoUi.h"
#include "base/ui/VclControl.h"
#include "controls/objtree/VSTObjTree.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Where the last drag in any object tree started: a top-level item and its tree. Cleared when
// the item goes.
struct TDragSource {
  // Guarded pointer: it becomes null once the source tree is destroyed, so a drop never receives a
  // dangling tree.
  QPointer<TVSTObjTree> Tree;
  // Not guarded. ForgetDragSource must clear it before the item is freed, or a later drop passes a
  // dangling item.
  TVSTobjTreedataCls* Item = nullptr;
};
// One record for the whole process, shared by every object tree, so a drop in one tree can name an
// item dragged from another.
TDragSource gDragSource;

// Maps an inner node to the item it carries. A null node gives null, and so does a node whose Data
// is null.
TVSTobjTreedataCls* ItemOf(PVirtualNode Node) {
  return Node ? Node->Data : nullptr;
}

}  // namespace

// Resets both fields only when Item is the recorded one. Calls for any other item leave the record
// alone.
void ForgetDragSource(const TVSTobjTreedataCls* Item) {
  if (gDragSource.Item == Item) gDragSource = TDragSource();
}

// --- window ---

void TVSTObjTree::showEvent(QShowEvent* Event) {
  // Builds the inner tree on the first show, before the base panel handles the show itself.
  CreateWnd();
  TPanel::showEvent(Event);
}

void TVSTObjTree::CreateWnd() {
  // Set before the body runs, so later shows never repeat the setup, even when the body failed
  // inside RunReported.
  if (FbWindowCreated) return;
  FbWindowCreated = true;
  RunReported("TVSTObjTree.CreateWnd", [&] {
    if (!FVST) return;
    FVST->setParent(this);
    // Sized to the panel now and aligned to fill it, so the inner tree follows later resizes of
    // the panel.
    SetBounds(FVST, 0, 0, width(), height());
    SetAlign(FVST, alClient);
    // SetDragMode only stores the mode until the window exists, so the stored mode is applied
    // here.
    FVST->SetDragMode(FDragMode);
    FVST->CreateWnd();
    // Handlers are bound only after the inner tree's own CreateWnd.
    BindInnerEvents();
    // A compare handler the owner set before the first show is kept; otherwise SdtOnCompare
    // becomes the default.
    if (!OnCompareItems) OnCompareItems = &TVSTObjTree::SdtOnCompare;
  });
}

void TVSTObjTree::BindInnerEvents() {
  // Each handler below runs the owner's callback inside RunReported under its own report name and
  // turns nodes into items with ItemOf. Callbacks that don't check may therefore receive null
  // items.
  TVSTZolmobjTreeBase* vst = FVST;
  vst->OnFocusChanging = [this](TVSTZolmobjTreeBase*, PVirtualNode OldNode, PVirtualNode NewNode,
                                TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed) {
    RunReported("TVSTObjTree.FocusChanging", [&] {
      // Both nodes may be null. Allowed goes to the owner by reference, so the owner can refuse
      // the focus move.
      if (OnFocusChanging)
        OnFocusChanging(this, ItemOf(OldNode), ItemOf(NewNode), OldColumn, NewColumn, Allowed);
    });
  };
  vst->OnFocusChanged = [this](TVSTZolmobjTreeBase* Sender, PVirtualNode Node,
                               TColumnIndex Column) {
    RunReported("TVSTObjTree.FocusChanged", [&] {
      // A refill moves the focus many times; the owner hears of none of it.
      if (OnFocusChange && !Sender->IsUpdating()) OnFocusChange(this, ItemOf(Node), Column);
    });
  };
  vst->OnExpanding = [this](TVSTZolmobjTreeBase*, PVirtualNode Node, bool& Allowed) {
    RunReported("TVSTObjTree.Expanding", [&] {
      if (OnExpanding) OnExpanding(this, ItemOf(Node), Allowed);
    });
  };
  vst->OnExpanded = [this](TVSTZolmobjTreeBase*, PVirtualNode Node) {
    RunReported("TVSTObjTree.Expanded", [&] {
      if (OnExpanded) OnExpanded(this, ItemOf(Node));
    });
  };
  vst->OnBeforeItemPaint = [this](TVSTZolmobjTreeBase*, QPainter* Canvas, PVirtualNode Node,
                                  QRect ItemRect, bool& CustomDraw) {
    RunReported("TVSTObjTree.DoBeforeItemPaint", [&] {
      // Nodes without an item are skipped, so the owner's paint and hint callbacks only ever see
      // real items.
      if (OnBeforeItemPaint && ItemOf(Node))
        OnBeforeItemPaint(this, Canvas, ItemOf(Node), ItemRect, CustomDraw);
    });
  };
  vst->OnBeforeCellPaint = [this](TVSTZolmobjTreeBase* Sender, QPainter* Canvas, PVirtualNode Node,
                                  TColumnIndex Column, QRect CellRect) {
    RunReported("TVSTObjTree.VirtualStringTree1BeforeCellPaint", [&] {
      // The cell paint, text and hint callbacks receive Sender, the inner tree, rather than this
      // panel.
      if (OnBeforeCellPaint && ItemOf(Node))
        OnBeforeCellPaint(Sender, Canvas, ItemOf(Node), Column, CellRect);
    });
  };
  vst->OnAfterCellPaint = [this](TVSTZolmobjTreeBase* Sender, QPainter* Canvas, PVirtualNode Node,
                                 TColumnIndex Column, QRect CellRect) {
    RunReported("TVSTObjTree.VirtualStringTree1AfterCellPaint", [&] {
      if (OnAfterCellPaint && ItemOf(Node))
        OnAfterCellPaint(Sender, Canvas, ItemOf(Node), Column, CellRect);
    });
  };
  vst->OnPaintText = [this](TVSTZolmobjTreeBase* Sender, QPainter* Canvas, PVirtualNode Node,
                            TColumnIndex Column, TVSTTextType TextType) {
    RunReported("TVSTObjTree.VirtualStringTree1PaintText", [&] {
      if (OnPaintText && ItemOf(Node)) OnPaintText(Sender, Canvas, ItemOf(Node), Column, TextType);
    });
  };
  vst->OnGetHint = [this](TVSTZolmobjTreeBase* Sender, PVirtualNode Node, TColumnIndex Column,
                          TVTTooltipLineBreakStyle& Style, QString& HintText) {
    RunReported("TVSTObjTree.VirtualStringTree1GetHint", [&] {
      if (OnGetHint && ItemOf(Node)) OnGetHint(Sender, ItemOf(Node), Column, Style, HintText);
    });
  };
  vst->OnClick = [this](TVSTZolmobjTreeBase*) {
    RunReported("TVSTObjTree.VirtualStringTree1Click", [&] {
      if (OnClick) OnClick(this);
    });
  };
  vst->OnDblClick = [this](TVSTZolmobjTreeBase*) {
    RunReported("TVSTObjTree.VirtualStringTree1DblClick", [&] {
      if (OnDblClick) OnDblClick(this);
    });
  };
  vst->OnChecked = [this](TVSTZolmobjTreeBase*, PVirtualNode Node) {
    // The report name comes from metaObject()'s class name instead of the fixed TVSTObjTree prefix
    // used by the other handlers.
    const std::string where = std::string(metaObject()->className()) + ".VirtualStringTree1Checked";
    RunReported(where.c_str(), [&] {
      if (OnChecked) OnChecked(this, ItemOf(Node));
    });
  };
  // Key is passed by reference, so the owner may change it in place.
  vst->OnKeyPress = [this](QChar& Key) {
    RunReported("TVSTObjTree.VirtualStringTree1KeyPress", [&] {
      if (OnKeyPress) OnKeyPress(Key);
    });
  };
  vst->OnKeyDown = [this](uint16_t& Key, Qt::KeyboardModifiers Shift) {
    RunReported("TVSTObjTree.VirtualStringTree1KeyDown", [&] {
      if (OnKeyDown) OnKeyDown(Key, Shift);
    });
  };
  vst->OnKeyUp = [this](uint16_t& Key, Qt::KeyboardModifiers Shift) {
    RunReported("TVSTObjTree.VirtualStringTree1KeyUp", [&] {
      if (OnKeyup) OnKeyup(Key, Shift);
    });
  };
  vst->OnMouseDown = [this](TVSTZolmobjTreeBase* Sender, Qt::MouseButton Button,
                            Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    RunReported("TVSTObjTree.VirtualStringTree1MouseDown", [&] {
      // A right click keeps a multiple selection; with one node or none it selects.
      TVirtualTreeOptions options = Sender->TreeOptions();
      // Example: with three nodes selected the flag is cleared, so a right click keeps all three
      // selected; with one or none selected it is set.
      if (Sender->SelectedCount() < 2)
        options.SelectionOptions |= toRightClickSelect;
      else
        options.SelectionOptions &= ~uint32_t(toRightClickSelect);
      // Written back on every press, so TreeOptions read later reflects the state left by the last
      // click.
      Sender->SetTreeOptions(options);
      if (OnMouseDown) OnMouseDown(Sender, Button, Shift, X, Y);
    });
  };
  vst->OnMouseMove = [this](TVSTZolmobjTreeBase*, Qt::KeyboardModifiers Shift, int32_t X,
                            int32_t Y) {
    // Goes through InnerMouseMove, which restarts the hint pause before the owner hears of the
    // move.
    RunReported("TVSTObjTree.VirtualStringTree1MouseMove", [&] { InnerMouseMove(Shift, X, Y); });
  };
  vst->OnMouseUp = [this](TVSTZolmobjTreeBase* Sender, Qt::MouseButton Button,
                          Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    RunReported("TVSTObjTree.VirtualStringTree1MouseUp", [&] {
      if (OnMouseUp) OnMouseUp(Sender, Button, Shift, X, Y);
    });
  };
  vst->OnDragAllowed = [this](TVSTZolmobjTreeBase*, PVirtualNode Node, TColumnIndex,
                              bool& Allowed) {
    // Drag start is handled by DragAllowed, which records the source for OnDragDrop.
    RunReported("TVSTObjTree.OnDragAllowed_intern", [&] { DragAllowed(Node, Allowed); });
  };
  // Every drag over is accepted, with no owner callback and no report wrapper.
  vst->OnDragOver = [](TVSTZolmobjTreeBase*, int32_t, int32_t, bool& Accept) { Accept = true; };
  vst->OnDragDrop = [this](TVSTZolmobjTreeBase*, int32_t X, int32_t Y) {
    RunReported("TVSTObjTree.DragDrop", [&] {
      // The source may come from another tree. It is null when no drag was recorded, when its tree
      // was destroyed, or when its item was forgotten.
      if (OnDragDrop) OnDragDrop(this, gDragSource.Tree, gDragSource.Item, X, Y);
    });
  };
  // The inner tree gets no free-node handler from this panel.
  vst->OnFreeNode = nullptr;
}

// --- hints ---

void TVSTObjTree::InnerMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  // A move reported at the same point as the last one neither restarts the pause nor reaches the
  // owner.
  if (X == Fx_RF && Y == Fy_RF) return;
  // Stopping and then starting restarts the pause from now, so the hint appears only after the
  // mouse has rested for the timer's whole interval.
  TimerHint->stop();
  Fx_RF = X;
  Fy_RF = Y;
  // The hint stays hidden while the mouse moves; Timer1Timer turns it back on.
  SetShowHint(FVST, false);
  TimerHint->start();
  if (OnMouseMove) OnMouseMove(FVST, Shift, X, Y);
}

void TVSTObjTree::Timer1Timer() {
  RunReported("TVSTObjTree.Timer1Timer", [&] {
    TimerHint->stop();
    if (!FVST) return;
    // Without a hint callback, or with hints switched off through SetshowHint, the hint text is
    // left unchanged and only refreshed.
    if (OnGetHint && FbShowHint) {
      // Per-item hints: the item under the mouse names the text, and hints stay on.
      QString text = FsHint;
      TVTTooltipLineBreakStyle style = hlbDefault;
      if (TVSTobjTreedataCls* item = ItemOf(FVST->GetNodeAt(Fx_RF, Fy_RF)))
        OnGetHint(FVST, item, NoColumn, style, text);
      ::SetHint(FVST, text);
      SetShowHint(FVST, true);
    }
    RefreshControlHint(FVST);
  });
}

// --- drag and drop ---

void TVSTObjTree::DragAllowed(PVirtualNode Node, bool& Allowed) {
  // Only direct children of the root are recorded. A null node, a missing inner tree or a deeper
  // node leaves both the record and Allowed untouched, while a recorded node gets Allowed false.
  if (!Node || !FVST || Node->Parent != FVST->RootNode()) return;
  gDragSource.Tree = this;
  gDragSource.Item = Node->Data;
  Allowed = false;
}

void TVSTObjTree::SetDragMode(TDragMode Value) {
  FDragMode = Value;
  // Before the window exists only the field changes, and CreateWnd applies it later.
  if (FVST && FbWindowCreated) FVST->SetDragMode(Value);
}

// --- focus and messages ---

bool TVSTObjTree::CanFocus() const {
  return RunReported("TVSTObjTree.CanFocus", [&] {
    return FVST && FVST->isEnabled() && FVST->isVisible() && FVST->focusPolicy() != Qt::NoFocus;
  });
}

bool TVSTObjTree::Focused() const {
  return RunReported("TVSTObjTree.Focused", [&] { return FVST && FVST->hasFocus(); });
}

void TVSTObjTree::SetFocus() {
  RunReported("TVSTObjTree.SetFocus", [&] {
    // Focus is requested only when CanFocus holds, so a disabled, hidden or no-focus inner tree is
    // left alone.
    if (CanFocus()) FVST->setFocus();
  });
}

bool TVSTObjTree::Perform(QEvent* Event) {
  return RunReported("TVSTObjTree.Perform", [&] {
    if (!FVST || !Event) return false;
    // sendEvent delivers synchronously, so isAccepted already shows the inner tree's handling. A
    // missing tree or event gives false.
    QCoreApplication::sendEvent(FVST, Event);
    return Event->isAccepted();
  });
}

void TVSTObjTree::Repaint() {
  RunReported("TVSTObjTree.Repaint", [&] {
    // repaint paints the viewport at once instead of scheduling an update.
    if (FVST) FVST->viewport()->repaint();
  });
}

QPoint TVSTObjTree::ClientToScreen(const QPoint& Point) const {
  return RunReported("TVSTObjTree.ClientToScreen", [&] {
    // Adds the header height to the mapped point. Example: with a 20-pixel header, (5, 10) maps as
    // the panel's (5, 30).
    return mapToGlobal(Point) + QPoint(0, FVST ? FVST->header()->height() : 0);
  });
}

TVSTobjTreedataCls* TVSTObjTree::GetNodeAt(int32_t X, int32_t Y) const {
  return RunReported("TVSTObjTree.GetNodeAt",
                     [&] { return FVST ? ItemOf(FVST->GetNodeAt(X, Y)) : nullptr; });
}

// --- properties ---

bool TVSTObjTree::_WithChecks() const {
  // The getters below return false, null, 0, an empty list, default options or clWindow when there
  // is no inner tree. Most setters then do nothing, but SetshowHint and SetHint still store their
  // values.
  return RunReported("TVSTObjTree.ReadWithChecks", [&] { return FVST && FVST->WithChecks(); });
}

void TVSTObjTree::Set_WithChecks(bool Value) {
  RunReported("TVSTObjTree.writeWithChecks", [&] {
    if (FVST) FVST->SetWithChecks(Value);
  });
}

bool TVSTObjTree::_WithTristateChecks() const {
  return RunReported("TVSTObjTree.readWithTristateChecks",
                     [&] { return FVST && FVST->WithTristateChecks(); });
}

void TVSTObjTree::Set_WithTristateChecks(bool Value) {
  RunReported("TVSTObjTree.writeWithTristateChecks", [&] {
    if (FVST) FVST->SetWithTristateChecks(Value);
  });
}

bool TVSTObjTree::_KatVisible() const {
  return RunReported("TVSTObjTree.ReadKatVisible", [&] { return FVST && FVST->KatVisible(); });
}

void TVSTObjTree::Set_KatVisible(bool Value) {
  RunReported("TVSTObjTree.WriteKatVisible", [&] {
    if (FVST) FVST->SetKatVisible(Value);
  });
}

bool TVSTObjTree::_PicturesVisible() const {
  return RunReported("TVSTObjTree.ReadPicturesVisible",
                     [&] { return FVST && FVST->PicturesVisible(); });
}

void TVSTObjTree::Set_PicturesVisible(bool Value) {
  RunReported("TVSTObjTree.WritePicturesVisible", [&] {
    if (FVST) FVST->SetPicturesVisible(Value);
  });
}

TImageList* TVSTObjTree::Images() const {
  return RunReported("TVSTObjTree.ReadImages",
                     [&]() -> TImageList* { return FVST ? FVST->Images() : nullptr; });
}

void TVSTObjTree::SetImages(TImageList* Value) {
  RunReported("TVSTObjTree.SetImages", [&] {
    if (FVST) FVST->SetImages(Value);
  });
}

bool TVSTObjTree::showHint() const {
  return RunReported("TVSTObjTree.readshowHint", [&] { return FVST && ::ShowHint(FVST); });
}

void TVSTObjTree::SetshowHint(bool Value) {
  RunReported("TVSTObjTree.writeshowHint", [&] {
    // FbShowHint gates the per-item hints in Timer1Timer; the panel's own hint flag is set
    // alongside the inner tree's.
    FbShowHint = Value;
    if (FVST) ::SetShowHint(FVST, Value);
    ::SetShowHint(this, Value);
  });
}

QString TVSTObjTree::Hint() const {
  // Reads the inner tree's current hint, which Timer1Timer may have replaced with an item's text,
  // so it can differ from FsHint.
  return FVST ? ::Hint(FVST) : QString();
}

void TVSTObjTree::SetHint(const QString& Value) {
  // FsHint is kept even without an inner tree, as the text Timer1Timer starts from.
  FsHint = Value;
  if (FVST) ::SetHint(FVST, Value);
}

int32_t TVSTObjTree::ChangeDelay() const {
  return RunReported("TVSTObjTree.ReadChangeDelay", [&] { return FVST ? FVST->ChangeDelay() : 0; });
}

void TVSTObjTree::SetChangeDelay(int32_t Value) {
  RunReported("TVSTObjTree.WriteChangeDelay", [&] {
    if (FVST) FVST->SetChangeDelay(Value);
  });
}

QHeaderView* TVSTObjTree::Header() const {
  return RunReported("TVSTObjTree.readHeader",
                     [&]() -> QHeaderView* { return FVST ? FVST->header() : nullptr; });
}

std::vector<QString> TVSTObjTree::Columns() const {
  return RunReported("TVSTObjTree.readColumns",
                     [&] { return FVST ? FVST->Columns() : std::vector<QString>(); });
}

void TVSTObjTree::SetColumns(const std::vector<QString>& Value) {
  RunReported("TVSTObjTree.SetColumns", [&] {
    if (FVST) FVST->SetColumns(Value);
  });
}

TVirtualTreeOptions TVSTObjTree::TreeOptions() const {
  return RunReported("TVSTObjTree.GetOptions",
                     [&] { return FVST ? FVST->TreeOptions() : TVirtualTreeOptions(); });
}

void TVSTObjTree::SetTreeOptions(const TVirtualTreeOptions& Value) {
  RunReported("TVSTObjTree.SetOptions", [&] {
    if (FVST) FVST->SetTreeOptions(Value);
  });
}

TColor TVSTObjTree::Color() const {
  // Not wrapped in RunReported; clWindow stands in when there is no inner tree.
  return FVST ? ::Color(FVST) : TColor(clWindow);
}

void TVSTObjTree::SetColor(TColor Value) {
  if (FVST) ::SetColor(FVST, Value);
}

TVirtualTreeColors TVSTObjTree::Colors() const {
  return RunReported("TVSTObjTree.GetColors",
                     [&] { return FVST ? FVST->Colors() : TVirtualTreeColors(); });
}

void TVSTObjTree::SetColors(const TVirtualTreeColors& Value) {
  RunReported("TVSTObjTree.SetColors", [&] {
    if (FVST) FVST->SetColors(Value);
  });
}
