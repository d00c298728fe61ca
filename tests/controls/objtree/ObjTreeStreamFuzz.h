#pragma once
// Object tree streams written field by field, the category structure of a tree as plain names,
// and a bounded random-mutation run of the stream loader. Shared by the tests and by the long
// run in bench/ (which compiles ObjTreeStreamFuzz.cpp itself), so no GoogleTest in here.

#include <QByteArray>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class TVSTObjTree;

namespace objstream {

// A named node with its children, in list order.
struct TShape {
  std::string Name;
  std::vector<TShape> Childs;
  bool operator==(const TShape&) const = default;
};
using TShapes = std::vector<TShape>;

// "A(x,y),B": names, children in brackets.
std::string ShapeText(const TShapes& Shapes);

// The category structure the tree saves: its main categories in list order, each item with its
// children in child-list order.
TShapes ShapeOf(TVSTObjTree& Tree);

// Adds Shapes to Tree: main categories, child categories for inner nodes, leaves for the others
// when LeavesAtEnds.
void AddShape(TVSTObjTree& Tree, const TShapes& Shapes, bool LeavesAtEnds);

// Where one record lies in a stream: offsets of its name length, of the end of its name and of
// the end of its child count. Path: names from the main category down joined by "\" ("" for the
// virtual root).
struct TRecordSpan {
  std::string Path;
  int64_t LengthAt = 0;
  int64_t NameEnd = 0;
  int64_t CountEnd = 0;
};

// Writes a stream field by field, so that a test can write what no tree would.
class TStreamBuilder {
 public:
  TStreamBuilder& Header(int32_t Format = 1, uint8_t Flag = 1);
  TStreamBuilder& Int32(int32_t Value);
  TStreamBuilder& Bytes(const std::string& Text);
  // A record without children written yet: name length, name, child count.
  TStreamBuilder& Record(const std::string& Name, int32_t Count);
  // The virtual root with MainKats below it, each record complete with its children.
  TStreamBuilder& Tree(const TShapes& MainKats);
  // Records nested Depth deep below the root, each with one child but the last. A root with a
  // name makes a main category of its own.
  TStreamBuilder& Chain(int32_t Depth, const std::string& RootName = {});

  const QByteArray& Data() const { return FData; }
  const std::vector<TRecordSpan>& Spans() const { return FSpans; }

 private:
  void TreeRecord(const TShape& Shape, const std::string& ParentPath);
  QByteArray FData;
  std::vector<TRecordSpan> FSpans;
};

// A random tree of about Items names, at most MaxDepth levels; sibling names differ. Names are
// ASCII, German letters, or other UTF-8.
TShapes RandomShape(std::mt19937_64& Random, int Items, int MaxDepth);

struct TFuzzRun {
  uint64_t Cases = 0;
  uint64_t LoadedTrue = 0;
  uint64_t LoadedFalse = 0;
  uint64_t CategoriesMade = 0;
  uint64_t MaxCaseMicroseconds = 0;
  std::string Finding;  // empty: none; else what broke, with the input in hex
};

// Loads mutated streams into one tree: Cases of them, or as many as Seconds allow when Seconds is
// above 0. The seeds are streams of random trees; the mutations flip and set bytes, write
// boundary values into length and count fields, cut, insert, delete and repeat ranges, and nest
// deep. After each load: the tree's item list matches its nodes, no category appears from fewer
// bytes than a record needs, and what the tree holds saves, loads into a fresh tree and saves
// again to the same bytes; an unmutated stream loads true to its own shape. Every eighth case
// merges into what the tree holds; every other block of eight cases runs with the categories
// hidden. AfterCase runs after each case (a test clears its reports there). Stops at the first
// finding.
TFuzzRun FuzzLoader(uint64_t Seed, uint64_t Cases, double Seconds, void (*AfterCase)() = nullptr);

}  // namespace objstream
