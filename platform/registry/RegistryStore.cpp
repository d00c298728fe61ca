#include "platform/registry/RegistryStore.h"

#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/sink/ErrorSink.h"
#include "platform/sink/SystemErrorText.h"

namespace jux::registry {

namespace {

// Long enough to outlast any single write of another process, short enough not to look hung.
constexpr int kBusyTimeoutMs = 5000;
std::atomic<int64_t> gBusyTimeoutMs{kBusyTimeoutMs};
// PRAGMA user_version of a file in this layout.
constexpr int kFormatVersion = 1;

// keys.parent has no ON DELETE CASCADE on purpose: SQLite runs cascades as nested triggers
// (depth limit 1000), so a deep tree is removed by one set-based DELETE instead.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES keys(id),
  name TEXT NOT NULL,
  fold TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, fold);
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_key ON vals(key, fold);
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');
PRAGMA user_version = 1;
)sql";

constexpr const char* kRootThere = "SELECT 1 FROM keys WHERE id = 1";
constexpr const char* kFindChild = "SELECT id, name FROM keys WHERE parent = ?1 AND fold = ?2";
constexpr const char* kInsertKey = "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)";
// What already hangs at a new key's id: rows whose own key was gone when the id was given out.
constexpr const char* kKeyBelow = "SELECT id FROM keys WHERE parent = ?1 LIMIT 1";
constexpr const char* kValueBelow = "SELECT name FROM vals WHERE key = ?1 LIMIT 1";
// UNION, not UNION ALL: a key met again is not walked again, so the walk ends on keys that form
// a loop. The key is met again exactly when its own parent lies below it (each key has one
// parent), which kSubtreeLooped asks before anything is deleted.
constexpr const char* kSubtreeLooped =
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION "
    "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
    "SELECT 1 FROM keys WHERE id = ?1 AND parent IN sub";
constexpr const char* kDeleteTree =
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION "
    "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
    "DELETE FROM keys WHERE id IN sub";
constexpr const char* kChildren =
    "SELECT id, name, fold FROM keys WHERE parent = ?1 ORDER BY fold, name";
constexpr const char* kReadValue = "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2";
// An overwrite keeps the first spelling and the value's place in the enumeration.
constexpr const char* kWriteValue =
    "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data";
constexpr const char* kDeleteValue = "DELETE FROM vals WHERE key = ?1 AND fold = ?2";
constexpr const char* kValueNames = "SELECT name FROM vals WHERE key = ?1 ORDER BY rowid";

bool Holds(const std::vector<int64_t>& Ids, int64_t Id) {
  return std::find(Ids.begin(), Ids.end(), Id) != Ids.end();
}

}  // namespace

std::string FoldName(const std::string& Spelling) {
  return QString::fromUtf8(Spelling.data(), static_cast<qsizetype>(Spelling.size()))
      .toCaseFolded()
      .toStdString();
}

struct TConnection {
  std::mutex Mutex;
  sqlite3* Db = nullptr;
  // Of the operation running on it: when waiting for other programs' locks ends.
  std::chrono::steady_clock::time_point Deadline;
  dev_t Dev = 0;
  ino_t Ino = 0;
  bool SchemaReady = false;
  std::unordered_map<const char*, sqlite3_stmt*> Statements;

  TConnection() = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection() {
    for (auto& entry : Statements)
      sqlite3_finalize(entry.second);
    sqlite3_close_v2(Db);
  }
};

