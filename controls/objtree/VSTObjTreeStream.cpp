// The object tree's category structure as a stream: a 4-byte format word, a 1-byte tree flag,

// then node records in pre-order from the virtual root (name length, name bytes, child count;
// integers signed 32-bit little-endian). Loading merges the records into the tree as categories.
//
// The stream may come from anywhere, so the loader trusts none of it: every length is checked
// against the bytes left before anything is read or allocated, the end of the data ends the load,
// and nesting is walked with a bounded stack of its own instead of recursion.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/objtree/ObjTreeFail.h"
#include "controls/objtree/VSTObjTree.h"
#include "platform/sink/ErrorSink.h"

namespace {

using objtree_detail::Fail;

const char* const kReadError = "Stream read error";
const char* const kWriteError = "Stream write error";

// --- complete reads and writes ---

void WriteAll(QIODevice& MM, const char* Data, qint64 Size) {
  if (Size > 0 && MM.write(Data, Size) != Size) Fail(kWriteError);
}

void WriteInt32(QIODevice& MM, int32_t Value) {
  const auto bits = uint32_t(Value);
  const char bytes[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF),
                         char((bits >> 24) & 0xFF)};
  WriteAll(MM, bytes, 4);
}

void ReadAll(QIODevice& MM, char* Data, qint64 Size) {
  if (Size > 0 && MM.read(Data, Size) != Size) Fail(kReadError);
}

int32_t ReadInt32(QIODevice& MM) {
  unsigned char bytes[4];
  ReadAll(MM, reinterpret_cast<char*>(bytes), 4);
  return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24);
}

// --- saving ---

bool SaveHeader(QIODevice& MM) {
  return RunReported("TVSTObjTree.SaveToStreamHeader", [&] {
    WriteInt32(MM, 1);
    WriteAll(MM, "\x01", 1);
    return true;
  });
}

// One node record without its children.
bool SaveRecord(QIODevice& MM, const std::string& Name, int32_t Count) {
  return RunReported("TVSTObjTree._SaveToStream", [&] {
    if (Name.size() > size_t(INT32_MAX)) Fail("name too long");
    WriteInt32(MM, int32_t(Name.size()));
    WriteAll(MM, Name.data(), qint64(Name.size()));
    WriteInt32(MM, Count);
    return true;
  });
}

// Pre-order without recursion. A record that fails to write takes its subtree with it; its later
// siblings are still written, and the answer is false.
bool SaveNodes(TVSTObjTree& Tree, QIODevice& MM) {
  return RunReported("TVSTObjTree.SaveToStreamTree", [&] {
    const std::vector<TVSTobjTreedataCls_Kat*> kats = Tree.ItemListe().ItemsInOrder();
    if (!SaveRecord(MM, std::string(), int32_t(kats.size()))) return false;
    std::vector<TVSTobjTreedataCls*> pending(kats.rbegin(), kats.rend());
    bool ok = true;
    while (!pending.empty()) {
      TVSTobjTreedataCls* item = pending.back();
      pending.pop_back();
      if (!item) continue;
      const int32_t count = item->CountChilds();
      if (!SaveRecord(MM, item->GetName(), count)) {
        ok = false;
        continue;
      }
      for (int32_t i = count; i-- > 0;)
        pending.push_back(item->ReadChildItems(i));
    }
    return ok;
  });
}

// --- loading ---

// What one record gave. The default is a failed record (the neutral result of a report).
struct TRecordHead {
  bool Read = false;
  bool AtEnd = false;                     // no record left: counts as loaded
  TVSTobjTreedataCls_Kat* Kat = nullptr;  // parent of the record's children; none: main categories
  int32_t KatDepth = 0;                   // Kat's level below the root; 0 without
  int32_t Count = 0;
};

bool LoadHeader(QIODevice& MM) {
  return RunReported("TVSTObjTree.LoadFromStreamHeader", [&] {
    ReadInt32(MM);  // the format word: not tested
    char flag = 0;
    ReadAll(MM, &flag, 1);
    return flag != 0;
  });
}

