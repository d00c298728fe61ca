#pragma once
// The built-in kinds of search target. The first that applies to a control wins, in this order:
// data grid (TDBGrid), memo (QPlainTextEdit), string grid (TStringGrid), list view (a QListView
// other than QListWidget, or a QTableView other than the two grids, over any model), list box
// (QListWidget), object tree (ObjTreeTarget.h), kinds added with
// TSearchEngine::AddSearchTargetKind, tree (QTreeView over any model), any other control (its
// child controls).

#include <QString>

#include <memory>

class QWidget;
class TSearchEngine;
class TSearchTarget;

// Data grid, memo, string grid, list view or list box; nullptr for any other control.
std::unique_ptr<TSearchTarget> MakeListKindTarget(QWidget* Control, TSearchEngine& Engine);
// Tree, else the general control.
std::unique_ptr<TSearchTarget> MakeTreeOrControlTarget(QWidget* Control, TSearchEngine& Engine);

// A grid row's text for display: trimmed, each CR/LF pair replaced by " \ ".
QString GetPathString_StringGrid(const QString& sLine);
