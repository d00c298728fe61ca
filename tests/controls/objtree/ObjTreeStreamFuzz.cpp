/*
 * Builds object-tree byte streams field by field, turns trees into plain name shapes and back, and
 * runs a seeded mutation loop against the tree's stream loader. TStreamBuilder appends
 * little-endian 32-bit fields to FData and records in FSpans where each tree record's length, name
 * end and count end lie. Mutate uses those spans to aim boundary values at length and count
 * fields. FuzzLoader draws a RandomShape for each case, writes it with Header().Tree(), mutates it
 * unless it is the unmutated case of its block of eight, and loads it. Check then saves the
 * result, reloads it into a fresh tree and compares shapes and bytes. The first non-empty finding
 * ends the run.
 */
#include "tests/controls/objtree/ObjTreeStreamFuzz.h"

#include <QBuffer>
#include <QString>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <set>

#include "controls/objtree/VSTObjTree.h"

namespace objstream {

namespace {

// Recursive together with ShapeText: a node with children prints as Name(children) and a childless
// one as its bare name, so A with children x and y, followed by B, gives "A(x,y),B".
void AppendShapeText(const TShape& Shape, std::string& Text) {
  Text += Shape.Name;
  if (Shape.Childs.empty()) return;
  Text += '(';
  Text += ShapeText(Shape.Childs);
  Text += ')';
}

// Reads children in child-list order through CountChilds and ReadChildItems. Only names are kept,
// so a leaf and an empty child category of one name give the same shape.
TShape ShapeOfItem(TVSTobjTreedataCls* Item) {
  TShape shape{Item->GetName(), {}};
  for (int32_t i = 0; i < Item->CountChilds(); ++i)
    shape.Childs.push_back(ShapeOfItem(Item->ReadChildItems(i)));
  return shape;
}

// With LeavesAtEnds, a childless shape becomes a leaf through AddObj. Otherwise every shape, even
// a childless one, becomes a child category, and the recursion continues below it. Every item gets
// user data 0 and image index -1.
void AddChilds(TVSTobjTreedataCls_Kat* Kat, const TShapes& Childs, bool LeavesAtEnds) {
  for (const TShape& child : Childs) {
    const QString name = QString::fromStdString(child.Name);
    if (LeavesAtEnds && child.Childs.empty())
      Kat->AddObj(name, uintptr_t(0), -1);
    else
      AddChilds(Kat->AddChildKat(name, uintptr_t(0), -1), child.Childs, LeavesAtEnds);
  }
}

}  // namespace

// Siblings are separated by commas with none after the last, so an empty list gives an empty
// string.
std::string ShapeText(const TShapes& Shapes) {
  std::string text;
  for (size_t i = 0; i < Shapes.size(); ++i) {
    if (i > 0) text += ',';
    AppendShapeText(Shapes[i], text);
  }
  return text;
}

// The main categories come from ItemListe().ItemsInOrder(), and each is expanded recursively by
// ShapeOfItem.
TShapes ShapeOf(TVSTObjTree& Tree) {
  TShapes shapes;
  for (TVSTobjTreedataCls_Kat* kat : Tree.ItemListe().ItemsInOrder())
    shapes.push_back(ShapeOfItem(kat));
  return shapes;
}

// Top-level shapes always become main categories through AddKat; LeavesAtEnds only matters from
// the first child level down.
void AddShape(TVSTObjTree& Tree, const TShapes& Shapes, bool LeavesAtEnds) {
  for (const TShape& kat : Shapes)
    AddChilds(Tree.AddKat(QString::fromStdString(kat.Name), uintptr_t(0), -1), kat.Childs,
              LeavesAtEnds);
}

// --- writing streams ---

TStreamBuilder& TStreamBuilder::Header(int32_t Format, uint8_t Flag) {
  // A 4-byte format word followed by one flag byte. The defaults give 5 bytes, which is why Check
  // and the cut test treat offset 5 as the end of the header.
  Int32(Format);
  FData.append(char(Flag));
  return *this;
}

// Written low byte first. Going through uint32_t writes negatives as two's complement, so -1
// becomes four 0xFF bytes.
TStreamBuilder& TStreamBuilder::Int32(int32_t Value) {
  const auto bits = uint32_t(Value);
  for (int shift = 0; shift < 32; shift += 8)
    FData.append(char((bits >> shift) & 0xFF));
  return *this;
}

TStreamBuilder& TStreamBuilder::Bytes(const std::string& Text) {
  FData.append(Text.data(), qsizetype(Text.size()));
  return *this;
}

// The length is the byte size of the UTF-8 string, not its character count: "Größe" has 5
// characters but a length of 7.
TStreamBuilder& TStreamBuilder::Record(const std::string& Name, int32_t Count) {
  return Int32(int32_t(Name.size())).Bytes(Name).Int32(Count);
}

// Writes records depth-first, each before its children, so FSpans follows stream order. The path
// joins names with a backslash; a main category's path is just its name because ParentPath is
// empty.
void TStreamBuilder::TreeRecord(const TShape& Shape, const std::string& ParentPath) {
  TRecordSpan span;
  span.Path = ParentPath.empty() ? Shape.Name : ParentPath + "\\" + Shape.Name;
  span.LengthAt = FData.size();
  Int32(int32_t(Shape.Name.size())).Bytes(Shape.Name);
  span.NameEnd = FData.size();
  Int32(int32_t(Shape.Childs.size()));
  span.CountEnd = FData.size();
  FSpans.push_back(span);
  for (const TShape& child : Shape.Childs)
    TreeRecord(child, span.Path);
}

// The virtual root has length 0 and no name bytes, so its NameEnd is LengthAt + 4 and its Path is
// empty. Its count is the number of main categories.
TStreamBuilder& TStreamBuilder::Tree(const TShapes& MainKats) {
  TRecordSpan root;
  root.LengthAt = FData.size();
  Int32(0);
  root.NameEnd = FData.size();
  Int32(int32_t(MainKats.size()));
  root.CountEnd = FData.size();
  FSpans.push_back(root);
  for (const TShape& kat : MainKats)
    TreeRecord(kat, std::string());
  return *this;
}

// Depth 3 writes root(1), L1(1), L2(1), L3(0), and Depth 0 writes only a root with count 0. No
// spans are recorded for a chain.
TStreamBuilder& TStreamBuilder::Chain(int32_t Depth, const std::string& RootName) {
  Record(RootName, Depth > 0 ? 1 : 0);
  for (int32_t level = 1; level <= Depth; ++level)
    Record("L" + std::to_string(level), level < Depth ? 1 : 0);
  return *this;
}

// --- random trees ---

namespace {

// The result is a stem plus a number from 0 to 999. The stems include a newline, a space and
// multibyte UTF-8.
std::string RandomName(std::mt19937_64& Random) {
  static const char* const kStems[] = {"Kat",     "Größe", "Übersicht", "名前",
                                       "Name\n2", "x",     "😀",         "a b"};
  std::uniform_int_distribution<size_t> stem(0, std::size(kStems) - 1);
  std::uniform_int_distribution<int> number(0, 999);
  return kStems[stem(Random)] + std::to_string(number(Random));
}

// Each call adds up to 4 children. A duplicate name uses up one of the n tries but not the Budget.
// Budget is shared by reference across the whole recursion, which bounds the total number of names
// at the caller's Items.
void RandomChilds(std::mt19937_64& Random, TShapes& Childs, int& Budget, int Depth, int MaxDepth) {
  std::uniform_int_distribution<int> count(0, 4);
  std::set<std::string> names;
  for (int n = count(Random); n > 0 && Budget > 0; --n) {
    std::string name = RandomName(Random);
    if (!names.insert(name).second) continue;
    --Budget;
    TShape shape{name, {}};
    if (Depth < MaxDepth) RandomChilds(Random, shape.Childs, Budget, Depth + 1, MaxDepth);
    Childs.push_back(std::move(shape));
  }
}

}  // namespace

// Top-level rounds repeat until there are at least 3 main shapes or the budget is spent. One round
// may add up to 4, so there can be more than 3.
TShapes RandomShape(std::mt19937_64& Random, int Items, int MaxDepth) {
  TShapes shapes;
  int budget = Items;
  while (budget > 0 && shapes.size() < 3)
    RandomChilds(Random, shapes, budget, 1, MaxDepth);
  // Equal main names from two rounds would merge on loading.
  std::set<std::string> seen;
  std::erase_if(shapes, [&](const TShape& s) { return !seen.insert(s.Name).second; });
  return shapes;
}

// --- mutations ---

namespace {

// Eleven picks: the ten values or, when the inclusive distribution returns size(values), a fully
// random word. BytesLeft is the number of bytes after the field, so BytesLeft is exactly what a
// name could take and BytesLeft + 1 is one past. The clamp keeps -BytesLeft and BytesLeft + 1
// inside the int32 range.
int32_t BoundaryValue(std::mt19937_64& Random, int64_t BytesLeft) {
  const int64_t values[] = {0,
                            -1,
                            1,
                            INT32_MIN,
                            INT32_MAX,
                            INT32_MAX - 1,
                            BytesLeft,
                            BytesLeft + 1,
                            BytesLeft - 1,
                            -BytesLeft};
  std::uniform_int_distribution<size_t> pick(0, std::size(values));
  const size_t i = pick(Random);
  if (i == std::size(values)) return int32_t(uint32_t(Random()));
  return int32_t(std::clamp<int64_t>(values[i], INT32_MIN, INT32_MAX));
}

// Bytes that would fall past the end are dropped, so a field cut short by an earlier mutation is
// written only in part and Data never grows.
void PutInt32(QByteArray& Data, qsizetype At, int32_t Value) {
  const auto bits = uint32_t(Value);
  for (qsizetype i = 0; i < 4 && At + i < Data.size(); ++i)
    Data[At + i] = char((bits >> (8 * i)) & 0xFF);
}

// One of nine mutation kinds, each equally likely. The spans describe the builder's unmutated
// bytes, so after an earlier cut or insertion in the same case they land wherever they fall.
void Mutate(std::mt19937_64& Random, QByteArray& Data, const std::vector<TRecordSpan>& Spans) {
  // Returns 0 to n-1, or 0 when n is 0 or less, so an empty Data still yields a usable index.
  auto below = [&](qsizetype n) {
    return n <= 0 ? qsizetype(0) : qsizetype(Random() % uint64_t(n));
  };
  switch (Random() % 9) {
    case 0:  // one bit
      if (!Data.isEmpty()) Data[below(Data.size())] ^= char(1 << (Random() % 8));
      break;
    case 1: {  // one byte to an edge value
      static const char kBytes[] = {'\x00', '\xFF', '\x7F', '\x80', '\x01'};
      if (!Data.isEmpty()) Data[below(Data.size())] = kBytes[Random() % std::size(kBytes)];
      break;
    }
    case 2:
    case 3: {  // a length or count field of a record to a boundary value
      if (Spans.empty()) break;
      const TRecordSpan& span = Spans[size_t(below(qsizetype(Spans.size())))];
      const qsizetype at = (Random() % 2) ? qsizetype(span.LengthAt) : qsizetype(span.NameEnd);
      // For a 40-byte stream and a field at 13, BytesLeft is 40 - 13 - 4 = 23.
      PutInt32(Data, at, BoundaryValue(Random, Data.size() - at - 4));
      break;
    }
    case 4:  // cut
      // The new size ranges from 0 to the full size, so a cut may empty the data or leave it
      // whole.
      Data.truncate(below(Data.size() + 1));
      break;
    case 5: {  // insert random bytes
      QByteArray bytes;
      for (qsizetype n = 1 + below(8); n > 0; --n)
        bytes.append(char(Random()));
      // The position ranges up to Data.size(), so the bytes may also be appended.
      Data.insert(below(Data.size() + 1), bytes);
      break;
    }
    case 6: {  // delete a range
      const qsizetype at = below(Data.size());
      Data.remove(at, 1 + below(16));
      break;
    }
    case 7: {  // repeat a range
      const qsizetype at = below(Data.size());
      const QByteArray piece = Data.mid(at, 1 + below(64));
      Data.insert(below(Data.size() + 1), piece);
      break;
    }
    default:  // deep nesting in place of the tree
      // Replaces the whole input with a header and a nameless chain 1 to 1000 deep.
      Data = TStreamBuilder().Header().Chain(int32_t(1 + below(1000))).Data();
      break;
  }
}

// Shows the first 512 bytes as space-separated hex and adds the total size when the data is
// longer.
std::string Hex(const QByteArray& Data) {
  const QByteArray head = Data.left(512);
  std::string text = head.toHex(' ').toStdString();
  if (Data.size() > head.size()) text += " ... (" + std::to_string(Data.size()) + " bytes)";
  return text;
}

// The bytes are returned even when SaveToStream fails; Ok carries its result.
QByteArray Saved(TVSTObjTree& Tree, bool& Ok) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  Ok = Tree.SaveToStream(buffer);
  return data;
}

// QBuffer needs a non-const array, hence the copy.
bool Load(TVSTObjTree& Tree, const QByteArray& Data) {
  QByteArray copy = Data;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return Tree.LoadFromStream(buffer);
}

// What must hold after a load into Tree; empty when it does.
std::string Check(TVSTObjTree& Tree, TVSTObjTree& Fresh, const QByteArray& Input, bool Cleared) {
  // The item list must match the view's node count. This is tested first, before the round trip
  // depends on either.
  if (Tree.CountAllItems() != Tree.VST()->TotalCount()) return "item list and nodes differ";
  // A record that makes a category holds at least a length and one name byte.
  if (Cleared && Tree.CountAllItems() > std::max<qsizetype>(0, Input.size() - 5) / 5)
    return "more categories than the input can hold";
  bool ok = false;
  const QByteArray saved = Saved(Tree, ok);
  if (!ok) return "the loaded tree did not save";
  // Fresh is cleared so the reload does not merge into the previous case's items.
  Fresh.Clear();
  if (!Load(Fresh, saved)) return "the loaded tree's stream did not load";
  if (ShapeOf(Fresh) != ShapeOf(Tree)) return "the loaded tree's stream loads another shape";
  // The second save must match the first byte for byte, so a single load already reaches a form
  // that saves unchanged.
  if (Saved(Fresh, ok) != saved || !ok) return "the loaded tree's stream saves other bytes";
  return {};
}

}  // namespace

