/*
 * Runs one search step of the bar. It binds an adapter to the target, evaluates the edit text as
 * one term or as " OR " / " AND " terms, and selects a hit. FSBM holds the positions for stepping
 * and FSBM2 the hit set behind the count and GetResults. RunPasses decides from the last text and
 * start whether this is a new search, and hands a hit to SuccessPart.
 */
#include "controls/search/rhSearchEngine.h"

#include <QWidget>

#include <algorithm>
#include <unordered_set>

#include "base/core/TBConvert.h"
#include "base/ui/ScreenUtils.h"
#include "controls/search/ObjTreeTarget.h"
#include "controls/search/SearchTarget.h"
#include "controls/search/SearchTargets.h"
#include "platform/sink/ErrorSink.h"

namespace {

// As a function-local static, the list is built on first use, so AddSearchTargetKind also works
// from another file's static initializers.
std::vector<TSearchTargetFactory>& LaterKinds() {
  static std::vector<TSearchTargetFactory> kinds;
  return kinds;
}

// Upper case of the ASCII letters only, as the wildcard comparison has it.
void AsciiUpper(std::string& Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

const QString kOr = QStringLiteral(" OR ");
const QString kAnd = QStringLiteral(" AND ");

}  // namespace

TSearchEngine::TSearchEngine(ISearchView& View) : FView(View) {}
TSearchEngine::~TSearchEngine() = default;

void TSearchEngine::AddSearchTargetKind(TSearchTargetFactory Factory) {
  LaterKinds().push_back(std::move(Factory));
}

std::unique_ptr<TSearchTarget> TSearchEngine::MakeTarget(QWidget* Target) {
  // The built-in kinds in their order; kinds added later before the tree view.
  if (auto kind = MakeListKindTarget(Target, *this)) return kind;
  if (auto kind = MakeObjTreeTarget(Target, *this)) return kind;
  for (const auto& factory : LaterKinds())
    if (auto kind = factory(Target, *this)) return kind;
  return MakeTreeOrControlTarget(Target, *this);
}

TSearchTarget* TSearchEngine::Bind(QWidget* Target) {
  if (!Target) return nullptr;
  if (!FBound || FBound->Control() != Target) FBound = MakeTarget(Target);
  FBound->OnBind();
  return FBound.get();
}

bool TSearchEngine::IsWildcardTerm(const QString& Term) const {
  return Options.OnlyWildCardMode || Term.contains(QLatin1Char('*')) ||
         Term.contains(QLatin1Char('?'));
}

bool TSearchEngine::LineMatches(const QString& Line, const QString& Term) const {
  if (IsWildcardTerm(Term)) {
    std::string pattern = TrimControlChars(Term).toStdString();
    std::string text = TrimControlChars(Line).toStdString();
    ResolveWildcards(pattern, text, Options.CaseSensitive);
    if (!Options.CaseSensitive) {
      AsciiUpper(pattern);
      AsciiUpper(text);
    }
    // A match is equality or the text starting with the pattern. Example: "AB" matches "ABC". An
    // empty pattern matches only an empty text.
    return pattern == text || (!pattern.empty() && text.compare(0, pattern.size(), pattern) == 0);
  }
  // Whether there is one occurrence is all that counts: the first is enough.
  return TeilWortSuche(Line, Term, FScratch, Options.CaseSensitive, Options.WholeWords, 1, true);
}

bool TSearchEngine::SearchTerm(const QString& Term, TIntegerArray& Positions, int32_t S) {
  TSearchTarget* target = FBound.get();
  if (!target) return false;
  return target->Search(Term, Positions, S, false);
}

bool TSearchEngine::EvaluateSearchWord(const QString& Text, int32_t S, TIntegerArray& Positions) {
  Positions.clear();
  if (Text.contains(kOr)) {
    for (const QString& term : Text.split(kOr))
      SearchTerm(term, Positions, S);
    return !Positions.empty();
  }
  if (Text.contains(kAnd)) {
    const QStringList terms = Text.split(kAnd);
    const bool found = SearchTerm(terms.front(), Positions, S);
    TIntegerArray other;
    // Each further term filters the positions, stopping once none are left. Example: 2, 5, 9
    // against 5, 9, 12 leaves 5 and 9.
    for (qsizetype k = 1; k < terms.size() && !Positions.empty(); ++k) {
      other.clear();
      SearchTerm(terms[k], other, S);
      const std::unordered_set<int32_t> keep(other.begin(), other.end());
      std::erase_if(Positions, [&](int32_t p) { return !keep.contains(p); });
    }
    return found;
  }
  return SearchTerm(Text, Positions, S);
}

void TSearchEngine::StartNewSearch() {
  FiLastVorlageStartPos = 1;
  FsLastSearchString.clear();
  FSBM.Clear();
}

void TSearchEngine::CameFromMenu(int32_t Line) {
  FiLastVorlageStartPos = Line + 2;
  FbComeFromMenu = true;
}

void TSearchEngine::GotoLine(int32_t Line) {
  if (FBound) FBound->GotoLine(Line);
}

void TSearchEngine::RunPasses(QWidget* Target, bool Forward, bool FromTimer) {
  bool retry = false;
  // A step ends after at most three passes (a miss, the wrap-around, a step without positions).
  for (int pass = 0; pass < 8; ++pass) {
    TSearchTarget* target = Bind(Target);
    if (!target) return;
    target->SelectLength(0);
    const QString text = FView.EditText();
    if (text.isEmpty()) {
      FiLastVorlageStartPos = 1;
      FsLastSearchString.clear();
      ClearMemories();
      FbComeFromMenu = false;
      return;
    }
    int32_t S = 1;
    int32_t I = -1;
    // There are three start rules. A changed text restarts at 1 with empty memories. A timer step
    // or a step after the results menu resumes at the stored start. A repeated button step asks
    // FSBM for the next position in its direction.
    if (text != FsLastSearchString) {
      ClearMemories();
      FbComeFromMenu = false;
      FiLastVorlageStartPos = 1;
    } else if (FromTimer || FbComeFromMenu) {
      S = FiLastVorlageStartPos;
    } else {
      S = FSBM.GetNextPos(FiLastVorlageStartPos, Forward, I);
    }
    // After a miss, retry is true. It is cleared only when the start fell back to 1 from another
    // stored start, and then the text is searched again from the beginning. Otherwise found stays
    // true and SuccessPart runs with no positions.
    if (S == 1 && FiLastVorlageStartPos != 1) retry = false;
    FbComeFromMenu = false;
    FsLastSearchString = text;

    bool found = retry;
    TIntegerArray positions;
    if (!found) found = EvaluateSearchWord(text, S, positions);
    if (found) {
      SuccessPart(text, Forward, S, I, positions);
      return;
    }
    FView.SetEditColor(ChangeBrightness(clRed, 200, TColor(0x010101)));
    FView.ShowCount(0);
    retry = true;
    FiLastVorlageStartPos = S;
    if (InSearchLines) return;
  }
}

void TSearchEngine::SuccessPart(const QString& Text, bool Forward, int32_t S, int32_t I,
                                const TIntegerArray& P) {
  TSearchTarget* target = FBound.get();
  FView.SetEditColor(clWindow);
  FView.AddPositiveSearchWord(Text);
  // FSBM2 is filled only while empty, so it keeps the first successful hit set until
  // ClearMemories.
  if (FSBM2.Count() == 0)
    for (int32_t p : P)
      FSBM2.AddItem(p);
  FView.ShowCount(FSBM2.Count());
  const auto length = int32_t(Text.size());
  // Forward selects the first position and makes it the only navigation entry and the stored
  // start. Without positions, the target is reinitialised and the count goes to 0.
  if (Forward) {
    if (!P.empty()) {
      target->Select(P.front());
      target->SelectLength(length);
      FSBM.Clear();
      FSBM.AddItem(P.front());
      FiLastVorlageStartPos = P.front();
    } else {
      target->ReInit();
      FView.ShowCount(0);
    }
    return;
  }
  // Backward from the beginning selects the last hit and loads all hits into FSBM. Later steps
  // select S, which is taken from FSBM. Example: with hits 3, 8, 12 the first step gives 12, then
  // 8.
  if (FiLastVorlageStartPos == 1 || (S == 1 && I == -1)) {
    if (P.empty()) return;
    target->Select(P.back());
    target->SelectLength(length);
    FiLastVorlageStartPos = P.back();
    FSBM.Clear();
    for (int32_t p : P)
      FSBM.AddItem(p);
  } else {
    target->Select(S);
    target->SelectLength(length);
    FiLastVorlageStartPos = S;
  }
}

void TSearchEngine::GetResults(QStringList& sl) {
  sl.clear();
  if (!FBound) return;
  for (int32_t p : FSBM2.Positions())
    sl.push_back(QString::number(p));
  if (!FBound->GetLineStrings(sl)) sl.clear();
}

bool TSearchEngine::IsInSearchSet(const QString& sName, QStringList& sl) {
  if (FView.EditText().isEmpty()) return true;
  if (!FBound) return false;
  // sl is filled only when it is passed in empty, so repeated calls reuse its texts.
  if (sl.isEmpty()) {
    for (int32_t p : FSBM2.Positions())
      sl.push_back(QString::number(p));
    if (!FBound->GetLineStrings(sl)) {
      sl.clear();
      return false;
    }
  }
  return sl.contains(sName);
}

QString TSearchEngine::HandleKategorieWeglassen(const QString& Text) const {
  if (!KategorieWeglassen) return Text;
  // Example: "Cat\Item" gives "Item". A trailing backslash leaves nothing, so the whole text is
  // kept.
  const qsizetype at = Text.indexOf(QLatin1Char('\\'));
  if (at < 0) return Text;
  QString shortened = Text.mid(at + 1);
  return shortened.isEmpty() ? Text : shortened;
}