// Reads one record at Depth below the root and makes or reuses its category below Parent (at
// ParentDepth). Size is the stream's size. Both the records and the categories are limited in
// depth: a named root record makes a category a level deeper than its record.
TRecordHead LoadRecord(TVSTObjTree& Tree, QIODevice& MM, qint64 Size,
                       TVSTobjTreedataCls_Kat* Parent, int32_t ParentDepth, int32_t Depth) {
  return RunReported("TVSTObjTree._LoadFromStream", [&] {
    TRecordHead head;
    head.Read = true;
    if (Size - MM.pos() < 4) {
      head.AtEnd = true;
      return head;
    }
    const auto tooDeep = [](int32_t Level) {
      if (Level > TVSTObjTree::MaxStreamDepth)
        Fail("nesting deeper than " + std::to_string(TVSTObjTree::MaxStreamDepth) + " levels");
    };
    tooDeep(Depth);
    const int32_t length = ReadInt32(MM);
    if (length > 0) {
      // Checked before the name is allocated: a length may claim anything.
      if (length > Size - MM.pos()) Fail(kReadError);
      QByteArray name(length, Qt::Uninitialized);
      ReadAll(MM, name.data(), length);
      const QString text = QString::fromUtf8(name);
      head.KatDepth = Parent ? ParentDepth + 1 : 1;
      tooDeep(head.KatDepth);
      head.Kat = Parent ? Parent->AddChildKat(text, uintptr_t(0), -2, -1)
                        : Tree.AddKat(text, uintptr_t(0), -2);
    }
    // A count cut off by the end of the data fails the record; its category stays.
    head.Count = ReadInt32(MM);
    return head;
  });
}

// The records from the virtual root on. The first failed record ends the load with false; the
// end of the data ends it with true, whatever the counts still announce.
bool LoadNodes(TVSTObjTree& Tree, QIODevice& MM, qint64 Size) {
  return RunReported("TVSTObjTree.LoadFromStreamTree", [&] {
    struct TLevel {
      TVSTobjTreedataCls_Kat* Parent;
      int32_t ParentDepth;
      int32_t Left;
    };
    std::vector<TLevel> levels;
    TRecordHead head = LoadRecord(Tree, MM, Size, nullptr, 0, 0);
    for (;;) {
      if (!head.Read) return false;
      if (head.AtEnd) return true;
      if (head.Count < 0) return false;
      if (head.Count > 0) levels.push_back({head.Kat, head.Kat ? head.KatDepth : 0, head.Count});
      while (!levels.empty() && levels.back().Left == 0)
        levels.pop_back();
      if (levels.empty()) return true;
      TLevel& level = levels.back();
      --level.Left;
      head = LoadRecord(Tree, MM, Size, level.Parent, level.ParentDepth, int32_t(levels.size()));
    }
  });
}

}  // namespace

bool TVSTObjTree::SaveToStream(QIODevice& MM) {
  return RunReported("TVSTObjTree.SaveToStream",
                     [&] { return SaveHeader(MM) && SaveNodes(*this, MM); });
}

bool TVSTObjTree::SaveToFile(const QString& FileName) {
  return RunReported("TVSTObjTree.SaveToFile", [&] {
    // Written beside the file and renamed over it only when everything was written. Unbuffered:
    // a buffered file device lets a short write at its final flush pass as success.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
      Fail(file.errorString().toStdString());
    if (!SaveToStream(file)) return false;
    if (!file.commit()) Fail(file.errorString().toStdString());
    return true;
  });
}

bool TVSTObjTree::LoadFromStream(QIODevice& MM) {
  return RunReported("TVSTObjTree.LoadFromStream", [&] {
    if (MM.isSequential()) Fail("stream cannot be positioned");
    const qint64 size = MM.size();
    if (size <= 0) return false;
    if (!MM.seek(0)) Fail("stream cannot be positioned");
    return LoadHeader(MM) && LoadNodes(*this, MM, size);
  });
}

bool TVSTObjTree::LoadFromFile(const QString& FileName) {
  return RunReported("TVSTObjTree.LoadFromFile", [&] {
    if (!QFileInfo::exists(FileName)) return false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString().toStdString());
    return LoadFromStream(file);
  });
}