// When Seconds is above 0 it alone decides the stop, and Cases is ignored.
TFuzzRun FuzzLoader(uint64_t Seed, uint64_t Cases, double Seconds, void (*AfterCase)()) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::mt19937_64 random(Seed);
  // Blocks of eight cases alternate between shown and hidden categories; with them hidden, the
  // children of all main categories share the top level.
  TVSTObjTree shownTree;
  TVSTObjTree shownFresh;
  TVSTObjTree hiddenTree;
  TVSTObjTree hiddenFresh;
  hiddenTree.Set_KatVisible(false);
  hiddenFresh.Set_KatVisible(false);
  TFuzzRun run;
  for (uint64_t n = 0;; ++n) {
    if (Seconds > 0) {
      if (std::chrono::duration<double>(Clock::now() - start).count() >= Seconds) break;
    } else if (n >= Cases) {
      break;
    }
    // Each case draws 1 to 40 names and a depth of 1 to 6.
    const TShapes shape = RandomShape(random, 1 + int(random() % 40), 1 + int(random() % 6));
    TStreamBuilder builder;
    builder.Header().Tree(shape);
    QByteArray input = builder.Data();
    // Case 3 of each block of eight stays unmutated and case 7 merges; blocks 1, 3, 5 and so on
    // run on the trees with categories hidden.
    const bool unmutated = n % 8 == 3;
    if (!unmutated)
      for (uint64_t m = 1 + random() % 4; m > 0; --m)
        Mutate(random, input, builder.Spans());
    const bool merge = n % 8 == 7;
    const bool hidden = n / 8 % 2 == 1;
    TVSTObjTree& tree = hidden ? hiddenTree : shownTree;
    TVSTObjTree& fresh = hidden ? hiddenFresh : shownFresh;
    // A merge case loads on top of what the previous case left in that tree.
    if (!merge) tree.Clear();

    const Clock::time_point caseStart = Clock::now();
    const bool result = Load(tree, input);
    std::string finding = Check(tree, fresh, input, !merge);
    // The shape check runs only once Check found nothing.
    if (finding.empty() && unmutated && (!result || ShapeOf(tree) != shape))
      finding = "a valid stream did not load to its own shape";
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - caseStart);
    // The time covers both the load and the Check round trip.
    run.MaxCaseMicroseconds = std::max(run.MaxCaseMicroseconds, uint64_t(micros.count()));

    ++run.Cases;
    ++(result ? run.LoadedTrue : run.LoadedFalse);
    // Counted after every case, so items kept across a merge are counted again.
    run.CategoriesMade += uint64_t(tree.CountAllItems());
    // Runs before the finding test, so it also runs for the failing case.
    if (AfterCase) AfterCase();
    if (!finding.empty()) {
      run.Finding = "case " + std::to_string(n) + ": " + finding + "; input: " + Hex(input);
      break;
    }
  }
  for (TVSTObjTree* tree : {&shownTree, &shownFresh, &hiddenTree, &hiddenFresh})
    tree->Clear();
  return run;
}

}  // namespace objstream
