// The category structure as a stream: the bytes written, loading back and merging, the edge
// cases of the format, cut and over-long input, deep nesting, failing writes and files, and a
// short random-mutation run of the loader.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/controls/objtree/ObjTreeStreamFuzz.h"
#include "tests/controls/objtree/ObjTreeTestSupport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"

namespace {

using objstream::ShapeOf;
using objstream::ShapeText;
using objstream::TShapes;
using objstream::TStreamBuilder;

// The exact report texts for a short read in a node record and in the header. Tests compare them
// whole against CapturedTexts.
const char* const kNodeReadError = "TVSTObjTree._LoadFromStream: Stream read error";
const char* const kHeaderReadError = "TVSTObjTree.LoadFromStreamHeader: Stream read error";

// QByteArray::fromHex skips characters that are not hex digits, so the spaces serve only to group
// fields.
QByteArray FromHex(const char* Hex) {
  return QByteArray::fromHex(QByteArray(Hex));
}

class ObjTreeStreamTest : public ObjTreeTest {
 protected:
  // Returns whatever was written even when the save fails; Ok is optional.
  QByteArray Save(TVSTObjTree& From, bool* Ok = nullptr) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const bool ok = From.SaveToStream(buffer);
    if (Ok) *Ok = ok;
    return data;
  }
  // Data is taken by value so that the QBuffer can point at a mutable copy.
  bool Load(TVSTObjTree& Into, QByteArray Data) {
    QBuffer buffer(&Data);
    buffer.open(QIODevice::ReadOnly);
    return Into.LoadFromStream(buffer);
  }
  // Renders the tree as text, e.g. "A(y(n),x,x),Z,C".
  std::string Shape() { return ShapeText(ShapeOf(*Tree)); }
  // Every item below the main categories is a child category.
  static bool AllChildKats(TVSTobjTreedataCls* Item) {
    for (int32_t i = 0; i < Item->CountChilds(); ++i) {
      TVSTobjTreedataCls* child = Item->ReadChildItems(i);
      if (child->GetVSTobjTreeObjKind() != votokChildKat || !AllChildKats(child)) return false;
    }
    return true;
  }
};

// --- saving ---

