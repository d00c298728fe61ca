#include "controls/search/ObjTreeTarget.h"

#include <QScrollBar>
#include <QSet>

#include <map>
#include <vector>

#include "controls/objtree/VSTObjTree.h"
#include "controls/search/SearchTarget.h"
#include "controls/search/rhSearchEngine.h"

namespace {

QString PathOf(const TVSTobjTreedataCls* Item) {
  return QString::fromStdString(Item->GetPath());
}

// Writes the visible state only where it changes: the pass runs after every step.
void ShowItem(TVSTobjTreedataCls* Item, bool Visible) {
  if (Item->IsVisible() != Visible) Item->SetIsVisible(Visible);
}

class TObjTreeTarget final : public TSearchTarget {
 public:
  TObjTreeTarget(TSearchEngine& Engine, TVSTObjTree* Tree)
      : TSearchTarget(Engine, Tree, "TrhSearchBox.SearchStringInLines_VSTObjTree"), FTree(Tree) {}

  bool IsObjectTree() const override { return true; }

  void OnBind() override {
    if (FTree) FEngine.KategorieWeglassen = !FTree->_KatVisible();
  }

  void Select(int32_t P) override {
    FFocusWanted = 0;
    TVSTobjTreedataCls* item = ItemAt(P - 1);
    if (!item) return;
    // A hit the restricted set hid for the last word shows again only at the end of this step.
    if (!FTree->FocusItem(item, false)) FFocusWanted = P;
    KeepOwnColour();
    FTree->SetColor(clInfoBk);
  }
  void ReInit() override {
    if (!FTree) return;
    KeepOwnColour();
    FTree->SetColor(FEngine.ColorReInit);
  }

  void Restrict() override {
    if (!FTree || !FTree->VST()) return;
    TVSTZolmobjTreeBase* inner = FTree->VST();
    // The inner tree's update only: the restriction is no batch of the tree's items.
    inner->BeginUpdate();
    struct TEnd {
      TVSTZolmobjTreeBase* Inner;
      ~TEnd() { Inner->EndUpdate(); }
    } const end{inner};
    if (FEngine.EingeschrSuchmenge && !FEngine.View().EditText().isEmpty())
      HideAllButHits();
    else
      ShowAll();
  }

  void AfterStep() override {
    if (!FTree) return;
    if (FFocusWanted > 0)
      if (TVSTobjTreedataCls* item = ItemAt(FFocusWanted - 1)) FTree->FocusItem(item, false);
    FFocusWanted = 0;
    if (FTree->VST())
      FTree->VST()->horizontalScrollBar()->triggerAction(QScrollBar::SliderToMinimum);
  }

 protected:
  // The candidates are copied before the walk: the cancel test lets timers run, and one of them
  // may refill the tree meanwhile.
  void WalkLines(int32_t S, bool Wildcard, const TLineVisitor& Visit) override {
    if (!FTree) return;
    const bool leavesOnly = FEngine.KategorieWeglassen;
    const bool topOnly = !Wildcard && FEngine.Options.NurErsteKat;
    std::vector<std::pair<int32_t, QString>> lines;
    int32_t position = 0;
    FTree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          ++position;
          if (position < S || (leavesOnly && !Item->IsLeave()) || (topOnly && Item->GetParent()))
            return true;
          lines.emplace_back(position, QString::fromStdString(Item->GetName()));
          return true;
        },
        false);
    for (const auto& [p, name] : lines) {
      if (Broken() || !Visit(p, &name, 1)) return;
    }
  }

  // One walk up to the greatest position asked for.
  bool PositionTexts(const std::vector<int32_t>& Positions, QStringList& Texts) override {
    Texts.clear();
    FCurrent = -1;
    if (!FTree) return false;
    std::map<int32_t, QString> paths;
    for (int32_t p : Positions)
      paths.emplace(p, QString());
    if (paths.empty()) return true;
    if (paths.begin()->first < 1) return false;
    const TVSTobjTreedataCls* focused = FTree->FocusedItem();
    auto wanted = paths.begin();
    int32_t position = 0;
    FTree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          ++position;
          if (Item == focused) FCurrent = position;
          if (wanted->first == position) {
            wanted->second = PathOf(Item);
            ++wanted;
          }
          return wanted != paths.end();
        },
        false);
    if (wanted != paths.end()) return false;
    for (int32_t p : Positions)
      Texts.push_back(paths[p]);
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override { return P == FCurrent; }
  void DoGotoLine(int32_t I) override {
    if (I == -1) return;
    if (TVSTobjTreedataCls* item = ItemAt(I)) FTree->FocusItem(item, false);
  }

 private:
  // The item on line Index (0-based, display order, hidden ones counted); nullptr past the end.
  TVSTobjTreedataCls* ItemAt(int32_t Index) const {
    TVSTobjTreedataCls* found = nullptr;
    if (!FTree || Index < 0) return nullptr;
    int32_t k = 0;
    FTree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          if (k++ < Index) return true;
          found = Item;
          return false;
        },
        false);
    return found;
  }

  // The tree's own colour, read once, just before a search first changes it (the bar is bound
  // when it is shown, and the owner may colour the tree after that).
  void KeepOwnColour() {
    if (FEngine.ColorReInitIsSet) return;
    FEngine.ColorReInit = FTree->Color();
    FEngine.ColorReInitIsSet = true;
  }

  // Display order puts a category before its children, so a hit below a category that is no hit
  // shows that category again after the category was hidden.
  void HideAllButHits() {
    QStringList texts;
    FEngine.IsInSearchSet(QString(), texts);
    const QSet<QString> hits(texts.begin(), texts.end());
    const bool categoriesHidden = FEngine.KategorieWeglassen;
    const TEingeschrSuchmengeTyp scope = FEngine.EingeschrSuchmTyp;
    const bool topOnly = FEngine.Options.NurErsteKat;
    FTree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          const bool leaf = Item->IsLeave();
          if (categoriesHidden) {
            if (leaf && scope != estOnlyFirstLevel) ShowItem(Item, hits.contains(PathOf(Item)));
            return true;
          }
          if ((scope == estOnlySubLevels && !leaf) || (scope == estOnlyFirstLevel && leaf) ||
              (topOnly && Item->GetParent())) {
            ShowItem(Item, true);
          } else if (hits.contains(PathOf(Item))) {
            for (TVSTobjTreedataCls* at = Item; at; at = at->GetParent())
              ShowItem(at, true);
          } else {
            ShowItem(Item, false);
          }
          return true;
        },
        false);
  }

  void ShowAll() {
    const bool categoriesHidden = FEngine.KategorieWeglassen;
    FTree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          if (!categoriesHidden || Item->IsLeave()) ShowItem(Item, true);
          return true;
        },
        false);
  }

  QPointer<TVSTObjTree> FTree;
  int32_t FCurrent = -1;
  int32_t FFocusWanted = 0;  // the position Select could not focus yet
};

}  // namespace

std::unique_ptr<TSearchTarget> MakeObjTreeTarget(QWidget* Control, TSearchEngine& Engine) {
  if (auto* tree = qobject_cast<TVSTObjTree*>(Control))
    return std::make_unique<TObjTreeTarget>(Engine, tree);
  return nullptr;
}
