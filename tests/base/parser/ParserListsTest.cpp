// The four name lists: their order and access operations, the lookup through parent parsers,
// their events, the stream format and files, and how loading grows with the size.

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/AsciiText.h"
#include "base/core/TBStrings.h"
#include "base/parser/FncParser.h"
#include "base/parser/ParserError.h"
#include "base/parser/ParserNameList.h"
#include "tests/base/parser/ParserTestSupport.h"
#include "tests/support/Growth.h"
#include "tests/support/TestFiles.h"

namespace {

using parsertest::At;
using parsertest::ErrorOf;
using parsertest::TOpenParser;
using parsertest::TParserTest;

using ListsTest = TParserTest;

// A block as the format has it: 16-bit tag, 32-bit length, both little-endian, then the text.
// Length: the one written, else the text's.
std::string Block(uint16_t Tag, const std::string& Text, std::optional<int32_t> Length = {}) {
  const auto n = static_cast<uint32_t>(Length.value_or(static_cast<int32_t>(Text.size())));
  std::string b;
  b += static_cast<char>(Tag & 0xFF);
  b += static_cast<char>(Tag >> 8);
  for (int shift = 0; shift < 32; shift += 8)
    b += static_cast<char>((n >> shift) & 0xFF);
  return b + Text;
}

std::string Saved(TConstParser& Parser) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  Parser.SaveToStream(buffer);
  return buffer.data().toStdString();
}

void Load(TConstParser& Parser, const std::string& Bytes) {
  QByteArray data(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  Parser.LoadFromStream(buffer);
}

struct TLists {
  std::vector<std::string> Consts, Vars, Fncs, Usrs;
  bool operator==(const TLists&) const = default;
};

TLists ListsOf(TUsrFncParser& P) {
  return {P.ConstList().Items(), P.VarList().Items(), P.FncList().Items(), P.UsrList().Items()};
}

// A parser with an entry of its own in every list.
void Fill(TOpenParser& P) {
  P.SetConst("$K", 5);
  P.Execute("x = 1,5");
  P.Execute("@f(x) = x*2");
}

const char* const kConstText = "$E=2,71828182845905\r\n$K=5\r\n$NULL=0\r\n$PI=3,14159265358979";
const char* const kFncText =
    "ABS=1;0\r\nEXP=1;8\r\nLN=1;21\r\nLOG10=1;23\r\nLOG2=1;22\r\nLOGN=2;24\r\nSQR=1;39\r\n"
    "SQRN=2;33\r\nSQRT=1;40";

TEST_F(ListsTest, EntriesAreSortedWithoutCaseAndDuplicates) {
  TParserNameList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  list.Add("b=1");
  list.Add("A_=3");
  list.Add("a=2");
  list.Add("B=1");  // the same entry in other letters: ignored
  list.Add("ab");
  // letters compare as capitals, as the list's order always had it: "_" after them
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a=2", "ab", "A_=3", "b=1"}));
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(list.IndexOfName("B"), 3);
  EXPECT_EQ(list.IndexOfName("ab"), -1);  // an entry without "=" has no name
  EXPECT_EQ(list.Values("a_"), "3");
  EXPECT_EQ(list.Names(2), "A_");
  EXPECT_EQ(list.ValueFromIndex(1), "");
  list.SetText("z=1\r\ny=2\nx=3\rw=4\r\n");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"w=4", "x=3", "y=2", "z=1"}));
  EXPECT_EQ(list.Text(), "w=4\r\nx=3\r\ny=2\r\nz=1\r\n");
  EXPECT_EQ(changes, 5);  // one event for the whole text
  list.Clear();
  list.Clear();
  EXPECT_EQ(changes, 6);
}

