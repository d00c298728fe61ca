/*
 * Implements the step logic shared by all target kinds. Search runs the kind's line walk and tests
 * each text with the engine's line matching. The default walk reads LineCount and LineText.
 * GetLineStrings turns position numbers into texts through PositionTexts/PositionText and reports
 * the current line through IsCurrentPosition. The colour helpers switch the control between the
 * hit colour and the colour the engine remembered.
 */
#include "controls/search/SearchTarget.h"

#include <stdexcept>

#include "base/ui/VclControl.h"
#include "controls/search/rhSearchEngine.h"
#include "platform/sink/ErrorSink.h"

TSearchTarget::TSearchTarget(TSearchEngine& Engine, QWidget* Control, const char* SearchPrefix)
    : FEngine(Engine), FControl(Control), FSearchPrefix(SearchPrefix) {}

TSearchTarget::~TSearchTarget() = default;

// Only an object tree hides categories; a bar that had one as its target before forgets that.
void TSearchTarget::OnBind() {
  FEngine.KategorieWeglassen = false;
}

// BeforeSearchLines always runs first; a set InSearchLines hook replaces the walk and matching
// entirely. Within one line the first matching text adds the position once, and with OnlyOne the
// visitor then returns false to end the walk. Positions is not cleared, so the result is also true
// when it already held entries.
bool TSearchTarget::Search(const QString& Term, TIntegerArray& Positions, int32_t S, bool OnlyOne) {
  if (FEngine.BeforeSearchLines) FEngine.BeforeSearchLines();
  if (FEngine.InSearchLines) return FEngine.InSearchLines(Term, Positions, S, OnlyOne);
  try {
    const bool wildcard = FEngine.IsWildcardTerm(Term);
    WalkLines(S, wildcard, [&](int32_t Position, const QString* Texts, int Count) {
      for (int k = 0; k < Count; ++k) {
        if (FEngine.LineMatches(Texts[k], Term)) {
          Positions.push_back(Position);
          return !OnlyOne;
        }
      }
      return true;
    });
  } catch (const std::exception& e) {
    // the positions found so far stand
    ReportError(FSearchPrefix, e);
  }
  return !Positions.empty();
}

void TSearchTarget::WalkLines(int32_t S, bool Wildcard, const TLineVisitor& Visit) {
  QString text;
  for (int32_t line = std::max(S - 1, 0); line < LineCount() && !Broken(); ++line) {
    if (!LineText(line, Wildcard, text)) continue;
    if (!Visit(line + 1, &text, 1)) return;
  }
}

// Every entry must parse as an integer, else the call returns false and leaves sl unchanged. The
// current path is emptied first so that it stays empty when no position is current. For example,
// {"3","7"} becomes the texts of positions 3 and 7, and sl is replaced only when all of them were
// found.
bool TSearchTarget::GetLineStrings(QStringList& sl) {
  FEngine.SetAktPath({});
  std::vector<int32_t> positions;
  positions.reserve(size_t(sl.size()));
  for (const QString& entry : sl) {
    bool ok = false;
    const int32_t p = entry.toInt(&ok);
    if (!ok) return false;
    positions.push_back(p);
  }
  QStringList texts;
  if (!PositionTexts(positions, texts) || texts.size() != sl.size()) return false;
  for (size_t k = 0; k < positions.size(); ++k) {
    if (IsCurrentPosition(positions[k])) FEngine.SetAktPath(texts[qsizetype(k)]);
  }
  sl = std::move(texts);
  return true;
}

bool TSearchTarget::PositionTexts(const std::vector<int32_t>& Positions, QStringList& Texts) {
  Texts.clear();
  QString text;
  for (int32_t p : Positions) {
    if (!PositionText(p, text)) return false;
    Texts.push_back(text);
  }
  return true;
}

// The engine hears of the jump through CameFromMenu with the same 0-based I, after the kind has
// moved.
void TSearchTarget::GotoLine(int32_t I) {
  DoGotoLine(I);
  FEngine.CameFromMenu(I);
}

bool TSearchTarget::Broken() {
  return FEngine.View().IsUsrBreak();
}

void TSearchTarget::ColourMarks() {
  if (!FControl) return;
  SetColor(FControl, clInfoBk);
  FControl->update();
}

void TSearchTarget::ColourBack() {
  if (FControl) SetColor(FControl, FEngine.ColorReInit);
}

// Code points 0..32 are spaces and control characters; for example, "\t Name\r\n" gives "Name",
// and an all-blank text gives an empty string.
QString TrimControlChars(const QString& Text) {
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && Text[first].unicode() < 33)
    ++first;
  while (last > first && Text[last - 1].unicode() < 33)
    --last;
  return Text.mid(first, last - first);
}