// A cached prepared statement, reset when the scope ends. After a failure every call is a no-op
// and the failure is recorded in the transaction.
struct TStatement {
  TStatement(TTxn& Txn, const char* Sql) : T(Txn) {
    if (!T.Ok()) return;
    auto& cache = T.FConn.Statements;
    if (auto it = cache.find(Sql); it != cache.end()) {
      S = it->second;
      return;
    }
    int rc = sqlite3_prepare_v3(T.FConn.Db, Sql, -1, SQLITE_PREPARE_PERSISTENT, &S, nullptr);
    if (rc != SQLITE_OK) {
      T.Fail(rc, sqlite3_errmsg(T.FConn.Db));
      sqlite3_finalize(S);
      S = nullptr;
      return;
    }
    cache.emplace(Sql, S);
  }
  ~TStatement() {
    if (S) {
      sqlite3_reset(S);
      sqlite3_clear_bindings(S);
    }
  }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void Check(int rc) {
    if (rc != SQLITE_OK) T.Fail(rc, sqlite3_errmsg(T.FConn.Db));
  }
  TStatement& Bind(int I, int64_t V) {
    if (S) Check(sqlite3_bind_int64(S, I, V));
    return *this;
  }
  TStatement& BindText(int I, const std::string& V) {
    if (S) Check(sqlite3_bind_text64(S, I, V.data(), V.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
  }
  // data() is never null, so an empty string binds an empty blob, not NULL.
  TStatement& BindBlob(int I, const std::string& V) {
    if (S) Check(sqlite3_bind_blob64(S, I, V.data(), V.size(), SQLITE_STATIC));
    return *this;
  }
  // True while there is a row.
  bool Row() {
    if (!S || !T.Ok()) return false;
    int rc = sqlite3_step(S);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) T.Fail(rc, sqlite3_errmsg(T.FConn.Db));
    return false;
  }
  // Runs a statement without result rows.
  bool Run() {
    Row();
    return T.Ok();
  }
  int64_t Int(int Col) const { return sqlite3_column_int64(S, Col); }
  std::string Text(int Col) const {
    auto* p = sqlite3_column_blob(S, Col);
    int n = sqlite3_column_bytes(S, Col);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                      : std::string();
  }

  TTxn& T;
  sqlite3_stmt* S = nullptr;
};

void TTxn::Fail(int Rc, const std::string& Message) {
  if (FRc != SQLITE_OK) return;
  FRc = Rc != SQLITE_OK ? Rc : SQLITE_ERROR;
  FMessage = Message;
}

void TTxn::FailLooped(int64_t Id) {
  Fail(SQLITE_CORRUPT, "die Schlüssel bilden eine Schleife (Schlüssel " + std::to_string(Id) +
                           " kommt zweimal vor)");
}

void TTxn::FailMisfolded(int64_t Id, const std::string& Name, const std::string& Fold) {
  Fail(SQLITE_CORRUPT, "Schlüssel " + std::to_string(Id) + " heißt \"" + Name +
                           "\", ist aber als \"" + Fold + "\" eingetragen");
}

void TTxn::FailTwice(int64_t Parent, int64_t First, int64_t Second) {
  Fail(SQLITE_CORRUPT, "die Schlüssel " + std::to_string(First) + " und " + std::to_string(Second) +
                           " sind unter Schlüssel " + std::to_string(Parent) +
                           " doppelt eingetragen");
}

bool TTxn::RootThere() {
  TStatement st(*this, kRootThere);
  if (st.Row()) return true;
  if (Ok()) Fail(SQLITE_CORRUPT, "der Stammschlüssel (Schlüssel 1) fehlt");
  return false;
}

bool TTxn::Descend(std::vector<int64_t>& Ids, const TName& Part) {
  TStatement st(*this, kFindChild);
  st.Bind(1, Ids.back()).BindText(2, Part.Fold);
  if (!st.Row()) return false;
  const int64_t id = st.Int(0);
  const std::string name = st.Text(1);
  if (Holds(Ids, id)) {
    FailLooped(id);
    return false;
  }
  // Looked up by the fold, the key must also be the one its name says, and the only one.
  if (FoldName(name) != Part.Fold) {
    FailMisfolded(id, name, Part.Fold);
    return false;
  }
  if (st.Row()) {
    FailTwice(Ids.back(), id, st.Int(0));
    return false;
  }
  if (!Ok()) return false;
  Ids.push_back(id);
  return true;
}

std::optional<std::vector<int64_t>> TTxn::FindPath(const std::vector<TName>& Path) {
  std::vector<int64_t> ids{RootId};
  if (!RootThere()) return std::nullopt;
  for (const auto& part : Path)
    if (!Descend(ids, part)) return std::nullopt;
  return ids;
}

std::optional<int64_t> TTxn::FindKey(const std::vector<TName>& Path) {
  auto ids = FindPath(Path);
  if (!ids) return std::nullopt;
  return ids->back();
}

std::optional<int64_t> TTxn::MakeKey(const std::vector<TName>& Path) {
  std::vector<int64_t> ids{RootId};
  if (!RootThere()) return std::nullopt;
  for (const auto& part : Path) {
    if (Descend(ids, part)) continue;
    if (!Ok()) return std::nullopt;
    TStatement ins(*this, kInsertKey);
    if (!ins.Bind(1, ids.back()).BindText(2, part.Spelling).BindText(3, part.Fold).Run())
      return std::nullopt;
    const int64_t id = sqlite3_last_insert_rowid(FConn.Db);
    if (!Unclaimed(id)) return std::nullopt;
    ids.push_back(id);
  }
  return ids.back();
}

// Ids are given out again once their key is gone; what a hand edit left hanging at the id would
// show up in the new key.
bool TTxn::Unclaimed(int64_t Id) {
  {
    TStatement st(*this, kKeyBelow);
    if (st.Bind(1, Id).Row()) {
      Fail(SQLITE_CORRUPT, "Schlüssel " + std::to_string(st.Int(0)) + " hängt an Schlüssel " +
                               std::to_string(Id) + ", den es nicht gibt");
      return false;
    }
  }
  TStatement st(*this, kValueBelow);
  if (st.Bind(1, Id).Row()) {
    Fail(SQLITE_CORRUPT, "Wert \"" + st.Text(0) + "\" hängt an Schlüssel " + std::to_string(Id) +
                             ", den es nicht gibt");
    return false;
  }
  return Ok();
}

bool TTxn::DeleteKey(int64_t Id) {
  {
    TStatement st(*this, kSubtreeLooped);
    if (st.Bind(1, Id).Row()) {
      FailLooped(Id);
      return false;
    }
  }
  TStatement st(*this, kDeleteTree);
  return st.Bind(1, Id).Run() && sqlite3_changes64(FConn.Db) > 0;
}

// A child that is the key itself or one of its ancestors leads back up; one without a name (only
// the root has none) leads a caller that walks by names back to the same key, one whose stored
// fold is not its name's, or that shares its fold with another, to another key.
std::vector<std::string> TTxn::KeyNames(const std::vector<int64_t>& Ids) {
  std::vector<std::string> names;
  TStatement st(*this, kChildren);
  st.Bind(1, Ids.back());
  int64_t previousId = 0;
  std::string previousFold;
  while (st.Row()) {
    const int64_t id = st.Int(0);
    std::string name = st.Text(1);
    std::string fold = st.Text(2);
    if (Holds(Ids, id)) {
      FailLooped(id);
      return {};
    }
    if (name.empty()) {
      Fail(SQLITE_CORRUPT, "Schlüssel " + std::to_string(id) + " hat keinen Namen");
      return {};
    }
    if (FoldName(name) != fold) {
      FailMisfolded(id, name, fold);
      return {};
    }
    if (!names.empty() && fold == previousFold) {  // in order of the fold: twins are neighbours
      FailTwice(Ids.back(), previousId, id);
      return {};
    }
    previousId = id;
    previousFold = std::move(fold);
    names.push_back(std::move(name));
  }
  return names;
}

bool TTxn::HasSubKeys(const std::vector<int64_t>& Ids) {
  // all of them: one that leads back up fails this too
  return !KeyNames(Ids).empty();
}

std::optional<TValue> TTxn::ReadValue(int64_t Key, const std::string& Fold) {
  TStatement st(*this, kReadValue);
  if (!st.Bind(1, Key).BindText(2, Fold).Row()) return std::nullopt;
  int64_t type = st.Int(0);
  if (type < 0 || type > UINT32_MAX) return std::nullopt;  // not ours; never a valid type
  return TValue{static_cast<uint32_t>(type), st.Text(1)};
}

bool TTxn::WriteValue(int64_t Key, const TName& Name, uint32_t Type, const std::string& Data) {
  TStatement st(*this, kWriteValue);
  return st.Bind(1, Key)
      .BindText(2, Name.Spelling)
      .BindText(3, Name.Fold)
      .Bind(4, Type)
      .BindBlob(5, Data)
      .Run();
}

bool TTxn::DeleteValue(int64_t Key, const std::string& Fold) {
  TStatement st(*this, kDeleteValue);
  return st.Bind(1, Key).BindText(2, Fold).Run() && sqlite3_changes64(FConn.Db) > 0;
}

std::vector<std::string> TTxn::ValueNames(int64_t Key) {
  std::vector<std::string> names;
  TStatement st(*this, kValueNames);
  st.Bind(1, Key);
  while (st.Row())
    names.push_back(st.Text(0));
  return names;
}

// ---------------------------------------------------------------------------------------------
// Files, connections, reports

namespace {

// What a report is about. A damage is reported once per file, whatever goes wrong with it
// afterwards. A lock or a full disk says nothing of the file: each is reported once apart, so
// that it going away later does not hide a damage found afterwards, and a lock that stopped a
// read does not hide one that stops a write.
enum class TReport : uint8_t { Damage, LockedRead, LockedWrite, Full };

struct TGlobals {
  std::mutex Mutex;
  std::map<std::string, std::shared_ptr<TConnection>> Connections;
  std::set<std::pair<TReport, std::string>> Reported;
  std::function<void(const std::string& Path, bool Write)> Probe;
};

// Never destroyed: the registry may still be used from other static destructors.
TGlobals& Globals() {
  static TGlobals* globals = new TGlobals;
  return *globals;
}

// Why this thread's last transaction on a file failed (RegistryFailure).
thread_local std::string tFailure;

constexpr const char* kLockedText = "von einem anderen Programm gesperrt";

// One report of each kind per file path and process.
void ReportOnce(TReport Kind, const std::string& Path, const std::string& Text) {
  {
    std::lock_guard lock(Globals().Mutex);
    if (!Globals().Reported.emplace(Kind, Path).second) return;
  }
  ShowMessagePChar(Text.c_str());
}

const char* WhatFailed(bool Write) {
  return Write ? "gespeichert" : "gelesen";
}

bool IsBusy(int Rc) {
  return (Rc & 0xff) == SQLITE_BUSY;
}

bool IsFull(int Rc) {
  return (Rc & 0xff) == SQLITE_FULL;
}

// Waits in short, uneven naps until the operation's deadline. SQLite's own handler sleeps up to
// 100 ms between tries and counts its time-out anew for every lock of an operation: among busy
// writers that pass the lock on every few milliseconds a writer could miss it for the whole time-
// out, and a write (one lock to begin, one to commit) could wait twice as long.
int BusyWait(void* Arg, int Tries) {
  const auto& conn = *static_cast<const TConnection*>(Arg);
  const auto now = std::chrono::steady_clock::now();
  if (now >= conn.Deadline) return 0;
  thread_local std::minstd_rand random(
      static_cast<unsigned>(now.time_since_epoch().count() ^ ::getpid() ^
                            std::hash<std::thread::id>{}(std::this_thread::get_id())));
  const auto nap = std::chrono::microseconds(Tries < 5 ? 20 << Tries : 200 + random() % 800);
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(nap, conn.Deadline - now));
  return 1;
}

void StartDeadline(TConnection& Conn) {
  Conn.Deadline = std::chrono::steady_clock::now() + RegistryBusyTimeout();
}

// Errors that say nothing about the file itself (contention, a full disk, a value too large)
// fail the operation without a damage report (a lock and a full disk have reports of their own).
bool IsFileFault(int Rc) {
  switch (Rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_TOOBIG:
    case SQLITE_NOMEM:
    case SQLITE_CONSTRAINT:
    case SQLITE_INTERRUPT:
      return false;
    default:
      return true;
  }
}

bool IsMachine(TRegRoot Root) {
  return Root == TRegRoot::LocalMachine;
}

mode_t FolderMode(TRegRoot Root) {
  return IsMachine(Root) ? 0755 : 0700;
}
mode_t FileMode(TRegRoot Root) {
  return IsMachine(Root) ? 0644 : 0600;
}

const char* NonEmptyEnv(const char* Name) {
  const char* v = std::getenv(Name);
  return v && *v ? v : nullptr;
}

std::string HomeFolder() {
  if (const char* home = NonEmptyEnv("HOME")) return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && *result->pw_dir)
    return result->pw_dir;
  return {};
}

