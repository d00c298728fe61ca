#pragma once
// What one search step of the search bar does, apart from the bar's widgets: the hit memories,
// the start position, the passes with their wrap-around, the evaluation of " OR " / " AND " and
// the matching of one line. The target control is reached only through its adapter
// (SearchTarget.h); the bar is reached only through ISearchView. GUI thread only.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/core/cadinterface.h"  // TIntegerArray
#include "base/ui/VclColors.h"
#include "controls/search/rhSearchBoxMemory.h"

class QObject;
class QWidget;
class TSearchTarget;

// Appends the positions of the lines matching sSubString from iVorlageStartPos on, in line order
// (only the first with bOnlyOneResult); true when aPos is not empty afterwards.
using TSearchFunction = std::function<bool(const QString& sSubString, TIntegerArray& aPos,
                                           int32_t iVorlageStartPos, bool bOnlyOneResult)>;
using TProcDoBeforeSearchStringInLines = std::function<void()>;
// The text to search for a string-grid row, from the text of its name cell.
using TProcGetListName = std::function<bool(const QString& sNameItem, QString& sList)>;
// The control gone to in a general-control target.
using TProcOnSelect = std::function<void(QObject* Sender, QObject* iSelObj)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

enum TEingeschrSuchmengeTyp : uint8_t { estAll, estOnlyFirstLevel, estOnlySubLevels };

struct TSearchOptions {
  bool WholeWords = false;
  bool CaseSensitive = false;
  bool Backward = false;
  bool NotThis = false;  // kept with the settings; no step uses it
  bool OnlyWildCardMode = false;
  bool NurErsteKat = false;
};

// The bar as the engine sees it.
class ISearchView {
 public:
  virtual QString EditText() const = 0;
  virtual void SetEditColor(TColor Color) = 0;
  // The count label: "(n)", and the edit's colour for a present or missing search word.
  virtual void ShowCount(int32_t Count) = 0;
  virtual void AddPositiveSearchWord(const QString& Word) = 0;
  // Lets the cancel button through and says whether the user broke off.
  virtual bool IsUsrBreak() = 0;
  // The bar itself, as the sender of the target's events.
  virtual QObject* Sender() = 0;

 protected:
  ~ISearchView() = default;
};

// Makes the adapter of a kind of target, or nullptr when Control is not of that kind. Kinds beyond
// the built-in ones are added with AddSearchTargetKind.
class TSearchEngine;
using TSearchTargetFactory =
    std::function<std::unique_ptr<TSearchTarget>(QWidget* Control, TSearchEngine& Engine)>;

class TSearchEngine {
 public:
  explicit TSearchEngine(ISearchView& View);
  ~TSearchEngine();
  TSearchEngine(const TSearchEngine&) = delete;
  TSearchEngine& operator=(const TSearchEngine&) = delete;

  // --- what the bar's properties set ---
  TSearchOptions Options;
  TProcDoBeforeSearchStringInLines BeforeSearchLines;
  TSearchFunction InSearchLines;
  TProcGetListName GetListName;
  int32_t ColNameForGrid = 0;
  QString DataSetFieldName;
  TProcOnSelect OnSelect;
  bool EingeschrSuchmenge = false;
  TEingeschrSuchmengeTyp EingeschrSuchmTyp = estAll;
  // The colour a target gets back when a search ends (an object tree's own colour).
  TColor ColorReInit = clWindow;
  bool ColorReInitIsSet = false;
  // The target is an object tree that hides its categories (set at each binding).
  bool KategorieWeglassen = false;

  ISearchView& View() { return FView; }

  // The adapter for Target: the bound one while its control is Target, else a new one (the old
  // one's lists and frame go with it). nullptr for no target.
  TSearchTarget* Bind(QWidget* Target);
  // The adapter of the last step (nullptr before the first).
  TSearchTarget* Bound() const { return FBound.get(); }

  // The passes of one step with the edit's text; Forward unless searching backwards; FromTimer
  // when the typing timer started it. Returns after the success part or the last miss.
  void RunPasses(QWidget* Target, bool Forward, bool FromTimer);

  // Evaluates the search word from S: " OR " terms gathered, " AND " terms intersected.
  bool EvaluateSearchWord(const QString& Text, int32_t S, TIntegerArray& Positions);
  // Whether the line text Line matches the term (wildcard or word mode).
  bool LineMatches(const QString& Line, const QString& Term) const;
  bool IsWildcardTerm(const QString& Term) const;

  // --- the results of the last search ---
  int32_t Anz() const { return FSBM2.Count(); }
  // The texts of all hits (empty before the first step).
  void GetResults(QStringList& sl);
  // True for an empty edit; else whether sName is the text of a hit (sl filled once when empty).
  bool IsInSearchSet(const QString& sName, QStringList& sl);
  // A text shortened by its first segment when the categories are hidden (display only).
  QString HandleKategorieWeglassen(const QString& Text) const;
  const QString& AktPath() const { return FsAktPath; }
  void SetAktPath(const QString& Value) { FsAktPath = Value; }

  // Going to a hit from the results menu: the next step starts behind it.
  void GotoLine(int32_t Line);
  void CameFromMenu(int32_t Line);

  // Forgets the hits (a changed option); with NewSearch the next step starts a new search.
  void ClearMemories() {
    FSBM.Clear();
    FSBM2.Clear();
  }
  void StartNewSearch();

  TrhSearchBoxMemory& Navigation() { return FSBM; }
  TrhSearchBoxMemory& Results() { return FSBM2; }
  int32_t LastVorlageStartPos() const { return FiLastVorlageStartPos; }
  const QString& LastSearchString() const { return FsLastSearchString; }
  bool ComeFromMenu() const { return FbComeFromMenu; }

  // Kinds beyond the built-in ones, tried after the list kinds and the object tree and before the
  // tree view.
  static void AddSearchTargetKind(TSearchTargetFactory Factory);

 private:
  void SuccessPart(const QString& Text, bool Forward, int32_t S, int32_t I, const TIntegerArray& P);
  std::unique_ptr<TSearchTarget> MakeTarget(QWidget* Target);
  bool SearchTerm(const QString& Term, TIntegerArray& Positions, int32_t S);

  ISearchView& FView;
  std::unique_ptr<TSearchTarget> FBound;
  TrhSearchBoxMemory FSBM;
  TrhSearchBoxMemory FSBM2;
  // Kept as text: a word is never taken through a lossy 8-bit round trip before comparing.
  QString FsLastSearchString;
  int32_t FiLastVorlageStartPos = 1;
  bool FbComeFromMenu = false;
  QString FsAktPath;
  // One buffer for the word search of every line.
  mutable TIntegerArray FScratch;
};