TEST_F(ObjTreeStreamTest, SavesTheDocumentedBytes) {
  // 13 bytes: the 4-byte format word, the flag byte, and a root record with length 0 and count 0
  // (4 + 4).
  EXPECT_EQ(Save(*Tree), FromHex("01000000 01 00000000 00000000"));  // no categories: 13 bytes

  // The user data and image indexes given here do not appear in the bytes below; only names and
  // counts are stored.
  Tree->AddKat(QStringLiteral("A"), uintptr_t(5), 3)->AddObj(QStringLiteral("x"), uintptr_t(9), 4);
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  bool ok = false;
  const QByteArray data = Save(*Tree, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(data, FromHex("01000000 01 00000000 02000000 01000000 41 01000000 01000000 78 00000000"
                          " 01000000 42 00000000"));
  // 40 = 13 for the header and root, plus three 9-byte records (4 length, 1 name byte, 4 count)
  // for A, x and B.
  EXPECT_EQ(data.size(), 40);
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST_F(ObjTreeStreamTest, SavesAtTheStreamsPositionAndInListOrder) {
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("b"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  QByteArray data("XYZ");
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadWrite);
  // Saving starts at the current position, so the three bytes in front stay as they were.
  buffer.seek(3);
  ASSERT_TRUE(Tree->SaveToStream(buffer));
  EXPECT_EQ(data.left(3), QByteArray("XYZ"));
  // B comes first because it was added first.
  EXPECT_EQ(data.mid(3), TStreamBuilder().Header().Tree({{"B", {{"b", {}}}}, {"A", {}}}).Data());

  // The lists are sorted ascending whatever the nodes' direction.
  Tree->OnCompareItems = &TVSTObjTree::SdtOnCompare;
  Tree->AlphaSort(true, sdDescending);
  EXPECT_EQ(Save(*Tree), TStreamBuilder().Header().Tree({{"A", {}}, {"B", {{"b", {}}}}}).Data());
}

// --- loading back ---

TEST_F(ObjTreeStreamTest, LoadsBackNamesAndShape) {
  // A fixed seed makes a failing round repeat.
  std::mt19937_64 random(20240917);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const TShapes shape = objstream::RandomShape(random, 60, 5);
    TVSTObjTree original;
    // Even rounds store childless inner nodes as leaves and odd rounds as child categories. The
    // check that follows expects the same bytes either way.
    objstream::AddShape(original, shape, round % 2 == 0);
    const QByteArray data = Save(original);
    EXPECT_EQ(data, TStreamBuilder().Header().Tree(shape).Data());

    Tree->Clear();
    ASSERT_TRUE(Load(*Tree, data));
    EXPECT_EQ(ShapeOf(*Tree), shape);
    // A stored leaf comes back as a child category of the same name.
    for (TVSTobjTreedataCls_Kat* kat : Tree->ItemListe().ItemsInOrder())
      EXPECT_TRUE(AllChildKats(kat));
    // The reloaded tree saves to the same bytes it was loaded from.
    EXPECT_EQ(Save(*Tree), data);
  }
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST_F(ObjTreeStreamTest, LoadMergesIntoTheTree) {
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(7), 3);
  TVSTobjTreedataCls_Kat* ay = a->AddChildKat(QStringLiteral("y"), uintptr_t(8), 4);
  TVSTobjTreedataCls* leaf = a->AddObj(QStringLiteral("x"), uintptr_t(9), 5);
  Tree->AddKat(QStringLiteral("Z"), uintptr_t(1), 1);
  const QByteArray data =
      TStreamBuilder().Header().Tree({{"A", {{"x", {}}, {"y", {{"n", {}}}}}}, {"C", {}}}).Data();

  // The load goes into a tree that already holds items, and those items stay.
  ASSERT_TRUE(Load(*Tree, data));
  // Reused: the same items, user data 0, image index kept; the leaf stays beside the new
  // category of its name; nothing goes.
  EXPECT_EQ(Tree->FindKatItem(QStringLiteral("A")), a);
  EXPECT_EQ(a->GetData(), 0u);
  EXPECT_EQ(a->ImageIndex(), 3);
  EXPECT_EQ(ay->GetData(), 0u);
  EXPECT_EQ(ay->ImageIndex(), 4);
  EXPECT_EQ(leaf->GetData(), 9u);
  // The existing y is reused and gains n. The leaf x stays, and a new child category x follows it.
  // Z is kept, and C is appended after it.
  EXPECT_EQ(Shape(), "A(y(n),x,x),Z,C");
  // Index 2 is the x that the load created.
  TVSTobjTreedataCls* newX = a->ReadChildItems(2);
  EXPECT_NE(newX, leaf);
  EXPECT_EQ(newX->GetVSTobjTreeObjKind(), votokChildKat);
  // New categories show no image.
  EXPECT_EQ(newX->ImageIndex(), -2);
  EXPECT_EQ(Tree->FindKatItem(QStringLiteral("C"))->ImageIndex(), -2);
  EXPECT_EQ(ay->ReadChildItems(0)->ImageIndex(), -2);
  EXPECT_EQ(Tree->FindKatItem(QStringLiteral("Z"))->GetData(), 1u);

  const int32_t items = Tree->CountAllItems();
  // The second load finds the child category x made by the first, so no third x appears.
  ASSERT_TRUE(Load(*Tree, data));  // a second load changes nothing
  EXPECT_EQ(Shape(), "A(y(n),x,x),Z,C");
  EXPECT_EQ(Tree->CountAllItems(), items);
  EXPECT_EQ(Tree->CountAllItems(), Vst()->TotalCount());
}

TEST_F(ObjTreeStreamTest, LoadsFromTheStartWhateverThePosition) {
  QByteArray data = TStreamBuilder().Header().Tree({{"A", {}}}).Data();
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(data.size());
  // The load seeks back to the start on its own; the stream's position does not matter.
  EXPECT_TRUE(Tree->LoadFromStream(buffer));
  EXPECT_EQ(Shape(), "A");
}

TEST_F(ObjTreeStreamTest, LoadsWithCategoriesHidden) {
  Tree->Set_KatVisible(false);
  ASSERT_TRUE(Load(*Tree, TStreamBuilder().Header().Tree({{"A", {{"x", {{"y", {}}}}}}}).Data()));
  EXPECT_EQ(Shape(), "A(x(y))");
  // With categories hidden, the item list and the view's nodes must still agree.
  EXPECT_EQ(Tree->CountAllItems(), Vst()->TotalCount());
}

// --- the edge cases of the format ---

struct TLoadCase {
  const char* Name;
  QByteArray Data;
  bool Result;
  // The tree rendered by ShapeText, so "" means empty.
  const char* Shape;   // what the tree holds afterwards
  const char* Report;  // the one report, or nullptr for none
};

TEST_F(ObjTreeStreamTest, EdgeCasesOfTheFormat) {
  // Each case starts after the default header and writes its own root record.
  const auto tree = [] { return TStreamBuilder().Header(); };
  // Fewer than 4 bytes where a record would start count as a clean end: true, with no report.
  // "Name length up to the end, no count" makes abcde because all 5 name bytes are there, and only
  // the read of the count fails. A nameless record passes its children up a level, so they become
  // main categories.
  const TLoadCase cases[] = {
      {"no categories", FromHex("01000000 01 00000000 00000000"), true, "", nullptr},
      {"tree flag 0", FromHex("01000000 00"), false, "", nullptr},
      {"empty stream", QByteArray(), false, "", nullptr},
      {"header cut to 3 bytes", FromHex("010000"), false, "", kHeaderReadError},
      {"header without flag", FromHex("01000000"), false, "", kHeaderReadError},
      {"format word and flag not checked",
       TStreamBuilder().Header(int32_t(0xDEADBEEF), 7).Tree({{"A", {}}}).Data(), true, "A",
       nullptr},
      {"ends after a complete record", tree().Record("", 2).Record("A", 0).Data(), true, "A",
       nullptr},
      {"three bytes left at a record", tree().Record("", 1).Bytes("ab\x01").Data(), true, "",
       nullptr},
      {"ends right after the header", tree().Data(), true, "", nullptr},
      {"negative child count", tree().Record("", 2).Record("A", -1).Record("B", 0).Data(), false,
       "A", nullptr},
      {"negative count at the root", tree().Record("", -5).Record("B", 0).Data(), false, "",
       nullptr},
      {"name past the end", tree().Record("", 2).Record("A", 0).Int32(5).Bytes("bc").Data(), false,
       "A", kNodeReadError},
      {"name length one past the end", tree().Record("", 1).Int32(6).Bytes("abcde").Data(), false,
       "", kNodeReadError},
      {"name length up to the end, no count", tree().Record("", 1).Int32(5).Bytes("abcde").Data(),
       false, "abcde", kNodeReadError},
      {"name length 2^31-1", tree().Record("", 1).Int32(INT32_MAX).Bytes("abcd").Data(), false, "",
       kNodeReadError},
      {"child count cut off", tree().Record("", 1).Int32(1).Bytes("A").Bytes("\x01\x00").Data(),
       false, "A", kNodeReadError},
      {"negative name length: children become main categories",
       tree().Record("", 1).Int32(-7).Int32(1).Record("c", 0).Data(), true, "c", nullptr},
      {"empty name inside: children become main categories",
       tree().Record("", 1).Record("A", 1).Record("", 1).Record("c", 0).Data(), true, "A,c",
       nullptr},
      {"count 2^31-1 ends with the data", tree().Record("", INT32_MAX).Record("A", 0).Data(), true,
       "A", nullptr},
      {"count 2^31-1 below a category",
       tree().Record("", 1).Record("A", INT32_MAX).Record("x", 0).Record("y", 0).Data(), true,
       "A(x,y)", nullptr},
      {"siblings of one name merge", tree().Record("", 2).Record("A", 0).Record("A", 0).Data(),
       true, "A", nullptr},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clearing the tree and the reports makes each case's shape and reports its own.
    Tree->Clear();
    ClearCapturedReports();
    EXPECT_EQ(Load(*Tree, c.Data), c.Result);
    EXPECT_EQ(Shape(), c.Shape);
    EXPECT_EQ(CapturedTexts(),
              c.Report ? std::vector<std::string>{c.Report} : std::vector<std::string>{});
  }
}

// Lengths are checked against the bytes left before anything is allocated for them: with little
// address space to spare, claimed names of 1 and 2 GiB give the read error, not a failed
// allocation.
TEST_F(ObjTreeStreamTest, LengthsAreCheckedBeforeAllocating) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves the address space for itself";
#else
  // The first field of /proc/self/statm is the program's total size in pages.
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
  std::fclose(statm);
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  rlimit tight = old;
  // The current size plus 256 MiB, far below the 1 GiB and about 2 GiB that the two claimed
  // lengths would need.
  tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
  for (int32_t length : {int32_t(1) << 30, INT32_MAX}) {
    SCOPED_TRACE(length);
    Tree->Clear();
    ClearCapturedReports();
    const QByteArray data =
        TStreamBuilder().Header().Record("", 1).Int32(length).Bytes("abcd").Data();
    // The limit covers only Load and is restored before the expectations run.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool result = Load(*Tree, data);
    setrlimit(RLIMIT_AS, &old);
    EXPECT_FALSE(result);
    EXPECT_EQ(CapturedTexts(), std::vector<std::string>{kNodeReadError});
  }
#endif
}

