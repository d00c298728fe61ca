/*
 * Lists a form's components and controls by walking its QObject tree in classic order. Layouts,
 * windows and parts marked internal are left out. KindOf reads the internal mark that MarkInternal
 * stores in the object's property record, so marks must be set before a walk to affect it.
 * OrderedChildren puts a page control's page stack in page-index order. Walk and CollectControls
 * step through wrappers marked ikSelf without listing them, so those wrappers' children appear in
 * the wrapper's place.
 */
#include "base/ui/VclComponents.h"

#include <QLayout>
#include <QObject>
#include <QStackedWidget>
#include <QWidget>

#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclPropsInternal.h"

using namespace vcl_detail;

namespace {

// An explicit mark wins over the name rule, so an object marked ikSelf still has its children
// walked even when its name begins with "qt_".
TInternalKind KindOf(const QObject* o) {
  const TInternalKind marked = Props(o).Internal;
  if (marked != ikNone) return marked;
  return o->objectName().startsWith(QLatin1String("qt_")) ? ikSubtree : ikNone;
}

bool IsWindowWidget(const QObject* o) {
  return o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow();
}

// Objects of Qt's own classes keep their children to themselves, unless they align controls.
bool ComponentsBelow(const QObject* o) {
  if (o->isWidgetType() && AlignLayoutOf(static_cast<const QWidget*>(o))) return true;
  // Looks only at the first character of the class name, so "QLineEdit" hides its children and
  // "TPanel" does not. A class without its own meta-object reports its Qt base's name and counts
  // as Qt's own.
  return o->metaObject()->className()[0] != 'Q';
}

// Children in their classic order: a page control's pages by page index (Qt raises the current
// page to the end of the page stack's children).
QObjectList OrderedChildren(QObject* Parent) {
  QObjectList children = Parent->children();
  auto* stack = qobject_cast<QStackedWidget*>(Parent);
  // Only a stack whose parent widget is a TPageControl is reordered. Pages come first by index,
  // and any other children of the stack follow in Qt's order.
  auto* pages = stack ? qobject_cast<TPageControl*>(stack->parentWidget()) : nullptr;
  if (!pages) return children;
  QObjectList ordered;
  for (int i = 0; i < pages->count(); ++i)
    ordered.append(pages->widget(i));
  for (QObject* child : children)
    if (!ordered.contains(child)) ordered.append(child);
  return ordered;
}

void Walk(QObject* Parent, std::vector<QObject*>& Out) {
  for (QObject* child : OrderedChildren(Parent)) {
    // Layouts are QObject children of their widget, and windows are skipped together with
    // everything in them.
    if (qobject_cast<QLayout*>(child) || IsWindowWidget(child)) continue;
    const TInternalKind kind = KindOf(child);
    if (kind == ikSubtree) continue;
    if (kind == ikSelf) {
      // The wrapper is not listed, but its children go straight into Out at this point, so
      // pre-order is kept.
      Walk(child, Out);
      continue;
    }
    Out.push_back(child);
    // The parent is pushed before its children are walked, which gives the pre-order the header
    // promises.
    if (ComponentsBelow(child)) Walk(child, Out);
  }
}

// Unlike Walk, this goes down only one level, except through ikSelf wrappers. It skips non-widget
// children and never consults ComponentsBelow.
void CollectControls(QWidget* Parent, std::vector<QWidget*>& Out) {
  for (QObject* child : OrderedChildren(Parent)) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    const TInternalKind kind = KindOf(w);
    if (kind == ikSubtree) continue;
    if (kind == ikSelf) {
      CollectControls(w, Out);
      continue;
    }
    Out.push_back(w);
  }
}

}  // namespace

void MarkInternal(QObject* Object, bool WithChildren) {
  if (!Object) return;
  TVclProps p = Props(Object);
  // Replaces any earlier mark; the mark lives in the object's property record, not in a separate
  // table.
  p.Internal = WithChildren ? ikSubtree : ikSelf;
  StoreProps(Object, p);
}

void MarkInternalChildren(QObject* Object) {
  if (!Object) return;
  // Only children that exist now are marked; parts created later stay unmarked until marked
  // themselves.
  for (QObject* child : Object->children())
    MarkInternal(child, true);
}

bool IsInternal(const QObject* Object) {
  return Object && KindOf(Object) != ikNone;
}

std::vector<QObject*> OwnedComponents(QWidget* Form) {
  std::vector<QObject*> result;
  if (Form) Walk(Form, result);
  return result;
}

std::vector<QWidget*> OwnedControls(QWidget* Form) {
  std::vector<QWidget*> out;
  // Filters the component list, so the order matches OwnedComponents and non-widget components are
  // dropped.
  for (QObject* o : OwnedComponents(Form))
    if (o->isWidgetType()) out.push_back(static_cast<QWidget*>(o));
  return out;
}

std::vector<QWidget*> ChildControls(QWidget* Control) {
  std::vector<QWidget*> result;
  if (Control) CollectControls(Control, result);
  return result;
}

QWidget* ParentControl(const QWidget* Control) {
  if (!Control || Control->isWindow()) return nullptr;
  QWidget* p = Control->parentWidget();
  // Climbs through ikSelf wrappers only. Example: a tab sheet in a page stack marked ikSelf yields
  // the stack's parent, the page control. The climb stops at a window or at any non-ikSelf parent.
  while (p && !p->isWindow() && KindOf(p) == ikSelf)
    p = p->parentWidget();
  return p;
}

QWidget* ClientWidget(QWidget* Control) {
  // Only a TScrollBox redirects to its client; every other widget receives children itself.
  if (auto* box = qobject_cast<TScrollBox*>(Control)) return box->Client();
  return Control;
}