std::string FolderOf(const std::string& Path) {
  auto parent = std::filesystem::path(Path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

bool WritableFolder(const std::string& Folder) {
  struct stat st;
  return ::stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The name SQLite is given: never taken for a URI (the system library accepts "file:" names).
std::string SqliteName(const std::string& Path) {
  return Path[0] == '/' ? Path : "./" + Path;
}

// Lays out an empty registry in File, a new file that no other program knows yet.
int LayOutNewFile(const std::string& File, std::string& Error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(SqliteName(File).c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  char* message = nullptr;
  if (rc == SQLITE_OK) {
    // No journal: a file that fails is thrown away whole.
    const std::string sql = std::string("PRAGMA journal_mode = OFF; BEGIN;") + kSchema + "COMMIT;";
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  }
  if (rc != SQLITE_OK) Error = message ? message : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_free(message);
  sqlite3_close_v2(db);
  return rc;
}

// Creates the missing folders of Path and, when the file is missing, the file with an empty
// registry. The file is laid out beside under a name of its own and takes its name only when
// whole: one that cannot be made (a full disk) leaves nothing behind, and no program ever opens
// half of it. Own creation instead of SQLite's, so the modes hold from the first moment. Full
// tells a full disk from other failures.
bool CreateFileAndFolders(const std::string& Path, TRegRoot Root, std::string& Error, bool& Full) {
  std::filesystem::path folder = std::filesystem::path(Path).parent_path();
  std::vector<std::filesystem::path> missing;
  for (auto p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), FolderMode(Root)) == 0) {
      ::chmod(it->c_str(), FolderMode(Root));  // past the umask
    } else if (errno != EEXIST) {
      Full = errno == ENOSPC;
      Error = it->string() + ": " + SystemErrorText(errno);
      return false;
    }
  }
  struct stat st;
  if (::stat(Path.c_str(), &st) == 0) return true;  // whatever it is, Acquire judges it

  std::string temp = Path + ".new-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    Full = errno == ENOSPC;
    Error = SystemErrorText(errno);
    return false;
  }
  ::fchmod(fd, FileMode(Root));
  ::close(fd);
  std::string why;
  if (const int rc = LayOutNewFile(temp, why); rc != SQLITE_OK) {
    ::unlink(temp.c_str());
    Full = IsFull(rc);
    Error = Full ? SystemErrorText(ENOSPC) : why;
    return false;
  }
  // Never over a file that another thread or process made meanwhile: theirs stays.
  bool placed = ::link(temp.c_str(), Path.c_str()) == 0 || errno == EEXIST;
  if (!placed)  // a file system without hard links
    placed = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, Path.c_str(), RENAME_NOREPLACE) == 0 ||
             errno == EEXIST;
  const int code = errno;
  ::unlink(temp.c_str());
  if (!placed) {
    Full = code == ENOSPC;
    Error = SystemErrorText(code);
    return false;
  }
  return true;
}