TEST_F(ListsTest, AccessOperationsNameTheirEntries) {
  TOpenParser p;
  p.SetConst("$K", 2.5L);
  EXPECT_EQ(p.ConstList().Values("$K"), "2,5");
  EXPECT_EQ(p.GetConst("K"), 2.5L);
  EXPECT_EQ(p.GetConst(" $k "), 2.5L);
  EXPECT_EQ(p.GetConst("none"), 0);
  p.DelConst("K");  // the name as given: no entry "K"
  EXPECT_EQ(p.GetConst("K"), 2.5L);
  p.DelConst("$K");
  EXPECT_EQ(p.ConstList().IndexOfName("$K"), -1);

  p.SetVar("v", 7);
  p.SetVar("V", 8);  // replaces
  EXPECT_EQ(p.VarList().Items(), std::vector<std::string>{"V=8"});
  EXPECT_EQ(p.GetVar("v"), 8);
  EXPECT_EQ(p.GetVar("w"), 0);
  p.DelVar("v");
  EXPECT_EQ(p.VarList().Count(), 0);

  p.SetFnc("Twice", " 1;39 ");
  EXPECT_EQ(p.GetFnc("twice"), "1;39");
  EXPECT_EQ(p.Execute("Twice(3)"), 9);
  p.DelFnc("TWICE");
  EXPECT_EQ(p.GetFnc("Twice"), "");

  p.SetUsr(" f ", "x|x+1");
  EXPECT_EQ(p.UsrList().Items(), std::vector<std::string>{"@f=x|x+1"});
  EXPECT_EQ(p.GetUsr("@f"), "x|x+1");
  EXPECT_EQ(p.Execute("@f(1)"), 2);
  p.SetUsr("g", "7*6");  // without "|" everything is the body
  EXPECT_EQ(p.Execute("@g()"), 42);
  p.DelUsr("f");
  EXPECT_EQ(p.GetUsr("f"), "");
  try {
    p.SetUsr("  ", "1");
    ADD_FAILURE() << "no error";
  } catch (const TParserError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 17), "Benutzerfunction:");
  }

  p.ClearConsts();
  p.ClearVars();
  p.ClearFncs();
  p.ClearUsrs();
  EXPECT_EQ(ListsOf(p), TLists{});
}

TEST_F(ListsTest, NamesNotFoundAreLookedUpInTheParent) {
  TOpenParser parent;
  parent.SetConst("$K", 5);
  parent.Execute("y = 3");
  parent.Execute("@f(x) = x*2");
  TOpenParser child(&parent);
  EXPECT_EQ(child.Execute("$K + y + @f(1)"), 10);
  EXPECT_EQ(child.GetVar("y"), 0);  // the access operations keep to the own list
  child.Execute("y = 100");
  EXPECT_EQ(child.Execute("y"), 100);
  EXPECT_EQ(parent.Execute("y"), 3);
  // functions are the parser's own: the parent's are not consulted
  parent.SetFnc("Twice", "1;39");
  EXPECT_EQ(ErrorOf(child, "Twice(2)"), At("Funktion: Twice(2) nicht implementiert", 4));
}

TEST_F(ListsTest, EachListCallsItsEventWithTheParser) {
  TOpenParser p;
  std::vector<std::string> seen;
  auto note = [&](const char* Name) {
    return [&seen, &p, Name](TSimpleParser* Sender) {
      EXPECT_EQ(Sender, &p);
      seen.emplace_back(Name);
    };
  };
  p.SetOnConst(note("const"));
  p.SetOnVar(note("var"));
  p.SetOnFnc(note("fnc"));
  p.SetOnUsr(note("usr"));
  p.SetConst("$A", 1);
  p.Execute("v = 1");
  p.SetFnc("F", "1;0");
  p.Execute("@u() = 1");
  EXPECT_EQ(seen, (std::vector<std::string>{"const", "var", "fnc", "usr"}));
  seen.clear();
  Load(p, Saved(p));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"const", "const", "var", "var", "fnc", "fnc", "usr", "usr"}));
}

TEST_F(ListsTest, StreamHoldsOneBlockPerClassInOrder) {
  TOpenParser p;
  Fill(p);
  const std::string expected =
      Block(1, kConstText) + Block(2, "x=1,5") + Block(3, kFncText) + Block(4, "@f=x|x*2");
  EXPECT_EQ(Saved(p), expected);

  // a stream is emptied before it is written
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  buffer.write(std::string(500, 'Z').c_str(), 500);
  p.SaveToStream(buffer);
  EXPECT_EQ(buffer.data().toStdString(), expected);

  // an empty list has a block without text
  p.ClearVars();
  EXPECT_EQ(Saved(p).substr(Block(1, kConstText).size(), 6), Block(2, ""));

  TConstParser constsOnly;
  EXPECT_EQ(Saved(constsOnly), Block(1, "$E=2,71828182845905\r\n$NULL=0\r\n$PI=3,14159265358979"));
}

