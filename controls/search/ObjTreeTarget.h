#pragma once
// The object tree as a search target. Its lines are the tree's items in display order (a
// category before its children), hidden ones included, so that a hit hidden by the restricted
// result set keeps its position; a line's text is the item's name, its result text the item's
// path. The adapter keeps no item between calls: the tree may be refilled between two steps.

#include <memory>

class QWidget;
class TSearchEngine;
class TSearchTarget;

// The adapter when Control is an object tree (TVSTObjTree), else nullptr.
std::unique_ptr<TSearchTarget> MakeObjTreeTarget(QWidget* Control, TSearchEngine& Engine);