// Cut after every byte of a valid stream: the categories whose names were complete are there;
// the load is false when the cut falls in the header, a name or a child count, and true when it
// falls at the start of a record (or in its length).
TEST_F(ObjTreeStreamTest, CutAtEveryOffset) {
  TStreamBuilder builder;
  // Multibyte names test that lengths count bytes.
  builder.Header().Tree(
      {{"Größe", {{"x", {}}, {"名前", {{"deep", {}}}}}}, {"B", {}}, {"C", {{"c", {}}}}});
  const QByteArray data = builder.Data();
  for (qsizetype cut = 0; cut <= data.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<std::string> expected;
    // A cut before offset 5 leaves the header incomplete, so the load is false.
    bool result = cut >= 5;
    for (const objstream::TRecordSpan& span : builder.Spans()) {
      // A category is expected once its whole name lies within the cut.
      if (!span.Path.empty() && span.NameEnd <= cut) expected.push_back(span.Path);
      // A name counts only if it is non-empty, which leaves out the root's zero-length name. A cut
      // inside a length field is neither in the name nor in the count, so it leaves the result
      // true. Example: the root spans 5 to 13, so a cut at 10 falls in its count and the load is
      // false.
      const bool inName =
          span.NameEnd > span.LengthAt + 4 && cut >= span.LengthAt + 4 && cut < span.NameEnd;
      const bool inCount = cut >= span.NameEnd && cut < span.CountEnd;
      if (inName || inCount) result = false;
    }
    Tree->Clear();
    ClearCapturedReports();
    EXPECT_EQ(Load(*Tree, data.left(cut)), result);
    std::vector<std::string> paths;
    Tree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          paths.push_back(Item->GetPath());
          return true;
        },
        false);
    EXPECT_EQ(paths, expected);
    // Every failing cut gives exactly one report, except the empty stream, which fails silently.
    EXPECT_EQ(CapturedTexts().size(), cut == 0 || result ? 0u : 1u);
  }
}