TEST_F(ListsTest, LoadingRestoresTheListsAndEmptiesThoseWithoutBlock) {
  TOpenParser p;
  Fill(p);
  TOpenParser fresh;
  Load(fresh, Saved(p));
  EXPECT_EQ(ListsOf(fresh), ListsOf(p));
  EXPECT_EQ(fresh.Execute("@f(x) + $K"), 8);

  TConstParser constsOnly;
  constsOnly.ConstList().Add("$Z=9");
  Load(fresh, Saved(constsOnly));
  EXPECT_EQ(fresh.ConstList().Items(), constsOnly.ConstList().Items());
  EXPECT_EQ(fresh.VarList().Count() + fresh.FncList().Count() + fresh.UsrList().Count(), 0);
}

TEST_F(ListsTest, BlocksAreFoundByTheirTags) {
  const struct {
    const char* Name;
    std::string Bytes;
    TLists Lists;
  } cases[] = {
      {"any order",
       Block(4, "@g=|1") + Block(3, "F=1;0") + Block(2, "v=1") + Block(1, "$C=2"),
       {{"$C=2"}, {"v=1"}, {"F=1;0"}, {"@g=|1"}}},
      {"unknown tag skipped", Block(9, "abc") + Block(2, "b=1\nA=2"), {{}, {"A=2", "b=1"}, {}, {}}},
      {"the first block of a tag", Block(2, "v=1") + Block(2, "w=2"), {{}, {"v=1"}, {}, {}}},
      {"length 0 ends the search", Block(2, "") + Block(2, "w=2"), {{}, {}, {}, {}}},
      {"negative length ends it", Block(9, "", -6) + Block(1, "$C=2"), {{}, {}, {}, {}}},
      {"negative length of the tag", Block(1, "$C=2", -1), {{}, {}, {}, {}}},
      {"length beyond the data", Block(1, "$C=2", 0x7FFFFFFF) + Block(2, "v=1"), {{}, {}, {}, {}}},
      {"skip beyond the data", Block(9, "", 1000) + Block(2, "v=1"), {{}, {}, {}, {}}},
      {"cut header", Block(2, "v=1") + std::string("\x01\x00\x05", 3), {{}, {"v=1"}, {}, {}}},
      {"empty stream", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOpenParser p;
    Load(p, c.Bytes);
    EXPECT_EQ(ListsOf(p), c.Lists);
  }
}

TEST_F(ListsTest, AStreamCutAnywhereLoadsTheWholeBlocksBeforeTheCut) {
  TOpenParser p;
  Fill(p);
  const std::string bytes = Saved(p);
  const TLists full = ListsOf(p);
  const size_t end1 = Block(1, kConstText).size();
  const size_t end2 = end1 + Block(2, "x=1,5").size();
  const size_t end3 = end2 + Block(3, kFncText).size();
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    TOpenParser q;
    Load(q, bytes.substr(0, cut));
    const TLists got = ListsOf(q);
    EXPECT_EQ(got.Consts, cut >= end1 ? full.Consts : std::vector<std::string>{});
    EXPECT_EQ(got.Vars, cut >= end2 ? full.Vars : std::vector<std::string>{});
    EXPECT_EQ(got.Fncs, cut >= end3 ? full.Fncs : std::vector<std::string>{});
    EXPECT_EQ(got.Usrs, cut == bytes.size() ? full.Usrs : std::vector<std::string>{});
  }
}

TEST_F(ListsTest, FilesHoldTheStream) {
  const std::filesystem::path dir = testkit::TestDir();
  const std::string file = (dir / "parser.dat").string();
  TOpenParser p;
  Fill(p);
  p.SaveToFile(file);
  EXPECT_EQ(testkit::ReadFile(file), Saved(p));
  TOpenParser fresh;
  fresh.LoadFrimFile(file);
  EXPECT_EQ(ListsOf(fresh), ListsOf(p));

  const std::string missing = (dir / "fehlt.dat").string();
  TOpenParser other;
  EXPECT_EQ(other.Execute("1"), 1);  // the position line then names the end token: 2 - 1
  try {
    other.LoadFrimFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const TParserError& e) {
    EXPECT_EQ(e.what(), At("Datei: " + missing + " nicht vorhanden", 1));
  }
  const std::string unwritable = (dir / "kein" / "ordner.dat").string();
  try {
    other.SaveToFile(unwritable);
    ADD_FAILURE() << "no error";
  } catch (const TParserError& e) {
    EXPECT_EQ(e.what(), At("Datei: " + unwritable + " kann nicht geschrieben werden", 1));
  }
}