struct TAcquired {
  std::shared_ptr<TConnection> Conn;
  bool Missing = false;  // no file: an empty registry
  int Rc = SQLITE_OK;    // set when the file could not be opened
  std::string Error;
};

void Evict(const std::string& Path, const std::shared_ptr<TConnection>& Conn) {
  std::lock_guard lock(Globals().Mutex);
  auto it = Globals().Connections.find(Path);
  if (it != Globals().Connections.end() && (!Conn || it->second == Conn))
    Globals().Connections.erase(it);
}

// The connection for Path: the cached one while it still refers to the same file, else a new
// one. A file replaced or removed behind our back is noticed here.
TAcquired Acquire(const std::string& Path) {
  TAcquired out;
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      out.Missing = true;
    } else {
      out.Rc = SQLITE_CANTOPEN;
      out.Error = SystemErrorText(errno);
    }
    Evict(Path, nullptr);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {  // also keeps SQLite away from FIFOs and devices
    out.Rc = SQLITE_CANTOPEN;
    out.Error = "keine reguläre Datei";
    Evict(Path, nullptr);
    return out;
  }
  {
    std::lock_guard lock(Globals().Mutex);
    auto it = Globals().Connections.find(Path);
    if (it != Globals().Connections.end()) {
      if (it->second->Dev == st.st_dev && it->second->Ino == st.st_ino) {
        out.Conn = it->second;
        return out;
      }
      Globals().Connections.erase(it);
    }
  }

  auto conn = std::make_shared<TConnection>();
  conn->Dev = st.st_dev;
  conn->Ino = st.st_ino;
  // Read-write where the system allows it, else SQLite falls back to read-only by itself.
  int rc = sqlite3_open_v2(SqliteName(Path).c_str(), &conn->Db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    StartDeadline(*conn);
    sqlite3_busy_handler(conn->Db, BusyWait, conn.get());
    rc = sqlite3_exec(conn->Db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    // Reads the header: a file that is no database fails here.
    rc = sqlite3_exec(conn->Db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    out.Rc = rc;
    out.Error = conn->Db ? sqlite3_errmsg(conn->Db) : sqlite3_errstr(rc);
    return out;
  }

  std::lock_guard lock(Globals().Mutex);
  auto [it, inserted] = Globals().Connections.emplace(Path, conn);
  if (!inserted) {
    if (it->second->Dev == conn->Dev && it->second->Ino == conn->Ino)
      conn = it->second;  // another thread opened it meanwhile
    else
      it->second = conn;
  }
  out.Conn = conn;
  return out;
}

int Exec(TConnection& Conn, const char* Sql) {
  return sqlite3_exec(Conn.Db, Sql, nullptr, nullptr, nullptr);
}

void RollbackIfOpen(TConnection& Conn) {
  if (!sqlite3_get_autocommit(Conn.Db)) Exec(Conn, "ROLLBACK");
}

int FormatVersion(TTxn& Txn, TConnection& Conn) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(Conn.Db, "PRAGMA user_version", -1, &st, nullptr);
  int version = -1;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) version = sqlite3_column_int(st, 0);
  }
  if (version < 0) Txn.Fail(rc, sqlite3_errmsg(Conn.Db));
  sqlite3_finalize(st);
  return version;
}