TEST_F(ObjTreeStreamTest, NestingIsLimited) {
  const int32_t limit = TVSTObjTree::MaxStreamDepth;
  struct TDepthCase {
    int32_t Depth;
    const char* RootName;  // a named root is a main category: one level more
    bool Result;
    int32_t Made;
  };
  // A nameless root adds no item, so a chain of limit records makes limit items. A named root is a
  // main category of its own: depth limit - 1 with R already reaches limit. Anything deeper stops
  // at limit items and returns false.
  const TDepthCase cases[] = {{limit, "", true, limit},
                              {limit + 1, "", false, limit},
                              {100000, "", false, limit},
                              {limit - 1, "R", true, limit},
                              {limit, "R", false, limit}};
  for (const TDepthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Depth) + c.RootName);
    Tree->Clear();
    ClearCapturedReports();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(*Tree, TStreamBuilder().Header().Chain(c.Depth, c.RootName).Data()), c.Result);
    // Even 100000 levels must fail within 5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Tree->CountAllItems(), c.Made);
    const std::vector<std::string> reports = CapturedTexts();
    if (c.Result)
      EXPECT_TRUE(reports.empty());
    else
      EXPECT_EQ(reports, std::vector<std::string>{"TVSTObjTree._LoadFromStream: nesting deeper "
                                                  "than 256 levels"});
  }
  // A tree loaded to the limit saves and loads again.
  TVSTObjTree again;
  // Tree holds the last case, R with limit items in all, and it must load back whole.
  EXPECT_TRUE(Load(again, Save(*Tree)));
  EXPECT_EQ(again.CountAllItems(), limit);
}

