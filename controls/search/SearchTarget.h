#pragma once
// The search bar's view of its target control: one adapter per kind of control binds the six
// operations of a step (search, select, select length, reinit, line texts, go to line). The
// line-oriented kinds (list view, list box, tree, grid, child controls) only walk their lines;
// matching, the cancel test and the hook that replaces the matching are done here for all of them.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/core/cadinterface.h"  // TIntegerArray
#include "base/ui/VclColors.h"

class TSearchEngine;

class TSearchTarget {
 public:
  TSearchTarget(TSearchEngine& Engine, QWidget* Control, const char* SearchPrefix);
  virtual ~TSearchTarget();
  TSearchTarget(const TSearchTarget&) = delete;
  TSearchTarget& operator=(const TSearchTarget&) = delete;

  // The control; nullptr once it is gone.
  QWidget* Control() const { return FControl.data(); }

  // The search function: positions of the lines matching Term from S on, appended in line order.
  virtual bool Search(const QString& Term, TIntegerArray& Positions, int32_t S, bool OnlyOne);
  // Whether the bar's replacement of the line matching applies to this kind.
  virtual bool MatchingReplaceable() const { return true; }
  virtual void Select(int32_t P) = 0;
  virtual void SelectLength(int32_t /*N*/) {}
  virtual void ReInit() = 0;
  // Replaces each entry (a position as a decimal number) by its line's text; the current line's
  // text becomes the engine's current path. False when it cannot.
  virtual bool GetLineStrings(QStringList& sl);
  // Makes line I (0-based, position - 1) the current one; the next step starts behind it.
  virtual void GotoLine(int32_t I);
  // Shows only the hits where the kind can (after every step).
  virtual void Restrict() {}
  // After every step (an object tree scrolls to its left edge).
  virtual void AfterStep() {}
  // An object tree: the restricted-set option exists for it.
  virtual bool IsObjectTree() const { return false; }
  // At every step, before anything else: what the kind tells the engine about its control.
  virtual void OnBind();

 protected:
  // The texts of a line: the walk stops when Visit returns false.
  using TLineVisitor = std::function<bool(int32_t Position, const QString* Texts, int Count)>;
  // Walks the lines from start position S on; Wildcard: the term is matched in wildcard mode.
  // Before each line a walk asks Broken() and stops when the user broke off.
  virtual void WalkLines(int32_t S, bool Wildcard, const TLineVisitor& Visit);
  // For the default walk: the lines S - 1 .. LineCount() - 1, position = line + 1.
  virtual int32_t LineCount() const { return 0; }
  virtual bool LineText(int32_t /*Line*/, bool /*Wildcard*/, QString& /*Text*/) const {
    return false;
  }

  // The texts of positions (same order), false when one cannot be given.
  virtual bool PositionTexts(const std::vector<int32_t>& Positions, QStringList& Texts);
  virtual bool PositionText(int32_t /*P*/, QString& /*Text*/) { return false; }
  // Whether position P is (on) the target's current line.
  virtual bool IsCurrentPosition(int32_t /*P*/) const { return false; }
  virtual void DoGotoLine(int32_t I) = 0;

  bool Broken();
  // The target's colour for hits / back to the colour it had.
  void ColourMarks();
  void ColourBack();

  TSearchEngine& FEngine;
  QPointer<QWidget> FControl;
  const char* FSearchPrefix;
};

// The line text of a whole row or a child control, trimmed of characters below 33 at both ends.
QString TrimControlChars(const QString& Text);