void FailUnknownFormat(TTxn& Txn, int Version) {
  Txn.Fail(SQLITE_FORMAT, "unbekanntes Format (Version " + std::to_string(Version) + ")");
}

// Inside a read transaction: whether the file holds a registry yet (an empty file does not).
bool SchemaForRead(TTxn& Txn, TConnection& Conn) {
  if (Conn.SchemaReady) return true;
  int version = FormatVersion(Txn, Conn);
  if (version == kFormatVersion) Conn.SchemaReady = true;
  if (version > kFormatVersion) FailUnknownFormat(Txn, version);
  return Conn.SchemaReady;
}

// Inside a write transaction: creates the tables of an empty file. They count as there only
// from the next transaction on, since this one may still be rolled back.
bool SchemaForWrite(TTxn& Txn, TConnection& Conn) {
  if (Conn.SchemaReady) return true;
  int version = FormatVersion(Txn, Conn);
  if (version < 0) return false;
  if (version > kFormatVersion) {
    FailUnknownFormat(Txn, version);
    return false;
  }
  if (version < kFormatVersion) {
    char* message = nullptr;
    int rc = sqlite3_exec(Conn.Db, kSchema, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      // Tables there already without the format's mark (a copy that lost it): only rows that
      // are there twice keep the unique indexes from being made.
      if ((rc & 0xff) == SQLITE_CONSTRAINT)
        Txn.Fail(SQLITE_CORRUPT, "Schlüssel oder Werte sind doppelt eingetragen (" + text + ")");
      else
        Txn.Fail(rc, text);
      return false;
    }
    return true;
  }
  Conn.SchemaReady = true;
  return true;
}

