// A file that is a sound database but whose keys are damaged (a bad copy, a hand edit): keys that
// form a loop, a key without a name, no root, a key twice, rows hanging at an id that a new key
// gets, a key stored under another name's fold. Every walk over the keys ends, and one that meets
// the damage fails with one report naming the file and changes nothing.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "tests/support/RegistryFileEdit.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace {

class RegistryLoops : public RegistryTest {};

// Op on a thread of its own. A walk that never ends cannot be stopped, so it ends the program
// (the test fails) instead of taking all memory; a sound one is done within milliseconds.
bool Bounded(const std::function<bool()>& Op) {
  std::packaged_task<bool()> task(Op);
  auto done = task.get_future();
  std::thread(std::move(task)).detach();
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the walk over the keys does not end";
    std::abort();
  }
  return done.get();
}

// Key ids by path, for the edits.
std::string Id(const char* Path) {
  std::string sql = "1";
  for (std::string_view rest = Path; !rest.empty();) {
    const size_t end = std::min(rest.find('\\'), rest.size());
    sql = "(SELECT id FROM keys WHERE parent = " + sql + " AND fold = '" +
          std::string(rest.substr(0, end)) + "')";
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return sql;
}

// One walk: the key it starts from, and what it does there; true when it gave anything.
struct TWalk {
  const char* What;
  const char* Key;
  std::function<bool(TRegistry&, const std::string& Key)> Run;
};

TWalk Delete(const char* Key) {
  return {"delete", Key, [](TRegistry& r, const std::string& k) { return r.DeleteKey(k); }};
}
TWalk List(const char* Key) {
  return {"list", Key, [](TRegistry& r, const std::string& k) {
            return r.OpenKey(k, false) && !r.GetKeyNames().empty();
          }};
}
TWalk Open(const char* Key) {
  return {"open", Key, [](TRegistry& r, const std::string& k) { return r.OpenKey(k, false); }};
}
TWalk Create(const char* Key) {
  return {"create", Key, [](TRegistry& r, const std::string& k) { return r.CreateKey(k); }};
}
TWalk Write(const char* Key) {
  return {"write", Key, [](TRegistry& r, const std::string& k) {
            return r.OpenKey(k, false) && r.WriteString("w", "new");
          }};
}
TWalk HasSubKeys(const char* Key) {
  return {"has sub-keys", Key,
          [](TRegistry& r, const std::string& k) { return r.OpenKey(k, false) && r.HasSubKeys(); }};
}

struct TDamageCase {
  const char* What;
  std::string Sql;
  const char* Said;               // in the report
  std::vector<TWalk> Walks;       // each meets the damage
  std::vector<std::string> Keys;  // still there, with their values ("\\": the root's)
};

TEST_F(RegistryLoops, AWalkThatMeetsADamagedKeyFailsWithOneReportAndChangesNothing) {
  const fs::path good = Dir() / "good.sqlite3";
  SetEnv("JUX_REGISTRY_USER", good.string());
  {
    TRegistry reg;
    for (const char* key : {"\\", "\\Software\\Zolm\\App", "\\Software\\Other", "\\Hardware"}) {
      ASSERT_TRUE(reg.OpenKey(key, true));
      ASSERT_TRUE(reg.WriteString("v", key));
    }
  }
  const TDamageCase cases[] = {
      {"the root below Software",
       "UPDATE keys SET parent = " + Id("software") + " WHERE id = 1",
       "Schleife",
       {Delete("\\Software"), List("\\Software"), HasSubKeys("\\Software")},
       {"\\", "\\Software\\Zolm\\App", "\\Software\\Other", "\\Hardware"}},
      {"the root below Software\\Zolm\\App",
       "UPDATE keys SET parent = " + Id("software\\zolm\\app") + " WHERE id = 1",
       "Schleife",
       {Delete("\\Software"), Delete("\\Software\\Zolm"), Delete("\\Software\\Zolm\\App"),
        List("\\Software\\Zolm\\App"), HasSubKeys("\\Software\\Zolm\\App")},
       {"\\", "\\Software\\Zolm\\App", "\\Software\\Other", "\\Hardware"}},
      {"the root named and below Software",
       "UPDATE keys SET parent = " + Id("software") + ", name = 'Back', fold = 'back' WHERE id = 1",
       "Schleife",
       {Open("\\Software\\Back\\Software"), Create("\\Software\\Back\\Software\\New"),
        List("\\Software"), Delete("\\Software")},
       {"\\", "\\Software\\Zolm\\App", "\\Software\\Other", "\\Hardware"}},
      {"the root its own parent",
       "UPDATE keys SET parent = 1 WHERE id = 1",
       "Schleife",
       {List("\\"), HasSubKeys("\\")},
       {"\\", "\\Software\\Zolm\\App", "\\Software\\Other", "\\Hardware"}},
      {"a key without a name",
       "UPDATE keys SET name = '', fold = '' WHERE id = " + Id("software\\other"),
       "keinen Namen",
       {List("\\Software"), HasSubKeys("\\Software")},
       {"\\", "\\Software\\Zolm\\App", "\\Hardware"}},
      {"no root row",
       "DELETE FROM keys WHERE id = 1",
       "Stammschlüssel",
       {Write("\\"), Create("\\Software\\Zolm\\New"), Create("\\New"), Open("\\Hardware"),
        List("\\")},
       {}},
      {"a key twice under one name",
       "DROP INDEX keys_by_parent; "
       "INSERT INTO keys(parent, name, fold) VALUES(1, 'SOFTWARE', 'software')",
       "doppelt",
       {Create("\\Software\\New"), Open("\\Software\\Zolm"), List("\\"), HasSubKeys("\\"),
        Delete("\\Software")},
       {"\\", "\\Hardware"}},
      {"a key twice, and the format's mark lost",
       "DROP INDEX keys_by_parent; "
       "INSERT INTO keys(parent, name, fold) VALUES(1, 'SOFTWARE', 'software'); "
       "PRAGMA user_version = 0",
       "doppelt",
       {Write("\\"), Create("\\Hardware\\New"), Delete("\\Hardware")},
       {}},  // a file without the mark holds no registry for reading
      {"a key hanging at the id a new key gets",
       "UPDATE keys SET parent = (SELECT max(id) + 1 FROM keys) WHERE id = " + Id("hardware"),
       "hängt an Schlüssel",
       {Create("\\New"), Create("\\Software\\Zolm\\App\\New")},
       {"\\", "\\Software\\Zolm\\App", "\\Software\\Other"}},
      {"a value hanging at the id a new key gets",
       "UPDATE vals SET key = (SELECT max(id) + 1 FROM keys) WHERE key = " + Id("hardware"),
       "hängt an Schlüssel",
       {Create("\\New"), Create("\\Hardware\\New")},
       {"\\", "\\Software\\Zolm\\App", "\\Software\\Other"}},
      {"a key stored under another name's fold",
       "UPDATE keys SET fold = 'hardware' WHERE id = " + Id("software\\other"),
       "als \"hardware\" eingetragen",
       {Open("\\Software\\Hardware"), Create("\\Software\\Hardware\\New"),
        Write("\\Software\\Hardware"), List("\\Software"), HasSubKeys("\\Software")},
       {"\\", "\\Software\\Zolm\\App", "\\Hardware"}},
  };
  int copies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path damaged = Dir() / (std::string("damaged-") + std::to_string(copies++));
    fs::copy_file(good, damaged);
    EditRegistryFile(damaged, c.Sql);
    for (const TWalk& walk : c.Walks) {
      SCOPED_TRACE(std::string(walk.What) + " " + walk.Key);
      // A copy for each walk, so that each one's own report is seen.
      const fs::path file = Dir() / (std::string("copy-") + std::to_string(copies++));
      fs::copy_file(damaged, file);
      SetEnv("JUX_REGISTRY_USER", file.string());
      const std::string before = ReadFile(file);
      for (int round = 0; round < 2; ++round) {
        TRegistry reg;
        EXPECT_FALSE(Bounded([&] { return walk.Run(reg, walk.Key); }));
      }
      const auto reports = TakeReports();
      ASSERT_THAT(reports, SizeIs(1));
      EXPECT_THAT(reports[0], StartsWith("TRegistry: Registrierungsdatei " + file.string() + " "));
      EXPECT_THAT(reports[0], HasSubstr(c.Said));
      EXPECT_EQ(ReadFile(file), before);
      TRegistry reg;
      for (const std::string& key : c.Keys) {
        ASSERT_TRUE(reg.OpenKey(key, false)) << key;
        EXPECT_EQ(reg.ReadString("v"), key);
      }
    }
  }
}

TEST_F(RegistryLoops, OnlyTheWalksThatMeetTheLoopFail) {
  {
    TRegistry reg;
    for (const char* key : {"\\Software\\Zolm", "\\Hardware\\Disk"})
      ASSERT_TRUE(reg.CreateKey(key));
  }
  EditRegistryFile(UserFile(),
                   "UPDATE keys SET parent = " + Id("software\\zolm") + " WHERE id = 1");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Hardware", false));
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("Disk"));
  EXPECT_TRUE(reg.CreateKey("\\Software\\New"));
  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("New", "Zolm"));
  EXPECT_TRUE(reg.DeleteKey("\\Hardware"));
  EXPECT_FALSE(reg.KeyExists("\\Hardware"));
  EXPECT_THAT(TakeReports(), IsEmpty());
}

}  // namespace