// --- failing writes ---

// Accepts Limit bytes, then fails every write; or, with FailCall, fails only that write call.
class TFailingDevice : public QIODevice {
 public:
  // The device opens itself, since QIODevice refuses writes to a closed device. With the default
  // FailCall of -1, no call count ever matches it.
  explicit TFailingDevice(qint64 Limit, int FailCall = -1) : FLimit(Limit), FFailCall(FailCall) {
    open(QIODevice::WriteOnly);
  }
  QByteArray Written;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* Data, qint64 Size) override {
    // The call count grows on every call, failed ones included.
    if (FCalls++ == FFailCall) return -1;
    // A write that crosses the limit is accepted in part; every later call returns -1.
    const qint64 n = std::min<qint64>(Size, FLimit - Written.size());
    if (n <= 0) return -1;
    Written.append(Data, n);
    return n;
  }

 private:
  qint64 FLimit;
  int FFailCall;
  int FCalls = 0;
};

TEST_F(ObjTreeStreamTest, EveryWriteIsChecked) {
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  const QByteArray full = Save(*Tree);
  // Only the full size succeeds, and exactly the first limit bytes reach the device.
  for (qint64 limit = 0; limit <= full.size(); ++limit) {
    SCOPED_TRACE(limit);
    ClearCapturedReports();
    TFailingDevice device(limit);
    EXPECT_EQ(Tree->SaveToStream(device), limit == full.size());
    EXPECT_EQ(device.Written, full.left(limit));
    const std::vector<std::string> reports = CapturedTexts();
    if (limit == full.size()) {
      EXPECT_TRUE(reports.empty());
    } else {
      ASSERT_FALSE(reports.empty());
      // The header is the first 5 bytes, so a limit below 5 fails there.
      EXPECT_EQ(reports.front(), limit < 5 ? "TVSTObjTree.SaveToStreamHeader: Stream write error"
                                           : "TVSTObjTree._SaveToStream: Stream write error");
    }
  }
}

TEST_F(ObjTreeStreamTest, AFailedRecordSkipsItsSubtreeOnly) {
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  // Writes: format word, flag, root length, root count, A's length, A's name (fails).
  TFailingDevice device(1 << 20, 5);
  // B is still written and the root count still says 2, yet the save reports false.
  EXPECT_FALSE(Tree->SaveToStream(device));
  EXPECT_EQ(device.Written, TStreamBuilder()
                                .Header()
                                .Record("", 2)
                                .Int32(1)  // A's length; its name, count and x are gone
                                .Record("B", 0)
                                .Data());
  EXPECT_EQ(CapturedTexts(),
            std::vector<std::string>{"TVSTObjTree._SaveToStream: Stream write error"});
}

// --- files ---

class ObjTreeStreamFileTest : public ObjTreeStreamTest {
 protected:
  // Each file test starts with A(x) in its own directory.
  void SetUp() override {
    ObjTreeStreamTest::SetUp();
    Dir = testkit::TestDir();
    Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1)
        ->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  }
  QString File(const char* Name) const { return QString::fromStdString((Dir / Name).string()); }
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
      names.push_back(entry.path().filename().string());
    return names;
  }
  static bool StartsWith(const std::string& Text, const char* Prefix) {
    // An rfind at position 0 only matches a prefix.
    return Text.rfind(Prefix, 0) == 0;
  }
  std::filesystem::path Dir;
};