// Records why a transaction on Path failed and reports it once where that is worth a report.
// Its connection must not be locked (the sink may show a dialog or even read settings itself).
void Failed(const std::string& Path, bool Write, int Rc, const std::string& Message) {
  const std::string file = "TRegistry: Registrierungsdatei " + Path;
  if (IsFileFault(Rc)) {
    tFailure = "beschädigt oder nicht lesbar: " + Message;
    ReportOnce(TReport::Damage, Path, file + " ist beschädigt oder nicht lesbar: " + Message);
  } else if (IsBusy(Rc)) {
    tFailure = kLockedText;
    ReportOnce(Write ? TReport::LockedWrite : TReport::LockedRead, Path,
               file + " ist " + kLockedText + "; eine Einstellung konnte nicht " +
                   WhatFailed(Write) + " werden.");
  } else if (IsFull(Rc)) {
    tFailure = SystemErrorText(ENOSPC);
    ReportOnce(TReport::Full, Path,
               file + " kann nicht geschrieben werden (" + tFailure +
                   "); eine Einstellung konnte nicht " + WhatFailed(Write) + " werden.");
  } else {
    tFailure = Message;
  }
}

void CallProbe(const std::string& Path, bool Write) {
  std::function<void(const std::string&, bool)> probe;
  {
    std::lock_guard lock(Globals().Mutex);
    probe = Globals().Probe;
  }
  if (probe) probe(Path, Write);
}