// A list's text (a stream's block) gives the entries, order and lookups that inserting its lines
// one by one gives: of entries equal but for case the first in the text stays; one event.
TEST_F(ListsTest, LoadingAListGivesWhatInsertingEachLineGives) {
  const std::vector<std::string> names = {"a",  "A",  "b", "B_", "b_",       "ab",       "AB",
                                          "x1", "X1", "_", "",   "\xC3\xA4", "\xC3\x84", "a b"};
  const std::vector<std::string> values = {"1", "2", "1,5", "", "=", "x"};
  std::mt19937 rng(4711);
  auto below = [&rng](size_t N) { return std::uniform_int_distribution<size_t>(0, N - 1)(rng); };
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i)
    lines.push_back(names[below(names.size())] +
                    (below(5) ? "=" + values[below(values.size())] : std::string()));

  // the same lines sorted as the list sorts them, once ascending and once descending, each entry
  // followed by its other spellings
  TParserNameList sorted;
  for (const std::string& line : lines)
    sorted.Add(line);
  std::vector<std::string> ascending;
  for (const std::string& entry : sorted.Items()) {
    ascending.push_back(entry);
    ascending.push_back(ascii_text::AsciiUpper(entry));
    ascending.push_back(ascii_text::AsciiLower(entry));
  }
  std::vector<std::string> descending(ascending.rbegin(), ascending.rend());

  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Separator;
  } cases[] = {
      {"random", lines, "\r\n"},
      {"ascending", ascending, "\n"},
      {"descending", descending, "\r"},
      {"one entry in many spellings", {"Ab=1", "aB=1", "AB=1", "ab=1", "ab=2"}, "\r\n"},
      {"empty lines", {"", "b=1", "", "a"}, "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string text;
    for (const std::string& line : c.Lines)
      text += line + c.Separator;
    TParserNameList byLine;
    for (const std::string& line : SplitLines(text))
      byLine.Add(line);

    TParserNameList list;
    list.Add("old=1");
    int events = 0;
    list.OnChange = [&events] { ++events; };
    list.SetText(text);
    EXPECT_EQ(list.Items(), byLine.Items());
    EXPECT_EQ(events, 1);
    for (const std::string& name : names) {
      EXPECT_EQ(list.IndexOfName(name), byLine.IndexOfName(name)) << name;
      EXPECT_EQ(list.Values(name), byLine.Values(name)) << name;
    }

    TOpenParser p;
    Load(p, Block(2, text));
    EXPECT_EQ(p.VarList().Items(), byLine.Items());
  }
}

// Numbers past the largest double in a list (a stream written elsewhere, or by hand) are the error
// a result past it gives, where they are read, not a silent 0; those below the smallest are 0.
TEST_F(ListsTest, ValuesPastTheRangeOfADoubleAreAnErrorWhereTheyAreRead) {
  const std::string notFinite = "Ergebnis ist keine endliche Zahl";
  TOpenParser p;
  Load(p, Block(1, "$BIG=-1E400\r\n$K=2") +
              Block(2, "x=1E400\r\ny=1E-400\r\nz=1,5\r\nw=1.000,5E306") + Block(3, "ABS=1;0"));
  const struct {
    const char* Statement;
    std::string Message;
  } errors[] = {
      {"x", At(notFinite, 1)},         {"z + x", At(notFinite, 5)},  {"w", At(notFinite, 1)},
      {"$K * $BIG", At(notFinite, 6)}, {"Abs(x)", At(notFinite, 1)},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.Statement);
    EXPECT_EQ(ErrorOf(p, c.Statement), c.Message);
  }
  EXPECT_EQ(p.Execute("y + z"), 1.5L);

  // a parser below finds them through its parent
  TOpenParser child(&p);
  EXPECT_EQ(ErrorOf(child, "1 + x"), At(notFinite, 5));

  // the access operations, and a built-in computation on such an argument
  const std::vector<std::function<void()>> reads = {
      [&] { p.GetVar("x"); },
      [&] { p.GetConst("BIG"); },
      [] { EvalBuiltinFunction("1;0", "1E400"); },
  };
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(i);
    try {
      reads[i]();
      ADD_FAILURE() << "no error";
    } catch (const TParserError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, notFinite.size()), notFinite);
    }
  }
  EXPECT_EQ(p.GetVar("y"), 0);
  EXPECT_EQ(p.GetVar("none"), 0);
}