TEST_F(ObjTreeStreamFileTest, SavesAndLoadsAFile) {
  // The old content is longer than the save, so what is left must be the save alone, not the save
  // with a tail of the old file.
  testkit::WriteFile(Dir / "tree.bin", std::string(100, 'o'));  // emptied by the save
  ASSERT_TRUE(Tree->SaveToFile(File("tree.bin")));
  EXPECT_EQ(QByteArray::fromStdString(testkit::ReadFile(Dir / "tree.bin")), Save(*Tree));
  // Only tree.bin remains, so no temporary or extra file is left behind.
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"tree.bin"});

  TVSTObjTree loaded;
  EXPECT_TRUE(loaded.LoadFromFile(File("tree.bin")));
  EXPECT_EQ(ShapeText(ShapeOf(loaded)), "A(x)");
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST_F(ObjTreeStreamFileTest, FilesThatCannotBeOpened) {
  EXPECT_FALSE(Tree->LoadFromFile(File("missing.bin")));  // no file: false, no report
  EXPECT_TRUE(CapturedTexts().empty());

  std::filesystem::create_directory(Dir / "folder");
  // A directory cannot be opened as a file, and the attempt gives one report.
  EXPECT_FALSE(Tree->LoadFromFile(File("folder")));
  ASSERT_EQ(CapturedTexts().size(), 1u);
  EXPECT_TRUE(StartsWith(CapturedTexts()[0], "TVSTObjTree.LoadFromFile: "));

  // A folder that cannot be made: a file stands where it would be.
  testkit::WriteFile(Dir / "plain", "p");
  // A parent that is a file, a parent that does not exist, and a target that is a directory each
  // fail with one report.
  for (const char* name : {"plain/tree.bin", "missing/tree.bin", "folder"}) {
    SCOPED_TRACE(name);
    ClearCapturedReports();
    EXPECT_FALSE(Tree->SaveToFile(File(name)));
    ASSERT_EQ(CapturedTexts().size(), 1u);
    EXPECT_TRUE(StartsWith(CapturedTexts()[0], "TVSTObjTree.SaveToFile: "));
  }
  // The file that stands in the way is left untouched.
  EXPECT_EQ(testkit::ReadFile(Dir / "plain"), "p");
}

TEST_F(ObjTreeStreamFileTest, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(Tree->SaveToFile(File("tree.bin")));
  const std::string old = testkit::ReadFile(Dir / "tree.bin");
  // Far more than a file buffer holds, and less: the short write may come at any write, the last
  // one included.
  for (int kats : {20000, 300}) {
    SCOPED_TRACE(kats);
    TVSTObjTree big;
    for (int i = 0; i < kats; ++i)
      big.AddKat(QStringLiteral("Kategorie %1").arg(i), uintptr_t(0), -1);
    ClearCapturedReports();
    bool saved = true;
    {
      // The size limit is scoped to the save alone.
      const testkit::TFileSizeLimit limit(1024);
      saved = big.SaveToFile(File("tree.bin"));
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(CapturedTexts().empty());
    // The earlier content must survive the failed save unchanged.
    EXPECT_EQ(testkit::ReadFile(Dir / "tree.bin"), old);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"tree.bin"});  // no temporary file stays
  }
}

// --- random mutations ---

TEST_F(ObjTreeStreamTest, MutatedStreamsLoadSafely) {
  // Seconds is 0, so Cases governs. ClearCapturedReports runs after each case so that reports do
  // not pile up across cases.
  const objstream::TFuzzRun run = objstream::FuzzLoader(4711, 3000, 0, &ClearCapturedReports);
  EXPECT_EQ(run.Finding, "");
  EXPECT_EQ(run.Cases, 3000u);
  // The mutations reach both answers.
  EXPECT_GT(run.LoadedTrue, 300u);
  EXPECT_GT(run.LoadedFalse, 300u);
}

}  // namespace