// Runs one transaction; reports a fault of the file once, after every lock is released.
bool RunTxn(TRegRoot Root, bool Write, bool CreateFile, const std::function<bool(TTxn&)>& Fn) {
  tFailure.clear();
  const std::string path = RegistryFilePath(Root);
  if (path.empty()) return false;
  CallProbe(path, Write);
  if (Write && CreateFile) {
    std::string error;
    bool full = false;
    if (!CreateFileAndFolders(path, Root, error, full)) {
      tFailure = error;
      ReportOnce(
          full ? TReport::Full : TReport::Damage, path,
          "TRegistry: Registrierungsdatei " + path + " kann nicht angelegt werden: " + error);
      return false;
    }
  }
  TAcquired acquired = Acquire(path);
  if (acquired.Missing) return false;
  if (!acquired.Conn) {
    Failed(path, Write, acquired.Rc, acquired.Error);
    return false;
  }

  TConnection& conn = *acquired.Conn;
  bool ok = false;
  TTxn txn(conn);
  {
    std::lock_guard lock(conn.Mutex);
    StartDeadline(conn);
    int rc = Exec(conn, Write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_OK) {
      txn.Fail(rc, sqlite3_errmsg(conn.Db));
    } else {
      try {
        bool ready = Write ? SchemaForWrite(txn, conn) : SchemaForRead(txn, conn);
        ok = ready && Fn(txn) && txn.Ok();
      } catch (...) {  // out of memory: the connection must not stay inside the transaction
        RollbackIfOpen(conn);
        throw;
      }
      if (ok && Write) {
        rc = Exec(conn, "COMMIT");
        if (rc != SQLITE_OK) {
          txn.Fail(rc, sqlite3_errmsg(conn.Db));
          ok = false;
        }
      }
      RollbackIfOpen(conn);  // a failed write, or the end of a read
    }
  }
  if (!txn.Ok()) {
    if (IsFileFault(txn.Rc())) Evict(path, acquired.Conn);
    Failed(path, Write, txn.Rc(), txn.Message());
  }
  return ok;
}

}  // namespace

bool ReadTxn(TRegRoot Root, const std::function<bool(TTxn&)>& Fn) {
  return RunTxn(Root, false, false, Fn);
}

bool WriteTxn(TRegRoot Root, bool CreateFile, const std::function<bool(TTxn&)>& Fn) {
  return RunTxn(Root, true, CreateFile, Fn);
}

}  // namespace jux::registry

// ---------------------------------------------------------------------------------------------

using namespace jux::registry;

std::string RegistryFilePath(TRegRoot Root) {
  if (IsMachine(Root)) {
    const char* machine = NonEmptyEnv("JUX_REGISTRY_MACHINE");
    return machine ? machine : "/var/lib/zolm/registry.sqlite3";
  }
  if (const char* user = NonEmptyEnv("JUX_REGISTRY_USER")) return user;
  std::string config;
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return config + "/zolm/registry.sqlite3";
}

std::chrono::milliseconds RegistryBusyTimeout() {
  return std::chrono::milliseconds(gBusyTimeoutMs.load());
}

void SetRegistryBusyTimeout(std::chrono::milliseconds Timeout) {
  gBusyTimeoutMs = Timeout.count();
}

std::string RegistryFailure() {
  return tFailure;
}

void ClearRegistryFailure() {
  tFailure.clear();
}

void SetRegistryFileProbe(std::function<void(const std::string& Path, bool Write)> Probe) {
  std::lock_guard lock(Globals().Mutex);
  Globals().Probe = std::move(Probe);
}

bool RegistryRootWritable(TRegRoot Root) {
  if (IsMachine(Root)) {
    const char* readOnly = std::getenv("JUX_REGISTRY_MACHINE_READONLY");
    if (readOnly && std::string_view(readOnly) == "1") return false;
  }
  const std::string path = RegistryFilePath(Root);
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // The folder too: the rollback journal is created beside the file.
    return S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
           WritableFolder(FolderOf(path));
  }
  if (errno != ENOENT) return false;
  // Missing: what counts is the nearest folder that exists (the rest will be created).
  for (auto p = std::filesystem::path(path).parent_path();; p = p.parent_path()) {
    if (p.empty()) return WritableFolder(".");
    if (::stat(p.c_str(), &st) == 0) return WritableFolder(p.string());
    if (errno != ENOENT || p == p.parent_path()) return false;
  }
}