// The list as a plain sorted vector searched from its start, the way it was kept before: its
// answers are what the list must give, whatever way it keeps its entries.
class TPlainList {
 public:
  static unsigned char Fold(char C) {
    const auto u = static_cast<unsigned char>(C);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
  }
  static int Compare(std::string_view A, std::string_view B) {
    for (size_t i = 0; i < std::min(A.size(), B.size()); ++i)
      if (Fold(A[i]) != Fold(B[i])) return Fold(A[i]) < Fold(B[i]) ? -1 : 1;
    return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
  }

  std::vector<std::string> Items;
  int Events = 0;

  int Add(const std::string& S) {
    const auto at = std::lower_bound(
        Items.begin(), Items.end(), S,
        [](const std::string& A, const std::string& B) { return Compare(A, B) < 0; });
    const auto i = static_cast<int>(at - Items.begin());
    if (at == Items.end() || Compare(*at, S) != 0) {
      Items.insert(at, S);
      ++Events;
    }
    return i;
  }
  int IndexOfName(const std::string& Name) const {
    for (size_t i = 0; i < Items.size(); ++i) {
      const size_t eq = Items[i].find('=');
      if (eq != std::string::npos && Compare(std::string_view(Items[i]).substr(0, eq), Name) == 0)
        return static_cast<int>(i);
    }
    return -1;
  }
  void Delete(int Index) {
    Items.erase(Items.begin() + Index);
    ++Events;
  }
  void DeleteName(const std::string& Name) {
    const int i = IndexOfName(Name);
    if (i >= 0) Delete(i);
  }
  void Put(const std::string& Name, const std::string& Value) {
    DeleteName(Name);
    Add(Name + "=" + Value);
  }
};

