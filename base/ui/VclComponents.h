#pragma once
// Walking a form's components and controls.
//
// A form owns its components the Qt way: every control, image list or timer made on it is a
// QObject descendant of it. Composite widgets (a grid with its headers and scroll bars, a page
// control with its tab bar) have children of their own that are parts of them, not components of
// the form; they are marked internal and the walks leave them out.
//
// `OwnedComponents(Form)` lists, in pre-order (parents before their children, children in their
// order), the QObject descendants of Form, except:
//   - layouts, and windows (other forms, pop-ups) with everything in them;
//   - objects marked internal with their children, and Qt's own internals (object names beginning
//     with "qt_");
//   - objects marked internal without their children: left out themselves, their children are
//     walked (the page stack of a page control, the client of a scroll box);
//   - the children of objects of Qt's own classes (class name beginning with "Q") that are not
//     align containers: a line edit's text control, a combo box's model, a text edit's document
//     are their internals. The object itself is listed.

#include <vector>

class QObject;
class QWidget;

// Marks Object as a part of the composite widget it lies in. WithChildren false leaves only the
// object itself out of the walks; what lies below it is judged on its own.
void MarkInternal(QObject* Object, bool WithChildren = true);
// Marks every present child of Object internal, with its children (after Qt built a widget's
// parts).
void MarkInternalChildren(QObject* Object);
// Marked internal (either way) or one of Qt's own internals.
bool IsInternal(const QObject* Object);

// The components of Form in pre-order (see above); Form itself is not among them.
std::vector<QObject*> OwnedComponents(QWidget* Form);
// The components of Form that are controls (widgets), in the same order.
std::vector<QWidget*> OwnedControls(QWidget* Form);

// The controls whose parent is Control in the classic sense: its child widgets in order, looking
// through internal wrappers (a page control's pages, a scroll box's controls); no windows.
std::vector<QWidget*> ChildControls(QWidget* Control);

// The parent in the classic sense: the parent widget, looking through internal wrappers (a tab
// sheet's parent is its page control); nullptr for a window.
QWidget* ParentControl(const QWidget* Control);

// Where child controls of Control go: a scroll box's client, else Control itself.
QWidget* ClientWidget(QWidget* Control);