// A list made by adding entries, and random changes and lookups on a list of some thousand entries,
// each answer and event against the plain list's: names that begin alike ("a", "a_", "a1", "ab"),
// differ in case, hold "=" or bytes beyond ASCII, entries without a name, a list read from a text
// and one copied.
TEST_F(ListsTest, LookupsAndChangesGiveWhatAPlainSortedListGives) {
  const std::vector<std::string> fixed = {"a",  "A",   "a_", "A_",       "ab",       "a1",  "b",
                                          "B_", "_",   "",   "\xC3\xA4", "\xC3\x84", "a b", "x=1",
                                          "v1", "V10", "v",  "a=",       "=",        "ab c"};
  const std::vector<std::string> values = {"1", "2,5", "", "=", "x=y", "-3"};
  std::mt19937 rng(20260501);
  auto below = [&rng](size_t N) { return std::uniform_int_distribution<size_t>(0, N - 1)(rng); };
  auto name = [&] {
    if (below(4) == 0) return fixed[below(fixed.size())];
    return std::string(below(2) ? "v" : "V") + std::to_string(below(8000));
  };

  // a list made by Add alone: each entry's index as it is added
  {
    TPlainList added;
    TParserNameList list;
    for (int i = 0; i < 3000; ++i) {
      const std::string entry = name() + "=" + values[below(values.size())];
      ASSERT_EQ(list.Add(entry), added.Add(entry)) << entry;
    }
    ASSERT_EQ(list.Items(), added.Items);
  }

  // a list read from a text to begin with
  TPlainList plain;
  std::string text;
  for (int i = 0; i < 700; ++i) {
    const std::string entry = name() + "=" + values[below(values.size())];
    plain.Add(entry);
    text += entry + "\r\n";
  }
  TParserNameList list;
  list.SetText(text);
  int events = 0;
  list.OnChange = [&events] { ++events; };
  plain.Events = 0;
  ASSERT_EQ(list.Items(), plain.Items);

  auto compareAll = [&] {
    ASSERT_EQ(list.Count(), static_cast<int>(plain.Items.size()));
    ASSERT_EQ(list.Items(), plain.Items);
    ASSERT_EQ(list.Text(), [&] {
      std::string t;
      for (const std::string& s : plain.Items)
        t += s + "\r\n";
      return t;
    }());
    for (int i = 0; i < list.Count(); i += 1 + static_cast<int>(below(40))) {
      ASSERT_EQ(list.Strings(i), plain.Items[static_cast<size_t>(i)]);
      const size_t eq = plain.Items[static_cast<size_t>(i)].find('=');
      ASSERT_EQ(list.Names(i),
                eq == std::string::npos ? "" : plain.Items[static_cast<size_t>(i)].substr(0, eq));
    }
  };

  for (int step = 0; step < 8000; ++step) {
    const std::string n = name();
    const std::string v = values[below(values.size())];
    switch (below(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
        list.Put(n, v);
        plain.Put(n, v);
        break;
      case 4: {
        const std::string entry = below(5) ? n + "=" + v : n;
        ASSERT_EQ(list.Add(entry), plain.Add(entry)) << entry;
        break;
      }
      case 5:
        list.DeleteName(n);
        plain.DeleteName(n);
        break;
      case 6:
        if (!plain.Items.empty()) {
          const int i = static_cast<int>(below(plain.Items.size()));
          list.Delete(i);
          plain.Delete(i);
        }
        break;
      default: {
        const int i = plain.IndexOfName(n);
        ASSERT_EQ(list.IndexOfName(n), i) << n;
        std::string found = "unchanged";
        ASSERT_EQ(list.FindValue(n, found), i >= 0) << n;
        const std::string want = i < 0 ? ""
                                       : plain.Items[static_cast<size_t>(i)].substr(
                                             plain.Items[static_cast<size_t>(i)].find('=') + 1);
        ASSERT_EQ(found, i < 0 ? "unchanged" : want) << n;
        ASSERT_EQ(list.Values(n), want) << n;
        if (i >= 0) {
          ASSERT_EQ(list.ValueFromIndex(i), want);
        }
      }
    }
    ASSERT_EQ(events, plain.Events) << "step " << step;
    if (step % 1000 == 999) compareAll();
    if (step == 4000) {  // a copy goes on as the list did
      TParserNameList copy;
      copy.Assign(list);
      copy.OnChange = list.OnChange;
      list.Clear();
      ++plain.Events;
      list.Assign(copy);
      ++plain.Events;
      compareAll();
    }
  }
  EXPECT_GT(plain.Items.size(), 2000u);  // many blocks' worth
  compareAll();

  // emptied again, by index and by name
  for (int step = 0; !plain.Items.empty(); ++step) {
    const int i = static_cast<int>(below(plain.Items.size()));
    const std::string& entry = plain.Items[static_cast<size_t>(i)];
    const size_t eq = entry.find('=');
    if (step % 2 && eq != std::string::npos) {
      const std::string n = entry.substr(0, eq);
      list.DeleteName(n);
      plain.DeleteName(n);
    } else {
      list.Delete(i);
      plain.Delete(i);
    }
    ASSERT_EQ(events, plain.Events) << "step " << step;
    if (step % 500 == 0) compareAll();
  }
  compareAll();
}

// Variables saved in descending order, 32 times as many at the large size: inserted one by one at
// their place, each moved all entries before it and the time per entry grew about 27 times; read
// and sorted once it stays near 3 (the large size's memory is fresh to the process every time).
TEST_F(ListsTest, LoadingAStreamGrowsWithItsSize) {
  auto stream = [](size_t N) {
    std::string text;
    for (size_t i = N; i-- > 0;) {
      const std::string digits = std::to_string(i);
      text += "v" + std::string(7 - digits.size(), '0') + digits + "=" + digits + "\r\n";
    }
    return Block(2, text);
  };
  const size_t small = 500;
  const size_t large = 16000;
  const std::string bytes[2] = {stream(small), stream(large)};
  const double ratio = PerItemTimeRatio(small, large, [&](size_t N) {
    TOpenParser p;
    Load(p, bytes[N == large]);
    ASSERT_EQ(p.VarList().Count(), static_cast<int>(N));
    ASSERT_EQ(p.Execute("v0000000 + v0000001"), 1);
  });
  EXPECT_LT(ratio, 10.0) << "time per entry at " << large << " against " << small;
}

}  // namespace
